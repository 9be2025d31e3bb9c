/*
 * Builds the platform-style alert and action sheet as a view controller whose view is built
 * lazily. loadView creates the backdrop, a white panel, the labels, the text fields from the
 * stored configurations and then the buttons. Later calls to setMessage, addAction,
 * setPreferredAction or addTextFieldWithConfigurationHandler touch widgets only once the view is
 * loaded. A button tap goes through tapped, which accepts one tap, dismisses the controller and
 * runs the action's handler in the dismissal completion. PopoverTip is a separate label bubble
 * beside a frame; an application-wide event filter lets any press close it.
 */
#include "platform/ui/Dialogs.h"

#include "platform/core/Fonts.h"
#include "platform/ui/Services.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

#include <QApplication>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <algorithm>

SystemAlert::SystemAlert(const QString& title, const QString& message, Style style, QObject* parent)
    : ViewController(parent)
    , message_(message)
    , style_(style) {
    setTitle(title);
    setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
}

void SystemAlert::setMessage(const QString& message) {
    message_ = message;
    // Before the view is loaded only message_ changes, and loadView reads it later.
    if (auto* label = isViewLoaded() ? outlet<QLabel>(QStringLiteral("messageLabel")) : nullptr) {
        label->setText(message);
        label->setVisible(!message.isEmpty());
        fitContentMargins();
    }
}

void SystemAlert::fitContentMargins() {
    if (!content_)
        return;
    // Margins are dropped only when title, message and fields are all absent. A panel of buttons
    // alone then has no empty band above them.
    const bool empty = title().isEmpty() && message_.isEmpty() && fields_.isEmpty();
    content_->setContentsMargins(empty ? QMargins() : QMargins(16, 16, 16, 12));
}

void SystemAlert::addAction(const QString& title, SystemAlertAction::Style style,
                            std::function<void(SystemAlertAction*)> handler) {
    actions_.push_back(std::make_unique<SystemAlertAction>(title, style, std::move(handler)));
    // Before loading, the action only waits in actions_; the rebuildButtons call in loadView
    // creates its button.
    if (isViewLoaded())
        rebuildButtons();
}

void SystemAlert::setPreferredAction(int index) {
    preferredAction_ = index;
    if (isViewLoaded())
        rebuildButtons();
}

QList<SystemAlertAction*> SystemAlert::actions() const {
    QList<SystemAlertAction*> list;
    for (const auto& action : actions_)
        list.append(action.get());
    return list;
}

void SystemAlert::addTextFieldWithConfigurationHandler(std::function<void(TextField*)> configure) {
    fieldConfigs_.append(std::move(configure));
    // The configuration is kept in either case so that a later loadView builds the field too. The
    // insert index 2 counts the title and message labels, so the new field goes after them and
    // after any earlier field.
    if (isViewLoaded() && panel_ && content_) {
        auto* field = new TextField(panel_);
        if (fieldConfigs_.last())
            fieldConfigs_.last()(field);
        content_->insertWidget(2 + int(fields_.size()), field);
        fields_.append(field);
        fitContentMargins();
    }
}

QList<TextField*> SystemAlert::textFields() const {
    QList<TextField*> list;
    // Fields already deleted read as null and are left out.
    for (const auto& field : fields_)
        if (field)
            list.append(field);
    return list;
}

QWidget* SystemAlert::loadView() {
    auto* root = new QWidget();
    root->setObjectName(QStringLiteral("alertBackdrop"));
    const bool sheet = style_ == Style::ActionSheet;
    const bool popover = isAnchoredPopover();
    // Inside a popover the root itself is the white sheet; otherwise it is a translucent black
    // backdrop.
    View::setBackgroundColor(root, popover ? QColor(Qt::white) : QColor(0, 0, 0, 100));
    auto* outer = new QVBoxLayout(root);
    // An alert stands in the middle, 270 wide; a sheet across the bottom, 8 from the edges; an
    // anchored sheet fills its popover.
    const int margin = sheet ? kSheetMargin : kAlertMargin;
    if (popover)
        outer->setContentsMargins(0, 0, 0, 0);
    else
        outer->setContentsMargins(margin, kAlertMargin, margin, margin);
    auto* panel = new QWidget(root);
    panel->setObjectName(QStringLiteral("alertPanel"));
    // room is the screen width less both margins. On a 375 wide screen an alert (margin 24) gets
    // 327, so its panel is min(270, 327) = 270. A sheet (margin 8) gets 359 and takes all of it. A
    // room of zero or less falls back to the alert width.
    const int room = Device::current().screenSize().width() - 2 * margin;
    if (popover)
        panel->setFixedWidth(kPopoverWidth);
    else if (sheet && room > 0)
        panel->setFixedWidth(room);
    else
        panel->setFixedWidth(room > 0 ? std::min(kAlertWidth, room) : kAlertWidth);
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(QStringLiteral("#alertPanel { background: white; border-radius: 12px; }"));
    // The texts and fields inside the panel's margins; the buttons across its whole width.
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* content = new QVBoxLayout();
    content->setSpacing(4);
    column->addLayout(content);
    auto* titleLabel = new QLabel(title(), panel);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->setWordWrap(true);
    titleLabel->setFont(Fonts::named(QStringLiteral("HelveticaNeue-Bold"), sheet ? 13 : 17));
    titleLabel->setVisible(!title().isEmpty());
    auto* messageLabel = new QLabel(message_, panel);
    messageLabel->setObjectName(QStringLiteral("messageLabel"));
    messageLabel->setAlignment(Qt::AlignCenter);
    messageLabel->setWordWrap(true);
    messageLabel->setFont(Fonts::named(QStringLiteral("HelveticaNeue"), 13));
    messageLabel->setVisible(!message_.isEmpty());
    content->addWidget(titleLabel);
    content->addWidget(messageLabel);
    for (const auto& configure : fieldConfigs_) {
        auto* field = new TextField(panel);
        if (configure)
            configure(field);
        content->addWidget(field);
        fields_.append(field);
    }
    content_ = content;
    // Called only once content_ is set and the fields exist, because fitContentMargins returns
    // early without content_ and counts fields_.
    fitContentMargins();
    auto* buttons = new QVBoxLayout();
    buttons->setSpacing(0);
    column->addLayout(buttons);
    buttonColumn_ = buttons;
    // buttonColumn_ and panel_ must be set before rebuildButtons, which returns early without the
    // column and parents each button to the panel.
    panel_ = panel;
    outer->addWidget(panel, 0,
                     style_ == Style::Alert ? Qt::AlignCenter : Qt::AlignBottom | Qt::AlignHCenter);
    adoptView(root, true);
    rebuildButtons();
    return root;
}

void SystemAlert::rebuildButtons() {
    if (!buttonColumn_)
        return;
    // Old buttons are deleted later. buttons_ is then refilled with one null slot per action, so
    // its index stays the action's index even for an action shown without a button.
    for (auto& button : buttons_)
        if (button)
            button->deleteLater();
    buttons_.clear();
    // An alert keeps the order in which actions were added. A sheet puts its cancel actions last
    // and drops them when anchored. For example, a sheet with [Cancel, Delete, Share] gives the
    // order 1, 2, 0, and when anchored only 1, 2.
    QList<int> order;
    for (int i = 0; i < int(actions_.size()); ++i)
        if (style_ == Style::Alert || actions_[i]->style() != SystemAlertAction::Cancel)
            order.append(i);
    // An anchored sheet has no cancel button: a tap beside it cancels.
    for (int i = 0; i < int(actions_.size()); ++i)
        if (style_ == Style::ActionSheet && actions_[i]->style() == SystemAlertAction::Cancel &&
            !isAnchoredPopover())
            order.append(i);
    for (int i = 0; i < int(actions_.size()); ++i)
        buttons_.append(nullptr);
    // A hairline parts each button from what stands above it; the top one of a panel without
    // texts has nothing above it.
    bool above = !title().isEmpty() || !message_.isEmpty() || !fields_.isEmpty();
    for (int i : order) {
        auto* button = new QPushButton(actions_[i]->title(), panel_);
        button->setObjectName(QStringLiteral("alertAction%1").arg(i));
        button->setEnabled(actions_[i]->isEnabled());
        button->setMinimumHeight(kActionHeight);
        button->setFocusPolicy(Qt::NoFocus);
        // Flat rows across the panel; the preferred action in bold, else the cancel action.
        const bool bold = preferredAction_ >= 0 ? i == preferredAction_
                                                : actions_[i]->style() == SystemAlertAction::Cancel;
        button->setFont(Fonts::named(
            bold ? QStringLiteral("HelveticaNeue-Bold") : QStringLiteral("HelveticaNeue"), 17));
        const QColor colour = actions_[i]->style() == SystemAlertAction::Destructive
                                  ? QColor(227, 74, 87)
                                  : QColor(0, 122, 255);
        button->setStyleSheet(
            QStringLiteral("QPushButton { border: none; %1 background: transparent; color: %2;"
                           " padding: 0 16px; }"
                           "QPushButton:pressed { background: rgb(235, 235, 240); }"
                           "QPushButton:disabled { color: rgb(180, 180, 185); }")
                .arg(above ? QStringLiteral("border-top: 1px solid rgb(219, 219, 224);")
                           : QString(),
                     colour.name()));
        // Every button after the first draws its hairline.
        above = true;
        // The lambda captures the action index rather than the button, so after a rebuild it still
        // points at the same action.
        connect(button, &QPushButton::clicked, this, [this, i] { tapped(i); });
        buttonColumn_->addWidget(button);
        buttons_[i] = button;
    }
}

QPushButton* SystemAlert::buttonForAction(int index) {
    // view() is called before reading buttons_ so that the buttons exist once the view is built.
    // An action without a button, such as the cancel of an anchored sheet, gives null.
    view();
    return index >= 0 && index < buttons_.size() ? buttons_.at(index).data() : nullptr;
}

bool SystemAlert::tapButtonWithTitle(const QString& title) {
    // Only the first action with this title that has a button is clicked.
    for (int i = 0; i < int(actions_.size()); ++i)
        if (actions_[i]->title() == title) {
            if (QPushButton* button = buttonForAction(i)) {
                button->click();
                return true;
            }
        }
    return false;
}

void SystemAlert::setSourceView(QWidget* sourceView, const QRect& sourceRect) {
    setPopoverSource(sourceView, sourceRect);
    // Only an action sheet turns into a popover; an alert keeps its presentation style but still
    // stores the source.
    if (style_ == Style::ActionSheet)
        setModalPresentationStyle(ModalPresentationStyle::Popover);
}

bool SystemAlert::leaveByOwnWayOut() {
    // The first enabled cancel action wins, whatever the style. With none, a lone enabled Default
    // action runs; a lone Destructive one never does.
    for (int i = 0; i < int(actions_.size()); ++i)
        if (actions_[i]->style() == SystemAlertAction::Cancel && actions_[i]->isEnabled()) {
            tapped(i);
            return true;
        }
    // A message with one button leaves by it, unless it destroys something.
    if (actions_.size() == 1 && actions_[0]->style() == SystemAlertAction::Default &&
        actions_[0]->isEnabled()) {
        tapped(0);
        return true;
    }
    return false;
}

void SystemAlert::tapped(int index) {
    // tappedOnce_ stops a second tap, or leaveByOwnWayOut, from dismissing again or running
    // another handler.
    if (tappedOnce_)
        return;
    tappedOnce_ = true;
    // The presentation deletes the alert only after the completion, so the handler can run.
    QPointer<SystemAlert> self(this);
    dismissViewControllerAnimated(true, [self, index] {
        // The handler runs only if the alert still exists when the completion fires.
        if (self)
            self->actions_[size_t(index)]->run();
    });
}

// ---------------------------------------------------------------- popover tip

PopoverTip::PopoverTip(QWidget* parent)
    : QLabel(parent) {
    setObjectName(QStringLiteral("popoverTip"));
    setWordWrap(true);
    setMargin(8);
    setAutoFillBackground(true);
    setColors(QColor(0x33, 0x33, 0x33), Qt::white);
    // Stays hidden until showText places it.
    hide();
}

void PopoverTip::setColors(const QColor& bubble, const QColor& text) {
    setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 4px;")
                      .arg(bubble.name(), text.name()));
}

void PopoverTip::showText(const QString& text, const QRect& frame, QWidget* inView, int maxWidth,
                          bool above, int offset) {
    if (!inView)
        return;
    // Reparenting on each call lets one tip serve different views, with its position in inView's
    // coordinates.
    setParent(inView);
    setText(text);
    setMaximumWidth(maxWidth);
    adjustSize();
    // Centres the tip on the frame, clamped inside inView. A 100 wide tip over a frame centred at
    // 30 in a 320 wide view gives clamp(-20, 0, 220) = 0. A tip wider than the view gets an upper
    // bound of 0.
    const int x =
        std::clamp(frame.center().x() - width() / 2, 0, std::max(0, inView->width() - width()));
    // Above puts the tip's bottom edge offset above the frame's top; below puts its top edge
    // offset under the frame's bottom.
    const int y = above ? frame.top() - height() - offset : frame.bottom() + offset;
    move(x, y);
    raise();
    show();
    // A press anywhere in the application closes the tip, on the host's children too.
    qApp->installEventFilter(this);
}

void PopoverTip::hideTip() {
    // The filter is removed first, and dismissed is emitted only while the tip is visible, so a
    // second hideTip emits nothing.
    qApp->removeEventFilter(this);
    if (isVisible()) {
        hide();
        emit dismissed();
    }
}

void PopoverTip::mousePressEvent(QMouseEvent* event) {
    // A press on the tip is accepted so it does not pass on to the parent.
    event->accept();
    hideTip();
}

bool PopoverTip::eventFilter(QObject* watched, QEvent* event) {
    // Presses on the tip itself are left to mousePressEvent. The event is never consumed, so the
    // press still reaches its target.
    if (watched != this && event->type() == QEvent::MouseButtonPress)
        hideTip();
    return QLabel::eventFilter(watched, event);
}
