/*
 * Checks Sale as a sale being built: totals from lines, discounts, tax and tips, removing lines,
 * the description, reader fields held on the terminal, reset, copying, an operation in doubt,
 * location and the currency at creation. Totals are read after recalculateTotalAmount, since
 * addItem alone keeps only a running sum. The in-doubt cases follow one order: putInDoubt records
 * the operation and a copy of what was charged, the merchant changes the lines, and
 * doubtFoundCharged settles what stays against that copy. Some cases use the shared sale, which
 * the fixture resets around each case.
 */
#include "model/Sale.h"
#include "ModelFixture.h"
#include "model/Client.h"
#include "model/CreditCard.h"
#include "model/Terminal.h"
#include "platform/core/UserDefaults.h"
#include "session/User.h"

#include <functional>
#include <tuple>

namespace {

class SaleTest : public ModelTest {
protected:
    // A line of `quantity` units at `price`, tax excluded from the price unless said.
    static ItemPtr line(double price, int quantity = 1, double taxRate = 0,
                        bool taxIncluded = false) {
        auto item = Item::init();
        item->setQuantity(quantity);
        item->product()->setTaxIncludedInPrice(taxIncluded);
        // A rate of 0 is not set, so the product keeps the tax rate it starts with.
        if (taxRate > 0)
            item->product()->setTaxRate(taxRate);
        item->product()->setPrice(Amount::initWithDouble(price));
        return item;
    }
    // Sets both a fixed amount and a fraction; the totals skip a list entry that has both set, as
    // a case below checks.
    static DiscountPtr discount(const char* name, double amount, double percentage) {
        auto d = Discount::init();
        d->setName(name);
        d->setAmount(amount);
        d->setPercentage(percentage);
        return d;
    }
};

TEST_F(SaleTest, WorkedTotalsExample) {
    auto sale = Sale::init();
    auto b = line(5.55);
    b->setDiscountAmount(Amount::initWithDouble(0.55));
    sale->addItem(line(10.00, 3, 0.16));
    sale->addItem(b);
    EXPECT_EQ(sale->subtotal()->doubleValue(), 15.55); // running sum of one unit each
    // Recalculating gives 3 x 10.00 + 5.55 - 0.55 = 35.00, with tax only on the taxed line: 30.00
    // x 0.16 = 4.80.
    sale->recalculateTotalAmount();
    EXPECT_EQ(sale->subtotal()->getAmount(), "$ 35.00");
    EXPECT_EQ(sale->totalTaxAmount(), 4.80);

    sale->setDiscountPercentage(0.10);
    // The tip amount is cleared so the total takes its tip from the 15 % percentage.
    sale->setTipAmount(nullptr);
    sale->setTipPercentage(0.15);
    // 35.00 less 10 % is 31.50, plus 4.80 tax is 36.30; the 15 % tip on that is 5.445, rounded to
    // 5.45, so the total is 41.75.
    EXPECT_EQ(sale->total()->getAmount(), "$ 41.75");
    EXPECT_EQ(sale->total()->doubleValue(), 41.75);
}

TEST_F(SaleTest, DiscountListAppliesPercentagesBeforeFixedAmounts) {
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> discounts; // amount, percentage
        double subtotal;
    };
    // The subtotal starts at 100.00. 100 x 0.90 - 5 = 85 in either order, and 100 x 0.90 x 0.90 =
    // 81. An entry with both values set changes nothing, and a fixed 150 stops the subtotal at
    // 0.00.
    const Case cases[] = {
        {"10 % then 5.00", {{0, 0.10}, {5, 0}}, 85.00},
        {"5.00 then 10 %", {{5, 0}, {0, 0.10}}, 85.00},
        {"10 % twice", {{0, 0.10}, {0, 0.10}}, 81.00},
        {"both values set is skipped", {{5, 0.10}}, 100.00},
        {"fixed larger than the sale", {{150, 0}}, 0.00},
    };
    for (const Case& c : cases) {
        auto sale = Sale::init();
        sale->addItem(line(60));
        sale->addItem(line(40));
        int n = 0;
        for (const auto& [amount, percentage] : c.discounts)
            sale->discountList()->push_back(
                discount(QByteArray::number(n++).constData(), amount, percentage));
        sale->recalculateTotalAmount();
        EXPECT_EQ(sale->subtotal()->doubleValue(), c.subtotal) << c.name;
    }
}

TEST_F(SaleTest, TaxIsAddedOnlyForPricesThatExcludeIt) {
    struct Case {
        double price;
        bool included;
        const char* total;
    };
    // 116.00 with tax included stays 116.00, and 100.00 without it gets 16.00 added, reaching the
    // same total.
    const Case cases[] = {{116.00, true, "$ 116.00"}, {100.00, false, "$ 116.00"}};
    for (const Case& c : cases) {
        auto sale = Sale::init();
        sale->addItem(line(c.price, 1, 0.16, c.included));
        sale->recalculateTotalAmount();
        EXPECT_EQ(sale->total()->getAmount().toStdString(), c.total) << c.price;
    }
}

TEST_F(SaleTest, AmountToChargeIsExactAndNeverNegative) {
    auto sale = Sale::init();
    sale->addItem(line(9999999.99));
    sale->recalculateTotalAmount();
    sale->setTipPercentage(0.10);
    // 9,999,999.99 plus a 10 % tip of 999,999.999, rounded to 1,000,000.00, gives 10,999,999.99 to
    // the cent.
    EXPECT_EQ(sale->total()->getAmount(), "$ 10,999,999.99");

    sale->cleanTip();
    // With no tip, a fixed discount twice the sale brings the amount to charge down to 0, not
    // below.
    sale->setDiscountAmount(Amount::initWithDouble(20000000));
    EXPECT_EQ(sale->finalAmount(), 0);
    EXPECT_EQ(sale->total()->getAmount(), "$ 0.00");

    // A zero fixed discount object wins over the fraction; a tip that rounds to 0 leaves the
    // fraction.
    auto other = Sale::init();
    other->addItem(line(100));
    other->recalculateTotalAmount();
    other->setDiscountAmount(Amount::initWithDouble(0));
    other->setDiscountPercentage(0.10);
    other->setTipAmount(Amount::initWithDouble(0.004));
    other->setTipPercentage(0.10);
    // The 100.00 gets no discount and a 10 % tip of 10.00.
    EXPECT_EQ(other->total()->doubleValue(), 110.00);
}

TEST_F(SaleTest, TipsOutsideTheListGiveNothing) {
    auto sale = Sale::init();
    // With no tips list, every index gives 0.
    EXPECT_EQ(sale->getFloatTip(0), 0);
    sale->setTipsList(std::make_shared<std::vector<double>>(std::vector<double>{0.10, 0.125}));
    EXPECT_EQ(sale->getFloatTip(1), 0.125);
    // A whole percentage is written without decimals, and any other with two.
    EXPECT_EQ(sale->getStringTip(0), "10%");
    EXPECT_EQ(sale->getStringTip(1), "12.50%");
    // An exact half rounds to even, as C's printf does.
    sale->setTipsList(std::make_shared<std::vector<double>>(std::vector<double>{0.00125}));
    EXPECT_EQ(sale->getStringTip(0), "0.12%");
    // An index past the end or below zero gives 0 for the number and an empty text.
    EXPECT_EQ(sale->getFloatTip(2), 0);
    EXPECT_EQ(sale->getFloatTip(-1), 0);
    EXPECT_EQ(sale->getStringTip(7), "");
}

TEST_F(SaleTest, LinesAreRemovedByIdTextFirstMatchOnly) {
    auto sale = Sale::init();
    auto a = line(10);
    auto twin = Item::init();
    // The twin takes a's id text but a different price, so the two lines are not equal.
    twin->setItemId(std::make_shared<const QString>(a->itemId()));
    twin->product()->setPrice(Amount::initWithDouble(20));
    sale->addItem(a);
    sale->addItem(twin);
    EXPECT_FALSE(a->isEqual(*twin));
    // Removal matches by id text and stops at the first match, so asking to remove the twin
    // removes a, which comes first.
    sale->removeItems({twin});
    ASSERT_EQ(sale->items().size(), 1u);
    EXPECT_EQ(sale->items().front(), twin);
    // The subtotal follows at once: only the twin's 20.00 is left.
    EXPECT_EQ(sale->subtotal()->doubleValue(), 20.00);
}

TEST_F(SaleTest, DescriptionCountsUnitsAndShowsTheTotal) {
    auto sale = Sale::init();
    sale->addItem(line(10, 3));
    sale->addItem(line(10, 1));
    sale->recalculateTotalAmount();
    CreditCard read;
    read.setCardNumber("4111111111111234", "ANA RUIZ", "2812", "", "");
    read.setCvv2("123");
    // Paying with the card that was read keeps its CVV2 on the sale's card.
    sale->payWithCreditCard(read);
    EXPECT_TRUE(sale->paidWithCreditCard());
    EXPECT_EQ(sale->creditCard()->cvv2(), "123");
    // 3 + 1 units give "4 item/s", the card is named by its last four digits, and the total is 4 x
    // 10.00.
    EXPECT_EQ(sale->description(), "Sale for a total of 4 item/s and it was bought with a card "
                                   "finishing with 1234 for a total of $ 40.00");
    // With no card, the description says cash.
    sale->setCreditCard(nullptr);
    EXPECT_EQ(sale->description(),
              "Sale for a total of 4 item/s and it was bought with cash for a total of $ 40.00");
}

TEST_F(SaleTest, ReaderFieldsLiveOnTheTerminal) {
    auto sale = Sale::init();
    sale->setSelectedReader("dspread_pinpad");
    sale->setDeviceSerialNumber("MPOS-1");
    // Here the API id is the reader name up to the underscore; "magicpos" has none and is kept
    // whole.
    EXPECT_EQ(sale->getSelectedReaderAPIID(), "dspread");
    // The serial number is stored on the terminal as its partial serial number.
    EXPECT_EQ(sale->terminal()->partialSerialNumber(), "MPOS-1");
    auto copy = Sale::initWithSale(*sale);
    // initWithSale gives the copy a terminal of its own, so the source keeps "MPOS-1".
    copy->setDeviceSerialNumber("MPOS-2");
    EXPECT_EQ(sale->deviceSerialNumber(), "MPOS-1");
    sale->setSelectedReader("magicpos");
    EXPECT_EQ(sale->getSelectedReaderAPIID(), "magicpos");
    sale->cleanSale();
    // cleanSale empties the selected reader.
    EXPECT_EQ(sale->selectedReader(), "");
}

TEST_F(SaleTest, ResetKeepsTheOperationRecordFieldsAndClearsTheRest) {
    Sale& sale = Sale::sharedSale();
    // The shared sale is cleaned first so no other case's state is counted; the item list and
    // subtotal objects are kept to check that they survive the reset.
    sale.cleanSale();
    auto items = sale.itemList();
    auto subtotal = sale.subtotal();
    sale.addItem(line(10));
    sale.recalculateTotalAmount();
    sale.setSaleId(QVariant(1234));
    sale.setInstallmentId("inst-1");
    sale.setTerminalId("term-1");
    sale.setTrxId("trx-1");
    sale.setReferenceNumber("ref-1");
    sale.setCurrencyCode("840");
    sale.setTipAmount(Amount::initWithDouble(5));
    sale.setTipPercentage(0.1);
    sale.setDiscountPercentage(0.2);
    sale.setCustomResponse(QVariantMap{{"id", 1}});
    sale.setExternalReference(QString("host-ref"));
    sale.setAcceptedBins(QStringList{"411111"});
    sale.setForceInstallments(3);
    sale.setTrxType(TrxType::Refund);
    sale.setManualEntry(false);
    sale.setMaxTipAllowed(0.5);
    sale.setCustomDataValue("extra", 1);
    EXPECT_EQ(sale.saleId(), "1234");

    // cleanSale keeps the installment, terminal, transaction and reference ids and the currency
    // code, and puts every other field checked below back to its default.
    sale.cleanSale();
    EXPECT_EQ(sale.installmentId(), "inst-1");
    EXPECT_EQ(sale.terminalId(), "term-1");
    EXPECT_EQ(sale.trxId(), "trx-1");
    EXPECT_EQ(sale.referenceNumber(), "ref-1");
    EXPECT_EQ(sale.currencyCode(), "840");

    // The same list object is kept and emptied, so holders of it see the change.
    EXPECT_EQ(sale.itemList(), items);
    EXPECT_TRUE(sale.items().empty());
    EXPECT_TRUE(sale.taxes().empty());
    EXPECT_EQ(subtotal->doubleValue(), 0); // zeroed in place for whoever holds it
    EXPECT_EQ(sale.saleId(), "");
    EXPECT_EQ(sale.tipAmount(), nullptr);
    EXPECT_EQ(sale.tipPercentage(), 0);
    EXPECT_EQ(sale.discountPercentage(), 0);
    EXPECT_FALSE(sale.customResponse().has_value());
    EXPECT_FALSE(sale.externalReference().has_value());
    EXPECT_FALSE(sale.acceptedBins().has_value());
    EXPECT_FALSE(sale.forceInstallments().has_value());
    EXPECT_EQ(sale.email(), QString(""));
    EXPECT_EQ(sale.trxType(), TrxType::Sale);
    EXPECT_TRUE(sale.manualEntry());
    EXPECT_EQ(sale.maxTipAllowed(), 1.0);
    EXPECT_TRUE(sale.customData().isEmpty());
    // After the reset there is again a user with numeric country "484" and a client with country
    // "MX".
    ASSERT_NE(sale.user(), nullptr);
    EXPECT_EQ(sale.user()->countryCodeNumeric(), "484");
    ASSERT_NE(sale.client(), nullptr);
    EXPECT_EQ(sale.client()->country()->code(), "MX");
    // The reset works in place: the shared sale stays the same object.
    EXPECT_EQ(&Sale::sharedSale(), &sale);
}

TEST_F(SaleTest, HandOverCopySharesSomeObjectsAndNotOthers) {
    auto source = Sale::init();
    auto shared = line(10, 2);
    source->addItem(shared);
    source->addItem(line(5));
    source->discountList()->push_back(discount("promo", 0, 0.10));
    source->recalculateTotalAmount();
    // The subtotal is then set by hand to 24.995 to see how the copy rounds it.
    source->setSubtotal(Amount::initWithDouble(24.995));
    source->setTipAmount(Amount::initWithDouble(3));
    source->setUser(std::make_shared<User>());
    source->setSecurityToken(QString("token"));
    source->setEmvConfigurationVersion(7);
    source->setCustomResponse(QVariantMap{{"ok", true}});
    source->setJson(QVariantMap{{"buyer", QVariantMap{{"fullName", "Ana Ruiz"}}}});

    // initWithSale gives the copy new item and tax lists and a new subtotal, but the same discount
    // list, tip amount and card objects.
    auto copy = Sale::initWithSale(*source);
    EXPECT_NE(copy->itemList(), source->itemList());
    EXPECT_NE(copy->taxList(), source->taxList());
    EXPECT_EQ(copy->discountList(), source->discountList());
    EXPECT_EQ(copy->tipAmount(), source->tipAmount());
    EXPECT_EQ(copy->creditCard(), source->creditCard());
    EXPECT_NE(copy->subtotal(), source->subtotal());
    // The copied subtotal is rounded to cents, 24.995 to 25.00, whose decimal text is "25".
    EXPECT_EQ(copy->subtotal()->amountNumber().toString(), "25");

    // Removing from the copy's list leaves the source's list of two.
    copy->removeItems({shared});
    EXPECT_EQ(source->items().size(), 2u);
    // The lists are separate but the line objects are shared: the source's last line is the copy's
    // only one, so its new quantity shows in the copy.
    source->items().back()->setQuantity(4);
    EXPECT_EQ(copy->items().front()->quantity(), 4);

    // The user and the security token are not carried over, while the EMV version and the custom
    // response are.
    EXPECT_EQ(copy->user(), nullptr);
    EXPECT_EQ(copy->securityToken(), QString(""));
    EXPECT_EQ(copy->emvConfigurationVersion(), 7);
    EXPECT_EQ(copy->customResponse(), source->customResponse());
    ASSERT_NE(copy->client(), nullptr);
    // The copy's client is rebuilt from the buyer in the stored answer, as an object apart from
    // the source's.
    EXPECT_EQ(copy->client()->fullName(), "Ana Ruiz");
    EXPECT_NE(copy->client(), source->client());
}

// A sale in doubt of typed lines (44.00, 15.00 and 2 x 5.00) changed since in one way, then found
// approved: only what the lines come to beyond the 69.00 the approved sale charged stays, on the
// sale's own line objects, and the copy in doubt keeps what it charged. A line typed lower, given
// a discount, or removed and typed again leaves nothing; with nothing left the sale is done.
TEST_F(SaleTest, AnApprovedSaleInDoubtLeavesOnlyWhatItDidNotCharge) {
    struct Lines {
        ItemPtr typed, water, bread, added;
    };
    // Each row is a change made while the sale is in doubt, the lines expected to stay with their
    // units, and what they come to.
    struct Row {
        const char* change;
        std::function<void(Sale&, Lines&)> apply;
        // The lines that stay, each with its units; none: the sale is done.
        std::function<std::vector<std::pair<ItemPtr, int>>(const Lines&)> staying;
        const char* subtotal = "";
    };
    using Staying = std::vector<std::pair<ItemPtr, int>>;
    const std::vector<Row> rows{
        {"a line added",
         [](Sale& sale, Lines& l) {
             l.added = line(10);
             sale.addItem(l.added);
         },
         [](const Lines& l) {
             // 44.00 + 15.00 + 2 x 5.00 + 10.00 = 79.00, which is 10.00 beyond the 69.00 charged,
             // all of it on the new line.
             return Staying{{l.added, 1}};
         },
         "$ 10.00"},
        // A typed line stays for what it comes to beyond what was charged for it.
        {"a line typed higher",
         [](Sale&, Lines& l) { l.typed->product()->setPrice(Amount::initWithDouble(50)); },
         [](const Lines& l) {
             // 50 + 15 + 10 = 75 is 6.00 beyond 69, and the typed line stays at one unit for that
             // 6.00.
             return Staying{{l.typed, 1}};
         },
         "$ 6.00"},
        {"a line typed higher, its units raised",
         [](Sale& sale, Lines& l) {
             l.typed->product()->setPrice(Amount::initWithDouble(50));
             sale.updateItemQuantity(l.typed, 2);
         },
         [](const Lines& l) {
             // Two units of 50.00 are 100.00; less the 44.00 charged for that line, 56.00 is left
             // on one unit.
             return Staying{{l.typed, 1}};
         },
         "$ 56.00"},
        {"a line typed lower",
         [](Sale&, Lines& l) { l.typed->product()->setPrice(Amount::initWithDouble(15)); },
         [](const Lines&) { return Staying{}; }},
        {"a line given 10 % off", [](Sale&, Lines& l) { l.water->setDiscountPercentage(0.10); },
         [](const Lines&) { return Staying{}; }},
        {"a line given 4.00 off",
         [](Sale&, Lines& l) { l.typed->setDiscountAmount(Amount::initWithDouble(4)); },
         [](const Lines&) { return Staying{}; }},
        {"a quantity raised 1 to 2",
         [](Sale& sale, Lines& l) { sale.updateItemQuantity(l.water, 2); },
         [](const Lines& l) {
             // Water at 2 x 15.00 is 15.00 beyond what was charged, so one unit stays.
             return Staying{{l.water, 1}};
         },
         "$ 15.00"},
        {"a quantity raised 1 to 2 with 10 % off",
         [](Sale& sale, Lines& l) {
             sale.updateItemQuantity(l.water, 2);
             l.water->setDiscountPercentage(0.10);
         },
         [](const Lines& l) {
             // 2 x 15.00 x 0.90 = 27.00, less the 15.00 charged, leaves 12.00 on one unit.
             return Staying{{l.water, 1}};
         },
         "$ 12.00"},
        {"a quantity raised 2 to 5 beside a line added",
         [](Sale& sale, Lines& l) {
             sale.updateItemQuantity(l.bread, 5);
             l.added = line(10);
             sale.addItem(l.added);
         },
         [](const Lines& l) {
             // Three bread units of 5.00 and the new 10.00 line: 15.00 + 10.00 = 25.00.
             return Staying{{l.bread, 3}, {l.added, 1}};
         },
         "$ 25.00"},
        // The approved amount goes to the lines it charged first, then to the others in order.
        {"a line removed, a higher one typed",
         [](Sale& sale, Lines& l) {
             sale.removeItems({l.typed});
             l.added = line(50);
             sale.addItem(l.added);
         },
         [](const Lines& l) {
             // The 69.00 covers water and bread (25.00) first, then 44.00 of the new 50.00 line,
             // leaving 6.00.
             return Staying{{l.added, 1}};
         },
         "$ 6.00"},
        {"a line removed and typed again",
         [](Sale& sale, Lines& l) {
             sale.removeItems({l.typed});
             // The new 44.00 line brings the total back to 69.00, so nothing is left beyond it.
             sale.addItem(line(44));
         },
         [](const Lines&) { return Staying{}; }},
        {"all removed, a lower line typed",
         [](Sale& sale, Lines& l) {
             sale.removeItems({l.typed, l.water, l.bread});
             // 60.00 is below the 69.00 charged, so nothing stays.
             sale.addItem(line(60));
         },
         [](const Lines&) { return Staying{}; }},
        {"a quantity lowered", [](Sale& sale, Lines& l) { sale.updateItemQuantity(l.bread, 1); },
         [](const Lines&) { return Staying{}; }},
        {"a line removed", [](Sale& sale, Lines& l) { sale.removeItems({l.typed}); },
         [](const Lines&) { return Staying{}; }},
        {"a description only", [](Sale&, Lines& l) { l.typed->product()->setName("Café"); },
         [](const Lines&) { return Staying{}; }},
        {"nothing", [](Sale&, Lines&) {}, [](const Lines&) { return Staying{}; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.change);
        auto sale = Sale::init();
        // 44.00 + 15.00 + 2 x 5.00 = 69.00 is what the sale in doubt charged.
        Lines l{line(44), line(15), line(5, 2), nullptr};
        for (const ItemPtr& item : {l.typed, l.water, l.bread})
            sale->addItem(item);
        sale->recalculateTotalAmount();
        // putInDoubt records operation 7 and a copy of the sale as charged, which chargedInDoubt
        // returns.
        sale->putInDoubt(7);
        const SalePtr copy = sale->chargedInDoubt();
        ASSERT_NE(copy, nullptr);
        // The change comes after the copy is taken, so the copy keeps the lines as they were
        // charged.
        row.apply(*sale, l);

        // In every row, finding the operation approved drops both the operation and the copy.
        sale->doubtFoundCharged("1234");
        EXPECT_EQ(sale->unsettledOperation(), std::nullopt);
        EXPECT_EQ(sale->chargedInDoubt(), nullptr);
        const Staying staying = row.staying(l);
        if (staying.empty()) {
            EXPECT_TRUE(sale->isDone());
            EXPECT_FALSE(sale->staysWithMerchant());
            // With nothing left, the sale is done under the approved id.
            EXPECT_EQ(sale->saleId(), "1234");
        } else {
            EXPECT_FALSE(sale->isDone());
            EXPECT_TRUE(sale->staysWithMerchant());
            // With something left, the sale stays with the merchant and still has no id.
            EXPECT_EQ(sale->saleId(), "");
            Staying held;
            for (const ItemPtr& item : sale->items())
                held.emplace_back(item, item->quantity());
            EXPECT_EQ(held, staying);
            EXPECT_EQ(sale->subtotal()->getAmount(), row.subtotal);
            EXPECT_EQ(sale->total()->getAmount(), row.subtotal);
            // What each line comes to as it is sent adds up to what stays.
            DecimalNumber sent;
            for (const ItemPtr& item : sale->items())
                sent = sent.plus(item->lineAmount());
            // Summing each line's lineAmount checks that the lines themselves carry the reduced
            // amounts, not only the subtotal.
            EXPECT_EQ(sale->amountOf(sent)->getAmount(), row.subtotal);
        }
        // The copy charged 44.00, 15.00 and 2 x 5.00, whatever the sale's lines became.
        ASSERT_EQ(copy->items().size(), 3u);
        EXPECT_EQ(copy->items().at(1)->quantity(), 1);
        EXPECT_EQ(copy->items().at(2)->quantity(), 2);
        EXPECT_EQ(copy->items().at(0)->product()->price()->doubleValue(), 44);
    }
}

// A line with a fixed discount of its own whose units were raised keeps the units added, without
// that discount: the approved sale took it.
TEST_F(SaleTest, RaisedUnitsOfAnApprovedSaleInDoubtLeaveItsFixedDiscountWithIt) {
    auto sale = Sale::init();
    const ItemPtr water = line(15);
    water->setDiscountAmount(Amount::initWithDouble(3));
    sale->addItem(water);
    sale->putInDoubt(7);
    // 15.00 less 3.00 was charged as 12.00; raised to two units, the line keeps one unit at 15.00
    // with no discount.
    sale->updateItemQuantity(water, 2);
    sale->doubtFoundCharged("1234");
    ASSERT_EQ(sale->items().size(), 1u);
    EXPECT_EQ(sale->items().front(), water);
    EXPECT_EQ(water->quantity(), 1);
    EXPECT_EQ(sale->subtotal()->getAmount(), "$ 15.00");
}

// A sale in doubt of one "Agua" (15.00, product 7) and a typed 44.00, found approved after the
// merchant changed the Agua's lines: what was charged for the Agua goes to its lines first, in
// the order they stand; a line reached in part stays at its own price and the merchant's discount
// for the units that stay, with the part of them already charged held apart.
TEST_F(SaleTest, AnApprovedSaleInDoubtIsSettledOnTheProductsLinesFirst) {
    // agua builds a line of product "7", so lines made apart from each other count as the same
    // product.
    const auto agua = [](int units, double price = 15) {
        ItemPtr item = line(price, units);
        item->product()->setProductId("7");
        return item;
    };
    // A line that stays: its index among the Agua's lines now, units, the merchant's fixed
    // discount and fraction, and what was charged of it already.
    using Stays = std::tuple<size_t, int, double, double, const char*>;
    struct Row {
        const char* change;
        // The Agua in doubt: units of 15.00 less this fixed discount and this fraction.
        int chargedUnits;
        double chargedOff;
        double chargedFraction;
        // The Agua's lines now, each as units, price, fixed discount and fraction off.
        std::vector<std::tuple<int, double, double, double>> now;
        std::vector<Stays> staying;
        const char* amount = "";
    };
    // Traces: two at 20.00 are 40.00, less the 15.00 charged, leaving 25.00 on two units with "15"
    // charged already. Two at 10.00 are 20.00, leaving 5.00 on one unit with "5" charged. 13.50
    // charged at 10 % off against a full 15.00 now leaves 1.50. Two at half off come to 15.00, so
    // nothing is left.
    const std::vector<Row> rows{
        {"removed and tapped again", 1, 0, 0, {{1, 15, 0, 0}}, {}},
        {"10 % off its line", 1, 0, 0, {{1, 15, 0, 0.10}}, {}},
        {"3.00 off, then two units with 6.00 off",
         1,
         3,
         0,
         {{2, 15, 6, 0}},
         {{0, 2, 6, 0, "12"}},
         "$ 12.00"},
        {"a unit added", 1, 0, 0, {{2, 15, 0, 0}}, {{0, 1, 0, 0, "0"}}, "$ 15.00"},
        {"a unit added on a line of its own",
         1,
         0,
         0,
         {{1, 15, 0, 0}, {1, 15, 0, 0}},
         {{1, 1, 0, 0, "0"}},
         "$ 15.00"},
        {"split in two lines, one unit more",
         1,
         0,
         0,
         {{2, 15, 0, 0}, {1, 15, 0, 0}},
         {{0, 1, 0, 0, "0"}, {1, 1, 0, 0, "0"}},
         "$ 30.00"},
        {"a unit added at a lower price", 1, 0, 0, {{2, 10, 0, 0}}, {{0, 1, 0, 0, "5"}}, "$ 5.00"},
        {"a unit added, half off both", 1, 0, 0, {{2, 15, 0, 0.5}}, {}},
        {"a unit added at a higher price",
         1,
         0,
         0,
         {{2, 20, 0, 0}},
         {{0, 2, 0, 0, "15"}},
         "$ 25.00"},
        {"its line removed", 1, 0, 0, {}, {}},
        // The merchant's discount stays with the units that stay, as the merchant left it.
        {"10 % off, then taken off", 1, 0, 0.10, {{1, 15, 0, 0}}, {{0, 1, 0, 0, "13.5"}}, "$ 1.50"},
        {"two at 10 % off, a third tapped",
         2,
         0,
         0.10,
         {{3, 15, 0, 0.10}},
         {{0, 1, 0, 0.10, "0"}},
         "$ 13.50"},
        {"two more tapped at 40 % off",
         1,
         0,
         0,
         {{3, 15, 0, 0.40}},
         {{0, 2, 0, 0.40, "6"}},
         "$ 12.00"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.change);
        auto sale = Sale::init();
        const ItemPtr typed = line(44);
        // The Agua in doubt is charged with its fixed discount and fraction set before putInDoubt.
        ItemPtr water = agua(row.chargedUnits);
        water->setDiscountAmount(Amount::initWithDouble(row.chargedOff));
        water->setDiscountPercentage(row.chargedFraction);
        sale->addItem(typed);
        sale->addItem(water);
        sale->recalculateTotalAmount();
        sale->putInDoubt(7);
        // Right after putInDoubt the charged Agua line is removed and the current lines are added
        // as new objects, so the charge can only reach them through their product.
        sale->removeItems({water});
        std::vector<ItemPtr> lines;
        for (const auto& [units, price, off, fraction] : row.now) {
            lines.push_back(agua(units, price));
            lines.back()->setDiscountAmount(Amount::initWithDouble(off));
            lines.back()->setDiscountPercentage(fraction);
            sale->addItem(lines.back());
        }
        sale->recalculateTotalAmount();

        sale->doubtFoundCharged("1234");
        if (row.staying.empty()) {
            EXPECT_TRUE(sale->isDone());
            continue;
        }
        EXPECT_FALSE(sale->isDone());
        ASSERT_EQ(sale->items().size(), row.staying.size());
        for (size_t i = 0; i < row.staying.size(); ++i) {
            const auto& [index, units, off, fraction, charged] = row.staying[i];
            const ItemPtr& stays = sale->items().at(i);
            EXPECT_EQ(stays, lines.at(index));
            EXPECT_EQ(stays->quantity(), units);
            EXPECT_EQ(stays->discountAmount()->doubleValue(), off);
            EXPECT_EQ(stays->discountPercentage(), fraction);
            // chargedAlready is a decimal whose text drops trailing zeros, as in "13.5" and "0".
            EXPECT_EQ(stays->chargedAlready().toString(), charged);
        }
        EXPECT_EQ(sale->subtotal()->getAmount(), row.amount);
        EXPECT_EQ(sale->total()->getAmount(), row.amount);
    }
}

// A catalog line that stays at the merchant's percentage takes the next units at it, and one
// fewer never brings it below 0.00.
TEST_F(SaleTest, WhatStaysOfAnApprovedSaleKeepsTheMerchantsPricing) {
    auto sale = Sale::init();
    ItemPtr water = line(15, 2);
    water->product()->setProductId("7");
    water->setDiscountPercentage(0.10);
    sale->addItem(water);
    sale->recalculateTotalAmount();
    sale->putInDoubt(7);
    // 2 x 15.00 at 10 % off charged 27.00; three units come to 40.50, so one unit stays for 13.50
    // at 10 % off.
    sale->updateItemQuantity(water, 3);
    sale->doubtFoundCharged("1234");
    ASSERT_EQ(sale->items(), ItemList{water});
    // Back at two units, each at 13.50 with 10 % off: 27.00.
    sale->updateItemQuantity(water, 2);
    EXPECT_EQ(sale->total()->getAmount(), "$ 27.00");

    auto other = Sale::init();
    ItemPtr agua = line(15, 1);
    agua->product()->setProductId("7");
    other->addItem(agua);
    other->recalculateTotalAmount();
    other->putInDoubt(8);
    other->updateItemQuantity(agua, 3);
    agua->setDiscountPercentage(0.40);
    // One 15.00 Agua was charged, and three units at 40 % off come to 27.00.
    other->recalculateTotalAmount();
    other->doubtFoundCharged("1235");
    ASSERT_EQ(other->items(), ItemList{agua});
    // 27.00 - 15.00 = 12.00 stays on two units, with 6.00 of them already charged.
    EXPECT_EQ(other->total()->getAmount(), "$ 12.00");
    other->updateItemQuantity(agua, 1);
    // One unit at 40 % off is 9.00, less the 6.00 already charged: 3.00.
    EXPECT_EQ(other->total()->getAmount(), "$ 3.00");
    EXPECT_EQ(agua->lineAmount().toString(), "3");
}

// Emptying a sale in doubt keeps its operation in doubt: a new sale typed then is asked about
// first, and found approved, keeps only what it comes to beyond what was approved. Only the
// session's end forgets the operation, and a sale settled is cleaned as any other.
TEST_F(SaleTest, AnOperationInDoubtOutlivesTheSalesLines) {
    auto sale = Sale::init();
    sale->addItem(line(20));
    sale->putInDoubt(7);
    // cleanSale empties the lines but keeps operation 7 in doubt.
    sale->cleanSale();
    EXPECT_TRUE(sale->items().empty());
    EXPECT_EQ(sale->unsettledOperation(), 7);
    EXPECT_TRUE(sale->staysWithMerchant());
    const ItemPtr typed = line(30);
    sale->addItem(typed);
    sale->recalculateTotalAmount();
    // The new 30.00 line is 10.00 beyond the 20.00 charged in doubt, so it stays at that amount.
    sale->doubtFoundCharged("1234");
    EXPECT_EQ(sale->items(), ItemList{typed});
    EXPECT_EQ(sale->subtotal()->getAmount(), "$ 10.00");

    // Setting an id makes the sale done, and cleaning a done sale no longer keeps it with the
    // merchant.
    sale->setSaleId("1235");
    ASSERT_TRUE(sale->isDone());
    sale->cleanSale();
    EXPECT_FALSE(sale->staysWithMerchant()) << "a settled sale is the next one's too";

    sale->addItem(line(20));
    sale->putInDoubt(8);
    sale->cleanSale();
    // A clean alone keeps operation 8; forgetOperationInDoubt is what drops it and the charged
    // copy.
    sale->forgetOperationInDoubt();
    EXPECT_EQ(sale->unsettledOperation(), std::nullopt);
    EXPECT_EQ(sale->chargedInDoubt(), nullptr);
    EXPECT_FALSE(sale->staysWithMerchant());
}

// A case that ends with the shared sale in doubt hands the next case none: the reset every fixture
// starts and ends with drops the operation with the lines, and a reset of the user alone ends the
// session, which drops it too.
TEST_F(SaleTest, TheSuitesResetOfTheSharedSaleLeavesNoOperationInDoubt) {
    Sale& shared = Sale::sharedSale();
    // One pass resets the sale part and the other resets without it. parts.sale decides whether
    // the lines are emptied, and either way the operation in doubt goes.
    for (const SessionParts parts : {SessionParts{.sale = true}, SessionParts{}}) {
        shared.addItem(line(20));
        shared.putInDoubt(1000);
        ASSERT_TRUE(shared.staysWithMerchant());
        resetSession(parts);
        EXPECT_EQ(shared.items().empty(), parts.sale);
        EXPECT_EQ(shared.unsettledOperation(), std::nullopt);
        EXPECT_EQ(shared.chargedInDoubt(), nullptr);
        EXPECT_FALSE(shared.staysWithMerchant());
        // Each pass ends with a full sale reset so the next one starts empty.
        resetSession({.sale = true});
    }
}

TEST_F(SaleTest, LocationStartsInvalidFollowsFixesAndIsAskedOnce) {
    // Creating a sale records "Y" under "locationServicesRequested" and starts the location
    // provider once.
    auto sale = Sale::init();
    EXPECT_EQ(UserDefaults::standardUserDefaults().stringForKey("locationServicesRequested"), "Y");
    EXPECT_FALSE(sale->locationCoordinates().isValid());
    // Before any fix the coordinates are -180 and -180, which count as invalid.
    EXPECT_EQ(sale->locationCoordinates().latitude, -180);
    EXPECT_EQ(sale->locationCoordinates().longitude, -180);
    FakeLocationProvider* provider = locations->last;
    EXPECT_EQ(provider->starts, 1);

    sale->cleanSale();
    EXPECT_EQ(sale->locationCoordinates().latitude, 0); // no fix known yet

    // A fix sent by the provider reaches the sale's coordinates at once.
    provider->sendFix({19.43, -99.13});
    EXPECT_EQ(sale->locationCoordinates().latitude, 19.43);
    EXPECT_EQ(sale->locationCoordinates().longitude, -99.13);

    // A copy that outlives its source no longer receives the shared source's fixes.
    auto copy = sale->copy();
    // The copy shares the source's location manager.
    EXPECT_EQ(copy->locationManager(), sale->locationManager());
    sale.reset();
    provider->sendFix({1, 2});
    EXPECT_EQ(copy->locationCoordinates().latitude, 19.43);
}

TEST_F(SaleTest, NewSaleTakesTheCurrencyCodeInForceAtCreation) {
    // The currency is set before init and reset after it, so the check shows that the sale took
    // the code at creation.
    Currency::instance()->setCurrencyFormat("USD", "840", "Dólares");
    auto sale = Sale::init();
    Currency::instance()->reset();
    EXPECT_EQ(sale->currencyCode(), "840");
    EXPECT_EQ(sale->subtotal()->doubleValue(), 0);
    // A new sale also starts with a zero subtotal, a battery charge of 1.0 and no reader.
    EXPECT_EQ(sale->deviceBatteryCharge(), 1.0);
    EXPECT_EQ(sale->getSelectedReaderAPIID(), "");
}

} // namespace
