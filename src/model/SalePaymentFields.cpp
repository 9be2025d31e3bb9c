/*
 * Turns a Sale into the flat field map sent with a payment request. description() walks the sale's
 * items, discounts and taxes into one compact JSON text. lineObject gives each product image a
 * fresh key and, when a Pictures list is passed, gathers the image under that key.
 * insertPaymentFields builds that JSON in the payment form and adds location and totals. It then
 * adds either cash fields or the full card, reader and invoice fields. The gathered pictures are
 * inserted only after the field map has been logged, so the logged map never holds image data.
 */
#include "model/SalePaymentFields.h"

#include "model/CreditCard.h"
#include "model/Sale.h"
#include "model/values/Currency.h"
#include "model/values/DecimalNumber.h"
#include "platform/core/Colors.h"
#include "platform/core/Logging.h"
#include "platform/core/Uuid.h"
#include "platform/core/Values.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace SalePaymentFields {

namespace {

QString money(double value) {
    return DecimalNumber::centsText(value);
}

QString integer(int value) {
    return QString::number(value);
}

// Booleans go out as the texts "1" and "0", not as JSON bools; isCustomAmount below is the one
// member sent as a real bool.
QString flag(bool value) {
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// The two forms differ only at the edges. Prepaid always prints four decimals and keeps the name
// as it is. The payment form sends "0" for a zero or negative amount, and turns a null name into
// an empty string. For example, 0 gives "0.0000" (prepaid) or "0" (payment), and 1.5 gives
// "1.5000" in both.
QJsonObject lineTaxObject(const Tax& tax, Form form) {
    const double amount = doubleOf(tax.amount());
    if (form == Form::Prepaid)
        return {{"name", tax.name()}, {"amount", Values::printfDouble("%.4lf", amount)}};
    return {{"name", tax.name().isEmpty() ? QString("") : tax.name()},
            {"amount", amount > 0 ? Values::printfDouble("%.4lf", amount) : QStringLiteral("0")}};
}

// The line's figures are in the currency of the sale it is in (its code given).
QJsonObject lineObject(const Item& item, const QString& currency, Form form, Pictures* pictures) {
    // Every item must have a product, since it is dereferenced with no check.
    const Product& product = *item.product();
    QJsonArray taxes;
    for (const TaxPtr& tax : product.taxes())
        taxes.append(lineTaxObject(*tax, form));
    // The key stays empty when there is no image. Otherwise each call makes a new key, so one
    // product on two lines yields two keys and two pictures. With a null pictures list the key
    // still goes into the JSON but no picture is gathered.
    QString uploadKey("");
    if (!product.image().isNull()) {
        uploadKey = Uuid::newText();
        if (pictures)
            pictures->append({uploadKey, product.image()});
    }
    const bool prepaid = form == Form::Prepaid;
    // Prepaid sends the price with no tax; the payment form sends the price with tax less the
    // product's total tax. For example, 12.10 with 2.10 of tax gives 10.00.
    const double unitPrice = prepaid ? product.getPriceWithNoTaxInCurrency(currency)
                                     : product.getPriceWithTaxInCurrency(currency) -
                                           product.getTotalTaxInCurrency(currency);
    // The payment's line is its gross and the discount the sale takes off it; the prepaid form
    // sends the price with tax less that discount. Either way the line counts as the cart shows.
    const DecimalNumber gross =
        prepaid
            ? DecimalNumber::fromDouble(item.getPriceWithTaxInCurrency(currency)).roundedToCents()
            : item.grossAmount();
    // The discount is worked out on the same gross the line total uses, so the two always agree.
    const DecimalNumber discount = item.discountOn(gross);
    const QString lineTotal =
        prepaid ? money(item.amountOn(gross).toDouble()) : gross.fixedText(2, false);
    return {
        {"isCustomAmount", item.isCustomAmount()},
        {"productId", product.productId()},
        {"productName", product.name()},
        {"productDescription", product.description()},
        {"productPrice", money(unitPrice)},
        {"imageKeyForUpload", uploadKey},
        {"quantity", integer(item.quantity())},
        {"taxes", taxes},
        {"discountAmount", discount.fixedText(2, false)},
        {"productBackgroundColor", Colors::hexRGB(product.backgroundColor())},
        {"totalAmount", lineTotal},
    };
}

} // namespace

// Line figures use the code of the sale's shown currency, which must be non-null. The top-level
// totals come straight from the sale.
QString description(const Sale& sale, Form form, Pictures* pictures) {
    QJsonArray lines;
    const QString currency = sale.shownCurrency()->code();
    for (const ItemPtr& item : sale.items())
        lines.append(lineObject(*item, currency, form, pictures));
    QJsonArray discounts;
    for (const DiscountPtr& discount : sale.discounts())
        discounts.append(QJsonObject{
            {"discountId", integer(discount->discountId())},
            {"discountName", discount->name()},
            // A fraction, not money: printf's two decimals.
            {"discountPercentage", Values::printfDouble("%.2lf", discount->percentage())},
            {"discountAmount", money(discount->amount())},
        });
    QJsonArray taxes;
    for (const TaxPtr& tax : sale.taxes())
        taxes.append(QJsonObject{
            {"name", tax->name()},
            {"amount", Values::printfDouble("%.4lf", doubleOf(tax->amount()))},
        });

    // isPaid is always the text "false", never a JSON bool. Null sale amounts become zero through
    // doubleOf.
    const QJsonObject top{
        {"totalAmount", money(doubleOf(sale.total()))},
        {"isPaid", QStringLiteral("false")},
        {"tipAmount", money(sale.chargedTip())},
        {"discountAmount", money(sale.chargedDiscount())},
        {"items", lines},
        {"discounts", discounts},
        {"taxes", taxes},
    };
    return QString::fromUtf8(QJsonDocument(top).toJson(QJsonDocument::Compact));
}

// The description is always built in the payment form, so its pictures are the ones added at the
// end.
void insertPaymentFields(QVariantMap& fields, const Sale& sale, CashMethod cashMethod) {
    Pictures pictures;
    const QString descriptionText = description(sale, Form::Payment, &pictures);
    Logging::info(tarvelloSale, descriptionText);

    fields.insert("saleInformationJson", descriptionText);
    fields.insert("currency", sale.currencyCode());
    insertLocation(fields, sale);
    fields.insert("totalAmount", money(doubleOf(sale.total())));
    fields.insert("installmentId", sale.installmentId());
    // With no card, the sale's method name is used only under NameOrCash and only when non-empty;
    // every other case sends "cash".
    if (!sale.paidWithCreditCard()) {
        const bool named =
            cashMethod == CashMethod::NameOrCash && !sale.paymentMethodName().isEmpty();
        fields.insert("paymentMethod", named ? sale.paymentMethodName() : QStringLiteral("cash"));
    } else {
        // cardOf never returns null, so the dereferences below always have a card object, even if
        // it is an empty one.
        const auto card = cardOf(sale);
        // Only the exact method name "prepaid" is sent as such; any other card sale is sent as
        // "card".
        fields.insert("paymentMethod", sale.paymentMethodName() == QLatin1String("prepaid")
                                           ? QStringLiteral("prepaid")
                                           : QStringLiteral("card"));
        insertCardAndReader(fields, sale, *card);
        insertInvoice(fields, sale);
        fields.insert("currencyCode", sale.currencyCode());
        fields.insert("installments", integer(card->installments()));
        fields.insert("pinOfflineInserted", flag(card->offlinePinInserted()));
        fields.insert("forceTransaction", flag(sale.force()));
        fields.insert("fallbackCondition", sale.fallbackContidition());
        // A bank id that is present but empty is left out, as is an absent one.
        if (sale.bankId() && !sale.bankId()->isEmpty())
            fields.insert("bankAccountId", *sale.bankId());
        if (sale.securityToken())
            fields.insert("transactionToken", *sale.securityToken());
        // As named JSON members, so the redaction step masks them as the fields they are.
        for (const auto& [name, data] :
             {std::pair{"emvTags", card->emvTags()}, std::pair{"emvApp", card->emvApp()}})
            if (data)
                Logging::info(
                    tarvelloSale,
                    QString::fromUtf8(QJsonDocument(QJsonObject{{name, QString::fromUtf8(*data)}})
                                          .toJson(QJsonDocument::Compact)));
        // The EMV data logged above goes into the fields here, only when present.
        insertOptionalCardData(fields, *card);
        if (card->iccTags())
            fields.insert("iccTags", *card->iccTags());
        if (card->applicationLabel())
            fields.insert("applicationLabel", *card->applicationLabel());
        if (sale.merchantId())
            fields.insert("merchant", *sale.merchantId());
    }
    // Custom data is added after both branches, so any custom key with the same name replaces a
    // field set earlier.
    insertCustomData(fields, sale);
    if (sale.externalReference())
        fields.insert("externalReference", *sale.externalReference());
    if (sale.externalReceipt())
        fields.insert("externalReceipt", *sale.externalReceipt());
    Logging::info(tarvelloSale, Values::describe(fields));
    // The picture keys match the imageKeyForUpload members in the JSON description.
    insertPictures(fields, pictures);
}

// The fallback card is a new default object each time. It is not stored on the sale.
std::shared_ptr<CreditCard> cardOf(const Sale& sale) {
    if (auto card = sale.creditCard())
        return card;
    return std::make_shared<CreditCard>();
}

// A null amount counts as 0.
double doubleOf(const AmountPtr& amount) {
    return amount ? amount->doubleValue() : 0;
}

// "%lf" prints printf's default six decimals.
void insertLocation(QVariantMap& fields, const Sale& sale) {
    fields.insert("latitude", Values::printfDouble("%lf", sale.locationCoordinates().latitude));
    fields.insert("longitude", Values::printfDouble("%lf", sale.locationCoordinates().longitude));
}

// Every field here is inserted even when the card or sale leaves it empty.
void insertCardAndReader(QVariantMap& fields, const Sale& sale, const CreditCard& card) {
    fields.insert("cardNumber", card.number());
    fields.insert("expireDate", card.expiration());
    fields.insert("cardHolderName", card.name());
    fields.insert("securityCode", card.cvv2());
    fields.insert("holderIdentificationType", card.IdType());
    fields.insert("holderIdentificationNumber", card.IdNumber());
    fields.insert("ksn", card.track2KSN());
    fields.insert("track2data", card.track2Encrypted());
    // A single-precision fraction, widened.
    fields.insert("batteryCharge",
                  Values::printfDouble(
                      "%.2f", static_cast<double>(static_cast<float>(sale.deviceBatteryCharge()))));
    fields.insert("serviceCode", card.serviceCode());
    fields.insert("serialNumber", sale.deviceSerialNumber());
    fields.insert("fullSerialNumber", sale.fullSerialNumber());
    fields.insert("isFallback", flag(sale.isFallback()));
    fields.insert("transactionType", card.transactionType());
    fields.insert("selectedReader", sale.getSelectedReaderAPIID());
}

// Null invoice or taxable amounts are sent as zero.
void insertInvoice(QVariantMap& fields, const Sale& sale) {
    fields.insert("invoiceTotalAmount", money(doubleOf(sale.invoiceAmount())));
    fields.insert("taxableAmount", money(doubleOf(sale.taxableAmount())));
    fields.insert("isTaxRefund", flag(sale.hasTaxRefund()));
    fields.insert("invoiceNumber", sale.invoiceNumber());
}

// Unlike insertCardAndReader, these keys are only present when the card holds the value.
void insertOptionalCardData(QVariantMap& fields, const CreditCard& card) {
    if (const auto pinBlock = card.pinBlock())
        fields.insert("pinBlock", *pinBlock);
    if (const auto pinKSN = card.pinKSN())
        fields.insert("pinKsn", *pinKSN);
    if (const auto emvTags = card.emvTags())
        fields.insert("emvTags", *emvTags);
    if (const auto track1 = card.track1Encrypted())
        fields.insert("track1data", *track1);
    if (const auto emvApp = card.emvApp())
        fields.insert("emvApp", *emvApp);
}

void insertCustomData(QVariantMap& fields, const Sale& sale) {
    const QVariantMap custom = sale.customData();
    for (auto it = custom.cbegin(); it != custom.cend(); ++it)
        fields.insert(it.key(), it.value());
}

void insertPictures(QVariantMap& fields, const Pictures& pictures) {
    for (const auto& [key, picture] : pictures)
        fields.insert(key, picture);
}

} // namespace SalePaymentFields
