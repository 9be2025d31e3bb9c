#include "platform/ui/ScrollIndicators.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScrollBar>
#include <QWidget>

namespace {

const char* const kScreenWidget = "tarvelloScreenWidget";
const char* const kThin = "tarvelloThinScrollBar";

// The bar alone carries the style sheet: one set on a container would stop its palette from
// reaching the widgets it holds.
const QString& thinStyle() {
    static const QString style = QStringLiteral(
        "QScrollBar { background: transparent; border: none; margin: 0; }"
        "QScrollBar:vertical { width: 5px; }"
        "QScrollBar:horizontal { height: 5px; }"
        "QScrollBar::handle { background: rgba(0, 0, 0, 90); border-radius: 2px; margin: 1px; }"
        "QScrollBar::handle:vertical { min-height: 24px; }"
        "QScrollBar::handle:horizontal { min-width: 24px; }"
        "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none;"
        " background: none; }"
        "QScrollBar::up-arrow, QScrollBar::down-arrow, QScrollBar::left-arrow,"
        " QScrollBar::right-arrow { width: 0; height: 0; background: none; }"
        "QScrollBar::add-page, QScrollBar::sub-page { background: none; }");
    return style;
}

bool inScreen(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (w->property(kScreenWidget).toBool())
            return true;
    return false;
}

// Thins every scroll bar of an SDK widget as it is polished, before it first shows.
class Watcher : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Polished before it first shows; a bar polished before its screen was marked is caught
        // when it shows.
        if (event->type() == QEvent::Polish || event->type() == QEvent::Show)
            if (auto* bar = qobject_cast<QScrollBar*>(watched);
                bar && !ScrollIndicators::isThin(bar) && inScreen(bar))
                ScrollIndicators::makeThin(bar);
        return false;
    }
};

} // namespace

void ScrollIndicators::install() {
    static Watcher* watcher = nullptr;
    if (watcher || !QCoreApplication::instance())
        return;
    watcher = new Watcher();
    watcher->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(watcher);
}

void ScrollIndicators::markScreenWidget(QWidget* widget) {
    if (!widget)
        return;
    install();
    widget->setProperty(kScreenWidget, true);
    // Bars already polished get no second polish.
    const auto bars = widget->findChildren<QScrollBar*>();
    for (QScrollBar* bar : bars)
        makeThin(bar);
}

void ScrollIndicators::makeThin(QScrollBar* bar) {
    if (!bar || isThin(bar))
        return;
    bar->setProperty(kThin, true);
    bar->setStyleSheet(thinStyle());
}

bool ScrollIndicators::isThin(const QScrollBar* bar) {
    return bar && bar->property(kThin).toBool();
}
