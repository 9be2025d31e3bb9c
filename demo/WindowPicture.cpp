#include "WindowPicture.h"

#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <QPainter>
#include <QPixmap>
#include <QWidget>

QString saveWindowPicture(Window* window, const QString& file) {
    if (!window || !window->widget())
        return QString();
    QWidget* base = window->widget();
    QPixmap picture = base->grab();
    QPainter painter(&picture);
    for (ViewController* presented : window->presentedViewControllers()) {
        QWidget* container = window->presentationContainer(presented);
        if (container && container->isVisible())
            painter.drawPixmap(container->mapToGlobal(QPoint(0, 0)) -
                                   base->mapToGlobal(QPoint(0, 0)),
                               container->grab());
    }
    painter.end();
    return picture.save(file) ? file : QString();
}
