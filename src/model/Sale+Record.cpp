#include "model/Sale.h"

#include "model/Client.h"
#include "model/CreditCard.h"
#include "model/Recharge.h"
#include "model/ServicePayment.h"
#include "model/values/Currency.h"
#include "platform/core/SafeDictionary.h"
#include "platform/core/Values.h"
#include "session/User.h"

#include <cmath>

// Reading a sale record of the back end into a new, free-standing sale, and the amount an
// approving answer says was registered.

namespace {

// Cents, halves away from zero, as every other amount of the sale is rounded.
double roundedTwo(double value) {
    return DecimalNumber::roundCents(value);
}

QDateTime parsedDate(const QString& text, const QString& format) {
    const QDateTime date = QDateTime::fromString(text, format);
    return date.isValid() ? date : QDateTime();
}

bool isMap(const QVariant& value) {
    return value.typeId() == QMetaType::QVariantMap;
}

bool isList(const QVariant& value) {
    return value.typeId() == QMetaType::QVariantList;
}

} // namespace

SalePtr Sale::fromDictionary(const QVariantMap& record) {
    auto sale = Sale::init();

    sale->setJson(record);
    sale->setIsRefund(false);
    if (SafeDictionary::hasKey(record, QStringLiteral("refundId")) &&
        !Values::describe(record.value(QStringLiteral("refundId"))).isEmpty()) {
        sale->setSaleId(record.value(QStringLiteral("refundId")));
        sale->setIsRefund(true);
    }
    if (SafeDictionary::hasKey(record, QStringLiteral("saleId")))
        sale->setSaleId(record.value(QStringLiteral("saleId")));
    if (SafeDictionary::hasKey(record, QStringLiteral("id")))
        sale->setSaleId(record.value(QStringLiteral("id")));
    if (SafeDictionary::hasKey(record, QStringLiteral("authorizationCode")))
        sale->setAuthorizationCode(
            Values::describe(record.value(QStringLiteral("authorizationCode"))));
    if (SafeDictionary::hasKey(record, QStringLiteral("remoteOperationId")))
        sale->setRemoteOperationId(
            Values::describe(record.value(QStringLiteral("remoteOperationId"))));

    if (SafeDictionary::hasKey(record, QStringLiteral("buyer"))) {
        if (isMap(record.value(QStringLiteral("buyer"))))
            sale->setClient(Client::instanceWithDictionary(record.value(QStringLiteral("buyer"))));
    } else if (SafeDictionary::hasKey(record, QStringLiteral("qr")) &&
               isMap(record.value(QStringLiteral("qr")))) {
        const QVariantMap qr = record.value(QStringLiteral("qr")).toMap();
        if (SafeDictionary::hasKey(qr, QStringLiteral("customerName"))) {
            auto client = Client::init();
            client->setFullName(Values::describe(qr.value(QStringLiteral("customerName"))));
            sale->setClient(client);
        }
    }

    if (SafeDictionary::hasKey(record, QStringLiteral("canAnnulate")))
        sale->setCanAnnulate(Values::boolValue(record.value(QStringLiteral("canAnnulate"))));
    if (SafeDictionary::hasKey(record, QStringLiteral("canRefund")))
        sale->setCanRefund(Values::boolValue(record.value(QStringLiteral("canRefund"))));
    sale->setIsCanceled(Values::boolValue(record.value(QStringLiteral("canceled"))));

    if (SafeDictionary::hasKey(record, QStringLiteral("created")))
        sale->setDate(parsedDate(Values::describe(record.value(QStringLiteral("created"))),
                                 QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    if (!sale->date().isValid() &&
        SafeDictionary::hasKey(record, QStringLiteral("dateTimeTimestamp"))) {
        const double seconds =
            Values::doubleValue(record.value(QStringLiteral("dateTimeTimestamp"))) / 1000.0;
        sale->setDate(QDateTime::fromMSecsSinceEpoch(qint64(seconds * 1000.0)));
    }

    if (SafeDictionary::hasKey(record, QStringLiteral("currency")))
        sale->setCurrencyCode(Values::describe(record.value(QStringLiteral("currency"))));
    if (SafeDictionary::hasKey(record, QStringLiteral("discountAmount")))
        sale->setDiscountAmount(Amount::initWithDouble(
            Values::doubleValue(record.value(QStringLiteral("discountAmount")))));
    sale->setCanRefundWithoutCard(
        Values::boolValue(record.value(QStringLiteral("canRefundWithoutCard"))));
    sale->setHasRefund(Values::boolValue(record.value(QStringLiteral("hasRefund"))));
    if (SafeDictionary::hasKey(record, QStringLiteral("invoiceNumber")))
        sale->setInvoiceNumber(Values::describe(record.value(QStringLiteral("invoiceNumber"))));
    if (SafeDictionary::hasKey(record, QStringLiteral("invoiceTotalAmount")))
        sale->setInvoiceAmount(Amount::initWithDouble(
            Values::doubleValue(record.value(QStringLiteral("invoiceTotalAmount")))));
    if (SafeDictionary::hasKey(record, QStringLiteral("isClose")))
        sale->setIsClose(Values::boolValue(record.value(QStringLiteral("isClose"))));
    if (SafeDictionary::hasKey(record, QStringLiteral("isPaid")))
        sale->setIsPaid(Values::boolValue(record.value(QStringLiteral("isPaid"))));
    sale->setEmail(
        SafeDictionary::hasKey(record, QStringLiteral("email"))
            ? std::optional<QString>(Values::describe(record.value(QStringLiteral("email"))))
            : std::nullopt);
    if (SafeDictionary::hasKey(record, QStringLiteral("recharge")))
        sale->setRecharge(Recharge::withDictionary(record));
    if (SafeDictionary::hasKey(record, QStringLiteral("service")))
        sale->setService(ServicePayment::withDictionary(record));

    // Lines; a record without lines of its own may carry one alternative payment.
    auto items = std::make_shared<ItemList>();
    if (SafeDictionary::hasKey(record, QStringLiteral("items")) &&
        isList(record.value(QStringLiteral("items")))) {
        const QVariantList list = record.value(QStringLiteral("items")).toList();
        for (const QVariant& element : list)
            if (ItemPtr item = Item::fromDictionary(element))
                items->push_back(item);
        if (list.isEmpty() && SafeDictionary::hasKey(record, QStringLiteral("type"))) {
            const QString type = Values::describe(record.value(QStringLiteral("type")));
            QVariantMap line;
            if (type == QLatin1String("RECHARGE") && sale->recharge()) {
                const auto& recharge = *sale->recharge();
                line = {{"productImageUrl", recharge.itemIconURL()},
                        {"productName", recharge.companyName()},
                        {"productPrice", recharge.price()},
                        {"totalAmount", recharge.price()}};
            } else if (type == QLatin1String("SERVICE") && sale->service()) {
                const auto& service = *sale->service();
                line = {{"productImageUrl", service.itemIconURL()},
                        {"productName", service.itemTitle()},
                        {"productPrice", service.price()},
                        {"totalAmount", service.price()}};
            }
            if (!line.isEmpty())
                if (ItemPtr item = Item::fromDictionary(line))
                    items->push_back(item);
        }
    }
    sale->setItems(items);

    auto discounts = std::make_shared<DiscountList>();
    if (SafeDictionary::hasKey(record, QStringLiteral("discounts")) &&
        isList(record.value(QStringLiteral("discounts"))))
        for (const QVariant& element : record.value(QStringLiteral("discounts")).toList())
            if (DiscountPtr discount = Discount::fromDictionary(element))
                discounts->push_back(discount);
    sale->setDiscounts(discounts);

    std::vector<SalePtr> refunds;
    if (SafeDictionary::hasKey(record, QStringLiteral("refunds")) &&
        isList(record.value(QStringLiteral("refunds"))))
        for (const QVariant& element : record.value(QStringLiteral("refunds")).toList())
            if (isMap(element))
                refunds.push_back(Sale::fromDictionary(element.toMap()));
    sale->setRefunds(refunds);

    // The record's place, never the device's.
    if (sale->locationManager())
        sale->locationManager()->stopUpdatingLocation();
    sale->setLocationCoordinates(LocationCoordinate::invalid());
    if (SafeDictionary::hasKey(record, QStringLiteral("latitude")) &&
        SafeDictionary::hasKey(record, QStringLiteral("longitude"))) {
        const float latitude = float(Values::doubleValue(record.value(QStringLiteral("latitude"))));
        const float longitude =
            float(Values::doubleValue(record.value(QStringLiteral("longitude"))));
        if (!(latitude == 0 && longitude == 0))
            sale->setLocationCoordinates({double(latitude), double(longitude)});
    }

    if (SafeDictionary::hasKey(record, QStringLiteral("payment"))) {
        const QVariant payment = record.value(QStringLiteral("payment"));
        if (isMap(payment)) {
            const QVariantMap block = payment.toMap();
            sale->setCreditCard(CreditCard::fromDictionary(payment));
            if (SafeDictionary::hasKey(block, QStringLiteral("paymentMethodId")))
                sale->setInstallmentId(
                    Values::describe(block.value(QStringLiteral("paymentMethodId"))));
            sale->setPaymentMethodName(SafeDictionary::hasKey(block, QStringLiteral("method"))
                                           ? Values::describe(block.value(QStringLiteral("method")))
                                           : QString());
        }
    } else if (SafeDictionary::hasKey(record, QStringLiteral("issuerImageUrl"))) {
        if (!sale->creditCard())
            sale->setCreditCard(std::make_shared<CreditCard>());
        sale->creditCard()->setBankImageURL(
            Values::describe(record.value(QStringLiteral("issuerImageUrl"))));
    }

    if (SafeDictionary::hasKey(record, QStringLiteral("taxableAmount")))
        sale->setTaxableAmount(Amount::initWithDouble(
            roundedTwo(Values::doubleValue(record.value(QStringLiteral("taxableAmount"))))));
    if (SafeDictionary::hasKey(record, QStringLiteral("taxAmount")))
        sale->setTaxableAmount(Amount::initWithDouble(
            roundedTwo(Values::doubleValue(record.value(QStringLiteral("taxAmount"))))));
    if (SafeDictionary::hasKey(record, QStringLiteral("tipAmount")))
        sale->setTipAmount(Amount::initWithDouble(
            roundedTwo(Values::doubleValue(record.value(QStringLiteral("tipAmount"))))));

    const QString userId = SafeDictionary::safeObjectForKey(record, QStringLiteral("userId"));
    const QString userName = SafeDictionary::safeObjectForKey(record, QStringLiteral("userName"));
    if (!userId.isEmpty() || !userName.isEmpty()) {
        auto seller = std::make_shared<User>();
        seller->setUserId(userId);
        seller->setFirstName(userName);
        sale->setUser(seller);
    }

    sale->setAppCryptogram(
        SafeDictionary::safeObjectForKey(record, QStringLiteral("appCryptogram")));
    sale->setApplicationIdentifier(
        SafeDictionary::safeObjectForKey(record, QStringLiteral("applicationIdentifier")));
    // The back end spells this key without the "t" of "batch".
    sale->setBatchClosureNumber(Values::lenientInteger(
        SafeDictionary::safeObjectForKey(record, QStringLiteral("bachClosureNumber"))));
    sale->setCreationDate(
        parsedDate(SafeDictionary::safeObjectForKey(record, QStringLiteral("createdDate")),
                   QStringLiteral("yyyy-MM-dd")));
    auto currency = std::make_shared<Currency>();
    currency->setCode(SafeDictionary::safeObjectForKey(record, QStringLiteral("currency")));
    sale->setCurrency(currency);
    sale->setOperationCode(
        SafeDictionary::safeObjectForKey(record, QStringLiteral("operationCode")));
    QString reference = SafeDictionary::safeObjectForKey(record, QStringLiteral("referenceSaleId"));
    if (reference.isEmpty())
        reference =
            SafeDictionary::safeObjectForKey(record, QStringLiteral("referenceOperationId"));
    sale->setReferenceSaleIdentifier(reference);
    sale->setType(SafeDictionary::safeObjectForKey(record, QStringLiteral("type")));

    if (SafeDictionary::hasKey(record, QStringLiteral("taxes")) &&
        isList(record.value(QStringLiteral("taxes")))) {
        auto taxes = std::make_shared<TaxList>();
        for (const QVariant& element : record.value(QStringLiteral("taxes")).toList())
            if (TaxPtr tax = Tax::fromSaleDictionary(element))
                taxes->push_back(tax);
        sale->setTaxes(taxes);
    }

    // The subtotal is the total without tax and tip.
    const AmountPtr total =
        Amount::initWithDouble(Values::doubleValue(record.value(QStringLiteral("totalAmount"))));
    const double tax = sale->taxableAmount() ? sale->taxableAmount()->doubleValue() : 0;
    const double tip = sale->tipAmount() ? sale->tipAmount()->doubleValue() : 0;
    sale->setSubtotal(Amount::initWithDouble(total->doubleValue() - tax - tip));

    if (SafeDictionary::hasKey(record, QStringLiteral("externalReceipt")))
        sale->setExternalReceipt(Values::describe(record.value(QStringLiteral("externalReceipt"))));
    return sale;
}

void Sale::keepRegisteredAmount(const QVariantMap& answer) {
    QVariant amount = answer.value(QStringLiteral("totalAmount"));
    if (!Values::isPresent(amount))
        amount = Values::asMap(answer.value(QStringLiteral("sdk")))
                     .value_or(QVariantMap())
                     .value(QStringLiteral("amount"));
    bool ok = Values::isPlainNumber(amount);
    double value = ok ? amount.toDouble() : 0;
    if (const std::optional<QString> text = Values::asText(amount))
        value = text->trimmed().toDouble(&ok); // C locale: "270.00"
    if (!ok || !std::isfinite(value) || value < 0)
        return;
    realAmount_ = QString::number(roundedTwo(value), 'f', 2);
}
