/*
 * Sends HTTP requests through one QNetworkAccessManager and blocks until each reply finishes,
 * returning its status, body, content type and error as a ClientReply. The constructor fixes the
 * SSL configuration once, and request() stamps it and a transfer timeout on every request. The
 * get, post and postFields helpers all go through send. postFields builds a multipart form whose
 * ownership send hands to the reply, so it is freed with the reply.
 */
#include "SandboxClient.h"

#include "support/TestSupport.h"

SandboxClient::SandboxClient(const QString& caFile)
    : ssl_(QSslConfiguration::defaultConfiguration()) {
    // With no file the default configuration's authorities stay; with one, they are replaced by
    // only the certificates read from that path.
    if (!caFile.isEmpty())
        ssl_.setCaCertificates(QSslCertificate::fromPath(caFile));
}

QNetworkRequest SandboxClient::request(const QString& url) const {
    QNetworkRequest request{QUrl(url)};
    request.setSslConfiguration(ssl_);
    // The 15-second timeout is shorter than send's 20-second wait, so Qt aborts a transfer that
    // stalls from the start and emits finished before the wait ends.
    request.setTransferTimeout(15000);
    return request;
}

ClientReply SandboxClient::send(QNetworkRequest request, const QByteArray& verb,
                                const QByteArray& body, QHttpMultiPart* multiPart) {
    QNetworkReply* reply = multiPart ? manager_.sendCustomRequest(request, verb, multiPart)
                                     : manager_.sendCustomRequest(request, verb, body);
    // Parenting the form to the reply lets the reply's deleteLater below free it too.
    if (multiPart)
        multiPart->setParent(reply);
    ClientReply result;
    // The flag set here is what waitUntil polls, for at most 20000 ms.
    QObject::connect(reply, &QNetworkReply::finished, [&result] { result.finished = true; });
    waitUntil([&result] { return result.finished; }, 20000);
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = reply->readAll();
    result.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    result.error = reply->error();
    reply->deleteLater();
    return result;
}

ClientReply SandboxClient::post(const QString& url, const QByteArray& body,
                                const QByteArray& contentType) {
    QNetworkRequest req = request(url);
    req.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    return send(req, "POST", body);
}

ClientReply SandboxClient::postFields(const QString& url,
                                      const QList<QPair<QString, QString>>& fields,
                                      const QString& apiKey,
                                      const QList<QPair<QString, QByteArray>>& files) {
    auto* multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const auto& [name, value] : fields) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"%1\"").arg(name));
        part.setBody(value.toUtf8());
        multiPart->append(part);
    }
    for (const auto& [name, content] : files) {
        QHttpPart part;
        // Each file part is named after its field, e.g. field "logo" is sent as "logo.png", always
        // typed image/png.
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"%1\"; filename=\"%1.png\"").arg(name));
        part.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("image/png"));
        part.setBody(content);
        multiPart->append(part);
    }
    QNetworkRequest req = request(url);
    // The header is added only when a key is given.
    if (!apiKey.isEmpty())
        req.setRawHeader("X-Authentication-ApiKey", apiKey.toUtf8());
    return send(req, "POST", {}, multiPart);
}

QList<QPair<QString, QString>> cardOrderFields() {
    return {{"productData", R"([{"id":1,"count":1}])"},
            {"merchantId", "501"},
            {"fullname", "Ana Gomez"},
            {"document", "30111222"},
            {"installments", "1"},
            {"promotionId", "p-1"},
            {"realAmount", "1500.00"},
            {"sucursalId", "7001"},
            {"cardNumber", "4507990000004905"},
            {"cardHolderName", "ANA GOMEZ"},
            {"cardHolderDocument", "27333444"},
            {"expireDate", "12/29"},
            {"securityCode", "737"}};
}
