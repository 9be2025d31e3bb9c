/*
 * Runs the installments step of the card-reading screen, borrowing that screen (DeviceController)
 * for presenting, loading state and the sale. installmentsSelection shows a storyboard selection
 * screen and writes the chosen plan or account type into the screen's sale before calling
 * additionalCardInformation. showInstallmentsPicker slides a second picker up from the bottom and
 * adds its own bar once the slide ends. closeInstallmentPicker undoes both.
 * cancelInstallmentPicker and pickedInstallment close it and then restart or complete the
 * transaction through a19(). The picker and its bar are held in QPointers, so a view deleted
 * elsewhere reads as null rather than dangling. Every delayed callback checks a guarded pointer
 * before touching the screen.
 */
#include "payment/card_reading/InstallmentsChoice.h"

#include "payment/card_reading/DeviceController.h"

#include "model/CreditCard.h"
#include "model/Installment.h"
#include "model/Sale.h"
#include "platform/core/Clock.h"
#include "platform/core/SafeDictionary.h"
#include "platform/core/Values.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/View.h"
#include "reader/DSpreadViewController.h"
#include "ui_kit/UIKitSupport.h"

#include <QLabel>
#include <QPushButton>
#include <climits>

namespace {

// The length of the slide in and of the slide out, so both take the same time.
constexpr int kPickerSlideMs = 200;
// The picker's own bar: the status bar and a navigation bar.
constexpr int kPickerBarHeight = 64;

// The debit card's plan: the plan of one payment when offered, else the lowest count; empty
// when there is none.
QString debitPlanKey(const QVariantMap& plans) {
    // A key of "1" wins outright, even when other keys are lower, such as "0".
    if (plans.contains(QStringLiteral("1")))
        return QStringLiteral("1");
    // Otherwise the loop keeps the smallest key that parses as an integer. For keys "3", "6" and
    // "12" it returns "3", because QVariantMap iterates in string order but the comparison is
    // numeric.
    QString pick;
    long long lowest = LLONG_MAX;
    for (auto it = plans.cbegin(); it != plans.cend(); ++it) {
        bool ok = false;
        const long long n = it.key().toLongLong(&ok);
        if (ok && n < lowest) {
            lowest = n;
            pick = it.key();
        }
    }
    // Only when no key parses, as with {"a": ..}, does the first key in map order come back. An
    // empty map returns an empty string, which the caller treats as "no plan".
    if (pick.isEmpty() && !plans.isEmpty())
        pick = plans.firstKey();
    return pick;
}

} // namespace

InstallmentsChoice::InstallmentsChoice(DeviceController& screen)
    : screen_(screen) {}

InstallmentsChoice::~InstallmentsChoice() = default;

// For a debit card the choices come from the institution's "bankAccountTypes" entry and the
// selection screen gets mode 1. For a credit card they come from "installments" with mode 0.
void InstallmentsChoice::installmentsSelection(const QVariantMap& institution, bool isDebitCard,
                                               bool allowCustomInstallment) {
    const QString key =
        isDebitCard ? QStringLiteral("bankAccountTypes") : QStringLiteral("installments");
    const int mode = isDebitCard ? 1 : 0;
    const std::shared_ptr<Sale> screenSale = screen_.sale();
    // The card takes the institution's "imageUrl" before the screen is built, so the selection
    // shows the issuer's image.
    if (screenSale && screenSale->creditCard())
        screenSale->creditCard()->setBankImageURL(
            Values::toText(institution.value(QStringLiteral("imageUrl"))));
    ViewController* screen = Storyboard::instantiate(
        QStringLiteral("Installments"), QStringLiteral("InstallmentsSelectionViewController"));
    // The storyboard screen must implement InstallmentsSelectionReceiver. When it does not, or
    // when instantiation returns null, the screen is deleted and the whole choice is cancelled as
    // if the user had cancelled.
    auto* receiver = dynamic_cast<InstallmentsSelectionReceiver*>(screen);
    if (!receiver) {
        delete screen;
        cancelInstallmentPicker();
        return;
    }
    // The options' prices show in the currency of the sale this screen charges.
    if (auto* saleReceiver = dynamic_cast<SaleReceiver*>(screen))
        saleReceiver->setSale(screenSale);
    // The callback can run after the card-reading screen has gone, so it captures a guarded
    // pointer instead of this object or screen_.
    QPointer<DeviceController> self(&screen_);
    receiver->setSelection(
        institution.value(key), screenSale ? screenSale->creditCard() : nullptr, mode,
        allowCustomInstallment,
        [self, institution, isDebitCard](ViewController*, std::shared_ptr<Installment> chosen) {
            if (!self)
                return;
            // A null choice means the selection was dismissed. It is handled the same way as the
            // picker's cancel.
            if (!chosen) {
                self->cancelInstallmentPicker();
                return;
            }
            int count = chosen->number();
            Sale& sale = *self->sale();
            // For a debit card the chosen item is an account type: its identifier becomes the bank
            // id. The installment id comes from the institution's plans through debitPlanKey, and
            // the card is always set to a count of 1.
            if (isDebitCard) {
                sale.setBankId(chosen->identifier());
                const QVariantMap plans = institution.value(QStringLiteral("installments")).toMap();
                const QString pick = debitPlanKey(plans);
                if (!pick.isEmpty())
                    sale.setInstallmentId(Values::toText(
                        plans.value(pick).toMap().value(QStringLiteral("installmentId"))));
                count = 1;
            } else {
                // For a credit card the chosen plan's identifier is used. When that identifier is
                // a null string, the institution's own "installmentId" is used instead.
                sale.setInstallmentId(
                    !chosen->identifier().isNull()
                        ? chosen->identifier()
                        : Values::toText(institution.value(QStringLiteral("installmentId"))));
            }
            sale.setPaymentMethodName(chosen->name());
            if (sale.creditCard())
                sale.creditCard()->setInstallments(count);
            // Only after the sale holds the bank, plan, method name and count does the flow move
            // on to the further card details.
            self->additionalCardInformation(institution);
        });
    // The selection is wrapped in its own navigation controller and shown over the current
    // context, so the card-reading screen stays underneath it.
    auto* navigation = new NavigationController(screen);
    navigation->setModalPresentationStyle(
        ViewController::ModalPresentationStyle::OverCurrentContext);
    screen_.presentViewController(navigation, true);
}

// The loading indicator is hidden first, because both outcomes below leave the request finished.
void InstallmentsChoice::forceInstallmentsFailed() {
    screen_.hideLoadingIndicator();
    const QString message = QStringLiteral("La cantidad de cuotas seleccionada no está disponible");
    // When DSpreadViewController::retryOnDenied() is false, the flow ends with kDenied and the
    // message. Otherwise the alert is shown and a19() is reset so the card can be tried again.
    if (!DSpreadViewController::retryOnDenied()) {
        screen_.endFlow(TarvelloError::sdk(DeviceController::kDenied, message));
        return;
    }
    auto* alert = new SystemAlert(QString(), message);
    alert->addAction(QStringLiteral("OK"), SystemAlertAction::Default);
    screen_.presentViewController(alert, true);
    if (screen_.a19())
        screen_.a19()->resetPos();
}

// A picker already on show makes this a no-op, so a repeated request cannot stack two pickers.
void InstallmentsChoice::showInstallmentsPicker(const QVariantMap& institution) {
    if (installmentsPicker_)
        return;
    ViewController* picker =
        Storyboard::instantiate(QStringLiteral("Payment"), QStringLiteral("InstallmentsPicker"));
    if (!picker)
        return;
    // The picker is recorded before the slide starts. A second call during the slide returns at
    // once, and a close during the slide clears it, which the completion checks.
    installmentsPicker_ = picker;
    picker->setProperty("selectedInstitution", institution);
    const std::shared_ptr<Sale> sale = screen_.sale();
    // The sale takes the institution's "installmentId" only when the key is present. Otherwise the
    // sale keeps whatever id it had.
    if (sale && SafeDictionary::hasKey(institution, QStringLiteral("installmentId")))
        sale->setInstallmentId(Values::toText(institution.value(QStringLiteral("installmentId"))));
    if (auto* receiver = dynamic_cast<SaleReceiver*>(picker))
        receiver->setSale(sale);
    screen_.addChildViewController(picker);
    // The picker leaves room for its bar. On an 800-high screen it is 736 high and starts at y =
    // 800, just below the bottom edge.
    const int width = screen_.view()->width();
    const int height = screen_.view()->height();
    const int pickerHeight = height - kPickerBarHeight;
    QWidget* pickerView = picker->view();
    pickerView->setParent(screen_.view());
    View::setFrame(pickerView, QRect(0, height, width, pickerHeight));
    picker->beginAppearanceTransition(true, false);
    pickerView->show();
    pickerView->raise();
    // The choice goes with the screen: while it is there, so is the choice.
    QPointer<DeviceController> self(&screen_);
    QPointer<QWidget> moving(pickerView);
    // The animation uses screen_ as its context object, so the animation is tied to the screen's
    // lifetime.
    Clock::current().animate(
        kPickerSlideMs, &screen_,
        [moving, height, width, pickerHeight](double p) {
            // The top edge moves from height to 0 as p goes from 0 to 1. With height 800 and p =
            // 0.5 the picker sits at y = 400.
            if (moving)
                View::setFrame(moving, QRect(0, int(height * (1 - p)), width, pickerHeight));
        },
        [self, this, moving, width, pickerHeight](bool) {
            // The completion also checks installmentsPicker_, because closeInstallmentPicker may
            // have cleared it mid-slide. Without this check a bar would be added for a picker
            // already leaving.
            if (!self || !installmentsPicker_)
                return;
            // The screen's navigation bar is hidden, the picker's own bar takes its place, and the
            // picker's frame is then set to start under that bar.
            if (NavigationController* navigation = screen_.navigationController())
                navigation->setNavigationBarHidden(true, false);
            addPickerBar(width);
            if (moving)
                View::setFrame(moving, QRect(0, kPickerBarHeight, width, pickerHeight));
            installmentsPicker_->endAppearanceTransition();
        });
}

// The bar is a child of the screen's view at the top, 64 high. Cancel sits at its left, and the
// title is centred in the width left after 100 points on each side. At width 375 the title is 175
// wide; below 200 it has width 0.
void InstallmentsChoice::addPickerBar(int width) {
    auto* bar = new QWidget(screen_.view());
    bar->setObjectName(QStringLiteral("installmentsPickerNavBar"));
    View::setBackgroundColor(bar, QColor(245, 245, 245));
    View::setFrame(bar, QRect(0, 0, width, kPickerBarHeight));
    auto* cancel = new QPushButton(UIKitSupport::text("GlobalTexts", "cancel"), bar);
    cancel->setObjectName(QStringLiteral("installmentsPickerCancel"));
    cancel->setFlat(true);
    View::setFrame(cancel, QRect(8, 20, 90, 44));
    QPointer<DeviceController> self(&screen_);
    // The click is connected with screen_ as context and checked through a guarded pointer, so a
    // click after the screen is gone does nothing.
    QObject::connect(cancel, &QPushButton::clicked, &screen_, [self] {
        if (self)
            self->cancelInstallmentPicker();
    });
    auto* title = new QLabel(UIKitSupport::text("InstallmentsPicker", "title"), bar);
    title->setAlignment(Qt::AlignCenter);
    View::setFrame(title, QRect(100, 20, std::max(0, width - 200), 44));
    bar->show();
    bar->raise();
    installmentsPickerNavBar_ = bar;
}

// Closing works even when no picker is on show: the navigation bar comes back and any bar is
// removed either way.
void InstallmentsChoice::closeInstallmentPicker() {
    ViewController* picker = installmentsPicker_;
    if (picker)
        picker->beginAppearanceTransition(false, true);
    if (NavigationController* navigation = screen_.navigationController())
        navigation->setNavigationBarHidden(false, false);
    if (installmentsPickerNavBar_)
        installmentsPickerNavBar_->deleteLater();
    installmentsPickerNavBar_ = nullptr;
    if (!picker)
        return;
    // The member is cleared before the slide, so showInstallmentsPicker can run again at once and
    // the show completion sees the picker as closed.
    installmentsPicker_ = nullptr;
    QPointer<ViewController> guard(picker);
    QPointer<QWidget> moving(picker->view());
    // The picker is first put at the top of its parent, then slides down by its own height. With
    // height 736 and p = 0.5 it is at y = 368.
    const QRect start(QPoint(0, 0), moving->size());
    View::setFrame(moving, start);
    Clock::current().animate(
        kPickerSlideMs, &screen_,
        [moving, start](double p) {
            if (moving)
                View::setFrame(moving, start.translated(0, int(start.height() * p)));
        },
        [guard, moving](bool) {
            // The picker may already have been deleted when the slide ends. Only a live picker
            // finishes its appearance transition and is removed and deleted.
            if (!guard)
                return;
            if (moving)
                moving->hide();
            guard->endAppearanceTransition();
            guard->removeFromParentViewController();
            guard->deleteLater();
        });
}

// The picker goes first. cancelProcessing's callback then restarts a19()'s transaction and
// re-enables the right bar buttons, but only while the screen still exists.
void InstallmentsChoice::cancelInstallmentPicker() {
    closeInstallmentPicker();
    QPointer<DeviceController> self(&screen_);
    screen_.cancelProcessing([self] {
        if (!self)
            return;
        if (self->a19())
            self->a19()->restartTransaction();
        self->setRightBarButtonsEnabled(true);
    });
}

// Unlike the cancel path, nothing here waits on cancelProcessing: a19() is asked to complete
// straight away.
void InstallmentsChoice::pickedInstallment() {
    closeInstallmentPicker();
    if (screen_.a19())
        screen_.a19()->completeTransaction();
}
