#include "platform/ui/ScreenLook.h"

#include <QApplication>
#include <QPointer>
#include <QSet>
#include <QWidget>

namespace {

struct State {
    ScreenLook::Installer installer = nullptr;
    // The application the look was installed for: a new one gets it again.
    QPointer<QCoreApplication> installedFor;
    // Marked widgets; few (windows, presentations, screens' views), each removed as it goes.
    QSet<const QObject*> marked;
};

// Kept past the end of main: widgets destroyed late still unmark themselves.
State& state() {
    static State* s = new State();
    return *s;
}

} // namespace

void ScreenLook::setInstaller(Installer installer) {
    state().installer = installer;
}

void ScreenLook::install() {
    State& s = state();
    QCoreApplication* app = QCoreApplication::instance();
    if (!s.installer || !qobject_cast<QApplication*>(app) || s.installedFor == app)
        return;
    s.installedFor = app;
    s.installer();
}

void ScreenLook::markScreenWidget(QWidget* widget) {
    if (!widget)
        return;
    install();
    State& s = state();
    if (s.marked.contains(widget))
        return;
    s.marked.insert(widget);
    QObject::connect(widget, &QObject::destroyed,
                     [](QObject* gone) { state().marked.remove(gone); });
}

bool ScreenLook::isScreenWidget(const QWidget* widget) {
    const QSet<const QObject*>& marked = state().marked;
    if (marked.isEmpty())
        return false;
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (marked.contains(w))
            return true;
    return false;
}
