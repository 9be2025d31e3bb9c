#include "reader/ReaderSupport.h"

#include "api/LogRedaction.h"
#include "platform/core/Logging.h"
#include "texts/Language.h"

namespace ReaderSupport {

void log(const QString& line) {
    Logging::info(tarvelloReader, LogRedaction::redact(line));
}

QString text(const QString& section, const QString& key) {
    return Language::textForFile(section, key);
}

QString deviceText(const QString& key) {
    return text(QStringLiteral("Device"), key);
}

} // namespace ReaderSupport
