#pragma once

#include <QString>

class QPushButton;
class QWidget;

// What the parts of the settings screen share: the clear buttons laid over views as their touch
// areas.
namespace ConfigurationSupport {

// A flat button named name that draws nothing.
QPushButton* clearButton(QWidget* parent, const QString& name);

} // namespace ConfigurationSupport
