// Installment, bank, issuer and promotion requests.
#include "api/APIController.h"
#include "api/APIControllerFields.h"
#include "model/CreditCard.h"
#include "model/Sale.h"

using namespace EndpointFields;

namespace {

// The card and reader of a sale as the installment and promotion look-ups send them, with the
// subtotal under the given name.
QVariantMap saleCardFields(const Sale& sale, const QString& userId, const QString& token,
                           const QString& amountKey) {
    // A sale without a card gets a default-constructed CreditCard, so every card key below is
    // still present, filled with whatever a fresh CreditCard returns.
    const auto card = sale.creditCard() ? sale.creditCard() : std::make_shared<CreditCard>();
    QVariantMap fields = userFields(userId, token);
    // Only the first six characters of the card number are sent: "45091234" goes as "450912".
    fields.insert("bin", binOf(card->number()));
    fields.insert("track2data", card->track2Encrypted());
    fields.insert("ksn", card->track2KSN());
    fields.insert("serialNumber", sale.deviceSerialNumber());
    fields.insert("fullSerialNumber", sale.fullSerialNumber());
    fields.insert("selectedReader", sale.getSelectedReaderAPIID());
    // The subtotal is sent under the caller's key, "amount" for the promotion look-up and "total"
    // for installments, after cents rounding in money().
    fields.insert(amountKey, money(sale.subtotal()->doubleValue()));
    return fields;
}

} // namespace

void APIController::getInstallmentsWithUserId(const QString& userId, const QString& token,
                                              double amount) {
    // The total goes through money(), so 1234.5 is sent as "1234.50".
    loadUrlWithCode(FunctionCode::GetInstallments,
                    QStringLiteral("/installments/getInstallments.json"),
                    userFields(userId, token, {{"total", money(amount)}}));
}

void APIController::getBanksWithUserId(const QString& userId, const QString& token) {
    loadUrlWithCode(FunctionCode::GetBanks, QStringLiteral("/banks/getBanks.json"),
                    userFields(userId, token));
}

void APIController::getInstallmentsForCard(const QString& issuerName, const QString& userId,
                                           const QString& token) {
    loadUrlWithCode(FunctionCode::GetInformationByCard,
                    QStringLiteral("/installments/getInformationByCard.json"),
                    userFields(userId, token, {{"issuerName", issuerName}}));
}

void APIController::getInstallmentsForBank(const QString& bankName, const QString& userId,
                                           const QString& token) {
    loadUrlWithCode(FunctionCode::GetInformationByBank,
                    QStringLiteral("/installments/getInformationByBank.json"),
                    userFields(userId, token, {{"bankName", bankName}}));
}

void APIController::getPromotionForSale(const Sale& sale, const QString& userId,
                                        const QString& token) {
    // The promotion path is the only one here without a .json suffix; the card and reader fields
    // come from saleCardFields.
    loadUrlWithCode(FunctionCode::GetPromotion, QStringLiteral("/getpromotion"),
                    saleCardFields(sale, userId, token, "amount"));
}

void APIController::getInstallmentsForSale(const Sale& sale, const QString& userId,
                                           const QString& token) {
    // Same endpoint as getInstallmentsWithUserId and getInstallmentsForBin, but each uses its own
    // function code, so the delegate can tell which request an answer belongs to.
    loadUrlWithCode(FunctionCode::InstallmentsForSale,
                    QStringLiteral("/installments/getInstallments.json"),
                    saleCardFields(sale, userId, token, "total"));
}

void APIController::getInstallmentsForBin(const QString& bin, const QString& userId,
                                          const QString& token, double total,
                                          const std::optional<QString>& from) {
    // An absent from is sent as an empty string, so the key is always present; the bin is cut to
    // its first six characters.
    loadUrlWithCode(
        FunctionCode::InstallmentsForBin, QStringLiteral("/installments/getInstallments.json"),
        userFields(
            userId, token,
            {{"bin", binOf(bin)}, {"total", money(total)}, {"from", from.value_or(QString(""))}}));
}

void APIController::getIssuersWithUserId(const QString& userId, const QString& token) {
    // Only userId and token are sent.
    loadUrlWithCode(FunctionCode::GetIssuers, QStringLiteral("/issuers/getIssuers.json"),
                    userFields(userId, token));
}
