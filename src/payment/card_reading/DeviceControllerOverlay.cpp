// The card-reading screen's processing overlay: the backdrop, the tick, the caption and the bar
// over the screen while a card is processed, the PIN and tip overlays, the approval and the way
// back to the status panel.

#include "payment/card_reading/DeviceController.h"

#include "payment/card_reading/SaleAnswers.h"

#include "model/CreditCard.h"
#include "model/Sale.h"
#include "model/values/Amount.h"
#include "platform/core/Fonts.h"
#include "platform/core/Logging.h"
#include "platform/core/VersionDispatch.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Services.h"
#include "platform/ui/View.h"
#include "reader/CardAttempt.h"
#include "reader/DSpreadViewController.h"
#include "session/User.h"
#include "ui_kit/CustomActivityView/IndeterminateProgressBarView.h"
#include "ui_kit/UIKitSupport.h"

#include <QChildEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <optional>
#include <utility>

namespace {

using UIKitSupport::text;

constexpr int kSlideMs = 175;
const QColor kBackdropColour(0, 0, 0, 204);
// Where the PIN and tip overlays put a caption and a bar they make.
constexpr int kKeypadCaptionY = 150;
constexpr int kKeypadBarY = 185;
constexpr int kCardAcceptedDelayMs = 500;
const QColor kApprovedGreen(0, 182, 0);

// The overlay caption's face: HelveticaNeue-Medium 18, in screen points.
QFont overlayCaptionFont() {
    return Fonts::named(QStringLiteral("HelveticaNeue-Medium"), 18);
}

// The overlay caption's face and colour.
void styleOverlayCaption(QLabel* caption) {
    caption->setFont(overlayCaptionFont());
    caption->setStyleSheet(QStringLiteral("color: rgba(247,247,247,255)"));
}

// The caption's frame for its line: its top where the line starts; a face whose line is taller
// than the line reaches further down, so the text shows whole.
QRect captionFrameForLine(const QRect& line) {
    const int needed = QFontMetrics(overlayCaptionFont()).height();
    if (needed <= line.height())
        return line;
    return QRect(line.topLeft(), QSize(line.width(), needed));
}

// The dark layer over the navigation bar: the bar's width, as far down as the backdrop has
// grown, over the bar's items; taps go through to them (the screen enables and disables them).
class BarShade : public QWidget {
public:
    explicit BarShade(QWidget* bar)
        : QWidget(bar) {
        setObjectName(QStringLiteral("navigationBarShade"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        View::setBackgroundColor(this, kBackdropColour);
        bar->installEventFilter(this);
    }
    void setGrown(double grown) {
        grown_ = std::clamp(grown, 0.0, 1.0);
        place();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent()) {
            if (event->type() == QEvent::Resize)
                place();
            else if (event->type() == QEvent::ChildAdded &&
                     static_cast<QChildEvent*>(event)->child() != this)
                raise(); // items the bar makes later stay under the shade
        }
        return false;
    }

private:
    void place() {
        const QWidget* bar = parentWidget();
        setGeometry(0, 0, bar->width(), qRound(bar->height() * grown_));
        raise();
    }
    double grown_ = 0;
};

} // namespace

QWidget* DeviceController::overlayView(int tag) const {
    return isViewLoaded() ? View::viewWithTag(const_cast<DeviceController*>(this)->view(), tag)
                          : nullptr;
}

double DeviceController::centeredLabelY() const {
    const double screenHeight = Device::current().screenSize().height();
    return (screenHeight - totalComponentsHeight()) / 3 + 8 + tickHeight();
}

double DeviceController::centeredTickY() const {
    return centeredLabelY() - 8 - tickHeight();
}

double DeviceController::centeredImagebarY() const {
    return centeredLabelY() + labelHeight() + 12;
}

// The screen's view starts below the navigation bar: the container covers it.
QRect DeviceController::overlayContainerFrame() {
    return view()->rect();
}

void DeviceController::shadeNavigationBar(double grown) {
    NavigationController* navigation = navigationController();
    QWidget* bar = navigation && !navigation->isNavigationBarHidden()
                       ? static_cast<QWidget*>(navigation->navigationBar())
                       : nullptr;
    if (!bar || !bar->isVisible()) {
        removeNavigationBarShade();
        return;
    }
    auto* shade = dynamic_cast<BarShade*>(barShade_.data());
    if (!shade || shade->parentWidget() != bar) {
        removeNavigationBarShade();
        shade = new BarShade(bar);
        barShade_ = shade;
    }
    shade->setGrown(grown);
    shade->show();
}

void DeviceController::removeNavigationBarShade() {
    delete barShade_.data();
    barShade_ = nullptr;
}

QWidget* DeviceController::makeOverlayBackdrop() {
    auto* backdrop = new QWidget(view());
    View::setTag(backdrop, kBackdropTag);
    backdrop->setObjectName(QStringLiteral("overlayBackdrop"));
    View::setBackgroundColor(backdrop, kBackdropColour);
    View::setFrame(backdrop, QRect(0, 0, view()->width(), 0));
    return backdrop;
}

QWidget* DeviceController::makeOverlayContainer() {
    auto* container = new QWidget(view());
    View::setTag(container, kOverlayTag);
    container->setObjectName(QStringLiteral("overlay"));
    View::setFrame(container, overlayContainerFrame());
    return container;
}

QLabel* DeviceController::makeOverlayCaption(QWidget* container, const QRect& frame) {
    auto* caption = new QLabel(container);
    View::setTag(caption, kCaptionTag);
    caption->setObjectName(QStringLiteral("overlayCaption"));
    caption->setAlignment(Qt::AlignCenter);
    styleOverlayCaption(caption);
    View::setFrame(caption, captionFrameForLine(frame));
    return caption;
}

QString DeviceController::processingCaption(const char* saleKey) const {
    const TrxType trx = sale_ ? sale_->trxType() : TrxType::Sale;
    return trx == TrxType::Annulment ? text("SaleDetails", "processingCancelation")
           : trx == TrxType::Refund  ? text("SaleDetails", "processingRefund")
                                     : text("Device", saleKey);
}

void DeviceController::processingCardWith(bool fromPayment) {
    (void)fromPayment;
    if (isProcessingCard_)
        return;
    isProcessingCard_ = true;
    removeDeviceSelector();
    setBarButtonsEnabled(false);
    navigationItem()->setHidesBackButton(true);

    // The column from the main screen's height: the tick, the caption 8 points below it, the
    // bar 12 points below the caption.
    const int width = view()->width();
    QWidget* backdrop = makeOverlayBackdrop();
    QWidget* container = makeOverlayContainer();
    auto* tickView = new ImageView(container);
    View::setTag(tickView, kTickTag);
    tickView->setImage(Bundle::load(QStringLiteral("tick_payment_accepted.png")));
    tickView->setContentMode(ImageView::ContentMode::ScaleAspectFit);
    View::setFrame(tickView, QRect(0, qRound(centeredTickY()), width, qRound(tickHeight())));
    View::setAlpha(tickView, 0);
    QLabel* caption = makeOverlayCaption(
        container, QRect(0, qRound(centeredLabelY()), width, qRound(labelHeight())));
    caption->setText(processingCaption("processingCard"));
    Logging::info(tarvelloUi, caption->text());
    addOverlayProgress(container, QRect(width / 2 - 120, qRound(centeredImagebarY()), 240,
                                        qRound(imageBarHeight())));
    raiseOverlay(backdrop, container, true, {});
}

void DeviceController::addOverlayProgress(QWidget* container, const QRect& frame) {
    auto* progress = new IndeterminateProgressBarView(frame, container);
    View::setTag(progress, kProgressTag);
    progress->setColor(themeColor());
    View::setAlpha(progress, 0);
}

void DeviceController::raiseOverlay(QWidget* backdrop, QWidget* container, bool layoutAtEnd,
                                    std::function<void()> atEnd) {
    backdrop->show();
    container->show();
    backdrop->raise();
    container->raise();
    translucent_->hide();
    View::setAlpha(enableNFCButton_, 0);
    View::setAlpha(container, 0);
    entryAnimation(layoutAtEnd, std::move(atEnd));
}

void DeviceController::entryAnimation(bool layoutAtEnd, std::function<void()> done) {
    QPointer<DeviceController> self(this);
    ++entriesRunning_;
    auto atEnd = [self, done] {
        if (!self)
            return;
        if (done)
            done();
        if (--self->entriesRunning_ == 0 && self->approvalAfterEntry_) {
            self->approvalAfterEntry_ = false;
            self->paymentApproved();
        }
    };
    View::animateAlpha(userMessage_, 0, kStepMs, [self, layoutAtEnd, atEnd](bool) {
        if (!self)
            return;
        self->userMessage_->hide();
        QWidget* backdrop = self->overlayView(kBackdropTag);
        // The backdrop grows over the whole screen, the navigation bar with it.
        const QSize size = self->view()->size().expandedTo(Device::current().screenSize());
        Clock::current().animate(
            kStepMs, self,
            [self, backdrop = QPointer<QWidget>(backdrop), size](double p) {
                if (!self || !backdrop)
                    return;
                View::setFrame(backdrop, QRect(0, 0, size.width(), int(size.height() * p)));
                self->shadeNavigationBar(p);
            },
            [self, layoutAtEnd, atEnd](bool) {
                if (!self)
                    return;
                QWidget* container = self->overlayView(kOverlayTag);
                if (!container) {
                    atEnd();
                    return;
                }
                View::animateAlpha(container, 1, kStepMs, [self, layoutAtEnd, atEnd](bool) {
                    if (!self)
                        return;
                    if (QWidget* bar = self->overlayView(kProgressTag))
                        View::setAlpha(bar, 1);
                    if (layoutAtEnd)
                        self->layoutIfNeeded();
                    atEnd();
                });
            });
    });
}

void DeviceController::keypadOverlay(const QString& captionText, std::function<void()> atEnd) {
    const int width = view()->width();
    QWidget* backdrop = overlayView(kBackdropTag);
    if (!backdrop)
        backdrop = makeOverlayBackdrop();
    QWidget* container = overlayView(kOverlayTag);
    if (!container)
        container = makeOverlayContainer();
    auto* caption = qobject_cast<QLabel*>(overlayView(kCaptionTag));
    if (!caption)
        caption =
            makeOverlayCaption(container, QRect(0, kKeypadCaptionY, width, qRound(labelHeight())));
    styleOverlayCaption(caption);
    caption->setText(captionText);
    if (!overlayView(kProgressTag))
        addOverlayProgress(container,
                           QRect(width / 2 - 120, kKeypadBarY, 240, qRound(imageBarHeight())));
    raiseOverlay(backdrop, container, false, std::move(atEnd));
}

void DeviceController::enteringPin() {
    navigationItem()->setHidesBackButton(true);
    setRightBarButtonsEnabled(false);
    stopCaptionSlide();
    keypadOverlay(text("Device", "waitingForPin"), {});
    captionAsksForPin_ = true;
}

void DeviceController::operationSubmitted() {
    if (!captionAsksForPin_)
        return;
    captionAsksForPin_ = false;
    slideCaptionTo(processingCaption("processingPayment"));
}

// The navigation items stay as they are: the merchant can leave while the cardholder types.
void DeviceController::enteringTip() {
    QPointer<DeviceController> self(this);
    keypadOverlay(text("Device", "waitingForTip"), [self] {
        if (self && self->a19_)
            self->a19_->enterTip();
    });
}

void DeviceController::paymentApproved() {
    cardWasAccepted_ = true;
    // The timer's expiry waits for the approved operation's last step (readerCardAccepted).
    if (!expiryHold_ && !handedOver_)
        expiryHold_ = SessionTimer::instance().holdExpiry();
    // What the back end registered, whichever way the answer came (the reader's submission or
    // this screen's request): the result screen shows it.
    if (sale_ && sale_->json()) {
        sale_->keepRegisteredAmount(*sale_->json());
        updateTotal();
    }
    // The reader session's end keeps the approved sale's method name and installments.
    if (a19_)
        a19_->saleApproved();
    if (!active_) {
        // Covered by another screen: hand over once it shows again.
        pendingApproval_ = true;
        return;
    }
    if (entriesRunning_ > 0) {
        // The overlay is still fading in: approve once it is up.
        approvalAfterEntry_ = true;
        return;
    }
    // The approval's slides start from the caption's place, whatever slide was under way.
    stopCaptionSlide();
    captionAsksForPin_ = false;
    const QString approval = sale_ && sale_->trxType() != TrxType::Sale
                                 ? text("Device", "transactionAccepted")
                                 : text("Device", "paymentAccepted");
    QWidget* container = overlayView(kOverlayTag);
    QWidget* tick = overlayView(kTickTag);
    QWidget* bar = overlayView(kProgressTag);
    auto* caption = qobject_cast<QLabel*>(overlayView(kCaptionTag));
    QPointer<QWidget> green;
    if (container && bar) {
        green = new QWidget(container);
        green->setObjectName(QStringLiteral("approvedBand"));
        View::setBackgroundColor(green, kApprovedGreen);
        View::setFrame(green, View::frame(bar));
        View::setAlpha(green, 0);
        green->show();
    }
    QPointer<DeviceController> self(this);
    QPointer<QWidget> tickGuard(tick), barGuard(bar);
    QPointer<QLabel> captionGuard(caption);
    const QRect start = caption ? View::frame(caption) : QRect();
    // The caption goes out and comes in by the whole width, so no part of its text shows cut
    // at the edge as it leaves or before it slides in.
    const int width = view()->width();
    Clock::current().animate(
        kSlideMs, this,
        [=](double p) {
            if (captionGuard)
                View::setFrame(captionGuard, start.translated(int(width * p), 0));
            if (barGuard)
                View::setAlpha(barGuard, 1 - p);
            if (green)
                View::setAlpha(green, p);
            if (tickGuard)
                View::setAlpha(tickGuard, p);
        },
        [=](bool) {
            if (!self)
                return;
            if (barGuard)
                barGuard->deleteLater();
            if (captionGuard) {
                captionGuard->setFont(overlayCaptionFont());
                captionGuard->setText(approval);
                View::setFrame(captionGuard, start.translated(-width, 0));
            }
            Clock::current().animate(
                kSlideMs, self,
                [=](double p) {
                    if (captionGuard)
                        View::setFrame(captionGuard, start.translated(int(-width * (1 - p)), 0));
                },
                [self](bool) {
                    if (!self)
                        return;
                    self->cardAccepted_ =
                        Clock::current().callAfter(kCardAcceptedDelayMs, self, [self] {
                            self->cardAccepted_ = 0;
                            if (self->a19_)
                                self->readerCardAccepted();
                        });
                });
        });
}

void DeviceController::processingPayment() {
    if (sale_ && currentCreditCard_)
        sale_->payWithCreditCard(*currentCreditCard_);
    savePayment();
    slideCaptionTo(processingCaption("processingPayment"));
}

void DeviceController::slideCaptionTo(const QString& next) {
    stopCaptionSlide();
    QPointer<QLabel> caption = qobject_cast<QLabel*>(overlayView(kCaptionTag));
    if (!caption)
        return;
    const int width = view()->width();
    const QRect start = View::frame(caption);
    QPointer<DeviceController> self(this);
    captionSlide_ = Clock::current().animate(
        kSlideMs, this,
        [caption, start, width](double p) {
            if (caption)
                View::setFrame(caption,
                               QRect(QPoint(qRound(start.x() + (width - start.x()) * p), start.y()),
                                     start.size()));
        },
        [self, caption, start, width, next](bool finished) {
            if (!self || !caption || !finished)
                return;
            styleOverlayCaption(caption);
            caption->setText(next);
            Logging::info(tarvelloUi, next);
            View::setFrame(caption, QRect(QPoint(-width, start.y()), start.size()));
            self->captionSlide_ = Clock::current().animate(
                kSlideMs, self,
                [caption, start, width](double p) {
                    if (caption)
                        View::setFrame(caption, QRect(QPoint(qRound(-width * (1 - p)), start.y()),
                                                      start.size()));
                },
                [self](bool done) {
                    if (self && done)
                        self->captionSlide_ = 0;
                });
        });
}

void DeviceController::stopCaptionSlide() {
    if (!captionSlide_)
        return;
    Clock::current().cancel(std::exchange(captionSlide_, 0));
    // The caption stands across the overlay's width.
    if (auto* caption = qobject_cast<QLabel*>(overlayView(kCaptionTag)))
        View::setFrame(caption, QRect(QPoint(0, caption->y()), caption->size()));
}

bool DeviceController::endFlowWhenRegistered() {
    if (handedOver_)
        return false;
    if (check_.holdForClosedSession()) {
        if (sale_ && sale_.get() == &Sale::sharedSale())
            sale_ = Sale::keptCopy(*sale_);
        return true;
    }
    if (!answers_->holdForClosedSession(operationSent()))
        return false;
    // The merchant whose signature step may still follow, read before the session's data goes.
    closedSessionUser_ = user_ ? user_->userId() : User::instance().userId();
    // The session's end cleans the shared sale: the operation keeps its own.
    if (sale_ && sale_.get() == &Sale::sharedSale())
        sale_ = Sale::keptCopy(*sale_);
    return true;
}

bool DeviceController::operationSent() const {
    // The reader controller's own submission of the card being processed.
    const std::shared_ptr<CardAttempt> attempt = a19_ ? a19_->attempt() : nullptr;
    const bool readerSent = isProcessingCard_ && !cardWasAccepted_ && attempt && attempt->sent();
    return requestOut_.has_value() || readerSent;
}

bool DeviceController::isWaitingForBackEnd() {
    return ViewController::isWaitingForBackEnd() || (!handedOver_ && operationSent());
}

bool DeviceController::isOperationUnderWay() {
    return isProcessingCard_ || cardWasAccepted_ || operationSent();
}

bool DeviceController::leaveByOwnWayOut() {
    return tapBarButtonItem(QStringLiteral("cancelButton"));
}

std::shared_ptr<Sale> DeviceController::approvedSaleForClosedSession() {
    if (std::shared_ptr<Sale> approved = check_.approvedSaleForClosedSession())
        return approved;
    if (!cardWasAccepted_ || handedOver_)
        return nullptr;
    handedOver_ = true;
    return sale_;
}

bool DeviceController::leavingFlow() {
    // Its presentation is being dismissed, or has gone from the window.
    return isBeingDismissed() || !window();
}

bool DeviceController::whenConfirmed(Confirmed then) {
    const std::shared_ptr<CardAttempt> attempt = a19_ ? a19_->attempt() : nullptr;
    if (handedOver_ || cardWasAccepted_ || !sale_ || !attempt || !attempt->awaitsConfirmation())
        return false;
    // The operation as the back end accepted it; the screen may be gone when its answer comes.
    const std::shared_ptr<Sale> sale = Sale::keptCopy(*sale_);
    attempt->whenAnswered([sale, attempt, then = std::move(then)](CardAttempt::Standing standing) {
        const std::optional<qint64> unsettled = attempt->unsettled();
        then(standing == CardAttempt::Standing::Confirmed ? sale : nullptr,
             unsettled ? std::optional(TarvelloError::operationStateUnknown(*unsettled))
                       : std::nullopt);
    });
    return true;
}

void DeviceController::cancelProcessing(std::function<void()> completion) {
    stopCaptionSlide();
    captionAsksForPin_ = false;
    QWidget* container = overlayView(kOverlayTag);
    isProcessingCard_ = false;
    QPointer<DeviceController> self(this);
    auto restore = [self, completion] {
        if (!self)
            return;
        std::optional<QRect> backdropFrame;
        if (QWidget* backdrop = self->overlayView(kBackdropTag)) {
            backdropFrame = View::frame(backdrop);
            backdrop->hide();
            backdrop->deleteLater();
            View::setTag(backdrop, 0);
        }
        self->removeNavigationBarShade();
        self->userMessage_->show();
        self->translucent_->show();
        if (backdropFrame) {
            // The panel stands where the backdrop was until the screen lays itself out again
            // on the next turn, which gives it back its place and its height.
            QWidget* panel = self->translucent_;
            const QSize least = panel->minimumSize();
            const QSize most = panel->maximumSize();
            panel->setMinimumSize(0, 0);
            panel->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            View::setFrame(panel, *backdropFrame);
            QMetaObject::invokeMethod(
                panel,
                [panel, least, most] {
                    panel->setMinimumSize(least);
                    panel->setMaximumSize(most);
                    if (QWidget* parent = panel->parentWidget(); parent && parent->layout())
                        parent->layout()->invalidate();
                },
                Qt::QueuedConnection);
        }
        View::setAlpha(self->enableNFCButton_, 1);
        if (completion)
            completion();
        if (self)
            self->answers_->expireIfPending();
    };
    if (!container) {
        restore();
        return;
    }
    View::animateAlpha(container, 0, kStepMs,
                       [self, container = QPointer<QWidget>(container), restore](bool) {
                           if (container) {
                               container->hide();
                               View::setTag(container, 0);
                               container->deleteLater();
                           }
                           restore();
                       });
}
