#include "settings/configuration/ConfigurationSupport.h"

#include <QPushButton>

namespace ConfigurationSupport {

QPushButton* clearButton(QWidget* parent, const QString& name) {
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
    return button;
}

} // namespace ConfigurationSupport
