#pragma once

#include "api/NetworkManagerFactory.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QString>
#include <memory>

// Tells when the SDK's client is done with its request to a path, whatever ended it: the back
// end's answer handed on, a failed connection, or the request dropped by the screen that sent it;
// and with how many of them. Watches from its making to its end.
class ClientExchangeDone {
public:
    explicit ClientExchangeDone(const QString& path)
        : done_(std::make_shared<int>(0)) {
        connection_ = QObject::connect(NetworkManagerFactory::mainThreadManager(),
                                       &QNetworkAccessManager::finished,
                                       [done = done_, path](QNetworkReply* reply) {
                                           if (reply->url().path() == path)
                                               ++*done;
                                       });
    }
    ~ClientExchangeDone() { QObject::disconnect(connection_); }
    ClientExchangeDone(const ClientExchangeDone&) = delete;
    ClientExchangeDone& operator=(const ClientExchangeDone&) = delete;

    bool operator()() const { return *done_ > 0; }
    int count() const { return *done_; }

private:
    std::shared_ptr<int> done_;
    QMetaObject::Connection connection_;
};
