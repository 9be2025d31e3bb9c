#pragma once

#include "model/Product.h"
#include "model/values/Amount.h"

#include <QString>
#include <QVariant>
#include <memory>

// One line of a sale: a product (from the catalog or a typed amount), a quantity and an
// optional line discount. Lines are shared by reference; a line's identity is its id object,
// which copies made with initWithItem() share.
class Item {
public:
    Item();
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;

    static std::shared_ptr<Item> init() { return std::make_shared<Item>(); }
    // A new line with a copy of the source's product, the same quantity and fraction, the same
    // discount amount object and the same id object.
    static std::shared_ptr<Item> initWithItem(const Item& source);
    // A line from a sale record's line dictionary; none for a missing or non-object value.
    static std::shared_ptr<Item> fromDictionary(const QVariant& dictionary);

    // The whole line (unit figures times quantity), in the currency in force.
    double getTotalTax() const;
    double getPriceWithNoTax() const;
    double getPriceWithTax() const;
    // Price with tax less the line discount: the discount amount when present, else the
    // fraction of the price with tax.
    double getPriceWithTaxAndDiscount() const;
    // The same in the currency of the code given: the currency of the sale the line is in.
    double getTotalTaxInCurrency(const QString& saleCurrencyCode) const;
    double getPriceWithNoTaxInCurrency(const QString& saleCurrencyCode) const;
    double getPriceWithTaxInCurrency(const QString& saleCurrencyCode) const;
    double getPriceWithTaxAndDiscountInCurrency(const QString& saleCurrencyCode) const;

    // The line as the sale counts and sends it. Gross: the product's price as stored, to cents,
    // times the quantity. Discount: what the line takes off, the merchant's discount and what an
    // approved sale charged of it already. Amount: the gross less that discount, never below
    // 0.00, so the lines sent add up to the total.
    DecimalNumber grossAmount() const;
    DecimalNumber lineDiscount() const { return discountOn(grossAmount()); }
    DecimalNumber lineAmount() const { return amountOn(grossAmount()); }
    // What the line takes off `base`: the merchant's discount and what was charged already,
    // together never more than `base`.
    DecimalNumber discountOn(const DecimalNumber& base) const;
    // `base` less what the line takes off it.
    DecimalNumber amountOn(const DecimalNumber& base) const { return base.minus(discountOn(base)); }
    // What `units` units of the line come to less the merchant's discount, before what was
    // charged already.
    DecimalNumber merchantAmountOf(int units) const;

    // True when both lines hold the very same id object.
    bool isEqual(const Item& other) const { return itemId_ == other.itemId_; }
    QString description() const;

    ProductPtr product() const { return product_; }
    void setProduct(ProductPtr value) { product_ = value ? std::move(value) : Product::init(); }
    int quantity() const { return quantity_; }
    void setQuantity(int value) { quantity_ = value; }
    // Whether the merchant gave the line a discount (an amount or a fraction).
    bool hasMerchantDiscount() const;
    double discountPercentage() const { return discountPercentage_; }
    void setDiscountPercentage(double value) { discountPercentage_ = value; }
    // None when the line has no discount amount object.
    AmountPtr discountAmount() const { return discountAmount_; }
    void setDiscountAmount(AmountPtr value) { discountAmount_ = std::move(value); }
    QString itemId() const { return itemId_ ? *itemId_ : QString(); }
    std::shared_ptr<const QString> itemIdObject() const { return itemId_; }
    void setItemId(std::shared_ptr<const QString> value) { itemId_ = std::move(value); }
    bool isCustomAmount() const { return isCustomAmount_; }
    void setIsCustomAmount(bool value) { isCustomAmount_ = value; }
    AmountPtr totalAmount() const { return totalAmount_; }
    void setTotalAmount(AmountPtr value) { totalAmount_ = std::move(value); }
    // What an approved sale charged of the line already: the line comes to that much less, and
    // no discount the merchant gives or takes off changes it.
    DecimalNumber chargedAlready() const { return chargedAlready_; }
    void setChargedAlready(const DecimalNumber& value) { chargedAlready_ = value; }

private:
    DecimalNumber grossOf(int units) const;
    // The merchant's discount on `base`: the discount amount plus the discount fraction of
    // `base`, rounded to cents; never more than `base`, so a line takes nothing off another.
    DecimalNumber merchantDiscountOn(const DecimalNumber& base) const;

    ProductPtr product_;
    int quantity_ = 1;
    double discountPercentage_ = 0;
    AmountPtr discountAmount_;
    std::shared_ptr<const QString> itemId_;
    bool isCustomAmount_ = false;
    AmountPtr totalAmount_;
    DecimalNumber chargedAlready_;
};

using ItemPtr = std::shared_ptr<Item>;
