#include "settings/configuration/ConfigurationSupport.h"

#include "texts/Language.h"

#include <QPushButton>

namespace ConfigurationSupport {

QString text(const char* section, const char* key) {
    return Language::textForFile(QString::fromLatin1(section), QString::fromLatin1(key));
}

QPushButton* clearButton(QWidget* parent, const QString& name) {
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
    return button;
}

} // namespace ConfigurationSupport
