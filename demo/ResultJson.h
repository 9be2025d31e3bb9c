#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QVariant>
#include <QVariantMap>

// The JSON form of what a completion received: errors as {"code","description","domain"}, with
// the "operationId" an error names to look up and the "underlying" error, bytes as base64 text.
QJsonValue resultJson(const QVariant& value);

// One line: {"success": bool, "result": {...}}
QByteArray completionLine(const QVariantMap& result, bool success);
