#include "payment/card_reading/CardholderStep.h"

#include "model/Sale.h"
#include "payment/card_reading/CardFlowCancel.h"
#include "payment/card_reading/KeyboardGap.h"
#include "platform/core/SafeDictionary.h"
#include "platform/core/Values.h"
#include "platform/ui/Dialogs.h"
#include "texts/Language.h"

CardholderStep::CardholderStep(QObject* parent)
    : ViewController(parent) {}

CardholderStep::~CardholderStep() = default;

void CardholderStep::makeKeyboardGap(QBoxLayout* layout, int base) {
    keyboardGap_ = new KeyboardGap(layout, base, this);
}

void CardholderStep::setRightButtonEnabled(bool enabled) {
    auto right = navigationItem()->rightBarButtonItems();
    for (auto& item : right)
        item.enabled = enabled;
    navigationItem()->setRightBarButtonItems(right);
}

bool CardholderStep::isApproved(const QVariantMap& reply) {
    return SafeDictionary::hasKey(reply, QStringLiteral("success")) &&
           reply.value(QStringLiteral("success")).toString().toUpper() == QLatin1String("OK");
}

bool CardholderStep::operationApproved() const {
    return sale_ && sale_->json() && isApproved(*sale_->json());
}

void CardholderStep::applyApprovedReply(const QVariantMap& reply) {
    if (!sale_)
        return;
    Sale& sale = *sale_;
    if (SafeDictionary::hasKey(reply, QStringLiteral("saleId"))) {
        sale.setSaleId(QString::number(reply.value(QStringLiteral("saleId")).toInt()));
        sale.sold();
    }
    if (SafeDictionary::hasKey(reply, QStringLiteral("trxId")))
        sale.setTrxId(Values::toText(reply.value(QStringLiteral("trxId"))));
    if (SafeDictionary::hasKey(reply, QStringLiteral("referenceNumber")))
        sale.setReferenceNumber(Values::toText(reply.value(QStringLiteral("referenceNumber"))));
    if (SafeDictionary::hasKey(reply, QStringLiteral("authorizationCode")))
        sale.setAuthorizationCode(Values::toText(reply.value(QStringLiteral("authorizationCode"))));
    const QVariantMap payment = reply.value(QStringLiteral("payment")).toMap();
    if (SafeDictionary::hasKey(payment, QStringLiteral("name")) &&
        sale.paymentMethodName().isEmpty())
        sale.setPaymentMethodName(Values::toText(payment.value(QStringLiteral("name"))));
    if (SafeDictionary::hasKey(reply, QStringLiteral("buyer")))
        buyerDic_ = reply.value(QStringLiteral("buyer")).toMap();
    if (SafeDictionary::hasKey(reply, QStringLiteral("sdk")))
        sale.setCustomResponse(reply.value(QStringLiteral("sdk")).toMap());
}

void CardholderStep::offerForcedTransaction(const QString& message) {
    auto* alert = new SystemAlert(QString(), message);
    QPointer<CardholderStep> self(this);
    alert->addAction(Language::textForFile(QStringLiteral("GlobalTexts"), QStringLiteral("cancel")),
                     SystemAlertAction::Cancel, [self](auto*) {
                         if (self)
                             cancelCardFlowByUser(self);
                     });
    alert->addAction(
        Language::textForFile(QStringLiteral("GlobalTexts"), QStringLiteral("forceTransaction")),
        SystemAlertAction::Default, [self](auto*) {
            if (!self || !self->sale_)
                return;
            self->sale_->setForce(true);
            self->resendForced();
        });
    forceTransaction_ = alert;
    presentViewController(alert, true);
}
