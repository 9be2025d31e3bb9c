// The card-reading screen's processing overlay: the backdrop, the tick, the caption and the bar
// over the screen while a card is processed, the PIN and tip overlays, the approval and the way
// back to the status panel.

#include "payment/card_reading/DeviceController.h"

#include "payment/card_reading/SaleAnswers.h"

#include "model/CreditCard.h"
#include "model/Sale.h"
#include "model/values/Amount.h"
#include "platform/core/Logging.h"
#include "platform/core/VersionDispatch.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Services.h"
#include "platform/ui/View.h"
#include "reader/DSpreadViewController.h"
#include "ui_kit/CustomActivityView/IndeterminateProgressBarView.h"
#include "ui_kit/UIKitSupport.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <optional>

namespace {

using UIKitSupport::text;

constexpr int kSlideMs = 175;
constexpr int kCardAcceptedDelayMs = 500;
const QColor kApprovedGreen(0, 182, 0);

// The overlay caption's face: HelveticaNeue-Medium 18, in screen points.
QFont overlayCaptionFont() {
    QFont font(QStringLiteral("Helvetica Neue"));
    font.setPixelSize(18);
    font.setWeight(QFont::Medium);
    return font;
}

// The overlay caption's face and colour.
void styleOverlayCaption(QLabel* caption) {
    caption->setFont(overlayCaptionFont());
    caption->setStyleSheet(QStringLiteral("color: rgba(247,247,247,255)"));
}

// The caption's frame for its line: a face whose line is taller than the line reaches past it
// evenly above and below, so the text stays centred on the line and shows whole.
QRect captionFrameForLine(const QRect& line) {
    const int extra = QFontMetrics(overlayCaptionFont()).height() - line.height();
    if (extra <= 0)
        return line;
    return line.adjusted(0, -(extra / 2), 0, extra - extra / 2);
}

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

// The screen's view starts below the navigation bar: the container starts at its top and
// reaches the bottom of the main screen.
QRect DeviceController::overlayContainerFrame() {
    return QRect(0, 0, view()->width(), Device::current().screenSize().height() - kBarHeight);
}

QWidget* DeviceController::makeOverlayBackdrop() {
    auto* backdrop = new QWidget(view());
    View::setTag(backdrop, kBackdropTag);
    backdrop->setObjectName(QStringLiteral("overlayBackdrop"));
    View::setBackgroundColor(backdrop, QColor(0, 0, 0, 204));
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
        // The backdrop grows over the whole main screen.
        const QSize size = Device::current().screenSize();
        Clock::current().animate(
            kStepMs, self,
            [self, backdrop = QPointer<QWidget>(backdrop), size](double p) {
                if (backdrop)
                    View::setFrame(backdrop, QRect(0, 0, size.width(), int(size.height() * p)));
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
        caption = makeOverlayCaption(container, QRect(0, 150, width, 20));
    styleOverlayCaption(caption);
    caption->setText(captionText);
    if (!overlayView(kProgressTag))
        addOverlayProgress(container, QRect(width / 2 - 120, 185, 240, 3));
    raiseOverlay(backdrop, container, false, std::move(atEnd));
}

void DeviceController::enteringPin() {
    navigationItem()->setHidesBackButton(true);
    setRightBarButtonsEnabled(false);
    keypadOverlay(text("Device", "waitingForPin"), {});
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
    Clock::current().animate(
        kSlideMs, this,
        [=](double p) {
            if (captionGuard)
                View::setFrame(captionGuard, start.translated(int(320 * p), 0));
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
                View::setFrame(captionGuard, start.translated(-320, 0));
            }
            Clock::current().animate(
                kSlideMs, self,
                [=](double p) {
                    if (captionGuard)
                        View::setFrame(captionGuard, start.translated(int(-320 * (1 - p)), 0));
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
    // The caption slides out to the right and in again from the left with its new text.
    QPointer<QLabel> caption = qobject_cast<QLabel*>(overlayView(kCaptionTag));
    if (!caption)
        return;
    const int width = view()->width();
    const QRect start = View::frame(caption);
    const QString next = processingCaption("processingPayment");
    QPointer<DeviceController> self(this);
    Clock::current().animate(
        kSlideMs, this,
        [caption, start, width](double p) {
            if (caption)
                View::setFrame(caption,
                               QRect(QPoint(qRound(start.x() + (width - start.x()) * p), start.y()),
                                     start.size()));
        },
        [self, caption, start, width, next](bool) {
            if (!self || !caption)
                return;
            styleOverlayCaption(caption);
            caption->setText(next);
            Logging::info(tarvelloUi, next);
            View::setFrame(caption, QRect(QPoint(-width, start.y()), start.size()));
            Clock::current().animate(
                kSlideMs, self,
                [caption, start, width](double p) {
                    if (caption)
                        View::setFrame(caption, QRect(QPoint(qRound(-width * (1 - p)), start.y()),
                                                      start.size()));
                },
                [](bool) {});
        });
}

void DeviceController::cancelProcessing(std::function<void()> completion) {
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
