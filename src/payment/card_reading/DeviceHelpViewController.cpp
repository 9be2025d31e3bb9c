#include "payment/card_reading/DeviceHelpViewController.h"

#include "payment/card_reading/DeviceHelpPage.h"
#include "platform/core/Clock.h"
#include "platform/core/Fonts.h"
#include "platform/ui/View.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

DeviceHelpViewController::DeviceHelpViewController(QObject* parent)
    : ViewController(parent) {
    setStoryboardInfo(QStringLiteral("DeviceHelp"), QStringLiteral("DeviceHelpViewController"));
}

QList<DeviceHelpPage*> DeviceHelpViewController::pages() const {
    QList<DeviceHelpPage*> list;
    for (const auto& page : pages_)
        list << page.data();
    return list;
}

DeviceHelpPage* DeviceHelpViewController::viewControllerAtIndex(int index) {
    if (index < 0 || index > 2)
        return nullptr;
    return DeviceHelpPage::pageAtIndex(index);
}

DeviceHelpPage* DeviceHelpViewController::viewControllerBefore(const DeviceHelpPage* page) {
    if (!page || page->pageIndex() <= 0)
        return nullptr;
    return viewControllerAtIndex(page->pageIndex() - 1);
}

DeviceHelpPage* DeviceHelpViewController::viewControllerAfter(const DeviceHelpPage* page) {
    if (!page || page->pageIndex() + 1 >= 3)
        return nullptr;
    return viewControllerAtIndex(page->pageIndex() + 1);
}

QWidget* DeviceHelpViewController::loadView() {
    auto* root = new QWidget;
    root->setObjectName(QStringLiteral("deviceHelpView"));
    root->setAutoFillBackground(true);
    View::setBackgroundColor(root, QColor(40, 40, 40));
    auto* column = new QVBoxLayout(root);
    column->setContentsMargins(0, 0, 0, 12);
    scroll_ = new QScrollArea(root);
    scroll_->setObjectName(QStringLiteral("scrollView"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(false);
    scroll_->setStyleSheet(QStringLiteral("background: transparent;"));
    strip_ = new QWidget;
    scroll_->setWidget(strip_);
    column->addWidget(scroll_, 1);
    pageControl_ = new QLabel(root);
    pageControl_->setObjectName(QStringLiteral("pageControl"));
    pageControl_->setAlignment(Qt::AlignCenter);
    pageControl_->setFont(Fonts::named(QStringLiteral("HelveticaNeue"), 18));
    pageControl_->setStyleSheet(QStringLiteral("color: white;"));
    column->addWidget(pageControl_);
    connect(scroll_->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) { scrollViewDidScroll(value, scroll_->viewport()->width()); });
    viewport_ = scroll_->viewport();
    viewport_->installEventFilter(this);
    return root;
}

bool DeviceHelpViewController::eventFilter(QObject* watched, QEvent* event) {
    // Compared with the kept viewport: while the scroll area is torn down its viewport still
    // gets events, and the area is no longer one to ask.
    if (!viewport_ || watched != viewport_)
        return ViewController::eventFilter(watched, event);
    QScrollBar* bar = nullptr;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        bar = scroll_->horizontalScrollBar();
        break;
    default:
        return ViewController::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        if (settling_) {
            Clock::current().cancel(settling_);
            settling_ = 0;
        }
        dragging_ = true;
        dragStartX_ = qRound(mouse->position().x());
        dragStartValue_ = bar->value();
        return true;
    }
    case QEvent::MouseMove:
        if (dragging_) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            bar->setValue(dragStartValue_ - (qRound(mouse->position().x()) - dragStartX_));
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (dragging_ && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            dragging_ = false;
            const int width = std::max(1, scroll_->viewport()->width());
            const int moved = bar->value() - dragStartValue_;
            int page = qRound(double(dragStartValue_) / width);
            if (moved > width / 5)
                ++page;
            else if (moved < -width / 5)
                --page;
            settleOnPage(page);
            return true;
        }
        break;
    default:
        break;
    }
    return ViewController::eventFilter(watched, event);
}

void DeviceHelpViewController::settleOnPage(int page) {
    QScrollBar* bar = scroll_->horizontalScrollBar();
    const int target = std::clamp(page, 0, 2) * scroll_->viewport()->width();
    const int from = bar->value();
    if (settling_)
        Clock::current().cancel(settling_);
    QPointer<QScrollBar> guard(bar);
    settling_ = Clock::current().animate(
        kSettleMs, this,
        [guard, from, target](double p) {
            if (guard)
                guard->setValue(from + qRound((target - from) * p));
        },
        [this](bool) { settling_ = 0; });
}

void DeviceHelpViewController::viewDidLoad() {
    for (int i = 0; i < 3; ++i) {
        DeviceHelpPage* page = DeviceHelpPage::pageAtIndex(i);
        pages_ << page;
        embedChildViewController(page, strip_);
    }
    showPageControl();
}

void DeviceHelpViewController::viewDidLayoutSubviews() {
    const int w = scroll_->viewport()->width();
    const int h = scroll_->viewport()->height();
    if (strip_->size() == QSize(w * 3, h))
        return;
    strip_->setFixedSize(w * 3, h);
    for (int i = 0; i < pages_.size(); ++i)
        if (pages_.at(i))
            pages_.at(i)->view()->setGeometry(i * w, 0, w, h);
    // A new width keeps the page on show.
    if (!dragging_ && !settling_)
        scroll_->horizontalScrollBar()->setValue(currentPage_ * w);
}

void DeviceHelpViewController::scrollViewDidScroll(double offsetX, double width) {
    if (width <= 0)
        return;
    const float position = float(offsetX / width);
    for (const auto& page : pages_) {
        if (!page)
            continue;
        const int i = page->pageIndex();
        float progress = 1;
        float offset = 0;
        if (position > float(i - 1) && position < float(i + 1)) {
            progress = std::fabs(position - float(i));
            offset = float((position - float(i)) * width);
        }
        page->transition(progress, offset);
    }
    currentPage_ = int(std::floor((offsetX - width / 2) / width) + 1);
    showPageControl();
}

void DeviceHelpViewController::showPageControl() {
    QString dots;
    for (int i = 0; i < 3; ++i)
        dots += i == currentPage_ ? QStringLiteral("\u25CF ") : QStringLiteral("\u25CB ");
    pageControl_->setText(dots.trimmed());
}
