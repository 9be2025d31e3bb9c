#include "WindowPicture.h"
#include "WatchedClock.h"

#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <algorithm>

QString saveWindowPicture(Window* window, const QString& file) {
    if (!window || !window->widget())
        return QString();
    QWidget* base = window->widget();
    QPixmap picture = base->grab();
    QPainter painter(&picture);
    for (ViewController* presented : window->presentedViewControllers()) {
        QWidget* container = window->presentationContainer(presented);
        // Where the screen was put, as a phone shows it: its client area's corner, not the
        // corner of a frame the platform draws around it.
        if (container && container->isVisible())
            painter.drawPixmap(container->mapToGlobal(QPoint(0, 0)) -
                                   base->mapToGlobal(QPoint(0, 0)),
                               container->grab());
    }
    painter.end();
    return picture.save(file) ? file : QString();
}

bool screenSettled(ViewController* screen, Window* window, const WatchedClock& clock) {
    if (!screen || !screen->isVisible() || !clock.isStill())
        return false;
    if (window)
        for (ViewController* presented : window->presentedViewControllers())
            if (presented->isBeingPresented() || presented->isBeingDismissed())
                return false;
    const auto covers =
        screen->mainView()->findChildren<QWidget*>(QStringLiteral("loadingOverlay"));
    return std::none_of(covers.begin(), covers.end(), [](const QWidget* cover) {
        return cover->property("tarvelloHiding").toBool();
    });
}
