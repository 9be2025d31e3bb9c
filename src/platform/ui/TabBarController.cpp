/*
 * Runs a tab container: a stacked widget shows the selected child's view above a 49-pixel row of
 * flat buttons, one per tab. tabs_, titles_ and selected_ stay aligned by index. The widgets exist
 * only after loadView, so the setters always update the lists but touch the widgets only once
 * stacked_ or barRow_ is set. Appearance transitions go to the leaving and arriving children only
 * while the container itself is appearing or has appeared. rebuildBar remakes every button after
 * each change, so their names and colours follow selected_.
 */
#include "platform/ui/TabBarController.h"

#include "platform/ui/View.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

TabBarController::TabBarController(QObject* parent)
    : ViewController(parent)
    , tint_(QColor(0, 122, 255)) {}

QWidget* TabBarController::loadView() {
    auto* widget = new QWidget();
    View::setBackgroundColor(widget, Qt::white);
    auto* column = View::edgeColumn(widget);
    stacked_ = new QStackedWidget(widget);
    stacked_->setObjectName(QStringLiteral("tabStack"));
    bar_ = new QWidget(widget);
    bar_->setObjectName(QStringLiteral("tabBar"));
    bar_->setFixedHeight(49);
    View::setBackgroundColor(bar_, QColor(247, 247, 247));
    barRow_ = new QHBoxLayout(bar_);
    barRow_->setContentsMargins(0, 0, 0, 0);
    barRow_->setSpacing(0);
    column->addWidget(stacked_, 1);
    column->addWidget(bar_);
    // The hidden flag may have been set before the view existed; it is applied here.
    bar_->setVisible(!tabBarHidden_);
    adoptView(widget, true);
    // Tabs set before the view was loaded reach the stack only here, handed to fillPages with the
    // current selection.
    fillPages(stacked_, tabs_, selectedViewController());
    rebuildBar();
    return widget;
}

void TabBarController::setViewControllers(const QList<ViewController*>& controllers) {
    // Read before anything changes, so the transitions below match what was on screen.
    const bool showing =
        appearanceState() == Appearance::Appeared || appearanceState() == Appearance::Appearing;
    ViewController* old = selectedViewController();
    const QList<ViewController*> previous = tabs_;
    tabs_ = controllers;
    // Titles stay with positions, not with controllers. Replacing [A, B] with [B] leaves A's title
    // on B, and new positions get empty titles.
    titles_.resize(tabs_.size());
    for (ViewController* c : tabs_) {
        if (c->parentViewController() != this)
            addChildViewController(c);
        if (stacked_ && stacked_->indexOf(c->view()) < 0)
            stacked_->addWidget(c->view());
    }
    // An index still in range is kept even though it may now name another controller. Selected 2
    // with a new list of two becomes 0.
    if (tabs_.isEmpty())
        selected_ = -1;
    else if (selected_ < 0 || selected_ >= tabs_.size())
        selected_ = 0;
    ViewController* now = selectedViewController();
    // Only an old tab that remains gets its disappearance here; tabs that left the list go to
    // dropPage instead.
    if (showing && old && old != now && tabs_.contains(old)) {
        old->beginAppearanceTransition(false, false);
        old->endAppearanceTransition();
    }
    for (ViewController* c : previous)
        if (!tabs_.contains(c))
            dropPage(c, stacked_);
    if (stacked_ && now)
        stacked_->setCurrentWidget(now->view());
    // The new tab appears only after the stack shows its view.
    if (showing && now && now != old) {
        now->beginAppearanceTransition(true, false);
        now->endAppearanceTransition();
    }
    rebuildBar();
}

ViewController* TabBarController::selectedViewController() const {
    return selected_ >= 0 && selected_ < tabs_.size() ? tabs_.at(selected_) : nullptr;
}

void TabBarController::setSelectedIndex(int index) {
    // An out-of-range index changes nothing and emits no signal.
    if (index < 0 || index >= tabs_.size())
        return;
    ViewController* old = selectedViewController();
    ViewController* now = tabs_.at(index);
    selected_ = index;
    // Choosing the selected tab again only redraws the bar: there are no transitions and no
    // signal.
    if (old == now) {
        rebuildBar();
        return;
    }
    const bool showing =
        appearanceState() == Appearance::Appeared || appearanceState() == Appearance::Appearing;
    // Both children begin, then the page switches, then both end, so each child's transition spans
    // the actual change of page.
    if (showing && old)
        old->beginAppearanceTransition(false, false);
    if (showing)
        now->beginAppearanceTransition(true, false);
    if (stacked_)
        stacked_->setCurrentWidget(now->view());
    if (showing && old)
        old->endAppearanceTransition();
    if (showing)
        now->endAppearanceTransition();
    rebuildBar();
    emit selectedIndexChanged(index);
}

void TabBarController::setTabTitle(int index, const QString& title) {
    if (index < 0 || index >= tabs_.size())
        return;
    titles_[index] = title;
    rebuildBar();
}

QString TabBarController::tabTitle(int index) const {
    return index >= 0 && index < titles_.size() ? titles_.at(index) : QString();
}

QWidget* TabBarController::tabBar() {
    // Loads the view if needed, so bar_ exists; asking for the bar builds the whole container.
    view();
    return bar_;
}

void TabBarController::setTabBarHidden(bool hidden) {
    // Stored so that a later loadView can apply it.
    tabBarHidden_ = hidden;
    if (bar_)
        bar_->setVisible(!hidden);
}

void TabBarController::setTintColor(const QColor& color) {
    tint_ = color;
    rebuildBar();
}

QPushButton* TabBarController::tabButton(int index) {
    view();
    // Buttons are named "tab0", "tab1" and so on by rebuildBar; an index without a button gives
    // null.
    return bar_ ? bar_->findChild<QPushButton*>(QStringLiteral("tab%1").arg(index)) : nullptr;
}

QList<ViewController*> TabBarController::childViewControllersForAppearance() const {
    if (ViewController* s = selectedViewController())
        return {s};
    return {};
}

void TabBarController::childViewControllerDestroyed(ViewController* child) {
    const qsizetype at = tabs_.indexOf(child);
    if (at < 0)
        return;
    tabs_.removeAt(at);
    titles_.removeAt(at);
    // The selection is clamped rather than moved. With three tabs and selected 2, losing one gives
    // 1; losing the last tab gives -1. The bar is not rebuilt here.
    if (selected_ >= tabs_.size())
        selected_ = int(tabs_.size()) - 1;
}

void TabBarController::rebuildBar() {
    if (!barRow_)
        return;
    // takeAt(0) returns null once the row is empty; each button is deleted along with its layout
    // item.
    while (QLayoutItem* item = barRow_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (int i = 0; i < tabs_.size(); ++i) {
        auto* button = new QPushButton(titles_.value(i), bar_);
        button->setObjectName(QStringLiteral("tab%1").arg(i));
        button->setFlat(true);
        button->setFixedHeight(49);
        // The selected tab takes the tint; every other tab is grey.
        const QColor colour = i == selected_ ? tint_ : QColor(146, 146, 146);
        button->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(colour.name()));
        // The index is captured by value. This holds because every change to the tabs remakes the
        // buttons.
        connect(button, &QPushButton::clicked, this, [this, i] { didSelectTab(i); });
        barRow_->addWidget(button, 1);
    }
}
