#include "payment/card_reading/DeviceSelector.h"

#include "platform/core/Fonts.h"
#include "platform/core/VersionDispatch.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/View.h"
#include "ui_kit/UIKitSupport.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

constexpr int kContainerHeight = 300;
constexpr double kFlickSpeed = 100;
constexpr int kSpinnerCycleMs = 2500;
constexpr int kRowHeight = 44;
const QString kCellIdentifier = QStringLiteral("Cell");

// A row of the list: the reader picture, the name and the check mark, found by their tags.
QWidget* makeCell(QWidget* column) {
    auto* cell = new QWidget(column);
    cell->setFixedHeight(kRowHeight);
    auto* line = new QHBoxLayout(cell);
    line->setContentsMargins(0, 0, 4, 0);
    line->setSpacing(12);
    auto* picture = new ImageView(cell);
    View::setTag(picture, DeviceSelector::kPictureTag);
    picture->setContentMode(ImageView::ContentMode::ScaleAspectFit);
    picture->setFixedSize(28, 28);
    auto* name = new QLabel(cell);
    View::setTag(name, DeviceSelector::kNameTag);
    name->setFont(Fonts::named(QStringLiteral("HelveticaNeue"), 16));
    auto* check = new ImageView(Bundle::load(QStringLiteral("checkmark.png")), cell);
    View::setTag(check, DeviceSelector::kCheckTag);
    check->setContentMode(ImageView::ContentMode::ScaleAspectFit);
    check->setTemplate(true);
    check->setFixedSize(20, 20);
    // Keeps its room in the row when hidden, so the names line up.
    QSizePolicy policy = check->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    check->setSizePolicy(policy);
    line->addWidget(picture);
    line->addWidget(name, 1);
    line->addWidget(check);
    return cell;
}

} // namespace

DeviceSelector::DeviceSelector(QObject* parent)
    : ViewController(parent)
    , list_(new DeviceSelectorList(this)) {
    setStoryboardInfo(QStringLiteral("DeviceSelector"), QStringLiteral("deviceSelector"));
}

DeviceSelector::~DeviceSelector() {
    if (slide_)
        Clock::current().cancel(slide_);
    // The view lives in the host's widget tree while shown: take it along.
    if (isViewLoaded())
        delete view();
}

DeviceSelector* DeviceSelector::deviceSelectorWithDelegate(DeviceSelectorDelegate* delegate) {
    auto* sheet = qobject_cast<DeviceSelector*>(Storyboard::instantiate(
        QStringLiteral("DeviceSelector"), QStringLiteral("deviceSelector")));
    if (!sheet)
        sheet = new DeviceSelector();
    sheet->setDelegate(delegate);
    return sheet;
}

QWidget* DeviceSelector::loadView() {
    auto* root = new QWidget;
    root->setObjectName(QStringLiteral("deviceSelectorView"));
    root->setAttribute(Qt::WA_TranslucentBackground);
    container_ = new QWidget(root);
    container_->setObjectName(QStringLiteral("containerView"));
    container_->setAutoFillBackground(true);
    // Opaque: no blur stands between it and the screen below, so nothing of that screen (the
    // reader's picture, the card) shows through the title, the spinner or the rows.
    View::setBackgroundColor(container_, QColor(250, 250, 250));
    auto* column = new QVBoxLayout(container_);
    column->setContentsMargins(16, 12, 16, 12);
    auto* header = new QHBoxLayout;
    title_ = new QLabel(tr("Lectores"), container_);
    title_->setObjectName(QStringLiteral("titleLabel"));
    title_->setFont(Fonts::named(QStringLiteral("HelveticaNeue-Medium"), 17));
    spinner_ = new ImageView(container_);
    spinner_->setObjectName(QStringLiteral("spinnerView"));
    spinner_->setFixedSize(24, 24);
    header->addWidget(title_, 1);
    header->addWidget(spinner_);
    column->addLayout(header);
    table_ = new TableView(container_);
    table_->setObjectName(QStringLiteral("tableView"));
    table_->registerCell(kCellIdentifier, [](QWidget* column) { return makeCell(column); });
    table_->setDataSource(this);
    table_->setDelegate(this);
    column->addWidget(table_, 1);
    container_->installEventFilter(this);
    title_->installEventFilter(this);

    const QColor theme = VersionDispatch::mainColor().value_or(QColor(0, 65, 101));
    ImageView* spinner = spinner_;
    UIKitSupport::spinnerFrames(theme, spinner, [spinner](const QList<QImage>& frames) {
        if (!frames.isEmpty())
            spinner->setAnimatedImage(frames, kSpinnerCycleMs);
    });

    connect(list_, &DeviceSelectorList::deviceInserted, this, [this](int) { reloadRows(); });
    list_->setView(root);
    reloadRows();
    return root;
}

int DeviceSelector::containerHeight() const {
    return container_ ? container_->height() : kContainerHeight;
}

void DeviceSelector::reloadRows() {
    if (table_)
        table_->reloadData();
}

int DeviceSelector::tableViewNumberOfRowsInSection(TableView*, int) {
    return int(list_->devices().size());
}

QWidget* DeviceSelector::tableViewCellForRowAtIndexPath(TableView* table, IndexPath indexPath) {
    QWidget* cell = table->dequeueReusableCellWithIdentifier(kCellIdentifier);
    const QString name = list_->devices().value(indexPath.row);
    if (auto* label = qobject_cast<QLabel*>(View::viewWithTag(cell, kNameTag)))
        label->setText(name);
    if (auto* picture = qobject_cast<ImageView*>(View::viewWithTag(cell, kPictureTag)))
        picture->setImage(Bundle::load(QStringLiteral("icnReaderDSpread_Pinpad.png")));
    if (auto* check = qobject_cast<ImageView*>(View::viewWithTag(cell, kCheckTag))) {
        check->setTintColor(VersionDispatch::mainColor().value_or(QColor(0, 65, 101)));
        check->setVisible(!selected_.isEmpty() && name == selected_);
    }
    return cell;
}

void DeviceSelector::tableViewDidSelectRowAtIndexPath(TableView*, IndexPath indexPath) {
    selectRow(indexPath.row);
}

void DeviceSelector::deviceDiscovered(const QString& name) {
    // A new name reaches the rows through the list's insertion.
    list_->deviceDiscovered(name);
}

void DeviceSelector::devicesDiscovered(const QStringList& names) {
    for (const QString& name : names)
        deviceDiscovered(name);
}

void DeviceSelector::selectedDevice(const std::optional<QString>& name) {
    if (name)
        list_->deviceDiscovered(*name);
    selected_ = name.value_or(QString());
    // Drawn again with the mark on the reader in use, whatever the reader kind.
    reloadRows();
}

void DeviceSelector::selectRow(int row) {
    const QStringList names = list_->devices();
    if (row < 0 || row >= names.size())
        return;
    if (delegate_)
        delegate_->deviceSelected(names.at(row));
}

void DeviceSelector::moveTo(int y, int durationMs, std::function<void()> done) {
    QWidget* sheet = view();
    if (slide_)
        Clock::current().cancel(slide_);
    const int from = sheet->y();
    QPointer<QWidget> guard(sheet);
    QPointer<DeviceSelector> self(this);
    slide_ = Clock::current().animate(
        durationMs, this,
        [guard, from, y](double p) {
            if (guard)
                guard->move(0, int(from + (y - from) * p));
        },
        [self, done = std::move(done)](bool finished) {
            if (!self)
                return;
            self->slide_ = 0;
            if (finished && done)
                done();
        });
}

void DeviceSelector::showInView(QWidget* host) {
    QWidget* sheet = view();
    if (!host || sheet->parentWidget() == host)
        return;
    sheet->setParent(host);
    const int height = host->height();
    const int containerHeight = std::min(kContainerHeight, height);
    container_->setGeometry(0, height - containerHeight, host->width(), containerHeight);
    sheet->setGeometry(0, containerHeight, host->width(), height);
    sheet->show();
    sheet->raise();
    dragEnabled_ = true;
    ++showAnimations_;
    moveTo(0, kShowMs);
}

void DeviceSelector::removeIn(double seconds) {
    delegate_ = nullptr;
    dragEnabled_ = false;
    if (!isViewLoaded() || !view()->parentWidget())
        return;
    QPointer<QWidget> sheet(view());
    moveTo(view()->y() + containerHeight(), int(seconds * 1000), [sheet] {
        if (sheet) {
            sheet->hide();
            sheet->setParent(nullptr);
        }
    });
}

void DeviceSelector::pannedView(PanState state, double translationY, double velocityY) {
    if (!dragEnabled_ || !isViewLoaded())
        return;
    switch (state) {
    case PanState::Began:
    case PanState::Changed:
        if (slide_)
            Clock::current().cancel(slide_);
        view()->move(0, int(std::max(0.0, translationY)));
        break;
    case PanState::Ended: {
        qInfo("VELOCITY: %f", velocityY);
        bool goes = translationY >= containerHeight() / 2.0;
        if (velocityY > kFlickSpeed)
            goes = true;
        else if (velocityY < -kFlickSpeed)
            goes = false;
        if (goes)
            removeIn(kReturnMs / 1000.0);
        else
            moveTo(0, kReturnMs);
        break;
    }
    case PanState::Cancelled:
        break;
    }
}

bool DeviceSelector::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    const bool isMouse = type == QEvent::MouseButtonPress || type == QEvent::MouseMove ||
                         type == QEvent::MouseButtonRelease;
    if (isMouse && (watched == container_ || watched == title_)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (event->type() == QEvent::MouseButtonPress) {
            pressing_ = true;
            pressAt_ = mouse->globalPosition().toPoint();
            pressTime_ = Clock::current().now();
            pannedView(PanState::Began, 0, 0);
        } else if (event->type() == QEvent::MouseMove && pressing_) {
            pannedView(PanState::Changed, mouse->globalPosition().y() - pressAt_.y(), 0);
        } else if (event->type() == QEvent::MouseButtonRelease && pressing_) {
            pressing_ = false;
            const double dy = mouse->globalPosition().y() - pressAt_.y();
            const qint64 ms = std::max<qint64>(1, Clock::current().now() - pressTime_);
            pannedView(PanState::Ended, dy, dy * 1000.0 / double(ms));
        }
    }
    return ViewController::eventFilter(watched, event);
}
