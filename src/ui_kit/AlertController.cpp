/*
 * Presents a modal alert box: a header with an optional icon and title, a table of content rows
 * (message, labels, detail rows, text fields) and a table of action buttons, both fed by this
 * controller as data source and delegate. Content rows build their own cells and run their
 * configuration handlers at that moment, so text fields are collected only while the content table
 * reloads in viewWillAppear. orderedActions_ keeps an action of style 1, the cancel style named in
 * the assertion, last. A tap dismisses the box before the chosen action runs. updateSizes fixes
 * both tables to their content heights and re-lays out the box.
 */
#include "ui_kit/AlertController.h"

#include "platform/core/Assert.h"
#include "platform/core/Fonts.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "ui_kit/UIKitScreens.h"
#include "ui_kit/UIKitSupport.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int kActionRowHeight = 44;

// Each factory makes a fresh cell whose inner widgets carry tags (1 for the label or field, 2 for
// the detail image), so they can be found inside the cell by tag.
QWidget* labelCell() {
    auto* cell = new QWidget();
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(16, 8, 16, 8);
    auto* label = new QLabel(cell);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    View::setTag(label, 1);
    row->addWidget(label);
    return cell;
}

QWidget* fieldCell() {
    auto* cell = new QWidget();
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(16, 4, 16, 4);
    auto* field = new TextField(cell);
    View::setTag(field, 1);
    row->addWidget(field);
    return cell;
}

QWidget* detailCell() {
    auto* cell = new QWidget();
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(16, 4, 16, 4);
    auto* label = new QLabel(cell);
    label->setWordWrap(true);
    View::setTag(label, 1);
    auto* image = new QLabel(cell);
    View::setTag(image, 2);
    row->addWidget(label, 1);
    row->addWidget(image);
    return cell;
}

QWidget* actionCell() {
    auto* cell = new QWidget();
    cell->setFixedHeight(kActionRowHeight);
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(8, 0, 8, 0);
    auto* label = new QLabel(cell);
    label->setAlignment(Qt::AlignCenter);
    View::setTag(label, 1);
    row->addWidget(label);
    return cell;
}

} // namespace

AlertController::AlertController(QObject* parent)
    : ViewController(parent) {
    // The message row comes first; it reads the message at the time its cell is made.
    auto messageRow = std::make_shared<AlertContentLabel>();
    // The QPointer makes the handler do nothing once the controller has been destroyed.
    QPointer<AlertController> self(this);
    messageRow->configurationHandler = [self](QLabel* label) {
        if (self && label)
            label->setText(self->message_);
    };
    content_.push_back(messageRow);
    // The base-class setter is called directly, so the popover check of this class's override does
    // not run here.
    ViewController::setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
}

AlertController* AlertController::alertControllerWithTitle(const QString& title,
                                                           const QString& message) {
    // When the storyboard yields nothing or an object of another class, qobject_cast gives nullptr
    // and a plain AlertController is built instead.
    auto* box = qobject_cast<AlertController*>(Storyboard::instantiate(UIKitScreens::alert));
    if (!box)
        box = new AlertController();
    box->setTitle(title);
    box->setMessage(message);
    return box;
}

QWidget* AlertController::loadView() {
    auto* root = new QWidget();
    root->setObjectName(QStringLiteral("alertBackdrop"));
    // Translucent black (alpha 102 of 255, about 40%) behind the centred panel.
    View::setBackgroundColor(root, QColor(0, 0, 0, 102));
    auto* outer = new QVBoxLayout(root);
    outer->setContentsMargins(panelMargins_);
    mainView_ = new QWidget(root);
    mainView_->setObjectName(QStringLiteral("mainView"));
    // 312 wide, narrower where the screen less the margins has not that much room.
    const int room =
        Device::current().screenSize().width() - panelMargins_.left() - panelMargins_.right();
    // Example: a 360-wide screen with margins of 24 on each side gives room 312 and width 312; a
    // 320-wide screen with margins of 16 gives 288; a room of zero or less falls back to 312.
    mainView_->setFixedWidth(room > 0 ? std::min(312, room) : 312);
    View::setBackgroundColor(mainView_, Qt::white);
    auto* column = new QVBoxLayout(mainView_);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(0);

    headerView_ = new QWidget(mainView_);
    headerView_->setObjectName(QStringLiteral("headerView"));
    auto* header = new QHBoxLayout(headerView_);
    header->setContentsMargins(16, 4, 16, 4);
    titleIcon_ = new QLabel(headerView_);
    titleIcon_->setObjectName(QStringLiteral("titleIcon"));
    titleIcon_->setFixedSize(28, 28);
    titleIcon_->setScaledContents(true);
    titleLabel_ = new QLabel(headerView_);
    titleLabel_->setObjectName(QStringLiteral("titleLabel"));
    titleLabel_->setWordWrap(true);
    titleLabel_->setAlignment(Qt::AlignCenter); // a title of two lines stays centred
    titleLabel_->setFont(Fonts::named(QStringLiteral("HelveticaNeue-Bold"), 17));
    header->addStretch(1);
    header->addWidget(titleIcon_);
    header->addWidget(titleLabel_);
    header->addStretch(1);

    contentTableView_ = new TableView(mainView_);
    contentTableView_->setObjectName(QStringLiteral("contentTableView"));
    contentTableView_->registerCell(QStringLiteral("Description"), labelCell);
    contentTableView_->registerCell(QStringLiteral("TextField"), fieldCell);
    contentTableView_->registerCell(QStringLiteral("Detail"), detailCell);
    // Both tables share this controller; the callbacks tell them apart by comparing the table
    // pointer.
    contentTableView_->setDataSource(this);
    contentTableView_->setDelegate(this);

    actionsTableView_ = new TableView(mainView_);
    actionsTableView_->setObjectName(QStringLiteral("actionsTableView"));
    actionsTableView_->registerCell(QStringLiteral("Cell"), actionCell);
    actionsTableView_->setDataSource(this);
    actionsTableView_->setDelegate(this);

    column->addWidget(headerView_);
    column->addWidget(contentTableView_);
    column->addWidget(actionsTableView_);
    outer->addWidget(mainView_, 0, Qt::AlignCenter);
    adoptView(root, true);
    return root;
}

void AlertController::setCustomIcon(const QImage& image) {
    // The image is stored so viewWillAppear applies it; setting it now only matters once the view
    // is loaded and titleIcon_ exists.
    HostAssert::check(alertType_ == AlertTypeCustom,
                      QStringLiteral("alert type must be AlertTypeCustom to use custom icon"));
    customIcon_ = image;
    if (titleIcon_)
        titleIcon_->setPixmap(QPixmap::fromImage(image));
}

void AlertController::addAction(std::shared_ptr<AlertAction> action) {
    if (!action)
        return;
    // A style-1 action stays last in orderedActions_, while actions_ keeps the order of the calls.
    // Example: adding Cancel (style 1), OK and Retry gives OK, Retry, Cancel; adding OK, Delete
    // and then Cancel appends Cancel last directly.
    if (!orderedActions_.isEmpty() && orderedActions_.last()->style() == 1) {
        if (action->style() == 1)
            HostAssert::fail(QStringLiteral("AlertController can only have one action with a style "
                                            "of UIAlertActionStyleCancel"));
        actions_.append(action);
        orderedActions_.insert(orderedActions_.size() - 1, action);
    } else {
        actions_.append(action);
        orderedActions_.append(action);
    }
}

void AlertController::addLabelWithConfigurationHandler(std::function<void(QLabel*)> handler) {
    auto row = std::make_shared<AlertContentLabel>();
    row->configurationHandler = std::move(handler);
    content_.push_back(row);
}

void AlertController::addDetailWithConfigurationHandler(
    std::function<void(QLabel*, QLabel*)> handler) {
    auto row = std::make_shared<AlertContentDetail>();
    row->configurationHandler = std::move(handler);
    content_.push_back(row);
}

void AlertController::addTextFieldWithConfigurationHandler(
    std::function<void(TextField*)> handler) {
    auto row = std::make_shared<AlertContentTextField>();
    QPointer<AlertController> self(this);
    // Each time a text-field cell is built, its field is recorded before the caller's handler
    // runs.
    row->configurationHandler = [self, handler = std::move(handler)](TextField* field) {
        if (self)
            self->textFields_.append(field);
        if (handler)
            handler(field);
    };
    content_.push_back(row);
}

QList<TextField*> AlertController::textFields() const {
    QList<TextField*> fields;
    for (const auto& field : textFields_)
        fields.append(field.data());
    return fields;
}

void AlertController::setModalPresentationStyle(ModalPresentationStyle style) {
    // Popover stays only on a pad; elsewhere it becomes OverCurrentContext.
    if (style == ModalPresentationStyle::Popover) {
        // Regular width belongs to the pad.
        const bool regularWidth = Device::current().isIpad();
        if (!regularWidth)
            style = ModalPresentationStyle::OverCurrentContext;
    }
    ViewController::setModalPresentationStyle(style);
}

void AlertController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // A null title removes the label from the header; an empty but non-null title keeps an empty
    // label.
    if (!title_.isNull()) {
        titleLabel_->setText(title_);
    } else if (titleLabel_) {
        View::removeFromSuperview(titleLabel_);
    }
    switch (alertType_) {
    case AlertTypeNone:
        if (titleIcon_)
            View::removeFromSuperview(titleIcon_);
        break;
    case AlertTypeError:
    case AlertTypeOK: {
        // The error and OK icons come from the bundle, tinted with the main colour; the custom
        // icon is shown as it was set.
        const QImage icon = UIKitSupport::bundleImage(alertType_ == AlertTypeError
                                                          ? QStringLiteral("popupErrorIcon.png")
                                                          : QStringLiteral("popupOKIcon.png"));
        titleIcon_->setPixmap(
            QPixmap::fromImage(UIKitSupport::tinted(icon, UIKitSupport::mainColor())));
        break;
    }
    case AlertTypeCustom:
        titleIcon_->setPixmap(QPixmap::fromImage(customIcon_));
        break;
    default:
        break;
    }
    // Drops the message row the constructor put first when no message was set, but only while the
    // first row is still a label row.
    if (message_.isNull() && !content_.empty() && content_.front() &&
        dynamic_cast<AlertContentLabel*>(content_.front().get()))
        content_.erase(content_.begin());
    // A popover has no backdrop margins: they are zeroed both in panelMargins_ and on the root
    // layout that loadView already built.
    if (modalPresentationStyle() == ModalPresentationStyle::Popover) {
        panelMargins_ = QMargins();
        if (view()->layout())
            view()->layout()->setContentsMargins(panelMargins_);
    }
    // Cleared before the reload because the text-field handlers append their fields again as the
    // content table rebuilds its cells.
    textFields_.clear();
    contentTableView_->reloadData();
    actionsTableView_->reloadData();
    FirstResponder::resign();
    updateSizes();
}

void AlertController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    if (mainView_)
        FirstResponder::become(mainView_);
}

void AlertController::viewDidLayoutSubviews() {
    ViewController::viewDidLayoutSubviews();
    updateSizes();
}

void AlertController::updateSizes() {
    if (!contentTableView_ || !actionsTableView_)
        return;
    contentHeight_ = contentTableView_->contentHeight();
    actionsHeight_ = actionsTableView_->contentHeight();
    // With two actions or fewer, the current actions height becomes the minimum; with more, the
    // last recorded minimum is kept, and the actions table is never set below it.
    if (actions_.size() <= 2)
        actionsMinimumHeight_ = actionsHeight_;
    const int headerHeight = headerView_ ? headerView_->sizeHint().height() : 0;
    setPreferredContentSize(QSize(312, contentHeight_ + actionsHeight_ + headerHeight));
    const int actions = std::max(actionsHeight_, actionsMinimumHeight_);
    // Returning when both heights already match stops a layout pass, which calls this method again
    // through viewDidLayoutSubviews, from starting yet another.
    if (contentTableView_->height() == contentHeight_ && actionsTableView_->height() == actions)
        return;
    contentTableView_->setFixedHeight(contentHeight_);
    actionsTableView_->setFixedHeight(actions);
    // The box around them takes the new heights now: asked for while the view lays itself out,
    // a layout request would stop at the window's layout, whose size does not change, and the
    // box would keep its first height.
    if (QLayout* outer = view()->layout()) {
        outer->invalidate();
        outer->activate();
    }
}

int AlertController::tableViewNumberOfRowsInSection(TableView* table, int) {
    // Content rows come from content_ and action rows from orderedActions_; any other table gets
    // none.
    if (table == contentTableView_)
        return int(content_.size());
    if (table == actionsTableView_)
        return int(orderedActions_.size());
    return 0;
}

QWidget* AlertController::tableViewCellForRowAtIndexPath(TableView* table, IndexPath indexPath) {
    if (table == contentTableView_)
        return content_.at(size_t(indexPath.row))->getCellForTableView(table);
    QWidget* cell = actionsTableView_->dequeueReusableCellWithIdentifier(QStringLiteral("Cell"));
    const auto& action = orderedActions_.at(indexPath.row);
    cell->setObjectName(QStringLiteral("action_") + action->title());
    auto* label = qobject_cast<QLabel*>(View::viewWithTag(cell, 1));
    label->setText(action->title());
    QColor color;
    // Style 1 is grey, style 2 red, any other style the main colour; the preferred action is also
    // set in bold.
    if (action->style() == 1)
        color = QColor::fromRgbF(0.4, 0.4, 0.4, 1.0);
    else if (action->style() == 2)
        color = QColor::fromRgbF(0.89, 0.29, 0.34, 1.0);
    else
        color = UIKitSupport::mainColor();
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    if (action == preferredAction_) {
        label->setFont(Fonts::named(QStringLiteral("HelveticaNeue-Bold"), 17));
    }
    return cell;
}

void AlertController::tableViewWillDisplayCell(TableView*, QWidget*, IndexPath) {
    if (contentTableView_ && actionsTableView_)
        updateSizes();
}

void AlertController::tableViewDidSelectRowAtIndexPath(TableView* table, IndexPath indexPath) {
    // Once closing_ is set, later taps do nothing, so one dismissal runs at most one action.
    if (table != actionsTableView_ || closing_ || indexPath.row >= orderedActions_.size())
        return;
    closing_ = true;
    // The box and the action stay alive until the handler has run after the dismissal.
    std::shared_ptr<AlertAction> action = orderedActions_.at(indexPath.row);
    QPointer<AlertController> self(this);
    dismissViewControllerAnimated(true, [self, action] {
        action->execute();
        (void)self;
    });
}

bool AlertController::tapActionWithTitle(const QString& title) {
    // Taps the row of the first action with that title, in display order; false before the view is
    // loaded or when no title matches.
    if (!actionsTableView_)
        return false;
    for (int row = 0; row < orderedActions_.size(); ++row)
        if (orderedActions_.at(row)->title() == title) {
            actionsTableView_->tapRowAtIndexPath({0, row});
            return true;
        }
    return false;
}

bool AlertController::leaveByOwnWayOut() {
    if (!actionsTableView_ || closing_)
        return false;
    // A style-1 action is taken wherever it stands; otherwise only a lone action of style 0 is, so
    // several actions without style 1, or a lone action of another style, leave the box open.
    for (int row = 0; row < orderedActions_.size(); ++row)
        if (orderedActions_.at(row)->style() == 1) {
            actionsTableView_->tapRowAtIndexPath({0, row});
            return true;
        }
    // A message with one button leaves by it, unless it destroys something.
    if (orderedActions_.size() == 1 && orderedActions_.first()->style() == 0) {
        actionsTableView_->tapRowAtIndexPath({0, 0});
        return true;
    }
    return false;
}
