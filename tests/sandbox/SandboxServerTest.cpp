/*
 * Exercises the sandbox HTTPS server end to end: each test starts its own SandboxFixture, talks to
 * it through SandboxClient (a Qt network client that trusts the fixture's CA file), raw TLS
 * sockets or plain TCP sockets, and then checks the replies and what the server recorded. Requests
 * flow into the server's log, which lastRequest, requestsTo, requests and clearRequests read back.
 * Scripts registered with script or scriptOnce answer before the built-in routes. The waits go
 * through waitUntil so that the events the server needs keep being processed on this thread while
 * a test waits.
 */
#include "SandboxClient.h"

#include "sandbox/SandboxRequest.h"
#include "support/SandboxFixture.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QSslSocket>
#include <QTcpSocket>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace {

// A path the tests expect no route to answer, so its 404 JSON error is a cheap way to prove that
// the TLS and HTTP exchange worked.
const QString kUnknownPath = QStringLiteral("/developers/api/nowhere.json");

// Whether a TLS handshake with the sandbox on 127.0.0.1, trusting its authority, verifies its
// certificate for the host name.
bool handshakeVerifiedAs(SandboxFixture& sandbox, const QString& hostName) {
    QSslSocket socket;
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    // setCaCertificates replaces the CA list, so only the sandbox's authority can verify the peer.
    ssl.setCaCertificates(QSslCertificate::fromPath(sandbox.caFile()));
    socket.setSslConfiguration(ssl);
    bool failed = false;
    // Certificate errors and socket errors both end the wait as a failure.
    QObject::connect(&socket, &QSslSocket::sslErrors, [&] { failed = true; });
    QObject::connect(&socket, &QAbstractSocket::errorOccurred, [&] { failed = true; });
    // The third argument is the peer verify name, so the certificate is checked against hostName
    // and not against the IP actually dialled.
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), sandbox->port(), hostName);
    waitUntil([&] { return failed || socket.isEncrypted(); });
    // If the wait times out with neither flag set, the socket is not encrypted and the result is
    // false.
    return !failed && socket.isEncrypted();
}

} // namespace

TEST(SandboxServer, ServesHttpsTrustedOnlyThroughItsOwnAuthority) {
    SandboxFixture sandbox;
    ASSERT_TRUE(QFile::exists(sandbox.caFile()));

    SandboxClient trusting(sandbox.caFile());
    // The missing route still returns a full HTTP reply, which shows the handshake succeeded with
    // the CA file trusted.
    const ClientReply ok = trusting.get(sandbox.baseUrl() + kUnknownPath);
    // Qt reports a 404 as ContentNotFoundError, but the status and the JSON body stay readable.
    EXPECT_EQ(ok.error, QNetworkReply::ContentNotFoundError);
    EXPECT_EQ(ok.status, 404);
    EXPECT_EQ(ok.response().value("code").toInt(), 404);
    EXPECT_FALSE(ok.response().value("message").toString().isEmpty());
    // localhost is in the certificate too: checked under that name on 127.0.0.1, with no lookup.
    EXPECT_TRUE(handshakeVerifiedAs(sandbox, "localhost"));
    // This name is not in the certificate, so verification must fail even though the CA is
    // trusted.
    EXPECT_FALSE(handshakeVerifiedAs(sandbox, "api.tarvello.example"));

    // Built without the CA file, so the sandbox's own authority is not trusted; status 0 means no
    // HTTP answer arrived at all.
    SandboxClient systemOnly;
    const ClientReply refused = systemOnly.get(sandbox.baseUrl() + kUnknownPath);
    EXPECT_EQ(refused.error, QNetworkReply::SslHandshakeFailedError);
    EXPECT_EQ(refused.status, 0);
}

TEST(SandboxServer, ServerWithAForeignCertificateIsRefused) {
    SandboxServer::Options options;
    // The fixture then serves a certificate that the CA file it hands out does not verify.
    options.foreignCertificate = true;
    SandboxFixture impostor(options);
    SandboxClient client(impostor.caFile());
    const ClientReply reply = client.get(impostor.baseUrl() + kUnknownPath);
    EXPECT_EQ(reply.error, QNetworkReply::SslHandshakeFailedError);
    // The handshake is refused before any HTTP bytes are sent, so the server has nothing to
    // record.
    EXPECT_TRUE(impostor->requests().isEmpty());
}

TEST(SandboxServer, ListensOnLoopbackOnly) {
    SandboxFixture sandbox;
    EXPECT_EQ(sandbox->address(), QHostAddress(QHostAddress::LocalHost));
    EXPECT_NE(sandbox->port(), 0);
    // Every non-loopback IPv4 address of this host must refuse or time out within 2 s; IPv6
    // addresses are skipped, and a host with no such address passes without trying.
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (address.isLoopback() || address.protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        QTcpSocket socket;
        socket.connectToHost(address, sandbox->port());
        EXPECT_FALSE(socket.waitForConnected(2000)) << address.toString().toStdString();
    }
}

TEST(SandboxServer, RecordsMultipartFieldsAndFilesInOrder) {
    SandboxFixture sandbox;
    SandboxClient client(sandbox.caFile());

    auto* multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    auto addText = [multiPart](const QString& name, const QByteArray& value) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"%1\"").arg(name));
        part.setBody(value);
        multiPart->append(part);
    };
    // The values cover a CRLF and non-ASCII text inside a value, plus an empty value.
    addText("userId", "17");
    addText("note", "línea uno\r\nlínea dos");
    addText("empty", "");
    QHttpPart image;
    image.setHeader(QNetworkRequest::ContentDispositionHeader,
                    "form-data; name=\"profileImage\"; filename=\"image.jpg\"");
    // The content type deliberately disagrees with the .jpg name, to show the server records the
    // declared type rather than inferring one.
    image.setHeader(QNetworkRequest::ContentTypeHeader, "image/png");
    // The explicit length of 18 keeps the two NUL bytes and the dashes that follow them; without
    // it QByteArray would stop at the first NUL.
    const QByteArray pixels("\x89PNG\r\n\x1a\n\0\0--binary", 18);
    image.setBody(pixels);
    multiPart->append(image);
    // A text field after the file part checks that field order holds across file parts.
    addText("token", "abc");

    QNetworkRequest request =
        client.request(sandbox.baseUrl() + "/developers/api/users/register.json?lang=es&q=a%20b+c");
    request.setRawHeader("X-Authentication-ApiKey", "key-1");
    request.setRawHeader("Client-Version", "2.3");
    client.send(request, "POST", {}, multiPart);

    const SandboxRequest recorded = sandbox->lastRequest();
    ASSERT_TRUE(recorded.isValid());
    EXPECT_EQ(recorded.method, "POST");
    EXPECT_EQ(recorded.path, "/developers/api/users/register.json");
    EXPECT_EQ(recorded.queryItem("lang"), "es");
    EXPECT_EQ(recorded.queryItem("q"), "a b+c");
    // File parts are listed under files, not among the fields, and the fields keep the order in
    // which they were sent.
    EXPECT_EQ(recorded.fieldNames(), QStringList({"userId", "note", "empty", "token"}));
    EXPECT_EQ(recorded.field("note"), QString::fromUtf8("línea uno\r\nlínea dos"));
    EXPECT_TRUE(recorded.hasField("empty"));
    EXPECT_EQ(recorded.field("empty"), "");
    ASSERT_EQ(recorded.files.size(), 1);
    EXPECT_EQ(recorded.files[0].field, "profileImage");
    EXPECT_EQ(recorded.files[0].fileName, "image.jpg");
    EXPECT_EQ(recorded.files[0].contentType, "image/png");
    EXPECT_EQ(recorded.files[0].content, pixels);
    // Header lookup ignores case.
    EXPECT_EQ(recorded.header("x-authentication-apikey"), "key-1");
    const QList<QByteArray> names = recorded.headerNames();
    // headerNames keeps the headers' arrival order and their original spelling.
    EXPECT_LT(names.indexOf("X-Authentication-ApiKey"), names.indexOf("Client-Version"));
    EXPECT_TRUE(recorded.arrivedAt.isValid());
    EXPECT_EQ(recorded.arrivedAt.timeSpec(), Qt::UTC);
}

TEST(SandboxServer, ParsesFormJsonAndBodiesAsTheClientWritesThem) {
    SandboxFixture sandbox;
    SandboxClient client(sandbox.caFile());
    const QString url = sandbox.baseUrl() + "/developers/api/account/bank-account";

    // In a form body, unlike the query, a plus becomes a space and percent escapes decode as UTF-8
    // (é in María); flag, with no '=', still counts as a field.
    client.post(url, "email=ana%40x.example&name=Ana+Mar%C3%ADa&flag",
                "application/x-www-form-urlencoded");
    SandboxRequest form = sandbox->lastRequest();
    EXPECT_EQ(form.fieldNames(), QStringList({"email", "name", "flag"}));
    EXPECT_EQ(form.field("email"), "ana@x.example");
    EXPECT_EQ(form.field("name"), QString::fromUtf8("Ana María"));

    // A JSON body announced as multipart still reads as JSON.
    const QByteArray json = "{\n  \"bankAccount\" : {\"cbu\" : \"0123\"}\n}";
    QNetworkRequest put = client.request(url);
    // The multipart Content-Type is a deliberate mismatch; the body stays raw and jsonObject still
    // parses it.
    put.setRawHeader("Content-Type",
                     "multipart/form-data; boundary=----WebKitFormBoundary7MA4YWxkTrZu0gW");
    client.send(put, "PUT", json);
    const SandboxRequest recorded = sandbox->lastRequest();
    EXPECT_EQ(recorded.method, "PUT");
    EXPECT_EQ(recorded.body, json);
    EXPECT_EQ(recorded.jsonObject().value("bankAccount").toMap().value("cbu"), "0123");
    // The first filter by method leaves only the PUT; without a method, the earlier POST to the
    // same path counts too, giving 2.
    EXPECT_EQ(sandbox->requestsTo("/developers/api/account/bank-account", "PUT").size(), 1);
    EXPECT_EQ(sandbox->requestsTo("/developers/api/account/bank-account").size(), 2);
    // After clearing, lastRequest returns an invalid request rather than the old last one.
    sandbox->clearRequests();
    EXPECT_TRUE(sandbox->requests().isEmpty());
    EXPECT_FALSE(sandbox->lastRequest().isValid());
}

TEST(SandboxBodyParser, ReadsMultipartBodiesOfEveryShape) {
    struct Case {
        const char* name;
        QByteArray body;
        QByteArray boundary;
        QList<QPair<QString, QString>> fields;
    };
    const QByteArray b = "0xKhTmLbOuNdArY";
    // No case carries a filename, so each must leave files empty.
    const QList<Case> cases = {
        {"two text parts",
         "--" + b + "\r\nContent-Disposition: form-data; name=\"userId\"\r\n\r\n17\r\n--" + b +
             "\r\nContent-Disposition: form-data; name=\"isAvailable\"\r\n\r\n1\r\n--" + b +
             "--\r\n",
         b,
         {{"userId", "17"}, {"isAvailable", "1"}}},
        {"closing line only", "--" + b + "--\r\n", b, {}},
        {"part without content line, next delimiter follows at once",
         "--" + b + "\r\nContent-Disposition: form-data; name=\"list\"\r\n\r\n--" + b +
             "\r\nContent-Disposition: form-data; name=\"token\"\r\n\r\nabc\r\n--" + b + "--\r\n",
         b,
         {{"list", ""}, {"token", "abc"}}},
        {"no blank after the colon, CRLF before later delimiters",
         "--B\r\nContent-Disposition:form-data; name=\"data\"\r\n\r\n{\"a\":1}\r\n--B\r\n"
         "Content-Disposition:form-data; name=\"x\"\r\n\r\ny\r\n--B--\r\n",
         "B",
         {{"data", "{\"a\":1}"}, {"x", "y"}}},
        {"value containing the boundary text mid-line",
         "--B\r\nContent-Disposition: form-data; name=\"v\"\r\n\r\nx--B y\r\n--B--\r\n",
         "B",
         {{"v", "x--B y"}}},
    };
    for (const Case& c : cases) {
        QList<QPair<QString, QString>> fields;
        QList<SandboxFile> files;
        // Case "part without content line": the blank line after the headers is followed at once
        // by the next delimiter, which yields an empty value. Case "value containing the boundary
        // text": x--B inside a line is not a delimiter, because one counts only at the start of a
        // line.
        EXPECT_TRUE(SandboxBodyParser::parseMultipart(c.body, c.boundary, fields, files)) << c.name;
        EXPECT_EQ(fields, c.fields) << c.name;
        EXPECT_TRUE(files.isEmpty()) << c.name;
    }
    QList<QPair<QString, QString>> fields;
    QList<SandboxFile> files;
    // Input with no delimiter at all is rejected.
    EXPECT_FALSE(SandboxBodyParser::parseMultipart("not multipart", "B", fields, files));
    // A quoted parameter is returned without its quotes, keeping the inner space.
    EXPECT_EQ(
        SandboxBodyParser::headerParameter("multipart/form-data; boundary=\"q r\"", "boundary"),
        "q r");
}

TEST(SandboxServer, ScriptedRepliesOverrideRoutesOnceOrForGood) {
    SandboxFixture sandbox;
    SandboxClient client(sandbox.caFile());
    const QString path = "/developers/api/scripted.json";

    // One persistent script and two one-shot ones. The first reply (503) shows one-shot scripts
    // answer before the persistent one and, among themselves, in the order registered; the "*" one
    // then answers any method.
    sandbox->script("POST", path, SandboxReply::json(QVariantMap{{"success", "OK"}}, 201));
    sandbox->scriptOnce("POST", path, SandboxReply::raw("<html>busy</html>", "text/html", 503));
    sandbox->scriptOnce("*", path, SandboxReply::failure(723, "Forzar"));

    const ClientReply first =
        client.post(sandbox.baseUrl() + path, "a=1", "application/x-www-form-urlencoded");
    EXPECT_EQ(first.status, 503);
    EXPECT_EQ(first.body, "<html>busy</html>");
    EXPECT_TRUE(first.contentType.startsWith("text/html"));

    const ClientReply second =
        client.post(sandbox.baseUrl() + path, "a=1", "application/x-www-form-urlencoded");
    EXPECT_EQ(second.status, 200);
    // A failure reply travels as HTTP 200 with its code inside "response" and "error" set to
    // "ERROR".
    EXPECT_EQ(second.response().value("code").toInt(), 723);
    EXPECT_EQ(second.json().value("error"), "ERROR");

    for (int i = 0; i < 2; ++i) {
        const ClientReply persistent =
            client.post(sandbox.baseUrl() + path, "a=1", "application/x-www-form-urlencoded");
        // Both one-shot scripts are used up, so the persistent one answers each time.
        EXPECT_EQ(persistent.status, 201);
        EXPECT_EQ(persistent.json().value("success"), "OK");
    }
    // Another method is not scripted; a prefix script answers any path below it.
    EXPECT_EQ(client.get(sandbox.baseUrl() + path).status, 404);
    // The trailing * makes the script match any path under the prefix.
    sandbox->script("GET", "/developers/api/operations/*", SandboxReply::ok({{"id", 5}}));
    EXPECT_EQ(client.get(sandbox.baseUrl() + "/developers/api/operations/77").json().value("id"),
              5);

    sandbox->clearScripts();
    EXPECT_EQ(client.post(sandbox.baseUrl() + path, "", "text/plain").status, 404);
    // Scripted answers are recorded too: two one-shot, two persistent, the GET and the final POST
    // make 6; the operations/77 request is to another path.
    EXPECT_EQ(sandbox->requestsTo(path).size(), 6);
}

// A script with a match answers its own requests only; the others go on to the next script or the
// routes, and it stays for the request it is meant for.
TEST(SandboxServer, AMatchedScriptAnswersOnlyTheRequestsItNames) {
    SandboxFixture sandbox;
    SandboxClient client(sandbox.caFile());
    const QString path = "/developers/api/scripted.json";
    const QString url = sandbox.baseUrl() + path;
    const QByteArray form = "application/x-www-form-urlencoded";

    // withIdFrom matches only when the operationId field is 1010, and withField only when status
    // is 1. Traced through the cases: status=1 first gets 401, the same body again falls through
    // to 404, and id 1010 gets 500 once.
    sandbox->scriptOnce("POST", path, SandboxReply::failure(500, "own"),
                        SandboxServer::withIdFrom("operationId", 1010));
    sandbox->scriptOnce("POST", path, SandboxReply::failure(401, "status one"),
                        SandboxServer::withField("status", "1"));
    const struct {
        QByteArray body;
        int code; // the answer's "response" code; 0: the routes' 404
    } cases[] = {
        {"operationId=1009&status=0", 0},   // neither
        {"operationId=abc&status=0", 0},    // no id at all
        {"operationId=1009&status=1", 401}, // the status script, used up
        {"operationId=1009&status=1", 0},
        {"operationId=1010&status=0", 500}, // the id script, used up
        {"operationId=1011&status=0", 0},
    };
    for (const auto& c : cases) {
        const ClientReply reply = client.post(url, c.body, form);
        if (c.code)
            EXPECT_EQ(reply.response().value("code").toInt(), c.code) << c.body.constData();
        else
            EXPECT_EQ(reply.status, 404) << c.body.constData();
    }
    // A persistent matched script sits beside the plain one of its path, not in its place.
    sandbox->script("POST", path, SandboxReply::failure(723, "plain"));
    sandbox->script("POST", path, SandboxReply::failure(724, "matched"),
                    SandboxServer::ScriptMode::Persistent, SandboxServer::withField("status", "1"));
    EXPECT_EQ(client.post(url, "status=1", form).response().value("code").toInt(), 723);
    sandbox->clearScripts();
    // Registered first, the matched script wins when status is 1, and the plain one still answers
    // when it is not.
    sandbox->script("POST", path, SandboxReply::failure(724, "matched"),
                    SandboxServer::ScriptMode::Persistent, SandboxServer::withField("status", "1"));
    sandbox->script("POST", path, SandboxReply::failure(723, "plain"));
    EXPECT_EQ(client.post(url, "status=1", form).response().value("code").toInt(), 724);
    EXPECT_EQ(client.post(url, "status=0", form).response().value("code").toInt(), 723);
}

TEST(SandboxServer, DelaysDropsAndTruncatesReplies) {
    SandboxFixture sandbox;
    SandboxClient client(sandbox.caFile());
    const QString url = sandbox.baseUrl() + "/developers/api/slow.json";

    // withDelay holds the reply for 300 ms, which the elapsed-time check then requires.
    sandbox->scriptOnce("GET", "/developers/api/slow.json", SandboxReply::ok().withDelay(300));
    QElapsedTimer timer;
    timer.start();
    const ClientReply delayed = client.get(url);
    EXPECT_GE(timer.elapsed(), 300);
    EXPECT_EQ(delayed.json().value("success"), "OK");

    // A drop closes the connection after reading the request, and every sending is recorded:
    // a plain Qt client sends a dropped POST again, and a one-shot drop lets the next sending
    // through.
    const QString path = QStringLiteral("/developers/api/slow.json");
    sandbox->clearRequests();
    sandbox->scriptOnce("POST", path, SandboxReply::dropped());
    // The retry after the single drop reaches the routes, hence 404 and two recorded POSTs.
    EXPECT_EQ(client.post(url, "a=1", "application/x-www-form-urlencoded").status, 404);
    EXPECT_EQ(sandbox->requestsTo(path, "POST").size(), 2);
    sandbox->clearRequests();
    // A persistent drop refuses every resend, so Qt gives up with RemoteHostClosedError after at
    // least two attempts.
    sandbox->script("POST", path, SandboxReply::dropped());
    const ClientReply dropped = client.post(url, "a=1", "application/x-www-form-urlencoded");
    EXPECT_EQ(dropped.error, QNetworkReply::RemoteHostClosedError);
    EXPECT_EQ(dropped.status, 0);
    EXPECT_TRUE(dropped.body.isEmpty());
    EXPECT_GE(sandbox->requestsTo(path, "POST").size(), 2);
    sandbox->clearScripts();
    EXPECT_EQ(client.post(url, "a=1", "application/x-www-form-urlencoded").status, 404);

    // A 200-character value makes the body far longer than the cut at 20, so the reply ends early
    // and fails to parse.
    sandbox->script("GET", "/developers/api/slow.json",
                    SandboxReply::ok({{"data", QString(200, 'x')}}).truncatedAt(20));
    const ClientReply truncated = client.get(url);
    EXPECT_NE(truncated.error, QNetworkReply::NoError);
    EXPECT_TRUE(truncated.json().isEmpty());

    // The server keeps serving after each of them.
    sandbox->clearScripts();
    EXPECT_EQ(client.get(url).status, 404);
}

// The slow fault answers as the routes do, late only when a segment of the path matches.
TEST(SandboxServer, SlowFaultHoldsOnlyTheAnswersOfItsSegment) {
    SandboxFixture sandbox;
    SandboxClient client(sandbox.caFile());
    const QString token = sandbox.merchantToken();
    const QList<QPair<QString, QString>> fields{
        {"userId", QString::number(sandbox.state().userForToken(token)->userId)}, {"token", token}};
    const QString products = QStringLiteral("/developers/api/inventories/getProducts.json");
    const ClientReply direct =
        client.postFields(sandbox.baseUrl() + products, fields, sandbox.apiKey());
    ASSERT_EQ(direct.status, 200);

    QElapsedTimer timer;
    timer.start();
    // inventories is a segment of the products path, so the 300 ms hold applies and the body
    // matches the direct reply byte for byte.
    const ClientReply held = client.postFields(
        sandbox.baseUrl() + "/faults/slow/300/inventories" + products, fields, sandbox.apiKey());
    EXPECT_GE(timer.elapsed(), 300);
    EXPECT_EQ(held.status, 200);
    EXPECT_EQ(held.body, direct.body);

    // Another segment is not held (the client gives up long before ten minutes), and a path no
    // route answers is the usual 404.
    const ClientReply passed = client.postFields(
        sandbox.baseUrl() + "/faults/slow/600000/payments" + products, fields, sandbox.apiKey());
    EXPECT_EQ(passed.status, 200);
    EXPECT_EQ(passed.body, direct.body);
    EXPECT_EQ(client.get(sandbox.baseUrl() + "/faults/slow/10/x/developers/api/none.json").status,
              404);
    const ClientReply malformed =
        client.get(sandbox.baseUrl() + "/faults/slow/soon/developers/api/none.json");
    EXPECT_EQ(malformed.response().value("code").toInt(), 400);
}

TEST(SandboxServer, AnswersFromWorkerThreadsWhileTheMainThreadServes) {
    SandboxFixture sandbox;
    sandbox->script("POST", "/developers/api/sync.json", SandboxReply::ok({{"n", 1}}));
    const QString url = sandbox.baseUrl() + "/developers/api/sync.json";
    const QString ca = sandbox.caFile();
    QByteArray received;
    // Atomic because the worker writes it and the main thread polls it.
    std::atomic<bool> done = false;
    // The worker has its own manager and event loop, since Qt network objects belong to the thread
    // that creates them.
    std::thread worker([&] {
        QNetworkAccessManager manager;
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.setCaCertificates(QSslCertificate::fromPath(ca));
        QNetworkRequest request{QUrl(url)};
        request.setSslConfiguration(ssl);
        // The transfer timeout of 15 s ends the worker's loop before the main thread's 20 s wait
        // gives up.
        request.setTransferTimeout(15000);
        QEventLoop loop;
        QNetworkReply* reply = manager.post(request, QByteArray("a=1"));
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        received = reply->readAll();
        delete reply;
        done = true;
    });
    // The main thread spins in waitUntil, not in join, so it keeps processing events while the
    // worker's request is outstanding; received is read only after join.
    EXPECT_TRUE(waitUntil([&] { return done.load(); }, 20000));
    worker.join();
    EXPECT_EQ(QJsonDocument::fromJson(received).object().value("n").toInt(), 1);
}

namespace {

// Sends raw bytes over TLS and reads until the server closes or answers completely.
QByteArray exchangeRaw(SandboxFixture& sandbox, const QByteArray& bytes) {
    QSslSocket socket;
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setCaCertificates(QSslCertificate::fromPath(sandbox.caFile()));
    socket.setSslConfiguration(ssl);
    socket.connectToHostEncrypted("127.0.0.1", sandbox->port());
    bool ready = false;
    // Connecting after connectToHostEncrypted is enough, because the encrypted signal is only
    // emitted while events run inside waitUntil.
    QObject::connect(&socket, &QSslSocket::encrypted, [&] { ready = true; });
    // An empty result means the handshake did not finish within 10 s.
    if (!waitUntil([&] { return ready; }, 10000))
        return {};
    socket.write(bytes);
    QByteArray received;
    // Before the blank line that ends the headers, the wait stops only if the server closes. After
    // it, the wait stops once the body has reached Content-Length: for example, headers ending at
    // index 100 with a length of 25 need 129 bytes. The 16 is the length of "Content-Length: ".
    waitUntil(
        [&] {
            received += socket.readAll();
            const qsizetype end = received.indexOf("\r\n\r\n");
            if (end < 0)
                return socket.state() != QAbstractSocket::ConnectedState;
            const qsizetype length = received.indexOf("Content-Length: ");
            return length >= 0 &&
                   received.size() >=
                       end + 4 + received.mid(length + 16).split('\r').first().toInt();
        },
        10000);
    return received;
}

} // namespace

TEST(SandboxServer, AnswersMalformedRequestsWithAClearError) {
    SandboxFixture sandbox;
    const struct {
        QByteArray bytes;
        QByteArray statusLine;
    } cases[] = {
        {"GARBAGE\r\n\r\n", "HTTP/1.1 400 "},
        {"POST /x HTTP/1.1\r\nHost: a\r\nContent-Length: abc\r\n\r\n", "HTTP/1.1 400 "},
        {"POST /x HTTP/1.1\r\nno colon here\r\n\r\n", "HTTP/1.1 400 "},
        {"GET /x HTTP/1.1\r\nX-Big: " + QByteArray(70 * 1024, 'a'), "HTTP/1.1 431 "},
        {"POST /x HTTP/1.1\r\nContent-Length: 999999999999\r\n\r\n", "HTTP/1.1 413 "},
    };
    for (const auto& c : cases) {
        const QByteArray answer = exchangeRaw(sandbox, c.bytes);
        EXPECT_TRUE(answer.startsWith(c.statusLine)) << answer.left(80).toStdString();
        // Even these errors carry the JSON envelope with a response code.
        EXPECT_TRUE(answer.contains("\"response\":{\"code\":")) << answer.toStdString();
    }

    // A chunked body is reassembled before it is parsed.
    const QByteArray chunked = "POST /developers/api/chunked.json HTTP/1.1\r\nHost: a\r\n"
                               "Transfer-Encoding: chunked\r\n"
                               "Content-Type: application/x-www-form-urlencoded\r\n\r\n"
                               "4\r\na=12\r\n6\r\n&b=xyz\r\n0\r\n\r\n";
    // Chunks of 4 and 6 bytes, ended by the zero chunk; the path has no route, but the joined body
    // is still recorded and parsed as a form.
    EXPECT_TRUE(exchangeRaw(sandbox, chunked).startsWith("HTTP/1.1 404 "));
    const SandboxRequest recorded = sandbox->lastRequest();
    EXPECT_EQ(recorded.body, "a=12&b=xyz");
    EXPECT_EQ(recorded.field("b"), "xyz");
}

// A listener of the requests may run events, in which a client that hangs up takes its
// connection away: the server answers nobody and goes on serving.
TEST(SandboxServer, AClientThatHangsUpWhileItsRequestIsHeardIsLeftAlone) {
    SandboxFixture sandbox;
    QSslSocket socket;
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setCaCertificates(QSslCertificate::fromPath(sandbox.caFile()));
    socket.setSslConfiguration(ssl);
    socket.connectToHostEncrypted("127.0.0.1", sandbox->port());
    ASSERT_TRUE(waitUntil([&] { return socket.isEncrypted(); }, 10000));
    bool heard = false;
    const QMetaObject::Connection listener =
        QObject::connect(&sandbox.server(), &SandboxServer::requestReceived, [&] {
            heard = true;
            // Aborting inside the signal makes the client vanish while the server is still
            // handling its request.
            socket.abort();
            // Until the server's side has seen the hang-up and let its socket go.
            for (int turn = 0; turn < 50; ++turn) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
                // processEvents does not run deferred deletions, so they are sent here to let the
                // server actually delete its socket while the handler is still running.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
        });
    socket.write("GET /developers/api/nowhere.json HTTP/1.1\r\nHost: a\r\n\r\n");
    ASSERT_TRUE(waitUntil([&] { return heard; }, 10000));
    // Disconnected so that the later exchange does not run the abort-and-spin handler again.
    QObject::disconnect(listener);
    // Any status line proves the server survived the vanished connection.
    EXPECT_TRUE(exchangeRaw(sandbox, "GET /x HTTP/1.1\r\nHost: a\r\n\r\n").startsWith("HTTP/1.1 "));
}

// Clients that connect and never finish their TLS handshake (more of them than a server keeps
// pending by default, 30), or that go away during it, hold no other client back: the next one is
// served while they still wait, not once their handshakes time out and the server drops them.
TEST(SandboxServer, ClientsThatLeaveTheirHandshakeHoldNoOtherBack) {
    SandboxFixture sandbox;
    std::vector<std::unique_ptr<QTcpSocket>> silent;
    bool dropped = false;
    // Even-numbered connections close at once, mid-handshake; the odd ones, 20 in all, stay open
    // as plain TCP and never send a TLS hello.
    for (int i = 0; i < 40; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, sandbox->port());
        ASSERT_TRUE(socket->waitForConnected(10000));
        if (i % 2 == 0) {
            socket->abort();
            continue;
        }
        // Set if the server closes any silent connection, which would mean the served client had
        // to wait for them to time out.
        QObject::connect(socket.get(), &QTcpSocket::disconnected, [&] { dropped = true; });
        silent.push_back(std::move(socket));
    }
    SandboxClient client(sandbox.caFile());
    // The TLS client is served while all the silent ones are still connected.
    EXPECT_EQ(client.get(sandbox.baseUrl() + kUnknownPath).status, 404);
    EXPECT_FALSE(dropped) << "the client was served only once the silent ones were dropped";
}
