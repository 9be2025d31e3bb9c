/*
 * Shows a stack of ViewControllers one page at a time in a QStackedWidget under a NavigationBar.
 * Push, pop, pop-to and set all run through transition(). It finds the removed and added
 * controllers, parents the new ones and informs the delegate. It then replaces stack_, runs
 * appearance calls while this controller is showing, switches the page, refreshes the bar and
 * drops the removed pages. refreshBar rebuilds the bar from the top controller's NavigationItem
 * each time the stack changes or that item emits changed, taking the back title from the
 * controller below. An event filter keeps the title centred on the whole bar as the room between
 * the side buttons changes.
 */
#include "platform/ui/NavigationController.h"

#include "platform/core/Fonts.h"
#include "platform/ui/AccessoryImages.h"
#include "platform/ui/ElidingLabel.h"
#include "platform/ui/View.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>

// ---------------------------------------------------------------- bar

namespace {

// Centres the title on the whole bar rather than in the room between the side buttons, as long
// as the text still fits; otherwise it fills that room.
void centreTitle(QWidget* holder, QLabel* title) {
    // The holder's parent is the bar, whose width the margins are measured against.
    const QWidget* bar = holder->parentWidget();
    const int left = holder->x();
    const int right = bar->width() - holder->geometry().right() - 1;
    // For example, on a 320-wide bar, a holder at x=60 with 100 px right of it gives shift 40. If
    // the title fits in the holder's width minus 40, a left margin of 40 centres it on the bar.
    const int shift = right - left;
    const bool fits =
        !title->isHidden() && title->sizeHint().width() <= holder->width() - std::abs(shift);
    // Only the side nearer the bar's edge gets a margin. A title that doesn't fit gets none, so it
    // fills the holder.
    holder->layout()->setContentsMargins(fits ? std::max(shift, 0) : 0, 0,
                                         fits ? std::max(-shift, 0) : 0, 0);
}

// Re-centres the title whenever the room between the side buttons moves or changes size.
class TitleCentring : public QObject {
public:
    TitleCentring(QWidget* holder, QLabel* title)
        : QObject(holder)
        , title_(title) {
        // The filter's QObject parent is the holder, so it is destroyed along with it.
        holder->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Move)
            centreTitle(static_cast<QWidget*>(watched), title_);
        // Returning false lets the resize and move still reach the holder.
        return false;
    }

private:
    QLabel* title_;
};

} // namespace

QIcon NavigationBar::backIndicatorImage(const QColor& color) {
    return QIcon(QPixmap::fromImage(AccessoryImages::backIndicator(color)));
}

NavigationBar::NavigationBar(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("navigationBar"));
    setFixedHeight(44);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    back_ = new QToolButton(this);
    back_->setObjectName(QStringLiteral("backButton"));
    back_->setAutoRaise(true);
    back_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    back_->setIconSize(QSize(13, 21));
    connect(back_, &QToolButton::clicked, this, &NavigationBar::backTapped);
    left_ = new QHBoxLayout();
    right_ = new QHBoxLayout();
    titleHolder_ = new QWidget(this);
    auto* titleRow = new QHBoxLayout(titleHolder_);
    titleRow->setContentsMargins(0, 0, 0, 0);
    // A title too long for the room between the buttons ends in an ellipsis.
    title_ = new ElidingLabel(titleHolder_);
    title_->setObjectName(QStringLiteral("titleLabel"));
    title_->setAlignment(Qt::AlignCenter);
    title_->setFont(defaultTitleFont());
    titleRow->addWidget(title_);
    // Kept by no pointer: the holder owns it as its QObject parent.
    new TitleCentring(titleHolder_, title_);
    row->addWidget(back_);
    row->addLayout(left_);
    // Stretch 1 gives the title holder all the room left between the side buttons.
    row->addWidget(titleHolder_, 1);
    row->addLayout(right_);
    View::setBackgroundColor(this, QColor(248, 248, 248));
    // applyTint runs last because it sets the back button's icon, so back_ must exist.
    applyTint();
}

QFont NavigationBar::defaultTitleFont() {
    return Fonts::named(QStringLiteral("HelveticaNeue-Bold"), kTitleSize);
}

void NavigationBar::setTitleFont(const QFont& font) {
    title_->setFont(font);
    // A new font changes the title's width, so whether it fits centred is checked again.
    centreTitle(titleHolder_, title_);
}

void NavigationBar::setShadowImage(const QImage& image) {
    shadowImage_ = image;
    update();
}

void NavigationBar::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (shadowImage_.isNull())
        return;
    QPainter painter(this);
    // The shadow image is drawn along the bar's bottom edge, stretched to the full width and no
    // taller than the bar.
    const int height = std::min(shadowImage_.height(), this->height());
    painter.drawImage(QRect(0, this->height() - height, width(), height), shadowImage_);
}

void NavigationBar::setTintColor(const QColor& color) {
    tint_ = color;
    applyTint();
}

void NavigationBar::setBarTintColor(const QColor& color) {
    barTint_ = color;
    // An invalid colour restores the default light grey.
    View::setBackgroundColor(this, color.isValid() ? color : QColor(248, 248, 248));
}

void NavigationBar::applyTint() {
    // Without a valid tint the style sheet is emptied and the back arrow takes the palette's
    // ButtonText colour.
    const QString style = tint_.isValid()
                              ? QStringLiteral("QToolButton { color: %1; }").arg(tint_.name())
                              : QString();
    setStyleSheet(style);
    back_->setIcon(
        backIndicatorImage(tint_.isValid() ? tint_ : palette().color(QPalette::ButtonText)));
}

static void clearLayout(QHBoxLayout* layout) {
    // takeAt(0) is repeated until it returns null, which empties the layout.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide(); // gone from the bar now, not when the event loop deletes it
            w->deleteLater();
        }
        delete item;
    }
}

void NavigationBar::showItem(NavigationItem* item, const QString& backTitle, bool canGoBack) {
    // A screen's own left buttons stand in the back button's place.
    back_->setVisible(canGoBack && item && !item->hidesBackButton() &&
                      item->leftBarButtonItems().isEmpty());
    back_->setText(backTitle);
    clearLayout(left_);
    clearLayout(right_);
    // A previous title view still in the holder is hidden and detached rather than deleted, so it
    // is not destroyed with the bar.
    if (titleView_ && titleView_->parent() == titleHolder_) {
        titleView_->hide();
        titleView_->setParent(nullptr);
    }
    titleView_ = item ? item->titleView() : nullptr;
    if (titleView_) {
        titleHolder_->layout()->addWidget(titleView_);
        titleView_->show();
        title_->hide();
    } else {
        title_->show();
        title_->setText(item ? item->title() : QString());
    }
    // A screen's own title view takes the whole room: no margin a title centred before it kept.
    centreTitle(titleHolder_, title_);
    // A null item leaves the bar with an empty title, no side buttons and no back button.
    if (!item)
        return;
    auto addButtons = [this](QHBoxLayout* layout, const QList<BarButtonItem>& items) {
        for (const BarButtonItem& barItem : items) {
            auto* button = new QToolButton(this);
            button->setObjectName(barItem.objectName);
            button->setAutoRaise(true);
            button->setText(barItem.title);
            if (barItem.titleFont)
                button->setFont(*barItem.titleFont);
            // The colour is the normal state's; a disabled button keeps the disabled look.
            if (barItem.titleColor.isValid())
                button->setStyleSheet(QStringLiteral("QToolButton:enabled { color: %1; }")
                                          .arg(barItem.titleColor.name()));
            button->setIcon(barItem.icon);
            // A picture shows at its own size, not shrunk to the style's small icon.
            if (const QList<QSize> sizes = barItem.icon.availableSizes(); !sizes.isEmpty())
                button->setIconSize(
                    barItem.icon.pixmap(sizes.first()).deviceIndependentSize().toSize());
            button->setEnabled(barItem.enabled);
            // The action is copied into the slot so the button does not refer to barItem after the
            // loop ends; an empty action does nothing.
            auto action = barItem.action;
            connect(button, &QToolButton::clicked, this, [action] {
                if (action)
                    action();
            });
            layout->addWidget(button);
        }
    };
    addButtons(left_, item->leftBarButtonItems());
    addButtons(right_, item->rightBarButtonItems());
}

// ---------------------------------------------------------------- navigation controller

NavigationController::NavigationController(ViewController* root, QObject* parent)
    : ViewController(parent) {
    // A null root leaves the stack empty.
    if (root)
        setViewControllers({root}, false);
}

QWidget* NavigationController::loadView() {
    auto* widget = new QWidget();
    View::setBackgroundColor(widget, Qt::white);
    auto* column = View::edgeColumn(widget);
    bar_ = new NavigationBar(widget);
    stacked_ = new QStackedWidget(widget);
    stacked_->setObjectName(QStringLiteral("navigationStack"));
    column->addWidget(bar_);
    column->addWidget(stacked_, 1);
    // barHidden_ may have been set before the view loaded, and it is applied here.
    bar_->setVisible(!barHidden_);
    connect(bar_, &NavigationBar::backTapped, this, [this] { popViewControllerAnimated(true); });
    adoptView(widget, true);
    fillPages(stacked_, stack_, topViewController());
    refreshBar();
    return widget;
}

QSize NavigationController::preferredContentSize() const {
    const QSize own = ViewController::preferredContentSize();
    const ViewController* top = topViewController();
    // An own valid size wins. Otherwise the top's size grows by the bar's height: for example, a
    // top of 320x400 with a 44-tall bar gives 320x444.
    if (own.isValid() || !top || !top->preferredContentSize().isValid())
        return own;
    const int bar = bar_ && !barHidden_ ? bar_->height() : 0;
    return top->preferredContentSize() + QSize(0, bar);
}

bool NavigationController::leaveByOwnWayOut() {
    // The top controller gets the first chance; otherwise the bar's back button is tried through
    // tapShownControl.
    if (ViewController* top = topViewController(); top && top->leaveByOwnWayOut())
        return true;
    return bar_ && tapShownControl(bar_->backButton());
}

NavigationBar* NavigationController::navigationBar() {
    // Calling view() loads the view if needed, so bar_ exists when returned.
    view();
    return bar_;
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated) {
    (void)animated;
    barHidden_ = hidden;
    // Before the view loads there is no bar; loadView applies barHidden_ then.
    if (bar_)
        bar_->setVisible(!hidden);
}

ViewController* NavigationController::topViewController() const {
    return stack_.isEmpty() ? nullptr : stack_.last();
}

ViewController* NavigationController::visibleViewController() const {
    // A presented controller, if any, stands over the top one.
    if (ViewController* presented = presentedViewController())
        return presented;
    return topViewController();
}

QList<ViewController*> NavigationController::childViewControllersForAppearance() const {
    if (ViewController* top = topViewController())
        return {top};
    return {};
}

void NavigationController::refreshBar() {
    if (!bar_)
        return;
    ViewController* top = topViewController();
    // The top screen may set its title and buttons as it appears, after it was put on the bar.
    if (top)
        connect(top->navigationItem(), &NavigationItem::changed, this,
                &NavigationController::refreshBar, Qt::UniqueConnection);
    QString backTitle;
    if (stack_.size() > 1) {
        ViewController* below = stack_.at(stack_.size() - 2);
        // The back title is the lower controller's backBarButtonTitle, or its title when that is
        // empty.
        backTitle = below->navigationItem()->backBarButtonTitle().isEmpty()
                        ? below->navigationItem()->title()
                        : below->navigationItem()->backBarButtonTitle();
    }
    bar_->showItem(top ? top->navigationItem() : nullptr, backTitle, stack_.size() > 1);
}

void NavigationController::transition(ViewController* from, const QList<ViewController*>& newStack,
                                      bool animated) {
    ViewController* to = newStack.isEmpty() ? nullptr : newStack.last();
    // Appearance calls are made only while this controller is appearing or has appeared.
    const bool showing =
        appearanceState() == Appearance::Appeared || appearanceState() == Appearance::Appearing;
    const QList<ViewController*> oldStack = stack_;
    QList<ViewController*> removed;
    // A controller counts as removed only when absent from the new stack; one kept in another
    // position stays.
    for (ViewController* c : oldStack)
        if (!newStack.contains(c))
            removed.append(c);
    // The screens that leave let go of what they were still looking up, before the screen shown
    // next loads anything of its own.
    for (ViewController* c : removed) {
        c->leaveLookups();
        c->shownOutcome_.reset();
    }
    for (ViewController* c : newStack) {
        if (!oldStack.contains(c))
            c->keepShownOutcome();
        // Only controllers not yet parented here are added. movingToParent_ marks them so
        // didMoveToParentViewController runs once at the end of the transition.
        if (c->parentViewController() != this) {
            c->movingToParent_ = true;
            addChildViewController(c);
        }
    }
    if (delegate_ && from && to && to != from) {
        // Pop when the new top was already in the stack, Push when it is new. For example, [A,B,C]
        // set to [A] is a Pop from C to A.
        const NavigationOperation operation =
            stack_.contains(to) ? NavigationOperation::Pop : NavigationOperation::Push;
        delegate_->navigationControllerAnimationControllerForOperation(this, operation, from, to);
    }
    if (to && to != from && delegate_)
        delegate_->navigationControllerWillShowViewController(this, to, animated);
    // The new stack is in place before the screens hear of the change, so a pushed screen
    // whose view loads now finds itself in it.
    stack_ = newStack;
    // The old and new tops begin their transitions before the page switch and end them after it.
    if (showing && from && from != to)
        from->beginAppearanceTransition(false, animated);
    if (showing && to && to != from)
        to->beginAppearanceTransition(true, animated);
    if (stacked_) {
        // view() is called for every controller in the new stack, which loads the views of lower
        // controllers too, not only the top.
        for (ViewController* c : newStack)
            if (stacked_->indexOf(c->view()) < 0)
                stacked_->addWidget(c->view());
        if (to)
            stacked_->setCurrentWidget(to->view());
    }
    refreshBar();
    // Removed controllers carry movingFromParent_ through their end of appearance and dropPage,
    // and it is cleared afterwards.
    for (ViewController* c : removed)
        c->movingFromParent_ = true;
    if (showing && from && from != to)
        from->endAppearanceTransition();
    if (showing && to && to != from)
        to->endAppearanceTransition();
    for (ViewController* c : removed) {
        dropPage(c, stacked_);
        c->movingFromParent_ = false;
    }
    for (ViewController* c : newStack) {
        if (c->movingToParent_) {
            c->movingToParent_ = false;
            c->didMoveToParentViewController(this);
        }
    }
    if (to && to != from && delegate_)
        delegate_->navigationControllerDidShowViewController(this, to, animated);
}

void NavigationController::pushViewController(ViewController* controller, bool animated) {
    // A null controller or one already in the stack is ignored, so the stack holds no duplicates.
    if (!controller || stack_.contains(controller))
        return;
    QList<ViewController*> next = stack_;
    next.append(controller);
    transition(topViewController(), next, animated);
}

ViewController* NavigationController::popViewControllerAnimated(bool animated) {
    // The root is never popped: with one or no controllers this returns nullptr.
    if (stack_.size() < 2)
        return nullptr;
    ViewController* popped = stack_.last();
    QList<ViewController*> next = stack_;
    next.removeLast();
    transition(popped, next, animated);
    return popped;
}

QList<ViewController*> NavigationController::popToViewController(ViewController* controller,
                                                                 bool animated) {
    const qsizetype index = stack_.indexOf(controller);
    // A controller not in the stack, or already on top, pops nothing.
    if (index < 0 || index == stack_.size() - 1)
        return {};
    // For example, popping [A,B,C,D] to B gives index 1: C and D are returned and the stack
    // becomes [A,B].
    const QList<ViewController*> popped = stack_.mid(index + 1);
    transition(topViewController(), stack_.mid(0, index + 1), animated);
    return popped;
}

QList<ViewController*> NavigationController::popToRootViewControllerAnimated(bool animated) {
    if (stack_.isEmpty())
        return {};
    return popToViewController(stack_.first(), animated);
}

void NavigationController::setViewControllers(const QList<ViewController*>& controllers,
                                              bool animated) {
    // Any list is accepted, including an empty one, and the transition runs from the current top.
    transition(topViewController(), controllers, animated);
}

void NavigationController::childViewControllerDestroyed(ViewController* child) {
    // The child is only taken out of the stack and the bar refreshed; no transition or appearance
    // calls run.
    if (stack_.removeAll(child) > 0)
        refreshBar();
}
