#pragma once

class QWidget;

// Which widgets are the SDK's: its windows, presentations and screens' views, and everything
// they hold. The UI kit's look applies to them alone; widgets of the host application keep
// their own. The look itself lives in the UI kit, which hands its installer over here; the
// screen layer installs it when it makes its first window or screen.
namespace ScreenLook {

using Installer = void (*)();

// The installer of the look, run once there is an application.
void setInstaller(Installer installer);
// Runs the installer, once for the application; nothing without an application or installer.
void install();

// Marks the widget, and everything it holds or will hold, as the SDK's (and installs the look).
void markScreenWidget(QWidget* widget);
// Whether the widget, or a widget holding it, is marked.
bool isScreenWidget(const QWidget* widget);

} // namespace ScreenLook
