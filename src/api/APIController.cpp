// Delegate-style requests: transports, reply routing and the session hooks.
#include "api/APIController.h"
#include "api/APIConfiguration.h"
#include "api/APIControllerDelegate.h"
#include "api/LogRedaction.h"
#include "api/NetworkManagerFactory.h"
#include "api/SessionBridge.h"
#include "platform/core/AppQuit.h"
#include "platform/core/Logging.h"
#include "platform/core/MainThread.h"
#include "platform/core/ShownOutcome.h"
#include "platform/core/Uuid.h"
#include "platform/core/Values.h"
#include "platform/core/Worker.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStringDecoder>
#include <QThread>
#include <QUrl>

namespace {

QNetworkRequest baseRequest(const QUrl& url) {
    QNetworkRequest request(url);
    // The client's network manager has no cache: every reply comes from the server.
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    NetworkManagerFactory::configure(request, NetworkManagerFactory::Client::Delegate);
    return request;
}

// The headers of a delegate-style POST, in their order.
void setPostHeaders(QNetworkRequest& request, const QByteArray& body,
                    const std::optional<QString>& key) {
    request.setRawHeader("Content-Type", "multipart/form-data; boundary=" +
                                             APIController::multipartBoundary.toUtf8());
    if (key && !key->isNull())
        request.setRawHeader("X-Authentication-ApiKey", key->toUtf8());
    request.setRawHeader("Content-Length", QByteArray::number(body.size()));
    const QString version = QCoreApplication::applicationVersion();
    if (!version.isEmpty())
        request.setRawHeader("Client-Version", version.toUtf8());
}

QString headerDescription(const QNetworkRequest& request) {
    QStringList lines;
    for (const QByteArray& name : request.rawHeaderList())
        lines << QStringLiteral("    %1: %2")
                     .arg(QString::fromUtf8(name), QString::fromUtf8(request.rawHeader(name)));
    return QStringLiteral("Headers: {\n%1\n}").arg(lines.join(u'\n'));
}

// The reply as text, or a null text when its bytes are not valid UTF-8.
QString utf8OrNull(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return QString();
    return text.isNull() ? QString("") : text;
}

struct Expiry {
    bool expired = false;
    std::optional<QString> message;
};

// Looks for 401/403 in "response" of the answer, or of its "content" when that is an object.
Expiry sessionTest(const std::optional<QVariantMap>& answer) {
    if (!answer)
        return {};
    QVariantMap inspected = *answer;
    const QVariant content = answer->value(QStringLiteral("content"));
    if (content.typeId() == QMetaType::QVariantMap)
        inspected = content.toMap();
    const QVariant error = inspected.value(QStringLiteral("error"));
    if (error.typeId() == QMetaType::QString && error.toString().isEmpty())
        return {};
    const QVariant response = inspected.value(QStringLiteral("response"));
    if (response.typeId() != QMetaType::QVariantMap)
        return {};
    const QVariantMap responseMap = response.toMap();
    const int code = Values::int32Value(responseMap.value(QStringLiteral("code")));
    if (code != 401 && code != 403)
        return {};
    Expiry expiry{true, std::nullopt};
    const QVariant message = responseMap.value(QStringLiteral("message"));
    if (Values::isPresent(message))
        expiry.message = Values::describe(message);
    return expiry;
}

std::function<void()>& workerReadGate() {
    static std::function<void()> gate;
    return gate;
}

bool isSuccessfulAnswer(const std::optional<QVariantMap>& answer) {
    if (!answer)
        return false;
    const QVariant success = answer->value(QStringLiteral("success"));
    if (success.isValid())
        return Values::asText(success) == QStringLiteral("OK");
    return answer->contains(QStringLiteral("content"));
}

} // namespace

APIController::APIController(QObject* parent)
    : QObject(parent)
    , apiKey_(SessionBridge::apiKey()) {}

APIController::~APIController() {
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
    }
    receivedData_.clear();
    functionName_ = 0;
    if (timerHandedOver_)
        SessionBridge::releaseTimer(this);
}

QString APIController::urlForPath(const QString& path) {
    return QStringLiteral("%1/developers/api%2").arg(APIConfiguration::current()->baseURL(), path);
}

void APIController::setWorkerReadGate(std::function<void()> gate) {
    workerReadGate() = std::move(gate);
}

QString APIController::escapedComponent(const QString& value) {
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString APIController::uuid() {
    return Uuid::newText();
}

bool APIController::loadUrl(const QString& path, const QVariantMap& data) {
    return send(QStringLiteral("POST"), path, data);
}

bool APIController::getUrl(const QString& path, const QVariantMap& data) {
    return send(QStringLiteral("GET"), path, data);
}

bool APIController::loadUrlWithCode(int code, const QString& path, const QVariantMap& data) {
    setFunctionName(code);
    return loadUrl(path, data);
}

bool APIController::getUrlWithCode(int code, const QString& path, const QVariantMap& data) {
    setFunctionName(code);
    return getUrl(path, data);
}

bool APIController::send(const QString& method, const QString& path, const QVariantMap& data) {
    // The key is read as the facade's key accessor reads it: the start order is asserted first.
    QString refusal;
    const std::optional<QString> apiKey = SessionBridge::startedApiKey(&refusal);
    if (!apiKey) {
        LogRedaction::log(QStringLiteral("Not sent: %1").arg(refusal));
        deliverFailureLater(
            TarvelloError{QStringLiteral("APIController"), kNotStartedError, refusal, nullptr});
        return false;
    }
    const QString urlText = urlForPath(path);
    LogRedaction::log(QStringLiteral("Url %1").arg(urlText));
    LogRedaction::rememberPasswords(data);
    QUrl url(urlText);
    QByteArray body;
    if (method == QStringLiteral("GET")) {
        // Each key and value percent-encoded, so "&", "=" and "+" travel as data.
        QStringList items;
        for (auto it = data.cbegin(); it != data.cend(); ++it)
            items << escapedComponent(it.key()) + u'=' +
                         escapedComponent(Values::describe(it.value()));
        if (!data.isEmpty())
            url.setQuery(items.join(u'&'), QUrl::StrictMode);
    } else {
        QString error;
        const auto built = bodyFromDictionary(data, &error);
        if (!built) {
            failLater(TarvelloError{QStringLiteral("APIController"), 1, error, nullptr});
            return false;
        }
        body = *built;
    }
    if (!url.isValid()) {
        LogRedaction::log(QStringLiteral("No Conecto"));
        failLater(TarvelloError{
            QStringLiteral("Network"), static_cast<qint64>(QNetworkReply::ProtocolUnknownError),
            QStringLiteral("Invalid request address %1").arg(urlText), nullptr});
        return false;
    }

    QNetworkRequest request = baseRequest(url);
    if (method == QStringLiteral("GET")) {
        if (!apiKey->isNull())
            request.setRawHeader("X-Authentication-ApiKey", apiKey->toUtf8());
    } else {
        setPostHeaders(request, body, apiKey);
    }
    LogRedaction::log(headerDescription(request));
    if (!body.isEmpty())
        LogRedaction::log(QStringLiteral("Body: \n%1").arg(LogRedaction::bodyText(body)));

    auto start = [this, request, body, method]() {
        QNetworkAccessManager* manager = NetworkManagerFactory::mainThreadManager();
        QNetworkReply* reply =
            method == QStringLiteral("GET") ? manager->get(request) : manager->post(request, body);
        startReply(reply, body);
    };
    receivedData_ = QByteArray("");
    withBackEnd_ = true;
    ++sent_;
    session_ = Session::live();
    // A login is no write of the session it may replace: it holds none.
    writeHold_ = writes() && functionName_ != FunctionCode::Login && session_ ? session_->hold()
                                                                              : Session::Hold();
    if (MainThread::isCurrent())
        start();
    else
        MainThread::post(this, start);
    return true;
}

void APIController::startReply(QNetworkReply* reply, const QByteArray& body) {
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
    }
    reply_ = reply;
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply]() {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid() && status.toInt() != 200)
            LogRedaction::log(QStringLiteral("Status Code: %1").arg(status.toInt()));
        replyContentType_ = reply->header(QNetworkRequest::ContentTypeHeader).toString();
        receivedData_.clear();
    });
    connect(reply, &QNetworkReply::readyRead, this,
            [this, reply]() { receivedData_ += reply->readAll(); });
    connect(reply, &QNetworkReply::finished, this, [this, reply, body]() {
        receivedData_ += reply->readAll();
        reply_ = nullptr;
        reply->deleteLater();
        routeReply(reply, body);
    });
}

void APIController::failLater(const TarvelloError& error) {
    LogRedaction::log(QStringLiteral("Connection error: %1").arg(error.description));
    deliverFailureLater(error);
}

void APIController::deliverFailureLater(const TarvelloError& error) {
    const int code = functionName_;
    QMetaObject::invokeMethod(
        this,
        [this, error, code]() {
            // Given back once the delegate has the failure, even when it deletes this client, or
            // once what it shows of it has been left.
            const ShownOutcome shown(Session::keepsake(std::move(writeHold_)));
            const Session::Scope scope(session_);
            if (delegate_)
                delegate_->apiDidFailWithError(error, code);
        },
        Qt::QueuedConnection);
}

struct APIController::ReadReply {
    QByteArray buffer;
    std::optional<QVariantMap> answer;
    QJsonParseError parseError{};
    // The console's lines of the reply, already redacted; empty while the console is off.
    QString failedReplyLine;
    QString replyLine;
};

void APIController::routeReply(QNetworkReply* reply, const QByteArray& body) {
    const int code = functionName_;
    // A dropped connection, a refused certificate, a redirect or an address that is not https:
    // one failure, nothing routed.
    const NetworkManagerFactory::Outcome outcome = NetworkManagerFactory::outcomeOf(reply);
    if (!outcome.answered) {
        withBackEnd_ = false;
        LogRedaction::log(QStringLiteral("Connection error: %1").arg(outcome.error.description));
        const ShownOutcome shown(Session::keepsake(std::move(writeHold_)));
        const Session::Scope scope(session_);
        if (delegate_)
            delegate_->apiDidFailWithError(outcome.error, code);
        return;
    }

    const QString requestURL = reply->request().url().toString(QUrl::FullyEncoded);
    if (receivedData_.size() < kReadOnWorkerBytes) {
        withBackEnd_ = false;
        connectionDidFinishLoading(requestURL, body);
        return;
    }
    // A large answer is read off the main thread, the request still with the back end meanwhile;
    // it reaches the delegate unless the client is gone by then or sent another request. The
    // read touches nothing of the client: a lookup dropped meanwhile deletes it safely.
    const QByteArray buffer = receivedData_;
    receivedData_ = QByteArray();
    Worker::run(
        [code, buffer, requestURL, body, contentType = replyContentType_, gate = workerReadGate()] {
            if (gate)
                gate();
            return std::make_shared<ReadReply>(
                readReply(code, buffer, requestURL, body, contentType));
        },
        [this, code, sent = sent_](const std::shared_ptr<ReadReply>& read) {
            if (sent != sent_)
                return;
            withBackEnd_ = false;
            routeReadReply(code, *read);
        },
        this);
}

APIController::ReadReply APIController::readReply(int code, const QByteArray& buffer,
                                                  const QString& requestURL,
                                                  const QByteArray& requestBody,
                                                  const QString& contentType) {
    ReadReply read;
    read.buffer = buffer;
    // The request log gets its entry before the delegate hears of the reply.
    logRequest(requestURL, LogRedaction::bodyText(requestBody), utf8OrNull(buffer));
    if (code == FunctionCode::GetToPrint)
        return read;

    const QJsonDocument document = QJsonDocument::fromJson(buffer, &read.parseError);
    const bool parsed = read.parseError.error == QJsonParseError::NoError;
    if (parsed && (code == FunctionCode::SaleHistory || code == FunctionCode::SaleRecord))
        read.answer = QVariantMap{{QStringLiteral("content"), document.toVariant()}};
    else if (parsed && document.isObject())
        read.answer = document.object().toVariantMap();
    if (tarvelloApi().isInfoEnabled()) {
        if (!parsed && (code == FunctionCode::SaleHistory || code == FunctionCode::SaleRecord))
            read.failedReplyLine =
                LogRedaction::redact(LogRedaction::replyText(buffer, contentType, false));
        read.replyLine = LogRedaction::redact(LogRedaction::replyText(buffer, contentType, parsed));
    }
    return read;
}

void APIController::connectionDidFinishLoading(const QString& requestURL,
                                               const QByteArray& requestBody) {
    const int code = functionName_;
    const QByteArray buffer = receivedData_;
    receivedData_ = QByteArray();
    ReadReply read = readReply(code, buffer, requestURL, requestBody, replyContentType_);
    routeReadReply(code, read);
}

void APIController::routeReadReply(int code, ReadReply& read) {
    // The reply speaks of the session its request was sent under; a write holds it until the
    // delegate has acted on the outcome, even when the delegate deletes this client, and then
    // until what it shows of it has been left.
    const ShownOutcome shown(Session::keepsake(std::move(writeHold_)));
    const std::shared_ptr<Session> session = session_;
    const Session::Scope scope(session);
    const QByteArray& buffer = read.buffer;
    LogRedaction::log(QStringLiteral("File size is : %1 MB")
                          .arg(static_cast<double>(buffer.size()) / 1024.0 / 1024.0, 0, 'f', 2));

    if (code == FunctionCode::GetToPrint) {
        if (delegate_)
            delegate_->apiDidFinishDownloadingWithData(code, buffer);
        return;
    }

    const QJsonParseError& parseError = read.parseError;
    const bool parsed = parseError.error == QJsonParseError::NoError;
    const std::optional<QVariantMap>& answer = read.answer;
    if (!parsed) {
        if (code == FunctionCode::SaleHistory || code == FunctionCode::SaleRecord) {
            LogRedaction::log(
                QStringLiteral("Error loading data: %1").arg(parseError.errorString()));
            qCInfo(tarvelloApi).noquote() << read.failedReplyLine;
        }
    } else if (!answer) {
        LogRedaction::log(QStringLiteral("The reply is not a JSON object"));
    }

    const Expiry expiry = sessionTest(answer);
    if (expiry.expired) {
        if (delegate_ && expiry.message && delegate_->sessionExpiredWithMessage(*expiry.message))
            return;
        if (delegate_ && delegate_->sessionExpired())
            return;
        // The request's own session ends (a session closing already is joined). Before a
        // session was open there is none to end: the refusal is the delegate's answer, as for
        // the login screen.
        if ((session && session->isOpen()) || !delegate_) {
            Session::endInQuestion(SessionEnd::Expiry);
            return;
        }
    }

    QPointer<APIController> self(this);
    if (!delegate_ || !delegate_->apiDidFinishDownloadingWithDictionary(code, answer)) {
        LogRedaction::log(QStringLiteral("El delegate de APIController no responde al selector"));
        return;
    }
    if (self && !expiry.expired && isSuccessfulAnswer(answer)) {
        timerHandedOver_ = true;
        SessionBridge::handOverTimer(this, code == FunctionCode::Login);
    }
    // Read before the delegate ran: the reply outlives a client the delegate deleted.
    qCInfo(tarvelloApi).noquote() << read.replyLine;
    if (!parsed)
        LogRedaction::log(parseError.errorString());
}

std::optional<QByteArray> APIController::loadSynchronousUrl(const QString& path,
                                                            const QVariantMap& data) {
    const QString urlText = urlForPath(path);
    LogRedaction::log(QStringLiteral("Url %1").arg(urlText));
    if (MainThread::isCurrent()) {
        LogRedaction::log(QStringLiteral("A synchronous request was refused on the main thread"));
        return std::nullopt;
    }
    // A client made before the host's start takes the key in force now; without one the request
    // is not sent. (Its maker on the main thread asserts the start order: see sendOnWorker().)
    const std::optional<QString> apiKey = apiKey_ ? apiKey_ : SessionBridge::apiKey();
    if (!apiKey) {
        LogRedaction::log(QStringLiteral("Not sent: the SDK has no API key (it was not started)"));
        return std::nullopt;
    }
    LogRedaction::rememberPasswords(data);
    QString error;
    const auto body = bodyFromDictionary(data, &error);
    const QUrl url(urlText);
    if (!body || !url.isValid()) {
        LogRedaction::log(body ? QStringLiteral("No Conecto") : error);
        return std::nullopt;
    }
    QNetworkRequest request = baseRequest(url);
    setPostHeaders(request, *body, apiKey);
    LogRedaction::log(headerDescription(request));
    LogRedaction::log(QStringLiteral("Body: \n%1").arg(LogRedaction::bodyText(*body)));

    // The application is going away: nothing more goes out, and the request is logged unsent.
    if (AppQuit::closing()) {
        LogRedaction::log(QStringLiteral("Not sent: the application is quitting"));
        logRequest(url.toString(QUrl::FullyEncoded), LogRedaction::bodyText(*body), QString(""));
        return std::nullopt;
    }

    // This thread's own manager and event loop; the main thread is never involved.
    const auto manager = NetworkManagerFactory::workerManager();
    QEventLoop loop;
    QAbstractEventDispatcher* dispatcher = QThread::currentThread()->eventDispatcher();
    QNetworkReply* reply = manager->post(request, *body);
    // A quit of the application wakes this thread's loop, which then aborts the request itself:
    // the worker never holds the quit back. (Late in the quit no event is delivered any more, so
    // neither a queued abort nor the reply's own signals would reach this loop.)
    const AppQuit::Cancellation atQuit([dispatcher] {
        if (dispatcher)
            dispatcher->wakeUp();
    });
    while (!reply->isFinished() && !atQuit.cancelled())
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    if (!reply->isFinished())
        reply->abort();
    // An aborted reply is closed: nothing to read.
    const QByteArray bytes = reply->isOpen() ? reply->readAll() : QByteArray();
    std::optional<QByteArray> result;
    const NetworkManagerFactory::Outcome outcome = NetworkManagerFactory::outcomeOf(reply);
    if (outcome.answered) {
        result = bytes;
        const bool isJson = !QJsonDocument::fromJson(bytes).isNull();
        LogRedaction::log(LogRedaction::replyText(
            bytes, reply->header(QNetworkRequest::ContentTypeHeader).toString(), isJson));
    } else if (atQuit.cancelled()) {
        LogRedaction::log(QStringLiteral("Connection error: the request was abandoned as the "
                                         "application quit; its answer is unknown"));
    } else {
        LogRedaction::log(QStringLiteral("Connection error: %1").arg(outcome.error.description));
    }
    logRequest(url.toString(QUrl::FullyEncoded), LogRedaction::bodyText(*body),
               result ? QString::fromUtf8(*result) : QString(""));
    return result;
}

void APIController::sendOnWorker(
    std::function<std::optional<QByteArray>(APIController& client)> request,
    std::function<void(const std::optional<QByteArray>& reply)> done, QObject* context) {
    QString refusal;
    const std::optional<QString> apiKey = SessionBridge::startedApiKey(&refusal);
    if (!apiKey) {
        LogRedaction::log(QStringLiteral("Not sent: %1").arg(refusal));
        auto fail = [done = std::move(done)] {
            if (done)
                done(std::nullopt);
        };
        context ? MainThread::post(context, std::move(fail)) : MainThread::post(std::move(fail));
        return;
    }
    Worker::run(
        [request = std::move(request), apiKey] {
            APIController client;
            client.setApiKey(apiKey);
            return request(client);
        },
        [done = std::move(done)](const std::optional<QByteArray>& reply) {
            if (done)
                done(reply);
        },
        context);
}

bool APIController::isSessionExpiry(const std::optional<QVariantMap>& answer) {
    return sessionTest(answer).expired;
}

bool APIController::sessionExpired() {
    // Not handled without a delegate that takes it: the timer then ends the session itself.
    return delegate_ && delegate_->sessionExpired();
}

bool APIController::sessionExpiredFromTimer() {
    if (auto* watcher = dynamic_cast<SessionTimerDelegate*>(delegate_);
        watcher && watcher->sessionExpiredFromTimer())
        return true;
    return sessionExpired();
}
