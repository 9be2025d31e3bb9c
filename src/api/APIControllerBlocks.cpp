// Block-style requests: configurator to request, sending, reply handling and error mapping.
#include "api/APIConfiguration.h"
#include "api/APIController.h"
#include "api/HTTPSessionClient.h"
#include "api/LogRedaction.h"
#include "api/MultipartFormData.h"
#include "api/SessionBridge.h"
#include "platform/core/Assert.h"
#include "platform/core/DocumentsFolder.h"
#include "platform/core/MainThread.h"
#include "platform/core/SafeDictionary.h"
#include "platform/core/ShownOutcome.h"
#include "platform/core/Values.h"

#include <QBuffer>
#include <QDir>
#include <QJsonDocument>
#include <QUrlQuery>

namespace {

// The fixed client identifier of this build (51 characters).
const QByteArray clientId = "tarvellosdk_ios_7f3c9a2e5b8d41c6a0e9f2b7d4c8e1a5f36";
// Checks at compile time that this literal has exactly 51 characters, so the stated length and the
// literal cannot drift apart without the build failing.
static_assert(sizeof("tarvellosdk_ios_7f3c9a2e5b8d41c6a0e9f2b7d4c8e1a5f36") - 1 == 51);

// Uses QUrl::toPercentEncoding's defaults, which keep only letters, digits and "-._~" as they are.
// So "a b&c" becomes "a%20b%26c", and the brackets of nested keys are encoded too.
QString encoded(const QString& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// Parameters as "key=value" pairs; lists as key[]=v, dictionaries as key[sub]=v.
void appendPairs(QStringList& pairs, const QString& key, const QVariant& value) {
    // Recurses so that nesting becomes bracketed keys. For example, {"user": {"name": "Ann",
    // "tags": ["x","y"]}} yields user[name]=Ann, user[tags][]=x and user[tags][]=y, each
    // percent-encoded. QVariantMap iterates in key order, so the pairs come out sorted by key at
    // every level. An empty map or list adds no pair at all.
    if (value.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            appendPairs(pairs, key + u'[' + it.key() + u']', it.value());
    } else if (value.typeId() == QMetaType::QVariantList ||
               value.typeId() == QMetaType::QStringList) {
        for (const QVariant& item : value.toList())
            appendPairs(pairs, key + QStringLiteral("[]"), item);
    } else {
        // Leaves become text through Values::describe. Key and value are encoded only here, after
        // the full bracketed key has been built.
        pairs << encoded(key) + u'=' + encoded(Values::describe(value));
    }
}

// Joins the pairs of all top-level parameters with "&". An empty map gives an empty string, so the
// callers check for empty parameters before using it.
QString formEncoded(const QVariantMap& parameters) {
    QStringList pairs;
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
        appendPairs(pairs, it.key(), it.value());
    return pairs.join(u'&');
}

// Mirrors appendPairs for multipart bodies with the same bracketed key naming. Each leaf becomes
// its own form-data part holding its UTF-8 text, and nothing is percent-encoded.
void appendFormParts(MultipartFormData& form, const QString& key, const QVariant& value) {
    if (value.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            appendFormParts(form, key + u'[' + it.key() + u']', it.value());
    } else if (value.typeId() == QMetaType::QVariantList ||
               value.typeId() == QMetaType::QStringList) {
        for (const QVariant& item : value.toList())
            appendFormParts(form, key + QStringLiteral("[]"), item);
    } else {
        form.appendPartWithFormData(Values::describe(value).toUtf8(), key);
    }
}

// Lists every raw header, one indented "name: value" line each, in the order rawHeaderList returns
// them. The block is then handed to LogRedaction::log.
QString headerLines(const QNetworkRequest& request) {
    QStringList lines;
    for (const QByteArray& name : request.rawHeaderList())
        lines << QStringLiteral("    %1: %2")
                     .arg(QString::fromUtf8(name), QString::fromUtf8(request.rawHeader(name)));
    return lines.join(u'\n');
}

// Logs the URL, the headers and, when there is one, the body as text from LogRedaction::bodyText.
// Callers reach this only after checking that the request was built without error, just before
// sending it.
void logOutgoing(const URLRequest& request) {
    LogRedaction::log(QStringLiteral("URL: %1").arg(request.url().toString()));
    LogRedaction::log(QStringLiteral("Headers: {\n%1\n}").arg(headerLines(request.request)));
    if (!request.body.isEmpty())
        LogRedaction::log(QStringLiteral("Body: \n%1").arg(LogRedaction::bodyText(request.body)));
}

// Turns the parsed reply into the map the handling reads. A top-level array is wrapped as
// {"response": list} and marked "success": "OK" when it has items, or "error": "INTERNAL ERROR"
// when it is empty. So [1,2] passes as a success while [] fails. A map is used as it is. Anything
// else, including no reply, becomes an empty map with no "success" key.
QVariantMap normalised(const std::optional<QVariant>& reply) {
    if (reply && (reply->typeId() == QMetaType::QVariantList)) {
        const QVariantList list = reply->toList();
        QVariantMap json{{QStringLiteral("response"), list}};
        if (list.isEmpty())
            json.insert(QStringLiteral("error"), QStringLiteral("INTERNAL ERROR"));
        else
            json.insert(QStringLiteral("success"), QStringLiteral("OK"));
        return json;
    }
    if (reply && reply->typeId() == QMetaType::QVariantMap)
        return reply->toMap();
    return QVariantMap();
}

// Reads a map reply shaped {"error": domain, "response": {"message", "code", "customCode"}}.
// Without that shape the defaults stay: the connection text, code 400 and domain "Network". A
// "customCode" wins over "code", and text such as "404" becomes 404 through
// Values::lenientInteger. Once the inner map exists, each field is taken from safeObjectForKey
// even when the key is absent, replacing the default.
TarvelloError mappedError(const std::optional<QVariant>& reply) {
    QString message = SessionBridge::connectionErrorText();
    QString code = QStringLiteral("400");
    QString domain = QStringLiteral("Network");
    if (reply && reply->typeId() == QMetaType::QVariantMap) {
        const QVariantMap raw = reply->toMap();
        const QVariant response = raw.value(QStringLiteral("response"));
        if (response.typeId() == QMetaType::QVariantMap) {
            const QVariantMap responseMap = response.toMap();
            message = SafeDictionary::safeObjectForKey(responseMap, QStringLiteral("message"));
            code = SafeDictionary::safeObjectForKey(responseMap, QStringLiteral("code"));
            if (SafeDictionary::hasKey(responseMap, QStringLiteral("customCode")))
                code = SafeDictionary::safeObjectForKey(responseMap, QStringLiteral("customCode"));
            domain = SafeDictionary::safeObjectForKey(raw, QStringLiteral("error"));
        }
    }
    return TarvelloError{domain, Values::lenientInteger(code), message, nullptr};
}

// Logs now but calls the failure later on the main thread, so the callback never runs before the
// sending method has returned. A null failure is skipped.
void failBlockLater(const APIController::Failure& failure, const TarvelloError& error) {
    LogRedaction::log(error.description);
    MainThread::post([failure, error]() {
        if (failure)
            failure(error);
    });
}

// A plain base name: no separators, not empty, not "." or "..", no control characters.
bool isPlainFileName(const QString& name) {
    // Examples: "../x" and "a/b" fail on the separator, "." and ".." fail outright, and a tab or
    // DEL fails as a control character. "report.pdf" passes.
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
        return false;
    for (QChar c : name)
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    return true;
}

} // namespace

// Reports problems in buildError rather than stopping. A missing URL or method returns at once
// after a host assertion. Later problems still yield a filled request, and its buildError keeps
// handleURLRequest or handleFileDownloadRequest from sending it.
URLRequest APIController::requestWithConfiguration(const HTTPRequestConfigurator& configurator) {
    URLRequest result;
    if (configurator.url().isNull()) {
        HostAssert::fail(QStringLiteral("Invalid parameter not satisfying: configurator.url"));
        result.buildError = QStringLiteral("The request has no URL");
        return result;
    }
    if (configurator.HTTPMethod().isNull()) {
        HostAssert::fail(
            QStringLiteral("Invalid parameter not satisfying: configurator.HTTPMethod"));
        result.buildError = QStringLiteral("The request has no method");
        return result;
    }
    const QString method = configurator.HTTPMethod();
    QUrl url(configurator.url());
    QNetworkRequest request;
    QByteArray body;
    const QVariantMap parameters = configurator.paramenters();
    // The body source is chosen in a fixed order. First, a form-data callback builds a multipart
    // body from the parameters plus what the callback appends. Otherwise GET, DELETE and HEAD
    // carry the parameters in the query, and any other method sends them form-encoded in the body.
    if (configurator.formData()) {
        MultipartFormData form;
        for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
            appendFormParts(form, it.key(), it.value());
        // Runs after the parameter parts, so the callback's own parts, such as the image in
        // postImage, come last in the body.
        configurator.formData()(form);
        // An invalid form still sets a body and a Content-Type here; only buildError keeps it from
        // being sent.
        if (!form.isValid())
            result.buildError = form.error();
        body = form.body();
        request.setRawHeader("Content-Type", form.contentType().toUtf8());
    } else if (method == QStringLiteral("GET") || method == QStringLiteral("DELETE") ||
               method == QStringLiteral("HEAD")) {
        if (!parameters.isEmpty()) {
            const QString existing = url.query(QUrl::FullyEncoded);
            const QString added = formEncoded(parameters);
            url.setQuery(existing.isEmpty() ? added : existing + u'&' + added, QUrl::StrictMode);
        }
    } else if (!parameters.isEmpty()) {
        body = formEncoded(parameters).toUtf8();
        request.setRawHeader("Content-Type", "application/x-www-form-urlencoded");
    }
    request.setUrl(url);
    // Set before the configurator's headers, so a configured "client-id" header replaces this
    // value.
    request.setRawHeader("client-id", clientId);
    for (const auto& [name, value] : configurator.headers())
        request.setRawHeader(name.toUtf8(), value.toUtf8());
    // An explicit HTTPBody replaces any body built from parameters or form data. The Content-Type
    // set above for that body stays, unless a configured header changed it.
    if (!configurator.HTTPBody().isNull())
        body = configurator.HTTPBody();
    result.request = request;
    result.method = method;
    result.body = body;
    // A parse failure of the address is recorded only if no earlier step set buildError, so the
    // caller sees the first problem found.
    if (!url.isValid() && result.buildError.isEmpty())
        result.buildError = QStringLiteral("Invalid request address %1").arg(configurator.url());
    return result;
}

void APIController::requestWithConfigurator(std::shared_ptr<HTTPRequestConfigurator> configurator,
                                            Completion completion, Failure failure) {
    // The key is read as the facade's key accessor reads it: the start order is asserted first.
    QString refusal;
    const std::optional<QString> key = SessionBridge::startedApiKey(&refusal);
    // Without a started key nothing is built or sent. The refusal text filled in by startedApiKey
    // reaches the failure asynchronously, with kNotStartedError as the code.
    if (!key) {
        failBlockLater(failure, TarvelloError{QStringLiteral("APIController"), kNotStartedError,
                                              refusal, nullptr});
        return;
    }
    // Set after the caller's configuration, so these two values replace any the caller gave under
    // the same header names.
    configurator->setValue(SessionBridge::userToken(), QStringLiteral("X-Authentication-Token"));
    configurator->setValue(*key, QStringLiteral("X-Authentication-ApiKey"));
    // Done before the request is built and before logOutgoing logs its body.
    LogRedaction::rememberPasswords(configurator->paramenters());
    handleURLRequest(requestWithConfiguration(*configurator), std::move(completion),
                     std::move(failure));
}

// Build errors fail asynchronously with code 1 before any network use. Otherwise the reply ends in
// exactly one of completion or failure, and either may be null.
void APIController::handleURLRequest(const URLRequest& request, Completion completion,
                                     Failure failure) {
    if (!request.buildError.isEmpty()) {
        failBlockLater(failure, TarvelloError{QStringLiteral("APIController"), 1,
                                              request.buildError, nullptr});
        return;
    }
    logOutgoing(request);
    // The reply speaks of the session the request went out under; a write holds that session
    // until its callbacks have taken the outcome.
    const std::shared_ptr<Session> session = Session::live();
    // Only a non-GET request with a live session takes a real hold; every other case uses an empty
    // Hold. The shared pointer lets the copied callback move the hold out once, when the reply
    // arrives.
    auto held = std::make_shared<Session::Hold>(
        request.method != QLatin1String("GET") && session ? session->hold() : Session::Hold());
    HTTPSessionClient::dataTask(
        request, nullptr,
        [request, session, held, completion = std::move(completion),
         failure = std::move(failure)](const HTTPSessionClient::Result& result) {
            // What the callbacks show of the outcome keeps the session until it has been left.
            const ShownOutcome shown(Session::keepsake(std::move(*held)));
            const Session::Scope scope(session);
            Response response;
            response.setRequest(request.request);
            // What a broken or refused exchange carried is not the back end's answer.
            const std::optional<QVariant> reply = result.failed ? std::nullopt : result.json;
            // A failed exchange still yields an empty map, which is logged and set on the response
            // like any other.
            const QVariantMap json = normalised(reply);
            const QString description = SafeDictionary::jsonDescription(json);
            LogRedaction::log(QStringLiteral("responseObject: %1").arg(description));
            response.setJson(json);
            // Runs for every reply that gets this far, with the fully encoded URL, the body as
            // text and the reply description.
            logRequest(request.url().toString(QUrl::FullyEncoded),
                       LogRedaction::bodyText(request.body), description);
            if (result.refused) {
                // A redirect or an address that is not https: the reason, not a connection text.
                LogRedaction::log(result.errorString);
                if (failure)
                    failure(TarvelloError{QStringLiteral("Network"), result.networkError,
                                          result.errorString, nullptr});
                return;
            }
            // The caller shows the text table's connection message; the cause goes to the log.
            if (result.failed)
                LogRedaction::log(QStringLiteral("Connection error: %1").arg(result.errorString));

            // Success means either "success" equal to "OK" in any letter case, or status 201
            // whatever the body. So a 201 with an empty body succeeds, while a 200 without
            // "success" goes to the error mapping.
            const bool success =
                SafeDictionary::safeObjectForKey(json, QStringLiteral("success")).toUpper() ==
                    QStringLiteral("OK") ||
                result.status == 201;
            if (success) {
                if (completion)
                    completion(response);
                return;
            }
            // Mapped from the raw reply, so a failed exchange, which has no reply, gets the
            // connection text, code 400 and domain "Network".
            const TarvelloError error = mappedError(reply);
            // Only a mapped code of 401 expires the session, and the failure still runs
            // afterwards.
            if (error.code == 401)
                SessionBridge::expireSession();
            if (failure)
                failure(error);
        });
}

// Reports both outcomes through the completion: a path with no error, or an empty path with an
// error. Domain "APIController" uses code 1 for a build error, 2 for an unusable name and 3 for a
// failed write.
void APIController::handleFileDownloadRequest(const URLRequest& request,
                                              DownloadCompletion completion, Failure failure) {
    (void)failure;
    if (!request.buildError.isEmpty()) {
        const TarvelloError error{QStringLiteral("APIController"), 1, request.buildError, nullptr};
        // A build error reaches the completion later on the main thread, as failBlockLater does
        // for failures.
        MainThread::post([completion, error]() {
            if (completion)
                completion(QString(), error);
        });
        return;
    }
    logOutgoing(request);
    HTTPSessionClient::dataTask(
        request, nullptr,
        [completion = std::move(completion)](const HTTPSessionClient::Result& result) {
            // Captures the completion by reference, so it may only be called while this reply
            // callback is running.
            auto finish = [&completion](const QString& path,
                                        const std::optional<TarvelloError>& error) {
                if (error)
                    LogRedaction::log(error->description);
                if (completion)
                    completion(path, error);
            };
            // Any status outside 200 to 299 fails. The code is the network error for a broken
            // exchange and the HTTP status otherwise, such as 404.
            if (result.failed || result.status < 200 || result.status > 299) {
                finish(QString(), TarvelloError{QStringLiteral("Network"),
                                                result.failed ? result.networkError : result.status,
                                                result.errorString, nullptr});
                return;
            }
            // Only a plain file name of the server's choice, inside the Documents folder.
            const QString name = result.suggestedFileName;
            if (!isPlainFileName(name)) {
                finish(QString(), TarvelloError{QStringLiteral("APIController"), 2,
                                                QStringLiteral("The server suggested an "
                                                               "unusable file name \"%1\"")
                                                    .arg(name),
                                                nullptr});
                return;
            }
            const QString folder = DocumentsFolder::path();
            // A problem creating the folder shows up as the write failure below, with code 3.
            DocumentsFolder::makeFolder(folder);
            // With the name check above, joining folder and name keeps the file directly inside
            // the Documents folder.
            const QString path = QDir(folder).filePath(name);
            QString reason;
            // The reason filled in by writeOwnerOnly ends the message, as in "Cannot write <path>:
            // <reason>".
            if (!DocumentsFolder::writeOwnerOnly(path, result.bytes, &reason)) {
                finish(QString(),
                       TarvelloError{QStringLiteral("APIController"), 3,
                                     QStringLiteral("Cannot write %1: %2").arg(path, reason),
                                     nullptr});
                return;
            }
            finish(path, std::nullopt);
        });
}

// ---- wrappers

namespace {

using Configure = std::function<void(HTTPRequestConfigurator&)>;

// A request of the method to the address, after the configuration (when there is one).
std::shared_ptr<HTTPRequestConfigurator> configured(const QString& method, const QString& url,
                                                    const Configure& configure) {
    // Sets the method after the configure step, so nothing in that step can change it.
    auto configurator = HTTPRequestConfigurator::configuratorWithURL(url);
    if (configure)
        configure(*configurator);
    configurator->setHTTPMethod(method);
    return configurator;
}

// Each call made through here passes the started-key check and gets the authentication headers in
// requestWithConfigurator.
void sendConfigured(const QString& method, const QString& url, const Configure& configure,
                    APIController::Completion completion, APIController::Failure failure) {
    APIController::requestWithConfigurator(configured(method, url, configure),
                                           std::move(completion), std::move(failure));
}

// Copies the map into the returned step, so it stays valid after the caller's map is gone.
Configure withParameters(const QVariantMap& parameters) {
    return [parameters](HTTPRequestConfigurator& c) { c.setParamenters(parameters); };
}

} // namespace

// The null configure step is skipped in configured, so the request carries no parameters.
void APIController::get(const QString& url, Completion completion, Failure failure) {
    sendConfigured(QStringLiteral("GET"), url, nullptr, std::move(completion), std::move(failure));
}

void APIController::getWithConfigurator(
    const QString& url, const std::function<void(HTTPRequestConfigurator&)>& configure,
    Completion completion, Failure failure) {
    sendConfigured(QStringLiteral("GET"), url, configure, std::move(completion),
                   std::move(failure));
}

// For GET the parameters end up in the query string, as requestWithConfiguration decides.
void APIController::getWithParameters(const QString& url, const QVariantMap& parameters,
                                      Completion completion, Failure failure) {
    sendConfigured(QStringLiteral("GET"), url, withParameters(parameters), std::move(completion),
                   std::move(failure));
}

// Goes straight to handleFileDownloadRequest. The user token header is set here, but no
// started-key check is made and no API key header is added.
void APIController::downloadFromURL(const QString& url, const QVariantMap& parameters,
                                    DownloadCompletion completion, Failure failure) {
    auto configurator = configured(QStringLiteral("GET"), url, withParameters(parameters));
    configurator->setContentType(QStringLiteral("application/pdf"));
    configurator->setValue(SessionBridge::userToken(), QStringLiteral("X-Authentication-Token"));
    handleFileDownloadRequest(requestWithConfiguration(*configurator), std::move(completion),
                              std::move(failure));
}

// The reference capture is used only while configured runs inside sendConfigured, before this
// method returns.
void APIController::postWithJsonContent(const QString& url, const QByteArray& content,
                                        const QString& contentType, Completion completion,
                                        Failure failure) {
    sendConfigured(
        QStringLiteral("POST"), url,
        [&](HTTPRequestConfigurator& c) { c.setContent(content, contentType); },
        std::move(completion), std::move(failure));
}

void APIController::postWithParameters(const QString& url, const QVariantMap& parameters,
                                       Completion completion, Failure failure) {
    sendConfigured(QStringLiteral("POST"), url, withParameters(parameters), std::move(completion),
                   std::move(failure));
}

// Encodes the image as JPEG at quality 80 into memory. The bytes are captured by value into both
// nested callbacks, so they outlive this call until the form is built.
void APIController::postImage(const QString& url, const QImage& image, Completion completion,
                              Failure failure) {
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    sendConfigured(
        QStringLiteral("POST"), url,
        [jpeg](HTTPRequestConfigurator& c) {
            // Added by the form-data callback after the parameter parts, and this request has
            // none.
            c.setFormData([jpeg](MultipartFormData& form) {
                form.appendPartWithFileData(jpeg, QStringLiteral("file"), QStringLiteral("file"),
                                            QStringLiteral("image/jpeg"));
            });
        },
        std::move(completion), std::move(failure));
}

void APIController::post(const QString& url, Completion completion, Failure failure) {
    sendConfigured(QStringLiteral("POST"), url, nullptr, std::move(completion), std::move(failure));
}

// An absent content sends the PUT with no body. The reference capture is used only during
// sendConfigured, as in postWithJsonContent.
void APIController::put(const QString& url, const std::optional<QByteArray>& jsonContent,
                        Completion completion, Failure failure) {
    sendConfigured(
        QStringLiteral("PUT"), url,
        [&](HTTPRequestConfigurator& c) {
            if (jsonContent)
                c.setJsonContent(*jsonContent);
        },
        std::move(completion), std::move(failure));
}

// For DELETE the parameters go into the query string, not the body.
void APIController::deleteWithParameters(const QString& url, const QVariantMap& parameters,
                                         Completion completion, Failure failure) {
    sendConfigured(QStringLiteral("DELETE"), url, withParameters(parameters), std::move(completion),
                   std::move(failure));
}

// Only builds the configurator; the caller fills it in and sends it.
std::shared_ptr<HTTPRequestConfigurator>
APIController::createPostFormURLEncodedConfiguratorWithURL(const QString& url) {
    return HTTPRequestConfigurator::configuratorWithMethod(
        QStringLiteral("POST"), url, QStringLiteral("application/x-www-form-urlencoded"));
}

void APIController::getV2(const QString& path, JsonCompletion completion, Failure failure) {
    URLRequest request;
    const QString urlText =
        QStringLiteral("%1/api%2").arg(APIConfiguration::current()->baseURL(), path);
    LogRedaction::log(urlText);
    request.request.setUrl(QUrl(urlText));
    request.request.setRawHeader("X-Authentication-Token", SessionBridge::userToken().toUtf8());
    request.method = QStringLiteral("GET");
    HTTPSessionClient::dataTask(
        request, this,
        [session = Session::live(), completion = std::move(completion),
         failure = std::move(failure)](const HTTPSessionClient::Result& result) {
            const Session::Scope scope(session);
            // The expiry ends the session and the flows on it; the caller hears nothing.
            if (result.status == 401) {
                SessionBridge::expireSession();
                return;
            }
            // Reached only for statuses other than 401, so a 401 expires the session even when the
            // exchange is also marked failed.
            if (result.failed) {
                LogRedaction::log(QStringLiteral("Connection error: %1").arg(result.errorString));
                if (failure)
                    failure(TarvelloError{QStringLiteral("Network"), result.networkError,
                                          result.errorString, nullptr});
                return;
            }
            // A reply without parsed JSON fails with domain "JSON", even when its status was a
            // success.
            if (!result.json) {
                if (failure)
                    failure(TarvelloError{QStringLiteral("JSON"), 3840,
                                          QStringLiteral("The reply is not JSON"), nullptr});
                return;
            }
            LogRedaction::log(QString::fromUtf8(QJsonDocument::fromVariant(*result.json).toJson()));
            if (completion)
                completion(*result.json);
        });
}
