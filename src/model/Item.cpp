/*
 * Implements the sale line. It covers construction, copying and parsing from a sale record. It
 * also computes two families of figures. The double getters work per unit through the product and
 * multiply by quantity, in the currency in force or a given one. The DecimalNumber methods give
 * cent-exact gross, discount and amount, and their clamps keep a line's amount from going below
 * zero for a non-negative gross. Each new line gets a fresh id object, and isEqual compares that
 * pointer, so copies from initWithItem count as the same line.
 */
#include "model/Item.h"

#include "model/values/Currency.h"
#include "platform/core/SafeDictionary.h"
#include "platform/core/Values.h"

#include <QUuid>

namespace {
// An uppercase UUID without braces, wrapped in a shared pointer so identity can be the object
// rather than its text.
std::shared_ptr<const QString> newItemId() {
    return std::make_shared<const QString>(
        QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
}
} // namespace

// The discount amount starts as the object from Amount::init(), so while it stays set the amount
// branch of getPriceWithTaxAndDiscountInCurrency applies and the fraction is ignored.
Item::Item()
    : product_(Product::init())
    , discountAmount_(Amount::init())
    , itemId_(newItemId()) {}

std::shared_ptr<Item> Item::initWithItem(const Item& source) {
    auto item = init();
    // The product gets its own copy via initWithProduct, while the discount amount object and the
    // id object are shared with the source; isCustomAmount_ and totalAmount_ keep their defaults.
    item->product_ = Product::initWithProduct(*source.product_);
    item->quantity_ = source.quantity_;
    item->discountPercentage_ = source.discountPercentage_;
    item->discountAmount_ = source.discountAmount_;
    item->itemId_ = source.itemId_;
    item->chargedAlready_ = source.chargedAlready_;
    return item;
}

std::shared_ptr<Item> Item::fromDictionary(const QVariant& value) {
    // Invalid, JSON null and non-map values all give null.
    if (!value.isValid() || Values::isJsonNull(value) || value.typeId() != QMetaType::QVariantMap)
        return nullptr;
    const QVariantMap d = value.toMap();
    auto item = init();
    auto has = [&d](const char* key) { return SafeDictionary::hasKey(d, QLatin1String(key)); };
    auto number = [&d](const char* key) {
        return Values::doubleValue(d.value(QLatin1String(key)));
    };
    // Every key is optional; an absent key leaves the default, such as a quantity of 1.
    if (has("discountAmount"))
        item->discountAmount_ = Amount::initWithDouble(number("discountAmount"));
    if (has("isCustomAmount"))
        item->isCustomAmount_ = Values::boolValue(d.value(QStringLiteral("isCustomAmount")));
    if (has("productId"))
        item->product_->setProductId(Values::describe(d.value(QStringLiteral("productId"))));
    if (has("productImageUrl"))
        item->product_->setImageUrl(Values::describe(d.value(QStringLiteral("productImageUrl"))));
    if (has("productName"))
        item->product_->setName(Values::describe(d.value(QStringLiteral("productName"))));
    if (has("productPrice"))
        item->product_->setPrice(Amount::initWithDouble(number("productPrice")));
    // The integer value is narrowed to int by a plain cast.
    if (has("quantity"))
        item->quantity_ = int(Values::integerValue(d.value(QStringLiteral("quantity"))));
    if (has("totalAmount"))
        item->totalAmount_ = Amount::initWithDouble(number("totalAmount"));
    return item;
}

double Item::getTotalTax() const {
    return getTotalTaxInCurrency(Currency::instance()->code());
}

double Item::getPriceWithNoTax() const {
    return getPriceWithNoTaxInCurrency(Currency::instance()->code());
}

double Item::getPriceWithTax() const {
    return getPriceWithTaxInCurrency(Currency::instance()->code());
}

double Item::getPriceWithTaxAndDiscount() const {
    return getPriceWithTaxAndDiscountInCurrency(Currency::instance()->code());
}

double Item::getTotalTaxInCurrency(const QString& saleCurrencyCode) const {
    // Per-unit tax times quantity: a unit tax of 1.60 on 3 units gives 4.80.
    return product_->getTotalTaxInCurrency(saleCurrencyCode) * quantity_;
}

double Item::getPriceWithNoTaxInCurrency(const QString& saleCurrencyCode) const {
    return product_->getPriceWithNoTaxInCurrency(saleCurrencyCode) * quantity_;
}

double Item::getPriceWithTaxInCurrency(const QString& saleCurrencyCode) const {
    return getPriceWithNoTaxInCurrency(saleCurrencyCode) + getTotalTaxInCurrency(saleCurrencyCode);
}

double Item::getPriceWithTaxAndDiscountInCurrency(const QString& saleCurrencyCode) const {
    const double price = getPriceWithTaxInCurrency(saleCurrencyCode);
    // Any discount amount object wins, even a zero one. Otherwise the fraction applies: 116 with
    // 0.1 gives 104.4. Neither result is clamped.
    if (discountAmount_)
        return price - discountAmount_->doubleValue();
    return price - discountPercentage_ * price;
}

DecimalNumber Item::grossAmount() const {
    return grossOf(quantity_);
}

DecimalNumber Item::grossOf(int units) const {
    // The unit price is rounded to cents before multiplying, so 12.34 on 3 units gives 37.02.
    // Units enter as units×100 cents, widened to qint64 so the product cannot overflow int.
    return product_->price()->amountNumber().roundedToCents().times(
        DecimalNumber::fromCents(qint64(units) * 100));
}

DecimalNumber Item::merchantDiscountOn(const DecimalNumber& base) const {
    // Without a discount amount object, the fixed part is a default DecimalNumber.
    const DecimalNumber fixed =
        discountAmount_ ? discountAmount_->amountNumber().roundedToCents() : DecimalNumber();
    // The sum is rounded once: base 10.00, amount 3.00 and fraction 0.8 give 11.00, which the
    // clamp below cuts to 10.00. A negative base is never clamped.
    const DecimalNumber discount =
        fixed.plus(base.times(DecimalNumber::fromDouble(discountPercentage_))).roundedToCents();
    return !base.isNegative() && discount.compare(base) > 0 ? base : discount;
}

DecimalNumber Item::discountOn(const DecimalNumber& base) const {
    // What was charged already is added after the merchant clamp and clamped again: base 10,
    // merchant discount 4 and charged 7 give 10.
    const DecimalNumber discount = merchantDiscountOn(base).plus(chargedAlready_);
    return !base.isNegative() && discount.compare(base) > 0 ? base : discount;
}

DecimalNumber Item::merchantAmountOf(int units) const {
    const DecimalNumber gross = grossOf(units);
    // This uses only the merchant's discount, so what was charged already does not reduce it.
    return gross.minus(merchantDiscountOn(gross));
}

bool Item::hasMerchantDiscount() const {
    return discountPercentage_ != 0 ||
           (discountAmount_ && !discountAmount_->amountNumber().isZero());
}

QString Item::description() const {
    // Reads as "name - price - ", followed by each tax line's description on its own line.
    QString text =
        product_->name() + QStringLiteral(" - %1 - ").arg(product_->price()->getAmount());
    for (const TaxPtr& tax : product_->taxes())
        text += QLatin1Char('\n') + tax->description();
    return text;
}
