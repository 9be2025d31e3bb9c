/*
 * Runs a local HTTPS server, or a plain HTTP one, that stands in for a back end. serve() writes
 * freshly generated certificates into a folder, opens an optional state file under a lock, and
 * listens on localhost. Each accepted socket gets a SandboxConnection, which parses HTTP/1.1
 * requests from a byte buffer, passes each one to record() and then answer(), and writes the
 * reply, delaying it, holding it back, truncating it or dropping it as the reply asks. answer()
 * checks the scripted replies before the routes. After each routed request, saveRecords() writes
 * the state's records to the file if they changed. The request log and the scripts are guarded by
 * a mutex.
 */
#include "sandbox/SandboxServer.h"

#include "sandbox/SandboxCertificates.h"
#include "sandbox/SandboxRoutes.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A header block that grows beyond this without ending is answered 431. A Content-Length body
// beyond the body limit is answered 413, and a chunked one 400.
constexpr qsizetype kMaxHeaderBytes = 64 * 1024;
constexpr qsizetype kMaxBodyBytes = 64 * 1024 * 1024;
// Connections accepted and not yet served: well above what a suite's clients open at once.
constexpr int kMaxPendingConnections = 1024;

// The phrase is only text for the status line. Codes not listed still get a well-formed line,
// using "Status".
QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 413:
        return "Payload Too Large";
    case 426:
        return "Upgrade Required";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

bool scriptPathMatches(const QString& pattern, const QString& path) {
    if (pattern.endsWith(QLatin1Char('*')))
        return path.startsWith(pattern.left(pattern.size() - 1));
    return pattern == path;
}

// An empty pattern or "*" accepts any method; otherwise method names compare case-insensitively.
bool methodMatches(const QString& pattern, const QString& method) {
    return pattern.isEmpty() || pattern == QLatin1String("*") ||
           pattern.compare(method, Qt::CaseInsensitive) == 0;
}

// Unlike form decoding, '+' in a query is kept as '+' and is not made a space.
QList<QPair<QString, QString>> parseQuery(const QByteArray& text) {
    QList<QPair<QString, QString>> items;
    for (const QByteArray& piece : text.split('&')) {
        if (piece.isEmpty())
            continue;
        const qsizetype eq = piece.indexOf('=');
        const QByteArray key = eq < 0 ? piece : piece.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : piece.mid(eq + 1);
        items << qMakePair(QString::fromUtf8(QByteArray::fromPercentEncoding(key)),
                           QString::fromUtf8(QByteArray::fromPercentEncoding(value)));
    }
    return items;
}

// QSaveFile writes to a temporary file and commit() renames it into place, so a reader sees either
// the old file or the whole new one.
bool writeFile(const QString& path, const QByteArray& data) {
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
}

// A private key, for its owner's eyes only from the moment the file is made (mkostemp makes it
// 0600, whatever the umask), put in place by rename as writeFile does.
bool writeKeyFile(const QString& path, const QByteArray& data) {
    // mkostemp rewrites the six X's in place into a unique name, which is why the writable buffer
    // of `made` is passed.
    QByteArray made = QFile::encodeName(path) + ".XXXXXX";
    const int fd = ::mkostemp(made.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    QFile file;
    bool written = file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle) &&
                   file.write(data) == data.size() && file.flush();
    file.close();
    // The rename happens only once the write and the flush have succeeded. On any failure the
    // temporary file is removed, so no partial key is left behind.
    written = written && ::rename(made.constData(), QFile::encodeName(path).constData()) == 0;
    if (!written)
        ::unlink(made.constData());
    return written;
}

// Reads HTTP/1.1 requests from one connection (TLS, or plain HTTP) and writes the server's
// answers, one request at a time (a delayed answer holds back the next request).
class SandboxConnection : public QObject {
public:
    // The connection is a child of the socket, so it goes when the socket is deleted. The first
    // process() call handles bytes that the socket already holds before any readyRead arrives.
    SandboxConnection(QTcpSocket* socket, SandboxServer* server)
        : QObject(socket)
        , socket_(socket)
        , server_(server) {
        connect(socket, &QTcpSocket::readyRead, this, [this] { process(); });
        // Whoever hears of a request may run events, in which the client can hang up: the
        // socket (and this connection, its child) goes once nothing of it is under way.
        connect(socket, &QTcpSocket::disconnected, this, [this] {
            // While process() is running, deletion is left to it, because the socket must outlive
            // the frame that is using it.
            hungUp_ = true;
            if (depth_ == 0)
                socket_->deleteLater();
        });
        process();
    }

private:
    enum class Parse { Incomplete, Done, Failed };

    // depth_ counts the nested calls, so only the outermost one schedules the deletion after a
    // hang-up.
    void process() {
        ++depth_;
        serve();
        if (--depth_ == 0 && hungUp_)
            socket_->deleteLater();
    }

    // The loop serves pipelined requests already in the buffer one after another. It stops while a
    // reply is delayed or held back, when a request is incomplete or has failed, and once the
    // socket is no longer connected (for example after send() closes it).
    void serve() {
        while (!busy_ && socket_->state() == QAbstractSocket::ConnectedState) {
            buffer_ += socket_->readAll();
            SandboxRequest request;
            const Parse result = parse(request);
            if (result != Parse::Done)
                return;
            // Each request is recorded before it is answered, so the log includes requests that a
            // script answers or drops.
            server_->record(request);
            SandboxReply reply = server_->answer(request);
            if (reply.held) {
                // Sent once the server lets its held answers go.
                busy_ = true;
                // `waiting` carries the connection to the release signal. Deleting it on the first
                // release disconnects the lambda, so the reply is sent only once, and it also goes
                // with the connection if the client hangs up first.
                auto* waiting = new QObject(this);
                connect(server_, &SandboxServer::heldReleased, waiting, [this, reply, waiting] {
                    waiting->deleteLater();
                    busy_ = false;
                    send(reply);
                    // After the held or delayed reply is out, process() resumes with any requests
                    // that arrived meanwhile.
                    process();
                });
                return;
            }
            if (reply.delayMs > 0) {
                busy_ = true;
                // The timer uses this connection as its context, so it never fires once the
                // connection is gone.
                QTimer::singleShot(reply.delayMs, this, [this, reply] {
                    busy_ = false;
                    send(reply);
                    process();
                });
                return;
            }
            send(reply);
        }
    }

    // The status serves both as the HTTP status and as the envelope's code. Closing afterwards
    // makes send() clear the buffer, so the unparsed bytes are never read as a next request.
    void fail(int status, const QString& message) {
        SandboxReply reply =
            SandboxReply::failure(status, message, QStringLiteral("BAD_REQUEST"), status);
        closeAfterReply_ = true;
        send(reply);
    }

    // Nothing is removed from the buffer until a whole request is present, so an Incomplete result
    // is simply parsed again from the start on the next readyRead.
    Parse parse(SandboxRequest& request) {
        const qsizetype headerEnd = buffer_.indexOf("\r\n\r\n");
        if (headerEnd < 0) {
            if (buffer_.size() > kMaxHeaderBytes) {
                fail(431, QStringLiteral("Request headers too large"));
                return Parse::Failed;
            }
            return Parse::Incomplete;
        }
        // Splitting on '\n' and trimming accepts CRLF lines. The request line must be exactly
        // three space-separated pieces, e.g. "GET /x HTTP/1.1".
        const QList<QByteArray> lines = buffer_.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1.")) {
            fail(400, QStringLiteral("Malformed request line"));
            return Parse::Failed;
        }
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0) {
                fail(400, QStringLiteral("Malformed header line"));
                return Parse::Failed;
            }
            request.headers << qMakePair(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
        }

        qsizetype consumed = headerEnd + 4;
        // Each chunk is a hex size line followed by its data and a CRLF. For example,
        // "5\r\nhello\r\n0\r\n\r\n" gives the body "hello", and `consumed` ends just past the
        // final blank line.
        if (request.header("Transfer-Encoding").toLower().contains("chunked")) {
            QByteArray body;
            qsizetype at = consumed;
            while (true) {
                const qsizetype lineEnd = buffer_.indexOf("\r\n", at);
                if (lineEnd < 0)
                    return Parse::Incomplete;
                bool ok = false;
                const qsizetype size =
                    buffer_.mid(at, lineEnd - at).split(';').first().trimmed().toLongLong(&ok, 16);
                // The limit is checked against the size announced in the chunk line, before its
                // data arrives, so an oversized chunk is refused without waiting to buffer it.
                if (!ok || size < 0 || body.size() + size > kMaxBodyBytes) {
                    fail(400, QStringLiteral("Malformed chunked body"));
                    return Parse::Failed;
                }
                if (buffer_.size() < lineEnd + 2 + size + 2)
                    return Parse::Incomplete;
                if (size == 0) {
                    // Skip trailers up to the blank line.
                    const qsizetype end = buffer_.indexOf("\r\n\r\n", lineEnd);
                    if (end < 0)
                        return Parse::Incomplete;
                    consumed = end + 4;
                    break;
                }
                body += buffer_.mid(lineEnd + 2, size);
                at = lineEnd + 2 + size + 2;
            }
            request.body = body;
        } else {
            // Without chunking or a Content-Length, the body is empty.
            qsizetype length = 0;
            if (request.hasHeader("Content-Length")) {
                bool ok = false;
                length = request.header("Content-Length").toLongLong(&ok);
                if (!ok || length < 0) {
                    fail(400, QStringLiteral("Malformed Content-Length"));
                    return Parse::Failed;
                }
                if (length > kMaxBodyBytes) {
                    fail(413, QStringLiteral("Request body too large"));
                    return Parse::Failed;
                }
            }
            if (buffer_.size() < consumed + length)
                return Parse::Incomplete;
            request.body = buffer_.mid(consumed, length);
            consumed += length;
        }
        // Only this request's bytes are removed, so a pipelined next request stays in the buffer.
        buffer_.remove(0, consumed);

        request.method = QString::fromLatin1(requestLine[0]);
        const QByteArray target = requestLine[1];
        const qsizetype question = target.indexOf('?');
        request.path = QString::fromUtf8(
            QByteArray::fromPercentEncoding(question < 0 ? target : target.left(question)));
        if (question >= 0)
            request.query = parseQuery(target.mid(question + 1));
        request.arrivedAt = QDateTime::currentDateTimeUtc();
        SandboxBodyParser::parseBody(request);
        // An HTTP/1.0 request closes the connection after its reply whatever its Connection header
        // says.
        closeAfterReply_ =
            request.header("Connection").toLower() == "close" || requestLine[2] == "HTTP/1.0";
        return Parse::Done;
    }

    // A dropped reply aborts the socket and sends no bytes at all.
    void send(const SandboxReply& reply) {
        if (reply.drop) {
            buffer_.clear();
            socket_->abort();
            return;
        }
        const bool truncated = reply.truncateAt >= 0 && reply.truncateAt < reply.body.size();
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' +
                          reasonPhrase(reply.status) + "\r\n";
        if (!reply.contentType.isEmpty())
            head += "Content-Type: " + reply.contentType + "\r\n";
        // Content-Length always announces the whole body, so a truncated reply ends short of what
        // it announced. Truncation also forces the connection closed.
        head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        const bool close = closeAfterReply_ || truncated;
        head += close ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
        // Extra headers follow the ones built above, in the order the reply lists them.
        for (const auto& [name, value] : reply.headers)
            head += name + ": " + value + "\r\n";
        head += "\r\n";
        socket_->write(head);
        socket_->write(truncated ? reply.body.left(reply.truncateAt) : reply.body);
        // Clearing the buffer discards any pipelined requests. disconnectFromHost waits until the
        // pending writes have gone out before it closes.
        if (close) {
            buffer_.clear();
            socket_->disconnectFromHost();
        }
    }

    QTcpSocket* socket_;
    SandboxServer* server_;
    QByteArray buffer_;
    // busy_ keeps serve() from reading the next request while a reply is delayed or held back.
    bool busy_ = false;
    bool closeAfterReply_ = false;
    int depth_ = 0; // calls of process() under way
    bool hungUp_ = false;
};

} // namespace

SandboxServer::SandboxServer(QObject* parent)
    : QObject(parent) {}

SandboxServer::~SandboxServer() {
    stop();
}

// Stopping first releases the previous state lock and server. When serving fails, the state file
// and lock taken during serve() are let go again.
bool SandboxServer::start(const Options& options) {
    stop();
    error_.clear();
    if (serve(options))
        return true;
    stateFile_.clear();
    stateLock_.release();
    return false;
}

bool SandboxServer::serve(const Options& options) {
    if (!QSslSocket::supportsSsl()) {
        error_ = QStringLiteral("TLS is not available");
        return false;
    }
    // The fixture is loaded before the state file, because a new state file starts from the
    // fixture's records.
    if (!options.fixture.isEmpty() && !state_.loadFixture(options.fixture, &error_))
        return false;
    stateFile_.clear();
    if (!options.stateFile.isEmpty() && !openStateFile(options.stateFile))
        return false;
    if (options.certificateDirectory.isEmpty() || !QDir().mkpath(options.certificateDirectory)) {
        error_ =
            QStringLiteral("No usable certificate folder: %1").arg(options.certificateDirectory);
        return false;
    }

    // A new authority is made on every start. With foreignCertificate, the served chain comes from
    // a second authority, not the one written to ca.pem, so clients that trust ca.pem should
    // reject the server.
    SandboxCertificates trusted;
    if (!SandboxCertificates::generate(QStringLiteral("Tarvello Sandbox CA"), trusted, &error_))
        return false;
    SandboxCertificates served = trusted;
    if (options.foreignCertificate &&
        !SandboxCertificates::generate(QStringLiteral("Tarvello Foreign CA"), served, &error_))
        return false;

    const QDir dir(options.certificateDirectory);
    caFile_ = dir.absoluteFilePath(QStringLiteral("ca.pem"));
    // ca.pem always holds the trusted authority; server.pem holds the served certificate followed
    // by its authority.
    if (!writeFile(caFile_, trusted.authority.certificatePem) ||
        !writeFile(dir.absoluteFilePath(QStringLiteral("server.pem")),
                   served.server.certificatePem + served.authority.certificatePem) ||
        !writeKeyFile(dir.absoluteFilePath(QStringLiteral("server-key.pem")),
                      served.server.privateKeyPem)) {
        error_ = QStringLiteral("Cannot write the certificates into %1").arg(dir.absolutePath());
        return false;
    }

    const QSslCertificate certificate(served.server.certificatePem, QSsl::Pem);
    const QSslCertificate authority(served.authority.certificatePem, QSsl::Pem);
    // The key is loaded as EC. Any load failure is reported instead of serving with a broken
    // configuration.
    const QSslKey key(served.server.privateKeyPem, QSsl::Ec, QSsl::Pem, QSsl::PrivateKey);
    if (certificate.isNull() || authority.isNull() || key.isNull()) {
        error_ = QStringLiteral("The generated certificate or key does not load");
        return false;
    }
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificateChain({certificate, authority});
    config.setPrivateKey(key);
    // Clients are not asked for certificates.
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    config.setProtocol(QSsl::TlsV1_2OrLater);

    plainHttp_ = options.plainHttp;
    if (plainHttp_) {
        server_ = new QTcpServer(this);
    } else {
        auto* tls = new QSslServer(this);
        tls->setSslConfiguration(config);
        tls->setHandshakeTimeout(10000);
        server_ = tls;
    }
    // A connection counts as pending from its accept to the end of its TLS handshake, also one
    // whose client went away meanwhile, until its handshake times out: beyond the limit the
    // server would accept none until then.
    server_->setMaxPendingConnections(kMaxPendingConnections);
    // QSslServer announces a connection only after its handshake, while a plain QTcpServer
    // announces it on accept. The loop takes every connection that is waiting.
    connect(server_, &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (server_->hasPendingConnections()) {
            if (QTcpSocket* socket = server_->nextPendingConnection())
                new SandboxConnection(socket, this);
        }
    });
    // The server listens only on the loopback address. A port of 0 lets the system choose one,
    // which port() then reports.
    if (!server_->listen(QHostAddress::LocalHost, options.port)) {
        error_ = server_->errorString();
        delete server_;
        server_ = nullptr;
        return false;
    }
    return true;
}

// The lock is taken before the file is read. savedRecords_ starts as what the file now holds, so
// saveRecords() writes only after a real change.
bool SandboxServer::openStateFile(const QString& path) {
    // Before the file is read: another sandbox serving from it may be writing it.
    if (!stateLock_.take(path, &error_))
        return false;
    QFile file(path);
    // A new file starts from the fixture's records; one that held what the sandbox keeps no
    // more (a card's secrets), or that others may read, is written again at once, without it
    // and its owner's alone.
    constexpr QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther | QFileDevice::ExeOther;
    bool rewrite = !file.exists() || file.permissions().testAnyFlags(others);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            error_ =
                QStringLiteral("Cannot read the state file %1: %2").arg(path, file.errorString());
            return false;
        }
        QString problem;
        bool cleaned = false;
        if (!state_.loadRecords(file.readAll(), &problem, &cleaned)) {
            error_ = QStringLiteral("The state file %1 is malformed: %2").arg(path, problem);
            return false;
        }
        rewrite = rewrite || cleaned;
    }
    const QByteArray records = state_.recordsJson();
    if (rewrite && !stateLock_.write(records)) {
        error_ = QStringLiteral("Cannot write the state file %1").arg(path);
        return false;
    }
    stateFile_ = path;
    savedRecords_ = records;
    return true;
}

// The serialized records are compared with what was last written, so unchanged state causes no
// write. A failed write leaves savedRecords_ as it was, so the next call writes again.
void SandboxServer::saveRecords() {
    if (stateFile_.isEmpty())
        return;
    const QByteArray records = state_.recordsJson();
    if (records == savedRecords_)
        return;
    if (!stateLock_.write(records)) {
        // The records stay in memory; the next change tries again.
        qWarning("Sandbox: cannot write the state file %s", qPrintable(stateFile_));
        return;
    }
    savedRecords_ = records;
}

void SandboxServer::stop() {
    // The state file is forgotten first, so nothing is saved once stopping has begun.
    stateFile_.clear();
    stateLock_.release();
    if (!server_)
        return;
    server_->close();
    delete server_; // its connections are its children
    server_ = nullptr;
}

bool SandboxServer::isListening() const {
    return server_ && server_->isListening();
}

QHostAddress SandboxServer::address() const {
    return server_ ? server_->serverAddress() : QHostAddress();
}

quint16 SandboxServer::port() const {
    return server_ ? server_->serverPort() : 0;
}

QString SandboxServer::baseUrl() const {
    return QStringLiteral("%1://127.0.0.1:%2")
        .arg(plainHttp_ ? QStringLiteral("http") : QStringLiteral("https"))
        .arg(port());
}

// The whole log is copied out under the lock.
QList<SandboxRequest> SandboxServer::requests() const {
    QMutexLocker lock(&mutex_);
    return requests_;
}

SandboxRequest SandboxServer::lastRequest() const {
    QMutexLocker lock(&mutex_);
    return requests_.isEmpty() ? SandboxRequest() : requests_.last();
}

// Paths must match exactly here, with no '*' prefixes; an empty method matches every method.
QList<SandboxRequest> SandboxServer::requestsTo(const QString& path, const QString& method) const {
    QMutexLocker lock(&mutex_);
    QList<SandboxRequest> found;
    for (const SandboxRequest& request : requests_)
        if (request.path == path && (method.isEmpty() || methodMatches(method, request.method)))
            found << request;
    return found;
}

void SandboxServer::clearRequests() {
    QMutexLocker lock(&mutex_);
    requests_.clear();
}

// A persistent unconditional script with the same method and path has its reply replaced in place
// and keeps its position. Every other script is appended, so once-scripts for the same request are
// used in the order they were added.
void SandboxServer::script(const QString& method, const QString& path, const SandboxReply& reply,
                           ScriptMode mode, RequestMatch only) {
    QMutexLocker lock(&mutex_);
    if (mode == ScriptMode::Persistent && !only) {
        for (Script& existing : scripts_) {
            if (existing.mode == ScriptMode::Persistent && !existing.only &&
                existing.method == method && existing.path == path) {
                existing.reply = reply;
                return;
            }
        }
    }
    scripts_ << Script{method, path, reply, mode, std::move(only)};
}

SandboxServer::RequestMatch SandboxServer::withField(const QString& name, const QString& value) {
    // A missing field reads as empty, so withField(name, "") also matches requests without that
    // field.
    return [name, value](const SandboxRequest& request) { return request.field(name) == value; };
}

// The field is trimmed and read as a whole integer. For example, " 42" with from 40 matches, while
// "abc" or an absent field never does.
SandboxServer::RequestMatch SandboxServer::withIdFrom(const QString& name, qint64 from) {
    return [name, from](const SandboxRequest& request) {
        bool ok = false;
        const qint64 id = request.field(name).trimmed().toLongLong(&ok);
        return ok && id >= from;
    };
}

void SandboxServer::clearScripts() {
    QMutexLocker lock(&mutex_);
    scripts_.clear();
}

QString SandboxServer::apiPath(const QString& endpoint) {
    return SandboxRoutes::apiPath(endpoint);
}

// The signal is emitted outside the lock, because the non-recursive mutex would deadlock a slot
// that calls requests().
void SandboxServer::record(const SandboxRequest& request) {
    {
        QMutexLocker lock(&mutex_);
        requests_ << request;
    }
    emit requestReceived(request);
}

// All once-scripts are checked before any persistent one, each kind in the order the scripts were
// added. A matching once-script is removed even if it is routed. A reply that is not routed is
// returned without running the routes, so the state does not change.
SandboxReply SandboxServer::answer(const SandboxRequest& request) {
    // A script may only hold back the routes' own answer.
    std::optional<SandboxReply> holding;
    {
        QMutexLocker lock(&mutex_);
        for (const ScriptMode mode : {ScriptMode::Once, ScriptMode::Persistent}) {
            for (qsizetype i = 0; i < scripts_.size(); ++i) {
                const Script& script = scripts_[i];
                if (script.mode != mode || !methodMatches(script.method, request.method) ||
                    !scriptPathMatches(script.path, request.path) ||
                    (script.only && !script.only(request)))
                    continue;
                const SandboxReply reply = script.reply;
                if (mode == ScriptMode::Once)
                    scripts_.removeAt(i);
                if (!reply.routed)
                    return reply;
                holding = reply;
                break;
            }
            if (holding)
                break;
        }
    }
    // With a routed script, the routes answer and take effect, and then the script's delay (the
    // larger of the two), its holding back and its dropping are put onto that answer. For example,
    // routedLate(500) over a route answer with no delay gives 500 ms.
    if (const SandboxHandler handler = SandboxRoutes::find(request.method, request.path)) {
        SandboxReply reply;
        try {
            // An exception from a handler becomes a 500 INTERNAL_ERROR envelope, so the client
            // still gets an answer.
            reply = handler(request, state_);
        } catch (const std::exception& e) {
            reply = SandboxReply::failure(500, QString::fromUtf8(e.what()),
                                          QStringLiteral("INTERNAL_ERROR"), 500);
        }
        // The records are saved after every routed request, failed ones included; saveRecords
        // writes only when something changed.
        saveRecords();
        if (holding) {
            reply.delayMs = std::max(reply.delayMs, holding->delayMs);
            reply.held = holding->held;
            reply.drop = holding->drop;
        }
        return reply;
    }
    // This is reached only when no route matches; a non-routed script can still answer a path that
    // has no route.
    return SandboxReply::failure(404, QStringLiteral("Unknown path %1").arg(request.path),
                                 QStringLiteral("NOT_FOUND"), 404);
}
