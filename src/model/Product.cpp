/*
 * Implements the product's price and tax handling, its loading from a back-end dictionary,
 * currency conversion and copying. setPrice keeps the tax lines in step with the price by
 * recomputing each line from a common base. That means taxes must be in place before the price is
 * set, and loadWithDictionary orders its steps for this. Conversion between currencies uses the
 * exchange rate of the account's first listed currency. copy() and setProduct() share the price
 * and tax list with the source, while initWithProduct gives the new product its own tax list.
 */
#include "model/Product.h"

#include "model/values/Currency.h"
#include "platform/core/Logging.h"
#include "platform/core/SafeDictionary.h"
#include "platform/core/Values.h"
#include "session/AccountSettings.h"

#include <cmath>

namespace {

// Reads "RRGGBB", with or without a leading "#"; invalid when the text is not six hex digits.
QColor colorFromHex(QString text) {
    // The length is checked after parsing, so "#FF8800" gives (255, 136, 0), while "FFF" or
    // "#1234567" give an invalid colour.
    if (text.startsWith(QLatin1Char('#')))
        text.remove(0, 1);
    bool ok = false;
    const uint rgb = text.toUInt(&ok, 16);
    if (!ok || text.size() != 6)
        return QColor();
    return QColor::fromRgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}
} // namespace

QColor Product::defaultColor() {
    return QColor::fromRgbF(0.4f, 0.4f, 0.4f, 1.0f);
}

// The currency code is taken from the Currency instance at construction time.
Product::Product()
    : productId_("")
    , price_(Amount::init())
    , name_("")
    , description_("")
    , imageUrl_("")
    , taxes_(std::make_shared<TaxList>())
    , categoryName_("")
    , currencyCode_(Currency::instance()->code())
    , backgroundColor_(defaultColor()) {}

void Product::loadWithDictionary(const QVariantMap& d) {
    // The id is stored as the decimal text of the field's integer value.
    productId_ = QString::number(Values::integerValue(d.value(QStringLiteral("productId"))));
    name_ = Values::fieldText(d.value(QStringLiteral("productName")));
    description_ = Values::fieldText(d.value(QStringLiteral("productDescription")));
    double price = Values::doubleValue(d.value(QStringLiteral("productPrice")));
    const qint64 code = Values::integerValue(d.value(QStringLiteral("currencyCode")));
    // A missing, zero or negative code falls back to "484".
    currencyCode_ = code < 1 ? QStringLiteral("484") : QString::number(code);

    // The loop runs over a snapshot because removeTax erases from taxes_; removal is by name, so
    // every existing line goes.
    const TaxList snapshot = *taxes_;
    for (const TaxPtr& tax : snapshot)
        removeTax(tax);
    const QVariant entries = d.value(QStringLiteral("taxes"));
    // A non-list taxes value leaves the product untaxed. Each line is built against the raw price,
    // and null results are skipped.
    if (entries.typeId() == QMetaType::QVariantList) {
        for (const QVariant& entry : entries.toList()) {
            if (TaxPtr tax = Tax::forProductWithPrice(Amount::initWithDouble(price), entry))
                addOrRemoveTax(tax);
        }
    }
    // Included tax amounts are added back. A raw price of 100 with an included 16 is stored as
    // 116, and setPrice then recovers a base of 100 at rate 0.16.
    for (const TaxPtr& tax : *taxes_) {
        if (tax->includedInPrice())
            price += tax->amount()->doubleValue();
    }
    setPrice(Amount::initWithDouble(price));

    const QVariant color = d.value(QStringLiteral("backgroundColor"));
    // JSON null and empty text keep the current colour. Otherwise, an invalid variant clears the
    // colour and any other value is parsed as hex.
    if (!Values::isJsonNull(color) &&
        !(color.typeId() == QMetaType::QString && color.toString().isEmpty()))
        backgroundColor_ = color.isValid() ? colorFromHex(color.toString()) : QColor();
    const QVariant categoryId = d.value(QStringLiteral("categoryId"));
    if (!Values::isJsonNull(categoryId))
        categoryId_ = int(Values::integerValue(categoryId));
    const QVariant categoryName = d.value(QStringLiteral("categoryName"));
    if (!Values::isJsonNull(categoryName))
        categoryName_ = Values::fieldText(categoryName);
    // A missing productImageUrl key resets the URL to empty text.
    imageUrl_ = SafeDictionary::hasKey(d, QStringLiteral("productImageUrl"))
                    ? Values::fieldText(d.value(QStringLiteral("productImageUrl")))
                    : QString("");
}

void Product::setPrice(AmountPtr price) {
    price_ = price ? std::move(price) : Amount::init();
    double rates = 0;
    for (const TaxPtr& tax : *taxes_)
        rates += tax->rate();
    // Whether the price includes tax is judged by the last tax line alone. The base divides by one
    // plus the sum of all rates, negative ones included, so 116 at 0.16 gives 100. A sum of -1
    // would divide by zero, so it is logged and the price is used as its own base.
    const bool included = !taxes_->empty() && taxes_->back()->includedInPrice();
    double base = price_->doubleValue();
    if (included) {
        if (1 + rates == 0)
            Logging::warning(
                tarvelloModel,
                QStringLiteral("Product: tax rates sum to -1, price taken as its own base"));
        else
            base = base / (1 + rates);
    }
    for (const TaxPtr& tax : *taxes_)
        tax->recalculateTaxForAmount(base);
}

void Product::setTaxRate(double rate) {
    // Price times rate, rounded to cents: 50 at 0.16 gives an 8.00 line, merged by name.
    const double amount = DecimalNumber::roundCents(price_->doubleValue() * rate);
    auto tax = Tax::initWithAmount(amount, Limits::init(), std::nullopt, std::nullopt);
    tax->setRate(rate);
    addOrRemoveTax(tax);
}

void Product::addOrRemoveTax(const TaxPtr& tax) {
    Tax::addOrRemoveInList(*taxes_, tax);
}

void Product::removeTax(const TaxPtr& tax) {
    // A null tax is ignored, and only the first line with a matching name is removed.
    if (!tax)
        return;
    for (auto it = taxes_->begin(); it != taxes_->end(); ++it) {
        if ((*it)->name() == tax->name()) {
            taxes_->erase(it);
            return;
        }
    }
}

double Product::getTotalTaxRate() const {
    double total = 0;
    // Non-positive rates are skipped, so 0.16 and -0.04 total 0.16.
    for (const TaxPtr& tax : *taxes_) {
        if (tax->rate() > 0)
            total += tax->rate();
    }
    return total;
}

double Product::getPriceWithNoTax() const {
    return getPriceWithNoTaxInCurrency(Currency::instance()->code());
}

double Product::getTotalTax() const {
    return getTotalTaxInCurrency(Currency::instance()->code());
}

double Product::getPriceWithTax() const {
    return getPriceWithTaxInCurrency(Currency::instance()->code());
}

double Product::getPriceWithNoTaxInCurrency(const QString& saleCurrencyCode) const {
    double factor = 1;
    // Codes are compared as integers. When the product's own currency is the main one, the price
    // is divided by the rate: 100 at rate 20 gives 5. Otherwise it is multiplied, so 5 gives 100.
    // A non-positive, NaN or infinite rate logs a warning and leaves the factor at 1.
    const qint64 current = Values::lenientInteger(saleCurrencyCode);
    const qint64 own = Values::lenientInteger(currencyCode_);
    if (current != own) {
        const QVariantList currencies = AccountSettings::instance().currencies();
        const QVariantMap main = currencies.isEmpty() ? QVariantMap() : currencies.first().toMap();
        const double rate = Values::doubleValue(main.value(QStringLiteral("exchangeRate")));
        if (!(rate > 0) || !std::isfinite(rate)) {
            Logging::warning(tarvelloModel,
                             QStringLiteral("Product: exchange rate %1 of the main currency is not "
                                            "usable; price left unconverted")
                                 .arg(rate));
        } else if (Values::integerValue(main.value(QStringLiteral("code"))) == own) {
            factor = 1 / rate;
        } else {
            factor = rate;
        }
    }
    const double price = price_->doubleValue() * factor;
    // The result follows taxIncludedInPrice_ rather than the tax lines' own flags, and divides by
    // the positive-rate sum: 116 at 0.16 gives 100.
    return taxIncludedInPrice_ ? price / (1 + getTotalTaxRate()) : price;
}

double Product::getTotalTaxInCurrency(const QString& saleCurrencyCode) const {
    return getPriceWithNoTaxInCurrency(saleCurrencyCode) * getTotalTaxRate();
}

double Product::getPriceWithTaxInCurrency(const QString& saleCurrencyCode) const {
    return getPriceWithNoTaxInCurrency(saleCurrencyCode) + getTotalTaxInCurrency(saleCurrencyCode);
}

void Product::takeFieldsOf(const Product& source) {
    productId_ = source.productId_;
    // Price and tax list pointers are assigned, so both products share those objects.
    price_ = source.price_;
    name_ = source.name_;
    description_ = source.description_;
    taxes_ = source.taxes_;
    taxIncludedInPrice_ = source.taxIncludedInPrice_;
    image_ = source.image_;
    imageUrl_ = source.imageUrl_;
    categoryId_ = source.categoryId_;
    categoryName_ = source.categoryName_;
    backgroundColor_ = source.backgroundColor_;
    manageStock_ = source.manageStock_;
    sku_ = source.sku_;
    currentStock_ = source.currentStock_;
    minimumStockAlert_ = source.minimumStockAlert_;
    currencyCode_ = source.currencyCode_;
}

std::shared_ptr<Product> Product::copy() const {
    auto product = init();
    product->takeFieldsOf(*this);
    return product;
}

void Product::setProduct(const Product& source) {
    // Taking fields from itself is skipped.
    if (&source != this)
        takeFieldsOf(source);
}

std::shared_ptr<Product> Product::initWithProduct(const Product& source) {
    auto product = init();
    product->productId_ = source.productId_;
    // setPrice runs while the tax list is still the empty default, so no line is recalculated. The
    // new list holds the source's own Tax objects.
    product->setPrice(source.price_);
    product->name_ = source.name_;
    product->description_ = source.description_;
    product->taxes_ = std::make_shared<TaxList>(*source.taxes_);
    product->taxIncludedInPrice_ = source.taxIncludedInPrice_;
    // The pixels are copied outright, while the background colour stays at the default.
    product->image_ = source.image_.copy();
    product->imageUrl_ = source.imageUrl_;
    product->categoryId_ = source.categoryId_;
    product->categoryName_ = source.categoryName_;
    product->currencyCode_ = source.currencyCode_;
    product->manageStock_ = source.manageStock_;
    product->sku_ = source.sku_;
    product->currentStock_ = source.currentStock_;
    product->minimumStockAlert_ = source.minimumStockAlert_;
    return product;
}
