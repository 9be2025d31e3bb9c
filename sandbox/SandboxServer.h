#pragma once

#include "sandbox/SandboxReply.h"
#include "sandbox/SandboxRequest.h"
#include "sandbox/SandboxState.h"
#include "sandbox/SandboxStateLock.h"

#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QTcpServer;

// The sandbox back end: HTTPS on 127.0.0.1 with a certificate authority it makes at start.
// Every request is recorded; a test may script the answer of a path, otherwise the registered
// routes (SandboxRoutes.h) answer, and an unknown path gets 404 with an error envelope.
// It serves on the event loop of the thread it lives on.
class SandboxServer : public QObject {
    Q_OBJECT
public:
    struct Options {
        quint16 port = 0;             // 0: any free port
        QString certificateDirectory; // where ca.pem, server.pem and server-key.pem are written
        QByteArray fixture;           // JSON fixture; empty: the built-in one
        // Serve with a certificate of another authority than the one in caFile(), as an
        // impostor would: a client that trusts caFile() must refuse the connection.
        bool foreignCertificate = false;
        // Serve plain HTTP, without TLS (baseUrl() then begins "http://"): a client must never
        // send its credentials here.
        bool plainHttp = false;
        // Keeps the sales, refunds, batches and the next id across runs: read at start when the
        // file exists (a malformed one fails the start), else made from the fixture; written
        // again, as a whole, after every request that changes them. The file is this server's
        // while it serves (SandboxStateLock): a start on a file another sandbox serves from
        // fails, naming that sandbox's process.
        QString stateFile;
    };

    enum class ScriptMode { Once, Persistent };
    // Which requests to a script's method and path it answers (none: every one). Runs on the
    // server's thread, under its lock: it reads the request alone.
    using RequestMatch = std::function<bool(const SandboxRequest& request)>;

    explicit SandboxServer(QObject* parent = nullptr);
    ~SandboxServer() override;

    bool start(const Options& options);
    void stop(); // and lets go of the state file
    bool isListening() const;
    QString errorString() const { return error_; }

    QHostAddress address() const;
    quint16 port() const;
    // "https://127.0.0.1:<port>" ("http://" when serving plain HTTP), without
    // "/developers/api".
    QString baseUrl() const;
    QString caFile() const { return caFile_; }

    SandboxState& state() { return state_; }

    // Recording.
    QList<SandboxRequest> requests() const;
    SandboxRequest lastRequest() const; // invalid (isValid() false) when none
    // The requests to a path (exact, as in routes), optionally of one method.
    QList<SandboxRequest> requestsTo(const QString& path, const QString& method = {}) const;
    void clearRequests();

    // Scripted answers, looked up before the routes. Method "*" or empty: any method; a path
    // ending in "*" matches by prefix. One-shot scripts are used in the order given, before
    // a persistent script of the same method and path. A script with a match answers only the
    // requests it matches, so a test's fault reaches its own operation's request and no other.
    // Every request is recorded as it arrives, so a client that sends a request again after a
    // dropped connection shows it.
    void script(const QString& method, const QString& path, const SandboxReply& reply,
                ScriptMode mode = ScriptMode::Persistent, RequestMatch only = {});
    void scriptOnce(const QString& method, const QString& path, const SandboxReply& reply,
                    RequestMatch only = {}) {
        script(method, path, reply, ScriptMode::Once, std::move(only));
    }
    // Matches the requests whose field (form, JSON or query) has exactly this value.
    static RequestMatch withField(const QString& name, const QString& value);
    // Matches the requests whose numeric field names an id at or above from: the operations a
    // test's case makes from now on, when from is the state's next id before the case.
    static RequestMatch withIdFrom(const QString& name, qint64 from);
    void clearScripts();
    // Sends the answers held back so far (SandboxReply::routedHeld).
    void releaseHeld() { emit heldReleased(); }

    // The path the client uses for an endpoint: "/developers/api" + endpoint.
    static QString apiPath(const QString& endpoint);

    // The answer the server gives to a request (scripts, then routes, then 404). Public so the
    // connection code and tests of routes share it.
    SandboxReply answer(const SandboxRequest& request);
    void record(const SandboxRequest& request);

signals:
    void requestReceived(const SandboxRequest& request);
    void heldReleased();

private:
    bool serve(const Options& options);
    bool openStateFile(const QString& path);
    void saveRecords(); // into the state file, when there is one and the records changed

    struct Script {
        QString method;
        QString path;
        SandboxReply reply;
        ScriptMode mode;
        RequestMatch only;
    };

    QTcpServer* server_ = nullptr;
    bool plainHttp_ = false;
    SandboxState state_;
    QString caFile_;
    QString error_;
    QString stateFile_;
    SandboxStateLock stateLock_;
    QByteArray savedRecords_; // what the state file holds
    mutable QMutex mutex_;
    QList<SandboxRequest> requests_;
    QList<Script> scripts_;
};
