// Answers of a back end gone wrong, for the transport's tests. A client reaches them by taking
// the fault's path as part of its base address, e.g. https://127.0.0.1:P/faults/echo, so every
// endpoint it calls lands here with the endpoint's path after the fault's.

#include "sandbox/SandboxRoutes.h"

#include <QRegularExpression>
#include <QUrl>

// "/faults/redirect/<status>/<port>/...": answers the status with Location
// https://127.0.0.1:<port>/... (the rest of the path and the query kept), as a back end
// taken over would, to send the request with its credentials to another server.
SANDBOX_ROUTE("*", "/faults/redirect/*") {
    static const QRegularExpression shape(
        QStringLiteral("^/faults/redirect/(\\d{3})/(\\d+)(/.*)?$"));
    const QRegularExpressionMatch match = shape.match(request.path);
    if (!match.hasMatch())
        return SandboxReply::failure(400, QStringLiteral("Use /faults/redirect/STATUS/PORT/..."));
    QString location =
        QStringLiteral("https://127.0.0.1:%1%2").arg(match.captured(2), match.captured(3));
    if (!request.query.isEmpty()) {
        QStringList items;
        for (const auto& [name, value] : request.query)
            items << QString::fromLatin1(QUrl::toPercentEncoding(name)) + u'=' +
                         QString::fromLatin1(QUrl::toPercentEncoding(value));
        location += u'?' + items.join(u'&');
    }
    // A redirect's body may look like a successful answer: it must not be taken as one.
    return SandboxReply::ok()
        .withStatus(match.captured(1).toInt())
        .withHeader("Location", location.toUtf8());
}

// "/faults/echo/...": an HTML error page that echoes the request line, headers and body it
// received, as some proxies and servers do.
SANDBOX_ROUTE("*", "/faults/echo/*") {
    QByteArray page = "<html><head><title>500 Internal Server Error</title></head><body>\n"
                      "<h1>Internal Server Error</h1>\n<pre>\n";
    page += request.method.toUtf8() + ' ' + request.path.toUtf8() + '\n';
    for (const auto& [name, value] : request.headers)
        page += name + ": " + value + '\n';
    page += '\n' + request.body + "\n</pre></body></html>\n";
    return SandboxReply::raw(page, "text/html; charset=utf-8", 500);
}

// "/faults/slow/<ms>/<segment>/...": a back end that keeps some answers waiting. The rest of the
// path is answered as the routes answer it (scripts are not consulted), <ms> milliseconds late
// when one of its segments is <segment> ("*": every request), at once otherwise. E.g. the base
// address https://127.0.0.1:P/faults/slow/600000/inventories holds the catalog's lists for ten
// minutes and answers the login at once. A held answer also holds back the next request on its
// connection.
SANDBOX_ROUTE("*", "/faults/slow/*") {
    static const QRegularExpression shape(QStringLiteral("^/faults/slow/(\\d{1,9})/([^/]+)(/.*)$"));
    const QRegularExpressionMatch match = shape.match(request.path);
    if (!match.hasMatch())
        return SandboxReply::failure(400, QStringLiteral("Use /faults/slow/MS/SEGMENT/..."));
    SandboxRequest inner = request;
    inner.path = match.captured(3);
    const QString segment = match.captured(2);
    const bool held = segment == QLatin1String("*") || inner.path.split(u'/').contains(segment);
    SandboxReply reply = SandboxReply::failure(
        404, QStringLiteral("Unknown path %1").arg(inner.path), QStringLiteral("NOT_FOUND"), 404);
    if (const SandboxHandler handler = SandboxRoutes::find(inner.method, inner.path))
        reply = handler(inner, state);
    if (held)
        reply.withDelay(match.captured(1).toInt());
    return reply;
}
