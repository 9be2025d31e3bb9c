#pragma once

#include <QString>

class QPushButton;
class QWidget;

// What the parts of the settings screen share: texts by section and key, and the clear buttons
// laid over views as their touch areas.
namespace ConfigurationSupport {

// The text of the key in the section of the text table.
QString text(const char* section, const char* key);

// A flat button named name that draws nothing.
QPushButton* clearButton(QWidget* parent, const QString& name);

} // namespace ConfigurationSupport
