/*
 * Asks for the card's security code over the card-reading screen when the selected institution
 * needs one, then lets the screen process the payment. additionalCardInformation decides whether
 * to ask. askSecurityCode shows a one-field numeric prompt. Its confirm stores the code, encrypts
 * the card data and continues, or hands an encryption failure to the SaleAnswers. Its cancel goes
 * through a yes/no question that leaves the sale on yes. The callbacks check the screen through a
 * QPointer and do nothing once it is gone.
 */
#include "payment/card_reading/SecurityCodePrompt.h"

#include "payment/card_reading/DeviceController.h"
#include "payment/card_reading/SaleAnswers.h"

#include "model/CreditCard.h"
#include "model/Sale.h"
#include "platform/core/Values.h"
#include "platform/core/VersionDispatch.h"
#include "platform/ui/Dialogs.h"
#include "session/User.h"
#include "ui_kit/SingleInputConfigurator.h"
#include "ui_kit/SingleInputViewController.h"
#include "ui_kit/UIKitSupport.h"

#include <QPointer>

namespace {} // namespace

SecurityCodePrompt::SecurityCodePrompt(DeviceController& screen, SaleAnswers& answers)
    : screen_(screen)
    , answers_(answers) {}

SecurityCodePrompt::~SecurityCodePrompt() = default;

void SecurityCodePrompt::additionalCardInformation(const QVariantMap& institution) {
    // A missing or non-numeric length reads as 0. For example, "3" asks for three digits, while ""
    // skips the prompt and pays at once.
    const int digits =
        Values::toText(institution.value(QStringLiteral("securityCodeLength"))).toInt();
    if (digits > 0)
        askSecurityCode(digits);
    else
        screen_.processPayment();
}

void SecurityCodePrompt::askSecurityCode(int digits) {
    SingleInputConfigurators steps;
    steps << SingleInputConfigurator::withImage(
        Bundle::load(QStringLiteral("card_confirm_icon.png")),
        QStringLiteral("Ingresá el número de CVV de la tarjeta"), digits, QStringLiteral("cvv2"),
        true, SingleInputConfigurator::kNumberPad);
    // The prompt goes with the screen: while it is there, so is the prompt.
    QPointer<DeviceController> self(&screen_);
    SingleInputViewController::present(
        true, steps, std::nullopt, &screen_, true,
        [self, this](SingleInputViewController* input) {
            // Cancel only raises the question; the sale is left only on its yes.
            if (self)
                confirmSecurityCodeCancel(input);
        },
        [self, this](SingleInputViewController* first, const QVariantMap& parameters) {
            // The prompt is dismissed before the checks below, so it does not stay on show even
            // when the screen, sale or card is gone.
            if (first)
                first->dismissViewControllerAnimated(true);
            if (!self || !self->sale() || !self->sale()->creditCard())
                return;
            CreditCard& card = *self->sale()->creditCard();
            card.setCvv2(parameters.value(QStringLiteral("cvv2")).toString());
            // On failure the typed code is wiped from the card before the refusal, so the sale
            // keeps no unencrypted code.
            if (!card.encryptCardDataWithKey(User::instance().token(), false, true, false)) {
                card.setCvv2(QString(""));
                answers_.refuseUnencryptedCard();
                return;
            }
            card.setIdNumber(parameters.value(QStringLiteral("id")).toString());
            // Payment goes on only after the code has been encrypted and the id number set.
            self->processPayment();
        });
}

void SecurityCodePrompt::confirmSecurityCodeCancel(ViewController* input) {
    const std::shared_ptr<Sale> sale = screen_.sale();
    // Refund sales get the refund texts; any other type, or no sale, gets the sale texts.
    const bool refund = sale && sale->trxType() == TrxType::Refund;
    // The answer's text with its first letter upper case and the rest lower case.
    auto answer = [](const char* key) {
        const QString word = UIKitSupport::text("GlobalTexts", key);
        return word.isEmpty() ? word : word.left(1).toUpper() + word.mid(1).toLower();
    };
    auto* alert =
        new SystemAlert(UIKitSupport::text("SaleDetails", refund ? "cancelRefundAlertTitle"
                                                                 : "cancelSaleAlertTitle"),
                        UIKitSupport::text("SaleDetails", refund ? "cancelRefundAlertMessage"
                                                                 : "cancelSaleAlertMessage"));
    QPointer<DeviceController> self(&screen_);
    QPointer<ViewController> inputGuard(input);
    // The input's cancel handler is cleared before the input is dismissed. The sale is declined
    // only once the dismissal has completed, or at once when the input is already gone.
    alert->addAction(answer("YES"), SystemAlertAction::Default, [self, inputGuard](auto*) {
        auto leave = [self] {
            if (self)
                self->saleDeclinedByUser();
        };
        if (auto* single = qobject_cast<SingleInputViewController*>(inputGuard))
            single->setOnCancel({});
        if (inputGuard)
            inputGuard->dismissViewControllerAnimated(true, leave);
        else
            leave();
    });
    // No has no handler: the alert closes and the prompt stays as it was.
    alert->addAction(answer("NO"), SystemAlertAction::Default);
    ViewController* over = input ? input : static_cast<ViewController*>(&screen_);
    // Walks up to the topmost controller presented over the input, or over the screen when there
    // is no input, so the question appears above whatever is on show.
    while (over->presentedViewController())
        over = over->presentedViewController();
    over->presentViewController(alert, true);
}
