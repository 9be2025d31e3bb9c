#pragma once

#include <QByteArray>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <QVariantMap>

// What a plain Qt client got back.
struct ClientReply {
    bool finished = false;
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;

    QVariantMap json() const { return QJsonDocument::fromJson(body).toVariant().toMap(); }
    QVariantMap response() const { return json().value(QStringLiteral("response")).toMap(); }
};

// A QNetworkAccessManager client that trusts only the given CA file (or, with no file, only
// the system's authorities).
class SandboxClient {
public:
    explicit SandboxClient(const QString& caFile = {});

    QNetworkRequest request(const QString& url) const;
    ClientReply send(QNetworkRequest request, const QByteArray& verb, const QByteArray& body = {},
                     QHttpMultiPart* multiPart = nullptr);
    ClientReply get(const QString& url) { return send(request(url), "GET"); }
    ClientReply post(const QString& url, const QByteArray& body, const QByteArray& contentType);
    // A multipart POST of text fields and files (name, content), with the API key header.
    ClientReply postFields(const QString& url, const QList<QPair<QString, QString>>& fields,
                           const QString& apiKey,
                           const QList<QPair<QString, QByteArray>>& files = {});

private:
    QNetworkAccessManager manager_;
    QSslConfiguration ssl_;
};

// The fields of a reader ordered in the shop and paid by card, picked up at a branch: card
// number "4507990000004905", security code "737", holder "ANA GOMEZ" with document "27333444".
QList<QPair<QString, QString>> cardOrderFields();
