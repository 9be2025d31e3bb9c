/*
 * Copies a Terminal and builds one from a dictionary, taking the type, the icon URL and the
 * partial serial number.
 */
#include "model/Terminal.h"

std::shared_ptr<Terminal> Terminal::copy() const {
    return std::make_shared<Terminal>(*this);
}

std::shared_ptr<Terminal> Terminal::fromDictionary(const QVariantMap& dictionary) {
    auto terminal = std::make_shared<Terminal>();
    // A missing key (or a JSON null) gives a null text.
    const auto text = [&dictionary](const char* key) {
        const QVariant value = dictionary.value(QLatin1String(key));
        if (!value.isValid() || value.isNull())
            return QString();
        const QString result = value.toString();
        // A present, non-null value whose text conversion gives a null string becomes an empty
        // string, so only absent or null keys give a null text.
        return result.isNull() ? QStringLiteral("") : result;
    };
    terminal->typeName_ = text("type");
    // The icon is parsed strictly; an invalid or empty URL is kept as an empty QUrl.
    const QUrl icon(text("icon"), QUrl::StrictMode);
    terminal->iconURL_ = icon.isValid() && !icon.isEmpty() ? icon : QUrl();
    terminal->partialSerialNumber_ = text("serialNumber");
    return terminal;
}
