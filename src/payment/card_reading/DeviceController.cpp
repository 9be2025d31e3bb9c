#include "payment/card_reading/DeviceController.h"

#include "payment/card_reading/InstallmentsChoice.h"
#include "payment/card_reading/SaleAnswers.h"
#include "payment/card_reading/SecurityCodePrompt.h"

#include "model/Buyers.h"
#include "model/CreditCard.h"
#include "model/Sale.h"
#include "model/values/Amount.h"
#include "payment/FlowSale.h"
#include "payment/signature_receipts/SendReceiptDataController.h"
#include "platform/core/Fonts.h"
#include "platform/core/Logging.h"
#include "platform/core/VersionDispatch.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Services.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/View.h"
#include "reader/DSpreadViewController.h"
#include "reader/DeviceSelectorList.h"
#include "session/AccountSettings.h"
#include "session/User.h"
#include "ui_kit/MainNavigationController.h"
#include "ui_kit/UIKitSupport.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <climits>
#include <utility>

namespace {

using UIKitSupport::text;

// The total's face.
const QLatin1StringView kTotalFont("HelveticaNeue-Light");

// A label held to a line of the height, its font shrunk so no glyph is cut.
void fitToLine(QLabel* label, const QString& fontName, int height) {
    label->setFixedHeight(height);
    label->setFont(Fonts::named(fontName, height - 2));
}

// A widget of the layout, named for its outlet.
template <class Widget> Widget* named(QWidget* parent, const char* name) {
    auto* widget = new Widget(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

constexpr int kPanelMs = 250;
constexpr int kBlinkMs = 700;

// The text colour of refunds and voids.
QString refundRedStyle() {
    return QStringLiteral("color: %1").arg(QColor::fromRgbF(0.89f, 0.29f, 0.34f, 1.0f).name());
}

// The gap above the amount under the navigation bar.
constexpr int kTitleGap = 12;

// The reader button: a box with rounded corners ("cornerRadius") and a thin border
// ("borderWidth", "borderColor"), its picture and name inside.
class ReaderButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* event) override {
        (void)event;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double width = property("borderWidth").toDouble();
        const double radius = View::cornerRadius(this);
        const QRectF box = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
        QPainterPath outline;
        outline.addRoundedRect(box, radius, radius);
        if (isDown())
            painter.fillPath(outline, QColor(0, 0, 0, 20));
        if (width > 0) {
            painter.setPen(QPen(property("borderColor").value<QColor>(), width));
            painter.drawPath(outline);
        }
    }
};

} // namespace

DeviceController::DeviceController(QObject* parent)
    : ViewController(parent)
    , check_(*this)
    , answers_(std::make_unique<SaleAnswers>(*this))
    , installments_(std::make_unique<InstallmentsChoice>(*this))
    , securityCode_(std::make_unique<SecurityCodePrompt>(*this, *answers_)) {
    setStoryboardInfo(QStringLiteral("Payment"), QStringLiteral("Device"));
}

DeviceController::~DeviceController() {
    SessionTimer::instance().removeDelegate(this);
    removeNavigationBarShade();
    if (blink_)
        Clock::current().cancel(blink_);
    if (cardAccepted_)
        Clock::current().cancel(cardAccepted_);
    unloadReader();
}

void DeviceController::presentForTarget(ViewController* target, bool isDemo,
                                        std::function<void()> completion) {
    if (!target)
        return;
    auto* screen = qobject_cast<DeviceController*>(
        Storyboard::instantiate(QStringLiteral("Payment"), QStringLiteral("Device")));
    if (!screen)
        return;
    screen->setDemoPresentation(isDemo);
    auto* navigation = new MainNavigationController(screen);
    target->presentViewController(navigation, true, std::move(completion));
}

QColor DeviceController::themeColor() {
    return VersionDispatch::mainColor().value_or(QColor(0, 65, 101));
}

// ---------------------------------------------------------------- layout

QWidget* DeviceController::loadView() {
    auto* root = new QWidget;
    root->setObjectName(QStringLiteral("DeviceControllerView"));
    root->setAutoFillBackground(true);
    QPalette palette = root->palette();
    palette.setColor(QPalette::Window, Qt::white);
    root->setPalette(palette);
    auto* column = new QVBoxLayout(root);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    totalView_ = named<QWidget>(root, "totalView");
    auto* totals = new QVBoxLayout(totalView_);
    totals->setContentsMargins(12, kTitleGap, 12, 8);
    total_ = named<QLabel>(totalView_, "total");
    total_->setAlignment(Qt::AlignCenter);
    total_->setFont(Fonts::named(kTotalFont, 26));
    totalInstallments_ = named<QLabel>(totalView_, "totalInstallments");
    totalInstallments_->setAlignment(Qt::AlignCenter);
    totals->addWidget(total_);
    totals->addWidget(totalInstallments_);
    column->addWidget(totalView_);

    subView_ = named<QWidget>(root, "subView");
    subView_->setMinimumHeight(160);
    auto* readerArea = new QVBoxLayout(subView_);
    readerArea->setContentsMargins(0, 0, 0, 0);
    column->addWidget(subView_, 1);

    translucent_ = named<QWidget>(root, "translucent");
    View::setBackgroundColor(translucent_, QColor(245, 245, 245, 230));
    // Hidden under the overlay, the panel keeps its room: the reader picture stays where it is.
    QSizePolicy panelPolicy = translucent_->sizePolicy();
    panelPolicy.setRetainSizeWhenHidden(true);
    translucent_->setSizePolicy(panelPolicy);
    auto* panel = new QVBoxLayout(translucent_);
    panel->setContentsMargins(16, 8, 16, 8);
    userMessage_ = named<QLabel>(translucent_, "userMessage");
    userMessage_->setAlignment(Qt::AlignCenter);
    userMessage_->setWordWrap(true);
    userMessage_->setFont(Fonts::named(QStringLiteral("HelveticaNeue"), 16));
    enableNFCButton_ = named<QPushButton>(translucent_, "enableNFCButton");
    enableNFCButton_->setFixedHeight(36);
    connect(enableNFCButton_, &QPushButton::clicked, this, [this] { enableNFCTouched(); });
    panel->addWidget(userMessage_);
    panel->addWidget(enableNFCButton_);
    column->addWidget(translucent_);

    auto* readerRow = new QWidget(root);
    auto* row = new QHBoxLayout(readerRow);
    row->setContentsMargins(12, 6, 12, 12);
    auto* readerButton = named<ReaderButton>(readerRow, "selectedDeviceView");
    selectedDeviceView_ = readerButton;
    auto* button = new QHBoxLayout(readerButton);
    button->setContentsMargins(10, 2, 10, 2);
    selectedDeviceImageView_ = named<ImageView>(readerButton, "selectedDeviceImageView");
    selectedDeviceImageView_->setFixedSize(24, 24);
    selectedDeviceLabel_ = named<QLabel>(readerButton, "selectedDeviceLabel");
    button->addWidget(selectedDeviceImageView_);
    button->addWidget(selectedDeviceLabel_, 1);
    readerButton->setMinimumHeight(32);
    connect(readerButton, &QPushButton::clicked, this, [this] { selectReaderTouched(); });
    batteryIndicator_ = named<ImageView>(readerRow, "batteryIndicator");
    batteryIndicator_->setFixedSize(28, 16);
    batteryLowIndicator_ = named<ImageView>(readerRow, "batteryLowIndicator");
    batteryLowIndicator_->setFixedSize(8, 16);
    optionButton_ = named<QPushButton>(readerRow, "optionButton");
    optionButton_->hide();
    connect(optionButton_, &QPushButton::clicked, this, [this] { optionButtonTouched(); });
    row->addWidget(selectedDeviceView_, 1);
    row->addWidget(batteryIndicator_);
    row->addWidget(batteryLowIndicator_);
    row->addWidget(optionButton_);
    column->addWidget(readerRow);
    return root;
}

// ---------------------------------------------------------------- lifecycle

void DeviceController::chooseSale() {
    if (sale_) {
        if (sale_->trxType() != TrxType::Sale)
            total_->setStyleSheet(refundRedStyle());
        return;
    }
    if (NavigationController* navigation = navigationController()) {
        const QList<ViewController*> stack = navigation->viewControllers();
        const int at = int(stack.indexOf(this));
        if (at > 0) {
            if (auto* refund = dynamic_cast<RefundSaleSource*>(stack.at(at - 1));
                refund && refund->refundSale()) {
                total_->setStyleSheet(refundRedStyle());
                sale_ = refund->refundSale();
                return;
            }
        }
    }
    sale_ = FlowSale::workingSaleFor(this);
}

void DeviceController::viewDidLoad() {
    user_ = &User::instance();
    settings_ = &AccountSettings::instance();
    userMessage_->setStyleSheet(QStringLiteral("color: %1").arg(themeColor().name()));
    navigationItem()->setBackBarButtonTitle(text("GlobalTexts", "back"));
    userMessage_->setText(QString());
    isProcessingCard_ = false;
    if (!demoPresentation_) {
        chooseSale();
        SessionTimer::instance().setDelegate(this);
    }
    currentCreditCard_ = std::make_shared<CreditCard>();
    if (sale_ && sale_->creditCard())
        currentCreditCard_->setInstallments(sale_->creditCard()->installments());
    updateTotal();

    if (sale_ && sale_->trxType() == TrxType::Sale && !sale_->paymentMethodName().isNull() &&
        sale_->paymentMethodName() != QLatin1String("")) {
        fitToLine(total_, kTotalFont, 24);
        totalInstallments_->setText(sale_->paymentMethodName());
    } else if (sale_ && sale_->trxType() == TrxType::Refund) {
        totalInstallments_->setText(text("SaleDetails", "refund"));
        totalInstallments_->setStyleSheet(refundRedStyle());
    } else if (sale_ && sale_->trxType() == TrxType::Annulment) {
        totalInstallments_->setText(text("SaleDetails", "cancelSale"));
        totalInstallments_->setStyleSheet(refundRedStyle());
    } else if (sale_ && sale_->paymentMethodName().isNull()) {
        // A missing method name keeps the caption line, empty.
        fitToLine(total_, kTotalFont, 24);
        totalInstallments_->setText(QString());
    } else {
        totalInstallments_->hide();
        totalInstallments_->setParent(nullptr);
        totalInstallments_->deleteLater();
        totalInstallments_ = nullptr;
    }

    NavigationController* navigation = navigationController();
    const bool onlyScreen = navigation && navigation->viewControllers().size() == 1 &&
                            navigation->viewControllers().first() == this;
    if (demoPresentation_ || onlyScreen) {
        if (demoPresentation_)
            total_->setText(text("readerDemo", "readerDemoViewTitle"));
        BarButtonItem cancel;
        cancel.title = text("GlobalTexts", "cancel");
        cancel.objectName = QStringLiteral("cancelButton");
        cancel.action = [self = QPointer<DeviceController>(this)] {
            if (self)
                self->backToSale();
        };
        navigationItem()->setLeftBarButtonItem(cancel);
        if (Device::current().screenSize().width() == 320)
            totalView_->layout()->setContentsMargins(12, 0, 12, 8);
    }
    enableNFCButton_->hide();
    loaded_ = true;
    // A sale in doubt is asked about before any card is read for it.
    if (!demoPresentation_ && sale_ && sale_->unsettledOperation()) {
        QPointer<DeviceController> self(this);
        check_.beforeCharging(
            sale_,
            [self] {
                if (self && !self->a19_ && self->readerLoads_ == 0 && self->active_)
                    self->loadReader();
            },
            [self] {
                if (self)
                    self->backToSale();
            });
    }
}

void DeviceController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    enableNFCButton_->setStyleSheet(
        QStringLiteral("color: %1; border: 1px solid %1;").arg(themeColor().name()));
    enableNFCButton_->setIcon(
        QIcon(QPixmap::fromImage(Bundle::load(QStringLiteral("icon_nfc.png")))));
    showHelpButton(false);
    active_ = true;
    if (!navigationItem()->rightBarButtonItems().isEmpty())
        setRightBarButtonsEnabled(true);
    if (barShade_ && overlayView(kBackdropTag))
        shadeNavigationBar(1);
    selectedDeviceView_->show();
    selectedDeviceStyle();
    batteryIndicator_->hide();
    batteryLowIndicator_->hide();
    showSelectedReader();
}

void DeviceController::viewDidLayoutSubviews() {
    ViewController::viewDidLayoutSubviews();
    fitTranslucentViewToWidth();
    if (!a19_ && readerLoads_ == 0 && active_ && !check_.asking() &&
        !(sale_ && sale_->unsettledOperation()))
        loadReader();
}

void DeviceController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    if (sale_)
        sale_->setIsFallback(false);
    SessionTimer::instance().setDelegate(this);
    swipeErrorCounter_ = 0;
    if (pendingApproval_) {
        pendingApproval_ = false;
        paymentApproved();
    }
}

void DeviceController::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    // The bar shows the next screen's items: the shade comes back with this screen.
    if (barShade_)
        barShade_->hide();
    removeDeviceSelector();
    active_ = false;
}

// ---------------------------------------------------------------- reader hosting

void DeviceController::loadReader() {
    ++readerLoads_;
    if (sale_ && settings_)
        sale_->setSelectedReader(settings_->selectedReaderString());
    a19_ = new DSpreadViewController(this, demoPresentation_, this);
    QWidget* device = a19_->view();
    addChildViewController(a19_);
    a19_->didMoveToParentViewController(this);
    a19_->beginAppearanceTransition(true, false);
    device->setParent(subView_);
    static_cast<QVBoxLayout*>(subView_->layout())->insertWidget(0, device);
    device->show();
    a19_->endAppearanceTransition();
}

void DeviceController::unloadReader() {
    if (!a19_)
        return;
    hideBatteryIndicator();
    DSpreadViewController* reader = a19_;
    reader->setDelegate(nullptr);
    if (reader->isViewLoaded() && reader->view()->parentWidget())
        reader->view()->setParent(nullptr);
    reader->removeFromParentViewController();
    reader->cleanup();
    a19_ = nullptr;
    if (sheet_)
        sheet_->setDelegate(nullptr);
    delete sheet_.data();
    sheet_ = nullptr;
    delete reader;
}

void DeviceController::backToSale() {
    NavigationController* navigation = navigationController();
    const bool dismiss = isIpad() || demoPresentation_ ||
                         (sale_ && sale_->trxType() == TrxType::Refund) ||
                         (sale_ && sale_->trxType() == TrxType::Annulment) ||
                         (navigation && navigation->viewControllers().size() == 1);
    if (dismiss) {
        ViewController* presented = navigation ? static_cast<ViewController*>(navigation) : this;
        if (presented->presentingViewController())
            presented->dismissViewControllerAnimated(true);
        else if (navigation && navigation->viewControllers().size() > 1)
            navigation->popViewControllerAnimated(true);
        return;
    }
    if (navigation)
        navigation->popViewControllerAnimated(true);
}

void DeviceController::updateTotal() {
    if (!total_)
        return;
    if (!demoPresentation_ && sale_) {
        const QString prefix = sale_->trxType() == TrxType::Sale
                                   ? QStringLiteral("%1 ").arg(text("Payment", "charge"))
                                   : QString();
        // Once approved, what the back end registered (a plan's discount taken).
        const AmountPtr shown = sale_->realAmount().isEmpty()
                                    ? sale_->total()
                                    : sale_->amountOf(sale_->realAmount().toDouble());
        total_->setText(prefix + shown->getAmount());
    }
    if (sale_ && sale_->trxType() != TrxType::Sale && !total_->text().startsWith(QLatin1Char('-')))
        total_->setText(QStringLiteral("-") + total_->text());
}

void DeviceController::selectReaderTouched() {
    if (isProcessingCard_)
        return;
    createDeviceSelector();
    // A sheet dragged away lost its delegate: it gets it back on every show.
    sheet_->setDelegate(this);
    const QString name = currentDeviceName();
    sheet_->selectedDevice(name.isEmpty() ? std::nullopt : std::optional<QString>(name));
    sheet_->showInView(view());
    if (a19_)
        a19_->scanBluetooth();
}

void DeviceController::deviceSelected(const QString& name) {
    removeDeviceSelector();
    if (a19_)
        a19_->deviceSelected(name);
}

QString DeviceController::currentDeviceName() const {
    if (!a19_ || a19_->currentDeviceName().isEmpty())
        return QString();
    return a19_->currentDeviceName();
}

void DeviceController::showSelectedReader() {
    const QString name = currentDeviceName();
    selectedDeviceLabel_->setText(name.isEmpty() ? text("Device", "searchingQPos") : name);
    selectedDeviceImageView_->setImage(Bundle::load(QStringLiteral("icnReaderDSpread_Pinpad.png")));
}

void DeviceController::selectedDeviceStyle() {
    // Rounded, with a half-point border of the platform's light grey; the picture and the name
    // lie inside the rounded box.
    View::setCornerRadius(selectedDeviceView_, 16);
    selectedDeviceView_->setProperty("borderWidth", 0.5);
    selectedDeviceView_->setProperty("borderColor", QColor::fromRgbF(2.0 / 3, 2.0 / 3, 2.0 / 3));
    selectedDeviceView_->update();
}

int DeviceController::navigationTitleConstraint() const {
    return totalView_ ? totalView_->layout()->contentsMargins().top() : kTitleGap;
}

void DeviceController::showHelpButton(bool show) {
    if (!show) {
        navigationItem()->setRightBarButtonItems({});
        return;
    }
    BarButtonItem help;
    help.title = QStringLiteral("?");
    help.action = [self = QPointer<DeviceController>(this)] {
        if (self)
            self->performSegueWithIdentifier(QStringLiteral("deviceHelpSegue"), self);
    };
    navigationItem()->setRightBarButtonItem(help);
}

void DeviceController::showReaderConnectionError() {
    if (a19_)
        a19_->willPresentDeviceHelp(true);
}

void DeviceController::enableNFCTouched() {
    if (a19_)
        a19_->enableNFC();
}

namespace {
// The text in the colour with the light face on [0, split) and the medium face after, as rich
// text; ranges past the end of the text are clipped.
QString twoFaces(const QString& text, qsizetype split, qsizetype end, const QColor& color) {
    split = std::clamp<qsizetype>(split, 0, text.size());
    end = std::clamp<qsizetype>(end, split, text.size());
    const QString colour = color.name();
    auto span = [&](const QString& part, const QString& fontName) {
        const QFont font = Fonts::named(fontName, 17);
        return QStringLiteral("<span style=\"font-family:'%1'; font-size:%2px; font-weight:%3; "
                              "color:%4\">%5</span>")
            .arg(font.family(), QString::number(font.pixelSize()), QString::number(font.weight()),
                 colour, part.toHtmlEscaped());
    };
    return span(text.left(split), QStringLiteral("HelveticaNeue-Light")) +
           span(text.mid(split, end - split), QStringLiteral("HelveticaNeue-Medium")) +
           text.mid(end).toHtmlEscaped();
}
} // namespace

QString DeviceController::readerDemoInitialMessage() {
    return twoFaces(text("readerDemo", "readerDemoConnectReader"), 43, 83, themeColor());
}

QString DeviceController::readerDemoReaderConnectionError() {
    const QString message = text("readerDemo", "readerDemoReaderError");
    return twoFaces(message, message.size() - 14, message.size(), themeColor());
}

DeviceSelectorList* DeviceController::createDeviceSelector() {
    if (!sheet_) {
        sheet_ = DeviceSelector::deviceSelectorWithDelegate(this);
        sheet_->setParent(this);
        sheet_->loadViewIfNeeded();
    }
    return sheet_->list();
}

void DeviceController::removeDeviceSelector() {
    if (!sheet_)
        return;
    DeviceSelector* sheet = sheet_;
    sheet_ = nullptr;
    sheet->remove();
    Clock::current().callAfter(DeviceSelector::kShowMs + 50, sheet,
                               [sheet] { sheet->deleteLater(); });
}

void DeviceController::setDeviceConnectionErrorAlertController(AlertController* alert) {
    helpAlert_ = alert;
}

QWidget* DeviceController::enableNFCButton() {
    return enableNFCButton_;
}

void DeviceController::setCurrentCreditCard(std::shared_ptr<CreditCard> card) {
    currentCreditCard_ = std::move(card);
    expiryEncrypted_ = false;
}

// ---------------------------------------------------------------- bar buttons, tip

void DeviceController::setBarButtonsEnabled(bool enabled) {
    auto left = navigationItem()->leftBarButtonItems();
    for (auto& item : left)
        item.enabled = enabled;
    navigationItem()->setLeftBarButtonItems(left);
    setRightBarButtonsEnabled(enabled);
}

void DeviceController::setRightBarButtonsEnabled(bool enabled) {
    auto right = navigationItem()->rightBarButtonItems();
    for (auto& item : right)
        item.enabled = enabled;
    navigationItem()->setRightBarButtonItems(right);
}

void DeviceController::processingTipWithBlock(float tip, std::function<void(bool)> completion) {
    bool allowed = true;
    const double limit = sale_ ? sale_->maxTipAllowed() : 0;
    if (float(limit) != 0.0f) {
        qInfo("has Maximum Tip Amount!");
        const float max = float(sale_->total()->doubleValue() * limit);
        allowed = tip <= max;
    }
    if (completion)
        completion(allowed);
}

void DeviceController::changeUserMessage(const QString& message) {
    Logging::info(tarvelloUi, QStringLiteral("changeUserMessage: ") + message);
    userMessageStr_ = message;
    if (isProcessingCard_)
        return;
    enableBarsWithMessage_ = true;
    fadeUserMessageTo(message, false);
}

void DeviceController::changeUserAttributedMessage(const QString& message) {
    Logging::info(tarvelloUi, QStringLiteral("changeUserAttributedMessage: ") + message);
    fadeUserMessageTo(message, true);
}

void DeviceController::fadeUserMessageTo(const QString& message, bool rich) {
    nextMessage_ = message;
    nextMessageRich_ = rich;
    transformTranslucentViewWithHeight(messageHeight(message, rich, messageWidth()) + 34);
    // A fade-out under way shows the latest text at its end.
    if (messageFadingOut_)
        return;
    // The text fading in goes out again from where it stands.
    if (messageFadeIn_)
        Clock::current().cancel(std::exchange(messageFadeIn_, 0));
    messageFadingOut_ = true;
    QPointer<DeviceController> self(this);
    View::animateAlpha(userMessage_, 0, kStepMs, [self](bool) {
        if (!self)
            return;
        self->messageFadingOut_ = false;
        if (std::exchange(self->enableBarsWithMessage_, false) && !self->isProcessingCard_) {
            self->setBarButtonsEnabled(true);
            self->navigationItem()->setHidesBackButton(false);
        }
        if (!self->userMessage_)
            return;
        self->userMessage_->setTextFormat(self->nextMessageRich_ ? Qt::RichText : Qt::PlainText);
        self->userMessage_->setText(self->nextMessage_);
        self->userMessage_->show();
        self->messageFadeIn_ = View::animateAlpha(self->userMessage_, 1, kStepMs);
    });
}

int DeviceController::messageHeight(const QString& message, bool rich, int width) {
    // The panel is sized for the text at the label's width; a later width sizes it again.
    measuredMessage_ = message;
    measuredRich_ = rich;
    measuredWidth_ = width;
    width = std::max(1, width);
    if (rich) {
        QLabel probe;
        probe.setFont(userMessage_->font());
        probe.setTextFormat(Qt::RichText);
        probe.setWordWrap(true);
        probe.setText(message);
        return std::max(0, probe.heightForWidth(width));
    }
    const QFontMetrics metrics(userMessage_->font());
    return metrics.boundingRect(QRect(0, 0, width, INT_MAX / 2), Qt::TextWordWrap, message)
        .height();
}

void DeviceController::fitTranslucentViewToWidth() {
    const int width = messageWidth();
    if (!userMessage_ || measuredMessage_.isEmpty() || width <= 0 || width == measuredWidth_)
        return;
    transformTranslucentViewWithHeight(messageHeight(measuredMessage_, measuredRich_, width) + 34);
}

int DeviceController::messageWidth() const {
    // The panel is laid out with the screen; the label in it only once it shows, which can be
    // after the first text arrives: its width is the panel's inside its margins.
    const QLayout* panel = translucent_ ? translucent_->layout() : nullptr;
    if (!panel || translucent_->width() <= 0)
        return userMessage_ ? userMessage_->width() : 0;
    const QMargins margins = panel->contentsMargins();
    return translucent_->width() - margins.left() - margins.right();
}

void DeviceController::transformTranslucentViewWithHeight(double height) {
    // Room for the contactless button while it shows or fades.
    if (!enableNFCButton_->isHidden() || View::alpha(enableNFCButton_) > 0)
        height += 44;
    // At that height already, or on its way there.
    if (height == translucentHeight_)
        return;
    double from = translucentHeight_ > 0 ? translucentHeight_ : translucent_->height();
    if (panelResize_ && Clock::current().isActive(panelResize_)) {
        // The new height replaces the change under way, from the height it stands at.
        if (translucent_->maximumHeight() < QWIDGETSIZE_MAX)
            from = translucent_->maximumHeight();
        Clock::current().cancel(std::exchange(panelResize_, 0));
    }
    translucentHeight_ = height;
    QPointer<QWidget> panel(translucent_);
    panelResize_ =
        Clock::current().animate(kPanelMs, translucent_, [panel, from, height](double p) {
            if (panel)
                panel->setFixedHeight(int(from + (height - from) * p));
        });
}

void DeviceController::showBatteryCharging(float charge, bool charging) {
    batteryIndicator_->show();
    batteryLowIndicator_->hide();
    if (blink_) {
        Clock::current().cancel(blink_);
        blink_ = 0;
    }
    QString name;
    const double level = charge;
    if (charging) {
        name = QStringLiteral("battery_charging_icn");
    } else if (level <= 0.25) {
        name = QStringLiteral("battery_low_icn");
        batteryLowIndicator_->show();
        View::setAlpha(batteryLowIndicator_, 1);
        blinkLowBatteryIndicator(false);
    } else if (level <= 0.75) {
        name = QStringLiteral("battery_medium_icn");
    } else {
        name = QStringLiteral("battery_full_icn");
    }
    batteryIndicator_->setObjectName(QStringLiteral("batteryIndicator"));
    batteryIndicator_->setProperty("imageName", name);
    const auto images = Services::images();
    batteryIndicator_->setImage(images ? images->imageNamed(name, true) : QImage());
}

void DeviceController::blinkLowBatteryIndicator(bool visible) {
    QPointer<DeviceController> self(this);
    blink_ = Clock::current().callAfter(kBlinkMs, batteryLowIndicator_, [self, visible] {
        if (!self)
            return;
        self->blink_ = 0;
        View::setAlpha(self->batteryLowIndicator_, visible ? 1 : 0);
        self->blinkLowBatteryIndicator(!visible);
    });
}

bool DeviceController::isBlinking() const {
    return blink_ != 0 && Clock::current().isActive(blink_);
}

void DeviceController::hideBatteryIndicator() {
    if (batteryIndicator_)
        batteryIndicator_->hide();
    if (batteryLowIndicator_)
        batteryLowIndicator_->hide();
    if (blink_)
        Clock::current().cancel(blink_);
    blink_ = 0;
}

void DeviceController::optionButtonTouched() {
    performSegueWithIdentifier(QStringLiteral("enterCardSegue"), this);
}

void DeviceController::readerDemoDismissed() {
    qInfo("DISMISSED");
    backToSale();
}

// ---------------------------------------------------------------- installments, security code

void DeviceController::installmentsSelection(const QVariantMap& institution, bool isDebitCard,
                                             bool allowCustomInstallment) {
    installments_->installmentsSelection(institution, isDebitCard, allowCustomInstallment);
}

void DeviceController::additionalCardInformation(const QVariantMap& institution) {
    securityCode_->additionalCardInformation(institution);
}

void DeviceController::forceInstallmentsFailed() {
    installments_->forceInstallmentsFailed();
}

void DeviceController::showInstallmentsPicker(const QVariantMap& institution) {
    installments_->showInstallmentsPicker(institution);
}

ViewController* DeviceController::installmentsPicker() const {
    return installments_->installmentsPicker();
}

QWidget* DeviceController::installmentsPickerNavBar() const {
    return installments_->installmentsPickerNavBar();
}

void DeviceController::closeInstallmentPicker() {
    installments_->closeInstallmentPicker();
}

void DeviceController::cancelInstallmentPicker() {
    installments_->cancelInstallmentPicker();
}

void DeviceController::pickedInstallment() {
    installments_->pickedInstallment();
}

void DeviceController::processPayment() {
    const QString type =
        sale_ && sale_->creditCard() ? sale_->creditCard()->transactionType() : QString();
    // The reader controller sends chip and contactless operations itself.
    if (type == QLatin1String("emv")) {
        if (a19_)
            a19_->processEMVSale();
        return;
    }
    if (type == QLatin1String("nfc_emv")) {
        if (a19_)
            a19_->processNFCSale();
        return;
    }
    processingCardWith(true);
    send(Endpoint::ForTrxType);
}

// ---------------------------------------------------------------- segues

void DeviceController::prepareForSegue(StoryboardSegue& segue, QObject* sender) {
    (void)sender;
    ViewController* destination = segue.destinationViewController();
    auto* receiver = dynamic_cast<SaleReceiver*>(destination);
    if (!sale_ || !destination)
        return;
    const QString id = segue.identifier();
    if (id == QLatin1String("gotoPrintReceiptSegueNoClients")) {
        if (receiver)
            receiver->setSale(Sale::initWithSale(*sale_));
        if (auto* form = qobject_cast<SendReceiptDataController*>(destination))
            if (const std::optional<QVariantMap> buyer = knownBuyer())
                form->setBuyerDic(buyer);
    } else if (id == QLatin1String("enterPinSegue")) {
        if (receiver)
            receiver->setSale(sale_);
        destination->setProperty("potentialBuyers", potentialBuyers_);
    } else if (id == QLatin1String("signatureSegue")) {
        if (sale_->trxType() == TrxType::Sale)
            destination->setProperty("buyerDic", buyerDic_);
        if (receiver)
            receiver->setSale(Sale::initWithSale(*sale_));
    } else if (id == QLatin1String("refundReceiptSegue")) {
        destination->setProperty("refundId", sale_->saleId());
        destination->setProperty("emailAddress", sale_->email().value_or(QString()));
        destination->setProperty("referenceNumber", sale_->referenceNumber());
        destination->setProperty("refund", sale_->total()->doubleValue());
        destination->setProperty("transactionType", int(sale_->trxType()));
        if (receiver)
            receiver->setSale(sale_);
    }
}

std::optional<QVariantMap> DeviceController::knownBuyer() const {
    if (buyerId_ <= 0 || !buyers_ || !buyers_->buyersList())
        return std::nullopt;
    for (const QVariant& entry : *buyers_->buyersList()) {
        const QVariantMap buyer = entry.toMap();
        if (buyer.value(QStringLiteral("buyerId")).toLongLong() == buyerId_)
            return buyer;
    }
    return std::nullopt;
}
