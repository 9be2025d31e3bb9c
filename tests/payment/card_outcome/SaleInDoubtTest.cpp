#include "CardOutcomeFixture.h"

#include "api/BackEndCatalogSource.h"
#include "catalog/CatalogInputBigController.h"
#include "catalog/CatalogSaleEditItemController.h"
#include "catalog/CatalogSaleItemDiscountController.h"
#include "catalog/EditIndividualSaleController.h"
#include "catalog/IndividualSaleCell.h"
#include "model/SalePaymentFields.h"
#include "payment/flow/InstallmentsViewController.h"
#include "payment/flow/PaymentViewController.h"
#include "support/HeldReplyReads.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace cardoutcome;

namespace {

// Where the back end holds the sale in doubt when it answers again.
enum class HeldAs {
    Approved,   // as the lost report left it
    Reversed,   // reversed meanwhile
    Pending,    // never confirmed
    Unanswered, // as left, but the first look-up after the doubt goes unanswered too
    // Pending, but the first reversal after the doubt is refused: its look-up finds it pending.
    PendingUnreversed,
};
// How the merchant charges the same sale again.
enum class ChargedBy {
    Card,
    Cash,
    // The card method, but no card: the merchant leaves the card-reading screen for the tab bar.
    NoCard,
};
// The road the card sale took to the card-reading screen, where the merchant charges it again
// once OK has left them one screen back.
enum class Road {
    Methods,   // the card method on the payment methods
    BankPlan,  // Banco Sur's plan picker, its plan of one payment 10 % off
    CardPlans, // Tarjeta Norte's list of plans, its "1 cuota"
};
// Where the merchant goes before charging it again.
enum class Before {
    Nothing,    // taps a method on the payment methods left on show
    Keypad,     // goes back to the keypad tab, then "Cobrar" with nothing typed
    TypedAgain, // goes back to the keypad tab, types the amount again, then "Cobrar"
    // 20.00 in doubt: goes back to the keypad tab, erases the amount and types 15.00, then
    // "Cobrar".
    Retyped,
    // 20.00 in doubt: goes back to the keypad tab, types a "0" on it (200.00), then "Cobrar".
    ZeroTyped,
    // 44.00 in doubt: 10 % given on its line in the cart, then "Cobrar".
    TypedPercentOff,
    // 44.00 in doubt: 4.00 off its line in the cart, then "Cobrar".
    TypedAmountOff,
    // Goes back to the keypad tab, gives the line a description, then "Cobrar".
    Described,
    // Goes back to the keypad tab, closes the line with its add button, types 10.00, then
    // "Cobrar".
    LineAdded,
    // Two lines in doubt (44.00, "+", 10.00): back on the keypad tab, its add button and 5.00
    // typed, then "Cobrar".
    ThirdLine,
    // Goes back to the tab bar, taps "Agua" (15.00) on the catalog tab, then "Cobrar".
    ProductAdded,
    // One "Agua" (15.00) in doubt from the catalog tab: "Agua" tapped again there, then "Cobrar".
    UnitAdded,
    // Two lines in doubt (44.00, "+", 10.00): the 10.00 removed in the cart, then "Cobrar".
    RemovedInCart,
    // On the pad's amount keypad (20.00, "+", then 24.00 charged): goes back to that keypad,
    // then its charge button with nothing typed.
    PadKeypad,
    // The same, a "0" typed on that keypad's line (240.00), then its charge button.
    PadZeroTyped,
    // 44.00 and an "Agua" in doubt: the Agua removed in the cart, tapped again on the catalog
    // tab, then "Cobrar".
    TappedAgain,
    // One "Agua" in doubt: 10 % given on its line in the cart, then "Cobrar".
    DiscountGiven,
    // One "Agua" with 3.00 off in doubt: 6.00 off its line in the cart, "Agua" tapped again (two
    // units with 6.00 off), then "Cobrar".
    DiscountedUnitsAdded,
    // 20.00 in doubt: the cart emptied ("Vaciar carrito"), 5.00 typed, then "Cobrar".
    CartEmptied,
    // The same, 30.00 typed.
    EmptiedTypedHigher,
    // 20.00 in doubt: its only line removed in the cart, "Agua" tapped, then "Cobrar".
    OnlyLineReplaced,
    // 20.00 and 24.00 in doubt: the 20.00 removed in the cart, a new line of 20.00 typed (the add
    // button, then its keys), then "Cobrar".
    RemovedTypedAgain,
    // An "Agua" and a "Café americano" in doubt: the café removed in the cart, "Agua" tapped twice,
    // then "Cobrar".
    ProductReplaced,
    // One "Agua" at 10 % off in doubt: its discount taken off in the cart, then "Cobrar".
    DiscountTakenOff,
    // Two "Agua" at 10 % off in doubt: a third tapped, then "Cobrar"; found approved, a fourth
    // tapped onto what stays.
    UnitsAtPercentage,
    // On the pad (20.00, "+", 24.00 in doubt): the amount card's erase button, 24.00 typed, then
    // its charge button.
    PadErased,
    // The same, 15.00 typed.
    PadErasedLower,
    // One "Café americano" at 20 % off in doubt: its discount taken off in the cart, then
    // "Cobrar"; found approved, the discount editor of what stays reset, then what stays charged.
    ChargedPartReset,
    // The same, 20 % given in that editor instead.
    ChargedPartPercentOff,
    // The same, 6.00 off typed in its amount segment instead.
    ChargedPartAmountOff,
};

const char* named(HeldAs held) {
    switch (held) {
    case HeldAs::Approved:
        return "approved";
    case HeldAs::Reversed:
        return "reversed";
    case HeldAs::Pending:
        return "pending";
    case HeldAs::Unanswered:
        return "approved, its first look-up unanswered";
    case HeldAs::PendingUnreversed:
        return "pending, its first reversal refused";
    }
    return "";
}

struct DoubtRow {
    Reading reading;
    HeldAs held;
    ChargedBy again;
    bool aboveTheLimit = false; // 300.00 on a chip card that asks for a signature
    Before before = Before::Nothing;
    Road road = Road::Methods;
};

std::string describe(const DoubtRow& row) {
    const char* before =
        row.before == Before::Keypad            ? ", back on the keypad"
        : row.before == Before::TypedAgain      ? ", typed again on the keypad"
        : row.before == Before::Retyped         ? ", 15.00 typed over it"
        : row.before == Before::ZeroTyped       ? ", a 0 typed on it"
        : row.before == Before::TypedPercentOff ? ", given 10 % off"
        : row.before == Before::TypedAmountOff  ? ", given 4.00 off"
        : row.before == Before::Described       ? ", its line described"
        : row.before == Before::LineAdded       ? ", a line of 10.00 added"
        : row.before == Before::ThirdLine       ? ", two lines, a third of 5.00 added"
        : row.before == Before::ProductAdded    ? ", a catalog line added"
        : row.before == Before::UnitAdded       ? ", a catalog line, a unit added"
        : row.before == Before::RemovedInCart   ? ", two lines, one removed in the cart"
        : row.before == Before::PadKeypad       ? ", on the pad, back on its keypad"
        : row.before == Before::PadZeroTyped    ? ", on the pad, a 0 typed on its keypad's line"
        : row.before == Before::TappedAgain
            ? ", a catalog line removed in the cart and tapped again"
        : row.before == Before::DiscountGiven ? ", a catalog line given 10 % off"
        : row.before == Before::DiscountedUnitsAdded
            ? ", a discounted catalog line, a unit and a discount added"
        : row.before == Before::CartEmptied        ? ", the cart emptied, 5.00 typed"
        : row.before == Before::EmptiedTypedHigher ? ", the cart emptied, 30.00 typed"
        : row.before == Before::OnlyLineReplaced  ? ", its only line removed, a catalog line tapped"
        : row.before == Before::RemovedTypedAgain ? ", two lines, one removed and typed again"
        : row.before == Before::ProductReplaced
            ? ", two catalog lines, one removed and the other's units added"
        : row.before == Before::DiscountTakenOff ? ", a catalog line's discount taken off"
        : row.before == Before::UnitsAtPercentage
            ? ", a catalog line at 10 %, a unit added before and after"
        : row.before == Before::PadErased      ? ", on the pad, its line erased and typed again"
        : row.before == Before::PadErasedLower ? ", on the pad, its line erased and typed lower"
        : row.before == Before::ChargedPartReset
            ? ", a catalog line's discount taken off, its part charged then reset"
        : row.before == Before::ChargedPartPercentOff
            ? ", a catalog line's discount taken off, its part charged then given 20 %"
        : row.before == Before::ChargedPartAmountOff
            ? ", a catalog line's discount taken off, its part charged then given 6.00 off"
            : "";
    const char* road = row.road == Road::BankPlan    ? " through a bank's plan picker"
                       : row.road == Road::CardPlans ? " through a card's plan list"
                                                     : "";
    const char* again = row.again == ChargedBy::Card   ? "card"
                        : row.again == ChargedBy::Cash ? "cash"
                                                       : "card, none presented";
    return std::string(named(row.reading)) + " sale" + (row.aboveTheLimit ? " of 300.00" : "") +
           road + " in doubt, held " + named(row.held) + before + ", charged again by " + again;
}

// What the merchant does in the cart to the line at `row`: removes it, gives it a discount (a
// percentage or an amount, typed on the discount editor's keys; none typed takes it off), takes
// one unit off or adds one in its quantity editor, or empties the whole cart. When `charged` is
// given, the discount editor opens on no discount of the merchant's, showing that much charged
// already.
struct CartEdit {
    enum Kind { Remove, PercentOff, AmountOff, FewerUnits, MoreUnits, Empty } kind;
    int row = 0;
    const char* typed = "";
    const char* charged = nullptr;
};

// What the merchant does to the sale in doubt (Before), and what it leads to: the sale in doubt
// when it is not 44.00 typed (the taps on the tab bar, the cart's edits, then "Cobrar", and what
// the back end registers); the cart's edits, the taps on the tab bar, the keypad and the summary
// then; what a new charge would be for (none: the sale in doubt's amount); what stays when the
// one in doubt is found approved, the keypad then when it shows another amount and the units that
// stay when more than one; taps on the tab bar and the cart's edits after that, and what the sale
// then charges ("0.00": nothing more); and what the back end then holds approved in all (none: the
// sale in doubt's amount).
struct KeypadEdit {
    Before before;
    QStringList taps;
    const char* keypad;
    const char* total;
    int units = 1;
    const char* description = nullptr;
    std::vector<CartEdit> cart = {};
    const char* newCharge = nullptr;
    const char* changed = nullptr;
    const char* typedThen = nullptr;
    int unitsThen = 1;
    QStringList tapsThen = {};
    std::vector<CartEdit> cartThen = {};
    const char* chargedThen = nullptr;
    const char* inAll = nullptr;
    QStringList sold = {};
    std::vector<CartEdit> soldCart = {};
    const char* amount = nullptr;
};

// A "Café americano" at 20 % off in doubt (30.80), its discount taken off since: 7.70 stays, and
// the merchant then makes `then` in its discount editor, which charges `chargedThen` (none: the
// 7.70) and leaves `inAll` approved.
KeypadEdit chargedPartEdit(Before before, const CartEdit& then, const char* chargedThen,
                           const char* inAll) {
    return {.before = before,
            .taps = {},
            .keypad = "$ 0.00",
            .total = "$ 38.50",
            .cart = {{CartEdit::PercentOff, 0, ""}},
            .newCharge = "38.50",
            .changed = "7.70",
            .typedThen = "0.00",
            .cartThen = {then},
            .chargedThen = chargedThen,
            .inAll = inAll,
            .sold = {"Café americano"},
            .soldCart = {{CartEdit::PercentOff, 0, "20"}},
            .amount = "30.80"};
}

const KeypadEdit* keypadEditFor(Before before) {
    static const KeypadEdit edits[] = {
        {Before::Keypad, {}, "$ 44.00", "$ 44.00"},
        // The amount typed again goes on with the sale's line: what it adds to the 44.00 stays.
        {.before = Before::TypedAgain,
         .taps = {"4", "4", "0", "0"},
         .keypad = "$ 440,044.00",
         .total = "$ 440,044.00",
         .newCharge = "440,044.00",
         .changed = "440,000.00",
         .inAll = "440044.00"},
        // A line typed lower or given a discount adds nothing to what was charged for it.
        {.before = Before::Retyped,
         .taps = {"erase", "erase", "erase", "erase", "1", "5", "0", "0"},
         .keypad = "$ 15.00",
         .total = "$ 15.00",
         .newCharge = "15.00",
         .sold = {"2", "0", "0", "0"},
         .amount = "20.00"},
        {.before = Before::ZeroTyped,
         .taps = {"0"},
         .keypad = "$ 200.00",
         .total = "$ 200.00",
         .newCharge = "200.00",
         .changed = "180.00",
         .inAll = "200.00",
         .sold = {"2", "0", "0", "0"},
         .amount = "20.00"},
        {.before = Before::TypedPercentOff,
         .taps = {},
         .keypad = "$ 44.00",
         .total = "$ 39.60",
         .cart = {{CartEdit::PercentOff, 0, "10"}},
         .newCharge = "39.60"},
        {.before = Before::TypedAmountOff,
         .taps = {},
         .keypad = "$ 44.00",
         .total = "$ 40.00",
         .cart = {{CartEdit::AmountOff, 0, "400"}},
         .newCharge = "40.00"},
        // A description charges nothing: the sale is still the one in doubt.
        {.before = Before::Described,
         .taps = {},
         .keypad = "$ 44.00",
         .total = "$ 44.00",
         .description = "Café"},
        {.before = Before::LineAdded,
         .taps = {"+", "1", "0", "0", "0"},
         .keypad = "$ 10.00",
         .total = "$ 54.00",
         .units = 2,
         .newCharge = "54.00",
         .changed = "10.00",
         .inAll = "54.00"},
        {.before = Before::ThirdLine,
         .taps = {"+", "5", "0", "0"},
         .keypad = "$ 5.00",
         .total = "$ 59.00",
         .units = 3,
         .newCharge = "59.00",
         .changed = "5.00",
         .inAll = "59.00"},
        // The keypad's line was charged: its keys start a new one.
        {.before = Before::ProductAdded,
         .taps = {"Agua"},
         .keypad = "$ 44.00",
         .total = "$ 59.00",
         .units = 2,
         .newCharge = "59.00",
         .changed = "15.00",
         .typedThen = "0.00",
         .inAll = "59.00"},
        // The keypad's own line was never typed: it shows nothing.
        {.before = Before::UnitAdded,
         .taps = {"Agua"},
         .keypad = "$ 0.00",
         .total = "$ 30.00",
         .units = 2,
         .newCharge = "30.00",
         .changed = "15.00",
         .typedThen = "0.00",
         .inAll = "30.00"},
        // The keypad's line (10.00) went: the keypad starts a new one.
        {.before = Before::RemovedInCart,
         .taps = {},
         .keypad = "$ 0.00",
         .total = "$ 44.00",
         .cart = {{CartEdit::Remove, 1}},
         .newCharge = "44.00"},
        // The Agua removed and tapped again comes to what was charged for it.
        {.before = Before::TappedAgain,
         .taps = {"Agua"},
         .keypad = "$ 44.00",
         .total = "$ 59.00",
         .units = 2,
         .cart = {{CartEdit::Remove, 1}},
         .sold = {"4", "4", "0", "0", "Agua"},
         .amount = "59.00"},
        // A discount given since charges nothing more.
        {.before = Before::DiscountGiven,
         .taps = {},
         .keypad = "$ 0.00",
         .total = "$ 13.50",
         .cart = {{CartEdit::PercentOff, 0, "10"}},
         .newCharge = "13.50",
         .sold = {"Agua"},
         .amount = "15.00"},
        // Of two units with 6.00 off (24.00), 12.00 was charged: both stay with their 6.00 off,
        // the 12.00 charged held apart, for 12.00.
        {.before = Before::DiscountedUnitsAdded,
         .taps = {"Agua"},
         .keypad = "$ 0.00",
         .total = "$ 24.00",
         .units = 2,
         .cart = {{CartEdit::AmountOff, 0, "600"}},
         .newCharge = "24.00",
         .changed = "12.00",
         .typedThen = "0.00",
         .unitsThen = 2,
         .inAll = "24.00",
         .sold = {"Agua"},
         .soldCart = {{CartEdit::AmountOff, 0, "300"}},
         .amount = "12.00"},
        // Emptied, the sale is still in doubt: the next one asks first, and keeps only what it
        // comes to beyond what was approved.
        {.before = Before::CartEmptied,
         .taps = {"5", "0", "0"},
         .keypad = "$ 5.00",
         .total = "$ 5.00",
         .cart = {{CartEdit::Empty}},
         .newCharge = "5.00",
         .sold = {"2", "0", "0", "0"},
         .amount = "20.00"},
        {.before = Before::EmptiedTypedHigher,
         .taps = {"3", "0", "0", "0"},
         .keypad = "$ 30.00",
         .total = "$ 30.00",
         .cart = {{CartEdit::Empty}},
         .newCharge = "30.00",
         .changed = "10.00",
         .inAll = "30.00",
         .sold = {"2", "0", "0", "0"},
         .amount = "20.00"},
        {.before = Before::OnlyLineReplaced,
         .taps = {"Agua"},
         .keypad = "$ 0.00",
         .total = "$ 15.00",
         .cart = {{CartEdit::Remove, 0}},
         .newCharge = "15.00",
         .sold = {"2", "0", "0", "0"},
         .amount = "20.00"},
        // Lines replaced rather than edited: what was approved reaches the new ones too.
        {.before = Before::RemovedTypedAgain,
         .taps = {"+", "2", "0", "0", "0"},
         .keypad = "$ 20.00",
         .total = "$ 44.00",
         .units = 2,
         .cart = {{CartEdit::Remove, 0}},
         .newCharge = "44.00",
         .sold = {"2", "0", "0", "0", "+", "2", "4", "0", "0"},
         .amount = "44.00"},
        {.before = Before::ProductReplaced,
         .taps = {"Agua", "Agua"},
         .keypad = "$ 0.00",
         .total = "$ 45.00",
         .units = 3,
         .cart = {{CartEdit::Remove, 1}},
         .newCharge = "45.00",
         .sold = {"Agua", "Café americano"},
         .amount = "53.50"},
        // A line that stays in part keeps the merchant's pricing, its price and discount, with
        // the part of a unit charged already held apart.
        {.before = Before::DiscountTakenOff,
         .taps = {},
         .keypad = "$ 0.00",
         .total = "$ 15.00",
         .cart = {{CartEdit::PercentOff, 0, ""}},
         .newCharge = "15.00",
         .changed = "1.50",
         .typedThen = "0.00",
         .inAll = "15.00",
         .sold = {"Agua"},
         .soldCart = {{CartEdit::PercentOff, 0, "10"}},
         .amount = "13.50"},
        // What was charged of a line that stays in part stays apart from the merchant's discount:
        // no discount given or taken off in its editor charges it again.
        chargedPartEdit(Before::ChargedPartReset, {CartEdit::PercentOff, 0, "", "30.80"}, nullptr,
                        "38.50"),
        chargedPartEdit(Before::ChargedPartPercentOff, {CartEdit::PercentOff, 0, "20", "30.80"},
                        "0.00", "30.80"),
        chargedPartEdit(Before::ChargedPartAmountOff, {CartEdit::AmountOff, 0, "600", "30.80"},
                        "1.70", "32.50"),
        {.before = Before::UnitsAtPercentage,
         .taps = {"Agua"},
         .keypad = "$ 0.00",
         .total = "$ 40.50",
         .units = 3,
         .newCharge = "40.50",
         .changed = "13.50",
         .typedThen = "0.00",
         .tapsThen = {"Agua"},
         .chargedThen = "27.00",
         .inAll = "54.00",
         .sold = {"Agua", "Agua"},
         .soldCart = {{CartEdit::PercentOff, 0, "10"}},
         .amount = "27.00"},
    };
    for (const KeypadEdit& edit : edits)
        if (edit.before == before)
            return &edit;
    return nullptr;
}

// What the merchant does on the pad's amount keypad to the sale in doubt (20.00, "+", 24.00
// charged) once back on it: its keys ("erase": the amount card's erase button), what the keypad and
// the total then show, what a new charge would be for, what stays when the one in doubt is found
// approved (none: nothing), and what the back end then holds approved in all.
struct PadEdit {
    Before before;
    QStringList keys;
    const char* typed;
    const char* total;
    const char* newCharge;
    const char* changed = nullptr;
    const char* inAll = "44.00";
};

const PadEdit* padEditFor(Before before) {
    static const PadEdit edits[] = {
        {Before::PadKeypad, {}, "$ 24.00", "$ 44.00", "44.00"},
        {Before::PadZeroTyped, {"0"}, "$ 240.00", "$ 260.00", "260.00", "216.00", "260.00"},
        // Erased, the line typed again is a new one: what was approved reaches it all the same.
        {Before::PadErased, {"erase", "2", "4", "0", "0"}, "$ 24.00", "$ 44.00", "44.00"},
        {Before::PadErasedLower, {"erase", "1", "5", "0", "0"}, "$ 15.00", "$ 35.00", "35.00"},
    };
    for (const PadEdit& edit : edits)
        if (edit.before == before)
            return &edit;
    return nullptr;
}

// Each line as the sale's registration would send it: its units, gross and what it takes off, by
// the product's name.
QMap<QString, QStringList> linesAsSent(const QString& saleInformation) {
    const QJsonArray lines =
        QJsonDocument::fromJson(saleInformation.toUtf8()).object().value("items").toArray();
    QMap<QString, QStringList> sent;
    for (const QJsonValue& line : lines) {
        const QJsonObject fields = line.toObject();
        sent.insert(fields.value("productName").toString(),
                    {fields.value("quantity").toVariant().toString(),
                     fields.value("totalAmount").toVariant().toString(),
                     fields.value("discountAmount").toVariant().toString()});
    }
    return sent;
}

class SaleInDoubtTest : public CardOutcomeTest {
protected:
    // The catalog tab lists the back end's products.
    void beforeLoggingIn() override {
        CardOutcomeTest::beforeLoggingIn();
        Services::set<CatalogSource>(std::make_shared<BackEndCatalogSource>());
    }
    void TearDown() override {
        CardOutcomeTest::TearDown();
        Device::current().setIdiom(Device::Idiom::Phone);
    }
    static QString unknownMessage(qint64 id) {
        return QStringLiteral("No se pudo saber si la operación %1 se completó. Consultala antes "
                              "de volver a cobrar.")
            .arg(id);
    }
    // The back end's look-ups of the operation so far.
    int lookUpsOf(qint64 id) {
        int count = 0;
        for (const SandboxRequest& request : sandbox->requestsTo(operationInfo()))
            count += request.field("operationId") == QString::number(id) ? 1 : 0;
        return count;
    }
    // Where the back end got the nth request (from 1) the filter takes, among all it got; -1
    // when it never came.
    int positionOf(int nth, const std::function<bool(const SandboxRequest&)>& which) {
        const QList<SandboxRequest> all = sandbox->requests();
        for (int i = 0; i < all.size(); ++i)
            if (which(all.at(i)) && --nth == 0)
                return i;
        return -1;
    }
    // The case's sales the back end holds approved.
    QList<qint64> approvedSince(qint64 from) {
        QList<qint64> approved;
        for (const SandboxSale& sale : sandbox.state().sales())
            if (sale.id >= from && sale.status == QLatin1String("approved"))
                approved << sale.id;
        return approved;
    }

    // The amounts of the case's approved sales, added up.
    QString approvedTotalSince(qint64 from) {
        qint64 cents = 0;
        for (const SandboxSale& sale : sandbox.state().sales())
            if (sale.id >= from && sale.status == QLatin1String("approved"))
                cents += qRound64(sale.amount * 100);
        return QString::number(cents / 100.0, 'f', 2);
    }

    // The road's card screen leads the sale to the card-reading screen: the method on the payment
    // methods, else the plan of its picker or list.
    void takeTheRoad(Road road) {
        ASSERT_NE(methods, nullptr);
        switch (road) {
        case Road::Methods:
            tapMethod(methods, visa());
            return;
        case Road::BankPlan:
            return throughPlans<InstallmentsPickerController>(QStringLiteral("Banco Sur"));
        case Road::CardPlans:
            return throughPlans<InstallmentsViewController>(QStringLiteral("Tarjeta Norte"));
        }
    }
    // The method's screen of plans, then its first plan.
    template <class PlanScreen> void throughPlans(const QString& method) {
        tapMethod(methods, method);
        auto* plans = waitForScreen<PlanScreen>();
        ASSERT_NE(plans, nullptr);
        roadScreen = plans;
        tapThePlan();
    }
    // The merchant picks the plan on the plan picker or list on show.
    void tapThePlan() {
        ASSERT_NE(roadScreen, nullptr);
        ASSERT_EQ(shown(), roadScreen.data()) << onScreen();
        roadScreen->outlet<TableView>("tableView")->tapRowAtIndexPath({0, 0});
        step();
    }

    // The merchant's card sale whose report the back end takes while every answer after it is
    // lost: the merchant reads which sale to look up, and OK goes back one screen, to the
    // payment methods, or to the plan picker or list the road took. The sale's id; 0 on failure.
    qint64 saleInDoubt(const QString& card, const QStringList& keys, Road road = Road::Methods,
                       const std::vector<CartEdit>& cart = {}) {
        const qint64 from = sandbox.state().upcomingId();
        EXPECT_TRUE(reader->presentCardNamed(card));
        scriptReport(Answer::NothingAnswers, from);
        methods = onPad ? chargeOnThePad(keys) : chargeOnTheTabBar(keys, cart);
        if (!methods)
            return 0;
        roadScreen = methods.data();
        takeTheRoad(road);
        if (!waitFor([&] { return !shownMessage().isEmpty(); })) {
            ADD_FAILURE() << "no message; " << onScreen();
            return 0;
        }
        const qint64 id = sandbox.state().sales().isEmpty() ? 0 : sandbox.state().sales().last().id;
        EXPECT_GE(id, from) << "nothing registered";
        EXPECT_EQ(shownMessage().toStdString(), unknownMessage(id).toStdString());
        EXPECT_TRUE(tap("OK"));
        step();
        if (!waitFor([&] { return shown() == roadScreen.data(); })) {
            ADD_FAILURE() << "not back one screen; " << onScreen();
            return 0;
        }
        step();
        return id;
    }
    // The merchant charges again from where OK left them, or from the payment methods by `road`
    // once back from the sale: the card, when there is one, presented to the reader again.
    void chargeAgain(ChargedBy by, const QString& card, Road road = Road::Methods) {
        ASSERT_NE(methods, nullptr);
        ASSERT_NE(roadScreen, nullptr);
        if (by == ChargedBy::Cash) {
            tapMethod(methods, cash());
            return;
        }
        reader->removeCard();
        if (by == ChargedBy::Card) {
            ASSERT_TRUE(reader->presentCardNamed(card));
        }
        if (roadScreen != methods.data())
            tapThePlan();
        else
            takeTheRoad(road);
    }
    // The sale goes on as approved: its receipt form, sent, then its result showing the amount,
    // left for the next sale, or for what the merchant added since, which stays (the keypad
    // showing `typed`, when given, else that amount; the line that stays of `units`).
    void goThroughReceiptAndResult(const char* amount, const char* staying = nullptr,
                                   const char* typed = nullptr, int units = 1) {
        ASSERT_NO_FATAL_FAILURE(sendTheReceiptAndLeaveTheResult(amount));
        ViewController* entry = onPad ? static_cast<ViewController*>(padKeypad()) : tabBar();
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(waitFor([&] { return shown() == entry; })) << onScreen();
        step();
        EXPECT_EQ(Sale::sharedSale().unsettledOperation(), std::nullopt);
        if (staying && onPad) {
            // The pad's keypad shows what stays of its line, to be charged.
            EXPECT_EQ(padKeypad()->amount()->text(),
                      QStringLiteral("$ ") + (typed ? typed : staying));
            EXPECT_TRUE(padKeypad()->outlet<QPushButton>("collectButton")->isEnabled());
            return;
        }
        if (staying) {
            ASSERT_NO_FATAL_FAILURE(
                expectOnTheTabBar(QStringLiteral("$ ") + staying,
                                  QStringLiteral("$ ") + (typed ? typed : staying), units));
            return;
        }
        // Settled and handed over: the next sale starts empty.
        EXPECT_TRUE(Sale::sharedSale().items().empty());
        EXPECT_EQ(Sale::sharedSale().unsettledOperation(), std::nullopt);
        if (onPad) {
            EXPECT_EQ(padKeypad()->amount()->text(), Amount::initWithDouble(0)->getAmount());
            return;
        }
        EXPECT_EQ(tabBar()->summaryLabel()->text(), Amount::initWithDouble(0)->getAmount());
        EXPECT_FALSE(tabBar()->processSaleButton()->isEnabled());
        auto* keypad =
            qobject_cast<ManualInputViewController*>(tabBar()->manualInputViewController());
        ASSERT_NE(keypad, nullptr);
        EXPECT_EQ(keypad->outlet<TextField>("saleCostTotalField")->text(),
                  Amount::initWithDouble(0)->getAmount());
    }
    // The sale of one line of that amount (of `units`) is on the tab bar: its summary, the keypad
    // (showing `typed`; the same amount when not given), the cart, the sale.
    void expectOnTheTabBar(const QString& total, QString typed = {}, int units = 1) {
        if (typed.isEmpty())
            typed = total;
        EXPECT_EQ(tabBar()->summaryLabel()->text(),
                  QStringLiteral("%1 \u00B7 ").arg(units) + total);
        EXPECT_TRUE(tabBar()->processSaleButton()->isEnabled());
        auto* keypad =
            qobject_cast<ManualInputViewController*>(tabBar()->manualInputViewController());
        ASSERT_NE(keypad, nullptr);
        EXPECT_EQ(keypad->outlet<TextField>("saleCostTotalField")->text(), typed);
        EXPECT_EQ(Sale::sharedSale().items().size(), 1u);
        EXPECT_FALSE(Sale::sharedSale().isDone());
        // The cart's one line and its subtotal.
        tabBar()->cartButton()->click();
        auto* cart = waitForScreen<EditIndividualSaleController>();
        ASSERT_NE(cart, nullptr);
        EXPECT_EQ(cart->salesTable()->numberOfRowsInSection(0), 1);
        auto* line =
            qobject_cast<IndividualSaleCell*>(cart->salesTable()->cellForRowAtIndexPath({0, 0}));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->itemPrice()->text(), total);
        EXPECT_EQ(cart->total()->text(), total);
        ASSERT_NO_FATAL_FAILURE(backToTheTabBar());
    }
    // The sale on the tab bar (or the pad's keypad) charged in cash, once: its receipt form and
    // result, then the next sale empty.
    void chargeTheSaleInCash(const char* amount) {
        const int registrations = requestsTo(savePayment());
        (onPad ? padKeypad()->outlet<QPushButton>("collectButton") : tabBar()->processSaleButton())
            ->click();
        methods = methodsOnShow();
        ASSERT_NE(methods, nullptr);
        tapMethod(methods, cash());
        ASSERT_NO_FATAL_FAILURE(goThroughReceiptAndResult(amount));
        ASSERT_EQ(requestsTo(savePayment()), registrations + 1);
        const SandboxSale& sale = sandbox.state().sales().last();
        EXPECT_EQ(sale.paymentMethod, "cash");
        EXPECT_EQ(QString::number(sale.amount, 'f', 2), QString::fromLatin1(amount).remove(u','));
        EXPECT_EQ(sale.status, "approved");
    }

    // The merchant's taps on the tab bar: a key of the keypad tab ("+": its add button, "erase":
    // its erase button), or a product's name, tapped on the catalog tab.
    void tapOnTheTabBar(const QStringList& taps) {
        for (const QString& tap : taps) {
            const bool key = tap == "+" || tap == "erase" || tap.front().isDigit();
            if (tabBar()->selectedIndex() != (key ? 1 : 0)) {
                tabBar()->tabButton(key ? 1 : 0)->click();
                step();
            }
            if (key) {
                auto* keypad =
                    qobject_cast<ManualInputViewController*>(tabBar()->selectedViewController());
                ASSERT_NE(keypad, nullptr);
                keypad
                    ->outlet<QPushButton>(tap == "+"       ? QStringLiteral("addButton")
                                          : tap == "erase" ? QStringLiteral("eraseButton")
                                                           : QStringLiteral("key") + tap)
                    ->click();
                continue;
            }
            auto* catalog =
                qobject_cast<CatalogInputBigController*>(tabBar()->selectedViewController());
            ASSERT_NE(catalog, nullptr);
            int row = -1;
            ASSERT_TRUE(waitFor([&] {
                const ProductList& products = catalog->products();
                for (size_t i = 0; i < products.size(); ++i)
                    if (products.at(i)->name() == tap)
                        row = int(i);
                return row >= 0 && row < catalog->tableView()->numberOfRowsInSection(0);
            })) << "no product "
                << tap.toStdString();
            catalog->tableView()->tapRowAtIndexPath({0, row});
        }
        step();
    }
    // "Cobrar" on the tab bar: the keypad tab's own button when it shows, else the summary's.
    void collectOnTheTabBar() {
        auto* keypad = qobject_cast<ManualInputViewController*>(tabBar()->selectedViewController());
        (keypad ? keypad->outlet<QPushButton>("processSaleButton") : tabBar()->processSaleButton())
            ->click();
    }
    // The taps on the tab bar and the cart's edits, then "Cobrar": the payment-method screen.
    QPointer<PickPaymentMethodController> chargeOnTheTabBar(const QStringList& taps,
                                                            const std::vector<CartEdit>& cart) {
        tapOnTheTabBar(taps);
        if (!HasFatalFailure())
            editInTheCart(cart);
        if (HasFatalFailure())
            return nullptr;
        collectOnTheTabBar();
        return methodsOnShow();
    }
    // The merchant makes each edit in the cart, opened from the tab bar and left for it.
    void editInTheCart(const std::vector<CartEdit>& edits) {
        for (const CartEdit& edit : edits) {
            ASSERT_NO_FATAL_FAILURE(backToTheTabBar());
            tabBar()->cartButton()->click();
            auto* cart = waitForScreen<EditIndividualSaleController>();
            ASSERT_NE(cart, nullptr);
            ASSERT_NO_FATAL_FAILURE(tapBarButton(cart, "editButton"));
            ASSERT_TRUE(waitFor([&] { return cart->isEditing(); }));
            // Its only line removed, the cart is emptied as "Vaciar carrito" empties it.
            const bool emptied =
                edit.kind == CartEdit::Empty || (edit.kind == CartEdit::Remove &&
                                                 cart->salesTable()->numberOfRowsInSection(0) == 1);
            if (edit.kind != CartEdit::Empty)
                cart->salesTable()->tapRowAtIndexPath({0, edit.row});
            if (emptied) {
                cart->deleteItemButton()->click();
                step();
                ASSERT_TRUE(tap("Vaciar carrito")) << onScreen();
                ASSERT_TRUE(waitFor([&] { return shown() == tabBar(); })) << onScreen();
                step();
                continue;
            }
            if (edit.kind == CartEdit::FewerUnits || edit.kind == CartEdit::MoreUnits) {
                cart->modifyItemButton()->click();
                auto* units = waitForScreen<CatalogSaleEditItemController>();
                ASSERT_NE(units, nullptr);
                units->view()
                    ->findChild<QPushButton*>(edit.kind == CartEdit::FewerUnits ? "minusButton"
                                                                                : "plusButton")
                    ->click();
                ASSERT_NO_FATAL_FAILURE(tapBarButton(units, "doneButton"));
                ASSERT_NO_FATAL_FAILURE(backOnTheCart(cart));
                continue;
            }
            if (edit.kind == CartEdit::Remove) {
                cart->deleteItemButton()->click();
                ASSERT_TRUE(waitFor([&] { return !cart->isEditing(); }));
                step();
                continue;
            }
            cart->discountItemButton()->click();
            auto* discount = waitForScreen<CatalogSaleItemDiscountController>();
            ASSERT_NE(discount, nullptr);
            if (edit.charged) {
                EXPECT_EQ(discount->selectedSegment(), 0);
                EXPECT_EQ(discount->amountLabel()->text(), QStringLiteral("0%"));
                EXPECT_FALSE(discount->chargedAlready()->isHidden());
                EXPECT_EQ(discount->chargedAlready()->text(),
                          QStringLiteral("Ya cobrado: $ ") + edit.charged);
            }
            const auto press = [&](const QString& name) {
                auto* key = discount->view()->findChild<QPushButton*>(name);
                ASSERT_NE(key, nullptr) << name.toStdString();
                key->click();
            };
            ASSERT_NO_FATAL_FAILURE(
                press(edit.kind == CartEdit::PercentOff ? "segment0" : "segment1"));
            ASSERT_NO_FATAL_FAILURE(press("resetButton"));
            for (const QChar digit : QString::fromLatin1(edit.typed))
                ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("digit") + digit));
            ASSERT_NO_FATAL_FAILURE(tapBarButton(discount, "doneButton"));
            ASSERT_NO_FATAL_FAILURE(backOnTheCart(cart));
        }
        ASSERT_NO_FATAL_FAILURE(backToTheTabBar());
    }
    // Back on the cart from a line's editor, once its editing has ended.
    void backOnTheCart(EditIndividualSaleController* cart) {
        NavigationBar* bar = cart->navigationController()->navigationBar();
        ASSERT_TRUE(waitFor([&] {
            auto* back = bar->findChild<QAbstractButton*>("backButton");
            return shown() == cart && !cart->isEditing() && back && back->isVisible();
        })) << onScreen();
        step();
    }

    // The merchant goes back from the payment methods to the keypad tab, taps on the tab bar
    // (none: nothing) and taps "Cobrar": the sale in doubt is still there, the keypad showing
    // `typed`, the tab bar's summary its units and total (typed keys go on with the keypad's
    // line, as on any sale in progress), and "Cobrar" opens the payment methods of the same sale,
    // still in doubt, showing the total.
    void backToTheKeypad(qint64 id, const QStringList& taps, const QString& typed,
                         const QString& total, int units = 1, const QString& description = {}) {
        ASSERT_NO_FATAL_FAILURE(backToTheTabBar());
        ManualInputViewController* keypad = typeOnTheKeypad({});
        ASSERT_NE(keypad, nullptr);
        ASSERT_NO_FATAL_FAILURE(tapOnTheTabBar(taps));
        if (!description.isEmpty()) {
            auto* field = keypad->outlet<TextField>("itemDescriptionField");
            field->becomeFirstResponder();
            field->insertText(description);
        }
        step();
        EXPECT_EQ(keypad->outlet<TextField>("saleCostTotalField")->text(), typed);
        EXPECT_EQ(tabBar()->summaryLabel()->text(),
                  QStringLiteral("%1 \u00B7 ").arg(units) + total);
        EXPECT_EQ(Sale::sharedSale().totalProductsInSale(), units);
        EXPECT_EQ(Sale::sharedSale().unsettledOperation(), id);
        collectOnTheTabBar();
        methods = methodsOnShow();
        ASSERT_NE(methods, nullptr);
        roadScreen = methods.data();
        EXPECT_EQ(methods->outlet<QLabel>("total")->text(), total);
    }

    // The layout the merchant sells on: the phone's as the login leaves it, or a pad's whose
    // main view holds the pad's amount keypad, placed in its centre as the side menu places a
    // screen.
    void layOut(bool pad) {
        onPad = pad;
        Device::current().setIdiom(pad ? Device::Idiom::Pad : Device::Idiom::Phone);
        const QSize screen = pad ? QSize(1024, 768) : QSize(320, 568);
        Device::current().setScreenSize(screen);
        window->widget()->resize(screen);
        if (!pad)
            return;
        MainMenuController::placeInCentre(
            root<SlidingViewController>(),
            Storyboard::instantiate("Payment", "PaymentViewController"));
        step();
        ASSERT_TRUE(waitFor([&] { return padKeypad() && shown() == padKeypad(); })) << onScreen();
        step();
    }
    PaymentViewController* padKeypad() { return centre<PaymentViewController>(); }
    // The payment-method screen, once it shows its methods; none when it does not come.
    QPointer<PickPaymentMethodController> methodsOnShow() {
        PickPaymentMethodController* shownMethods = nullptr;
        if (!waitFor([&] {
                shownMethods = qobject_cast<PickPaymentMethodController*>(shown());
                return shownMethods && paymentMethodRow(shownMethods, visa()) >= 0;
            })) {
            ADD_FAILURE() << "no payment methods; " << onScreen();
            return nullptr;
        }
        step();
        return shownMethods;
    }
    // The pad's keypad: the keys tapped ("+" puts the line typed into the sale), then its
    // charge button: the payment-method screen.
    QPointer<PickPaymentMethodController> chargeOnThePad(const QStringList& keys) {
        PaymentViewController* keypad = padKeypad();
        if (!keypad) {
            ADD_FAILURE() << "no pad keypad; " << onScreen();
            return nullptr;
        }
        for (const QString& key : keys)
            keypad
                ->outlet<QPushButton>(key == "+" ? QStringLiteral("addItemButton")
                                                 : QStringLiteral("button") + key)
                ->click();
        step();
        keypad->outlet<QPushButton>("collectButton")->click();
        return methodsOnShow();
    }
    // The merchant goes back (from the payment methods, or the plans past them) to the pad's keypad
    // and taps its charge button with nothing typed: the sale in doubt is still there, the line
    // last typed on the keypad (the lines put in before it kept), and the charge opens the payment
    // methods of the same sale, still in doubt, showing its total.
    void backToThePadKeypad(qint64 id, const QString& typed, const QString& total,
                            const QStringList& keys = {}) {
        PaymentViewController* keypad = padKeypad();
        ASSERT_NE(keypad, nullptr);
        ASSERT_NO_FATAL_FAILURE(backTo(keypad));
        for (const QString& key : keys)
            keypad
                ->outlet<QPushButton>(key == "erase" ? QStringLiteral("eraseAmountButtonArea")
                                                     : QStringLiteral("button") + key)
                ->click();
        step();
        EXPECT_EQ(keypad->amount()->text(), typed);
        EXPECT_EQ(Sale::sharedSale().unsettledOperation(), id);
        auto* charge = keypad->outlet<QPushButton>("collectButton");
        ASSERT_TRUE(charge->isEnabled());
        charge->click();
        methods = methodsOnShow();
        ASSERT_NE(methods, nullptr);
        roadScreen = methods.data();
        EXPECT_EQ(methods->outlet<QLabel>("total")->text(), total);
    }

    QString receiptOf(qint64 id) {
        const SandboxSale* sale = sandbox.state().sale(id);
        return sale ? sale->data.value("receiptEmail").toString() : QString();
    }

    void runDoubt(const DoubtRow& row) {
        const PadEdit* const padEdit = padEditFor(row.before);
        ASSERT_NO_FATAL_FAILURE(layOut(padEdit != nullptr));
        const qint64 from = sandbox.state().upcomingId();
        const QString card = row.aboveTheLimit ? QStringLiteral("chip-signature")
                                               : QString::fromLatin1(cardOf(row.reading));
        const bool twoLines =
            row.before == Before::ThirdLine || row.before == Before::RemovedInCart;
        const KeypadEdit* const edit = keypadEditFor(row.before);
        const QStringList keys =
            edit && !edit->sold.isEmpty() ? edit->sold
            : row.aboveTheLimit           ? QStringList{"3", "0", "0", "0", "0"}
            : onPad                       ? QStringList{"2", "0", "0", "0", "+", "2", "4", "0", "0"}
            : twoLines                    ? QStringList{"4", "4", "0", "0", "+", "1", "0", "0", "0"}
            : row.before == Before::UnitAdded ? QStringList{"Agua"}
                                              : QStringList{"4", "4", "0", "0"};
        // What the back end registers: Banco Sur's plan takes 10 % off.
        const char* amount = edit && edit->amount              ? edit->amount
                             : row.aboveTheLimit               ? "300.00"
                             : row.road == Road::BankPlan      ? "39.60"
                             : twoLines                        ? "54.00"
                             : row.before == Before::UnitAdded ? "15.00"
                                                               : "44.00";
        const qint64 id =
            saleInDoubt(card, keys, row.road, edit ? edit->soldCart : std::vector<CartEdit>{});
        ASSERT_NE(id, 0);
        const int registrations = requestsTo(savePayment());
        const int uploads = requestsTo(signatureUpload());
        // What a new charge would be for; what the merchant changed since, which stays when the
        // one in doubt is found approved (and the keypad then, when it shows another amount);
        // and what the back end then holds approved in all.
        const char* newCharge = amount;
        const char* changed = nullptr;
        const char* typedThen = nullptr;
        int unitsThen = 1;
        QStringList tapsThen;
        std::vector<CartEdit> cartThen;
        const char* chargedThen = nullptr;
        const char* inAll = amount;
        if (edit) {
            ASSERT_NO_FATAL_FAILURE(editInTheCart(edit->cart));
            ASSERT_NO_FATAL_FAILURE(backToTheKeypad(id, edit->taps, edit->keypad, edit->total,
                                                    edit->units, edit->description));
            newCharge = edit->newCharge ? edit->newCharge : amount;
            changed = edit->changed;
            typedThen = edit->typedThen;
            unitsThen = edit->unitsThen;
            tapsThen = edit->tapsThen;
            cartThen = edit->cartThen;
            chargedThen = edit->chargedThen;
            inAll = edit->inAll ? edit->inAll : amount;
        } else if (padEdit) {
            ASSERT_NO_FATAL_FAILURE(
                backToThePadKeypad(id, padEdit->typed, padEdit->total, padEdit->keys));
            newCharge = padEdit->newCharge;
            changed = padEdit->changed;
            inAll = padEdit->inAll;
        }
        EXPECT_EQ(requestsTo(savePayment()), registrations) << "charged while in doubt";

        // The back end answers again.
        switch (row.held) {
        case HeldAs::Approved:
            break;
        case HeldAs::Reversed:
            sandbox.state().sale(id)->status = "reversed";
            break;
        case HeldAs::Pending:
            sandbox.state().sale(id)->status = "pending";
            break;
        case HeldAs::Unanswered:
            sandbox->scriptOnce("POST", operationInfo(), SandboxReply::dropped(),
                                SandboxServer::withField("operationId", QString::number(id)));
            break;
        case HeldAs::PendingUnreversed:
            sandbox.state().sale(id)->status = "pending";
            sandbox->scriptOnce("POST", completion(), *scriptedReply(Answer::ServerError),
                                [id](const SandboxRequest& request) {
                                    return request.field("operationId") == QString::number(id) &&
                                           request.field("status") == QLatin1String("0");
                                });
            break;
        }
        if (row.held == HeldAs::Unanswered || row.held == HeldAs::PendingUnreversed) {
            // Still in doubt: the message again, nothing charged, and the sale asks again.
            ASSERT_NO_FATAL_FAILURE(chargeAgain(row.again, card));
            ASSERT_TRUE(waitFor([&] { return !shownMessage().isEmpty(); })) << onScreen();
            EXPECT_EQ(shownMessage().toStdString(), unknownMessage(id).toStdString());
            EXPECT_TRUE(tap("OK"));
            step();
            EXPECT_TRUE(waitFor([&] { return shown() == roadScreen.data(); })) << onScreen();
            step();
            EXPECT_EQ(requestsTo(savePayment()), registrations) << "charged while in doubt";
            EXPECT_EQ(saleStatus(id), row.held == HeldAs::Unanswered ? "approved" : "pending");
        }
        const int lookUps = lookUpsOf(id);
        ASSERT_NO_FATAL_FAILURE(chargeAgain(row.again, card, row.road));

        if (row.held == HeldAs::Approved || row.held == HeldAs::Unanswered) {
            // The approval's screens: its signature step above the limit, its receipt form and
            // its result, for the sale the back end holds; nothing is charged again.
            if (row.aboveTheLimit) {
                const QPointer<SignatureViewController> signature =
                    waitForScreen<SignatureViewController>();
                ASSERT_NE(signature, nullptr);
                signOn(signature);
            }
            ASSERT_NO_FATAL_FAILURE(
                goThroughReceiptAndResult(amount, changed, typedThen, unitsThen));
            EXPECT_EQ(requestsTo(savePayment()), registrations) << "charged again";
            EXPECT_EQ(approvedSince(from), QList<qint64>{id});
            EXPECT_EQ(receiptOf(id), "lucia@correo.com");
            if (row.aboveTheLimit) {
                EXPECT_EQ(requestsTo(signatureUpload()), uploads + 1);
                EXPECT_TRUE(sandbox.state().sale(id)->data.contains("signature"))
                    << "the signature is not the sale's";
            }
            EXPECT_EQ(lookUpsOf(id), lookUps + 1);
            if (row.before == Before::LineAdded && row.again == ChargedBy::Cash)
                shootWindow(window, areaScreenshotPath(QStringLiteral("card_outcome"),
                                                       "sale_in_doubt_what_stays.png"));
            if (row.before == Before::ZeroTyped || row.before == Before::PadZeroTyped)
                shootWindow(window, areaScreenshotPath(QStringLiteral("card_outcome"),
                                                       onPad ? "sale_in_doubt_pad_typed_higher.png"
                                                             : "sale_in_doubt_typed_higher.png"));
            if (row.before == Before::UnitsAtPercentage)
                shootWindow(window, areaScreenshotPath(QStringLiteral("card_outcome"),
                                                       "sale_in_doubt_unit_at_percentage.png"));
            if (row.before == Before::DiscountedUnitsAdded) {
                shootWindow(window, areaScreenshotPath(QStringLiteral("card_outcome"),
                                                       "sale_in_doubt_units_that_stay.png"));
                // The cart's one line: the unit that stays, with what it takes off.
                tabBar()->cartButton()->click();
                ASSERT_NE(waitForScreen<EditIndividualSaleController>(), nullptr);
                shootWindow(window, areaScreenshotPath(QStringLiteral("card_outcome"),
                                                       "sale_in_doubt_units_that_stay_cart.png"));
                ASSERT_NO_FATAL_FAILURE(backToTheTabBar());
            }
            if (changed) {
                // What the merchant added since is charged once, as a sale of its own, with what
                // is tapped onto it first.
                if (!tapsThen.isEmpty()) {
                    ASSERT_NO_FATAL_FAILURE(tapOnTheTabBar(tapsThen));
                    ASSERT_NO_FATAL_FAILURE(backToTheTabBar());
                }
                if (!cartThen.empty()) {
                    ASSERT_NO_FATAL_FAILURE(editInTheCart(cartThen));
                    if (row.before == Before::ChargedPartAmountOff) {
                        // The cart shows the merchant's discount on the line, and the line less
                        // what was charged of it already too.
                        tabBar()->cartButton()->click();
                        auto* cart = waitForScreen<EditIndividualSaleController>();
                        ASSERT_NE(cart, nullptr);
                        auto* line = qobject_cast<IndividualSaleCell*>(
                            cart->salesTable()->cellForRowAtIndexPath({0, 0}));
                        ASSERT_NE(line, nullptr);
                        EXPECT_EQ(line->itemPrice()->text(), "$ 1.70");
                        EXPECT_FALSE(line->discountBadge()->isHidden());
                        shootWindow(window, areaScreenshotPath(QStringLiteral("card_outcome"),
                                                               "charged_part_cart.png"));
                        ASSERT_NO_FATAL_FAILURE(backToTheTabBar());
                    }
                }
                if (QString::fromLatin1(chargedThen) == "0.00") {
                    // Nothing more to charge: the line comes to 0.00.
                    EXPECT_EQ(tabBar()->summaryLabel()->text(), QStringLiteral("1 \u00B7 $ 0.00"));
                    EXPECT_EQ(approvedTotalSince(from).toStdString(), inAll);
                    return;
                }
                ASSERT_NO_FATAL_FAILURE(chargeTheSaleInCash(chargedThen ? chargedThen : changed));
                EXPECT_EQ(approvedSince(from).size(), 2);
                if (row.before == Before::ChargedPartAmountOff) {
                    // Sent with the merchant's 6.00 and the 30.80 charged already as its one
                    // discount: the 1.70 shown.
                    EXPECT_EQ(
                        linesAsSent(
                            sandbox->requestsTo(savePayment()).last().field("saleInformationJson"))
                            .value("Café americano"),
                        QStringList({"1", "38.50", "36.80"}));
                }
                EXPECT_EQ(lookUpsOf(id), lookUps + 1);
            }
            EXPECT_EQ(approvedTotalSince(from).toStdString(), inAll);
            return;
        }
        if (row.again == ChargedBy::NoCard) {
            // Found not charged, the card-reading screen waits for a card; left without one, the
            // sale stays as it was, no longer in doubt, and is charged once.
            ASSERT_TRUE(waitFor([&] {
                return qobject_cast<DeviceController*>(shown()) &&
                       reader->cardState() == SimulatedReader::CardState::Waiting;
            })) << onScreen();
            step();
            ASSERT_NO_FATAL_FAILURE(backToTheTabBar());
            ASSERT_NO_FATAL_FAILURE(expectOnTheTabBar(QStringLiteral("$ ") + newCharge));
            EXPECT_EQ(Sale::sharedSale().unsettledOperation(), std::nullopt);
            EXPECT_EQ(requestsTo(savePayment()), registrations);
            ASSERT_NO_FATAL_FAILURE(chargeTheSaleInCash(newCharge));
        } else {
            // Nothing was charged: the new charge goes on, once, after the back end was asked.
            ASSERT_NO_FATAL_FAILURE(goThroughReceiptAndResult(newCharge));
        }
        EXPECT_EQ(requestsTo(savePayment()), registrations + 1);
        const QList<qint64> approved = approvedSince(from);
        ASSERT_EQ(approved.size(), 1);
        EXPECT_GT(approved.first(), id);
        EXPECT_EQ(receiptOf(approved.first()), "lucia@correo.com");
        // A pending sale is reversed first.
        EXPECT_EQ(statusAfterWaiting([&] { return saleStatus(id); }, "reversed"), "reversed");
        const int asked = positionOf(lookUps + 1, [&](const SandboxRequest& request) {
            return request.path == operationInfo() &&
                   request.field("operationId") == QString::number(id);
        });
        const int charged = positionOf(registrations + 1, [&](const SandboxRequest& request) {
            return request.path == savePayment();
        });
        EXPECT_GE(asked, 0) << "the back end was not asked";
        EXPECT_LT(asked, charged) << "charged before the back end was asked";
    }

    QPointer<PickPaymentMethodController> methods;
    // Where OK on the message of the sale in doubt leaves the merchant: the payment methods, or
    // the plan picker or list the sale's road took.
    QPointer<ViewController> roadScreen;
    // The row sells on the pad's amount keypad.
    bool onPad = false;
};

// The merchant's card sale in doubt (the back end took its report, and neither the report's
// answer, its reversal nor its look-up came back), charged again once the back end answers, by
// card from where OK left the merchant (the payment methods, a bank's plan picker, a card's plan
// list) or in cash: the back end is asked first. Found approved, the sale goes on to the
// approval's screens (above the limit, its signature step first) and nothing is charged again;
// reversed or pending (reversed then), the new charge goes on once. While the back end still
// cannot tell, the merchant reads the message again, nothing is charged, and the next tap asks
// again. A merchant who goes back to the keypad tab finds the sale there, in doubt, and charges
// it from there the same way; found approved, the approval's screens show the sale the back end
// holds (which asks no signature whatever was typed since), and only what the sale's lines now
// come to beyond what it charged for its lines stays, to be charged once: what a typed line was
// typed up by, a line added, a catalog line's units added; a line typed lower, given a discount,
// or removed or erased and typed again, leaves nothing more to charge, and so does a product
// replaced by more units of another. What was approved reaches the goods it charged first, then
// the other lines: a line reached in part keeps its price and the merchant's discount for the
// units that stay, with what was charged of them apart, which no discount given or taken off
// since charges again. An emptied cart keeps the sale in doubt: the next sale typed is asked about
// first, and keeps only what it comes to beyond what was approved. Found not charged, the sale
// stays until it is charged, however the card-reading screen is left. The back end never holds
// two approved sales for the sale in doubt, and the next sale starts empty. The pad's amount
// keypad keeps the sale in doubt the same way: back on it, the line last typed shows (at what
// stays of it, once settled), the lines put in before stay, and its charge button opens the
// sale's payment methods.
TEST_F(SaleInDoubtTest, ASaleInDoubtIsSettledBeforeItIsChargedAgain) {
    std::vector<DoubtRow> rows;
    for (const Reading reading : {Reading::Chip, Reading::Tap, Reading::Swipe})
        for (const HeldAs held : {HeldAs::Approved, HeldAs::Reversed, HeldAs::Pending})
            rows.push_back({reading, held, ChargedBy::Card});
    rows.push_back({Reading::Chip, HeldAs::Approved, ChargedBy::Cash});
    rows.push_back({Reading::Tap, HeldAs::Reversed, ChargedBy::Cash});
    rows.push_back({Reading::Swipe, HeldAs::Pending, ChargedBy::Cash});
    rows.push_back({Reading::Tap, HeldAs::Unanswered, ChargedBy::Card});
    rows.push_back({Reading::Swipe, HeldAs::PendingUnreversed, ChargedBy::Card});
    rows.push_back({Reading::Chip, HeldAs::Approved, ChargedBy::Cash, true});
    rows.push_back({Reading::Chip, HeldAs::Approved, ChargedBy::Card, false, Before::Keypad});
    rows.push_back({Reading::Tap, HeldAs::Reversed, ChargedBy::Card, false, Before::Keypad});
    rows.push_back({Reading::Swipe, HeldAs::Approved, ChargedBy::Card, false, Before::TypedAgain});
    rows.push_back({Reading::Chip, HeldAs::Reversed, ChargedBy::Card, false, Before::TypedAgain});
    // A typed line stays for what it now comes to beyond what was charged for it.
    rows.push_back({Reading::Chip, HeldAs::Approved, ChargedBy::Cash, false, Before::Retyped});
    rows.push_back({Reading::Chip, HeldAs::Approved, ChargedBy::Cash, false, Before::ZeroTyped});
    rows.push_back({Reading::Tap, HeldAs::Reversed, ChargedBy::Card, false, Before::ZeroTyped});
    rows.push_back(
        {Reading::Tap, HeldAs::Approved, ChargedBy::Card, false, Before::TypedPercentOff});
    rows.push_back(
        {Reading::Swipe, HeldAs::Approved, ChargedBy::Cash, false, Before::TypedAmountOff});
    rows.push_back({Reading::Tap, HeldAs::Approved, ChargedBy::Card, false, Before::Described});
    // Found approved, what the merchant added since stays alone, to be charged once.
    rows.push_back({Reading::Chip, HeldAs::Approved, ChargedBy::Cash, false, Before::LineAdded});
    rows.push_back({Reading::Tap, HeldAs::Approved, ChargedBy::Card, false, Before::LineAdded});
    rows.push_back({Reading::Swipe, HeldAs::Approved, ChargedBy::Cash, false, Before::ThirdLine});
    rows.push_back({Reading::Chip, HeldAs::Approved, ChargedBy::Card, false, Before::UnitAdded});
    rows.push_back(
        {Reading::Swipe, HeldAs::Approved, ChargedBy::Card, false, Before::ProductAdded});
    rows.push_back({Reading::Tap, HeldAs::Approved, ChargedBy::Cash, false, Before::RemovedInCart});
    // A catalog product is reached over all its lines, whatever their discount.
    rows.push_back({Reading::Chip, HeldAs::Approved, ChargedBy::Cash, false, Before::TappedAgain});
    rows.push_back({Reading::Tap, HeldAs::Approved, ChargedBy::Card, false, Before::DiscountGiven});
    rows.push_back(
        {Reading::Swipe, HeldAs::Approved, ChargedBy::Cash, false, Before::DiscountedUnitsAdded});
    // An emptied cart leaves the sale in doubt: the next sale is asked about first.
    rows.push_back({Reading::Chip, HeldAs::Approved, ChargedBy::Cash, false, Before::CartEmptied});
    rows.push_back({Reading::Tap, HeldAs::Reversed, ChargedBy::Card, false, Before::CartEmptied});
    // Lines replaced rather than edited: what was approved reaches the new ones too, and a line it
    // reaches in part stays at the merchant's pricing.
    rows.push_back(
        {Reading::Chip, HeldAs::Approved, ChargedBy::Cash, false, Before::RemovedTypedAgain});
    rows.push_back(
        {Reading::Tap, HeldAs::Approved, ChargedBy::Card, false, Before::EmptiedTypedHigher});
    rows.push_back(
        {Reading::Swipe, HeldAs::Approved, ChargedBy::Cash, false, Before::OnlyLineReplaced});
    rows.push_back(
        {Reading::Chip, HeldAs::Approved, ChargedBy::Card, false, Before::ProductReplaced});
    rows.push_back(
        {Reading::Tap, HeldAs::Approved, ChargedBy::Cash, false, Before::DiscountTakenOff});
    rows.push_back(
        {Reading::Swipe, HeldAs::Approved, ChargedBy::Card, false, Before::UnitsAtPercentage});
    // What was charged of a line that stays in part is never charged again, whatever discount
    // the merchant gives it since.
    rows.push_back(
        {Reading::Tap, HeldAs::Approved, ChargedBy::Cash, false, Before::ChargedPartReset});
    rows.push_back(
        {Reading::Tap, HeldAs::Approved, ChargedBy::Card, false, Before::ChargedPartPercentOff});
    rows.push_back(
        {Reading::Tap, HeldAs::Approved, ChargedBy::Cash, false, Before::ChargedPartAmountOff});
    rows.push_back({Reading::Chip, HeldAs::Approved, ChargedBy::Cash, false, Before::PadErased});
    rows.push_back(
        {Reading::Tap, HeldAs::Approved, ChargedBy::Card, false, Before::PadErasedLower});
    rows.push_back({Reading::Chip, HeldAs::Approved, ChargedBy::Card, false, Before::PadKeypad});
    rows.push_back({Reading::Tap, HeldAs::Reversed, ChargedBy::Card, false, Before::PadKeypad});
    rows.push_back(
        {Reading::Swipe, HeldAs::Approved, ChargedBy::Card, false, Before::PadZeroTyped});
    rows.push_back({Reading::Tap, HeldAs::Reversed, ChargedBy::NoCard});
    rows.push_back({Reading::Swipe, HeldAs::Pending, ChargedBy::NoCard});
    // The plan picker and the plan list lead to the card-reading screen past the payment
    // methods: the sale is asked about there all the same.
    for (const Road road : {Road::BankPlan, Road::CardPlans})
        for (const Reading reading : {Reading::Chip, Reading::Tap, Reading::Swipe})
            for (const HeldAs held : {HeldAs::Approved, HeldAs::Reversed})
                rows.push_back({reading, held, ChargedBy::Card, false, Before::Nothing, road});
    rows.push_back({Reading::Tap, HeldAs::Unanswered, ChargedBy::Card, false, Before::Nothing,
                    Road::BankPlan});
    // Replaced since, on the phone and on the pad, and charged again through the plan list.
    for (const Before before :
         {Before::RemovedTypedAgain, Before::EmptiedTypedHigher, Before::PadErased})
        rows.push_back(
            {Reading::Chip, HeldAs::Approved, ChargedBy::Card, false, before, Road::CardPlans});
    for (const DoubtRow& row : rows) {
        SCOPED_TRACE(describe(row));
        ASSERT_NO_FATAL_FAILURE(startClean());
        withoutTimer();
        runDoubt(row);
    }
}

// A line keeps the discount the merchant gave it and never comes to less than 0.00, as shown and
// as sent: three "Agua" given 40.00 off in the cart (5.00), one unit fewer in the quantity editor
// comes to 0.00; one unit more again, the 40.00 off applies in full, 5.00 is charged.
TEST_F(SaleInDoubtTest, FewerUnitsThanADiscountCoversComeToNothingAndKeepIt) {
    ASSERT_NO_FATAL_FAILURE(startClean());
    withoutTimer();
    ASSERT_NO_FATAL_FAILURE(layOut(false));
    ASSERT_NO_FATAL_FAILURE(tapOnTheTabBar({"Agua", "Agua", "Agua"}));
    ASSERT_NO_FATAL_FAILURE(editInTheCart({{CartEdit::AmountOff, 0, "4000"}}));
    EXPECT_EQ(tabBar()->summaryLabel()->text(), QStringLiteral("3 \u00B7 $ 5.00"));
    ASSERT_NO_FATAL_FAILURE(editInTheCart({{CartEdit::FewerUnits, 0}}));
    EXPECT_EQ(tabBar()->summaryLabel()->text(), QStringLiteral("2 \u00B7 $ 0.00"));
    tabBar()->cartButton()->click();
    auto* cart = waitForScreen<EditIndividualSaleController>();
    ASSERT_NE(cart, nullptr);
    auto* agua =
        qobject_cast<IndividualSaleCell*>(cart->salesTable()->cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(agua, nullptr);
    EXPECT_EQ(agua->itemPrice()->text(), "$ 0.00");
    EXPECT_FALSE(agua->discountBadge()->isHidden());
    EXPECT_EQ(cart->total()->text(), "$ 0.00");
    shootWindow(window, areaScreenshotPath(QStringLiteral("card_outcome"),
                                           "line_brought_to_zero_cart.png"));
    ASSERT_NO_FATAL_FAILURE(backToTheTabBar());
    // As it would be sent now: the discount sent is what the line takes off.
    EXPECT_EQ(linesAsSent(SalePaymentFields::description(Sale::sharedSale(),
                                                         SalePaymentFields::Form::Payment))
                  .value("Agua"),
              QStringList({"2", "30.00", "30.00"}));
    ASSERT_NO_FATAL_FAILURE(editInTheCart({{CartEdit::MoreUnits, 0}}));
    EXPECT_EQ(tabBar()->summaryLabel()->text(), QStringLiteral("3 \u00B7 $ 5.00"));
    ASSERT_NO_FATAL_FAILURE(chargeTheSaleInCash("5.00"));
    EXPECT_EQ(linesAsSent(sandbox->requestsTo(savePayment()).last().field("saleInformationJson"))
                  .value("Agua"),
              QStringList({"3", "45.00", "40.00"}));
}

// On the keypad tab a key changes only the line's amount: 24.00 typed and given 4.00 off in the
// cart, two digits erased and "00" typed, or the whole amount erased and 24.00 typed again, the
// line comes to 20.00 again, shown and charged; on the way, below its discount, it comes to 0.00.
TEST_F(SaleInDoubtTest, KeysOnTheKeypadKeepTheLinesDiscount) {
    ASSERT_NO_FATAL_FAILURE(startClean());
    withoutTimer();
    ASSERT_NO_FATAL_FAILURE(layOut(false));
    ASSERT_NO_FATAL_FAILURE(tapOnTheTabBar({"2", "4", "0", "0"}));
    ASSERT_NO_FATAL_FAILURE(editInTheCart({{CartEdit::AmountOff, 0, "400"}}));
    auto* keypad = qobject_cast<ManualInputViewController*>(tabBar()->manualInputViewController());
    ASSERT_NE(keypad, nullptr);
    auto* typed = keypad->outlet<TextField>("saleCostTotalField");
    ASSERT_NO_FATAL_FAILURE(tapOnTheTabBar({"erase", "erase"}));
    EXPECT_EQ(typed->text(), "$ 0.24");
    EXPECT_EQ(tabBar()->summaryLabel()->text(), QStringLiteral("1 \u00B7 $ 0.00"));
    ASSERT_NO_FATAL_FAILURE(tapOnTheTabBar({"00"}));
    EXPECT_EQ(typed->text(), "$ 24.00");
    EXPECT_EQ(tabBar()->summaryLabel()->text(), QStringLiteral("1 \u00B7 $ 20.00"));
    ASSERT_NO_FATAL_FAILURE(tapOnTheTabBar({"erase", "erase", "erase", "erase"}));
    EXPECT_EQ(typed->text(), "$ 0.00");
    ASSERT_NO_FATAL_FAILURE(tapOnTheTabBar({"2", "4", "0", "0"}));
    EXPECT_EQ(typed->text(), "$ 24.00");
    EXPECT_EQ(tabBar()->summaryLabel()->text(), QStringLiteral("1 \u00B7 $ 20.00"));
    ASSERT_NO_FATAL_FAILURE(backToTheTabBar());
    ASSERT_NO_FATAL_FAILURE(chargeTheSaleInCash("20.00"));
    EXPECT_EQ(linesAsSent(sandbox->requestsTo(savePayment()).last().field("saleInformationJson"))
                  .value(""),
              QStringList({"1", "24.00", "4.00"}));
}

// The application's sale in doubt and a host's card charge in one process, in both orders: the
// host's charge is never asked about the application's operation, nor the application's sale
// about the host's; each is charged once, and the back end holds each approved once. The
// application's sale emptied in its cart stays in doubt beside the host's charge all the same.
TEST_F(SaleInDoubtTest, ASaleInDoubtIsTheApplicationsAloneBesideAHostsCharge) {
    const QString card = QString::fromLatin1(cardOf(Reading::Tap));
    struct Order {
        bool applicationFirst;
        bool emptied = false;
    };
    for (const Order order : {Order{true}, Order{true, true}, Order{false}}) {
        const bool applicationFirst = order.applicationFirst;
        SCOPED_TRACE(
            !applicationFirst ? "the host's charge in doubt, then the application's sale"
            : order.emptied
                ? "the application's sale in doubt, its cart emptied, then the host's charge"
                : "the application's sale in doubt, then the host's charge");
        ASSERT_NO_FATAL_FAILURE(startClean());
        withoutTimer();
        const qint64 from = sandbox.state().upcomingId();
        if (applicationFirst) {
            const qint64 id = saleInDoubt(card, {"4", "4", "0", "0"});
            ASSERT_NE(id, 0);
            if (order.emptied) {
                ASSERT_NO_FATAL_FAILURE(editInTheCart({{CartEdit::Empty}}));
            }
            const int lookUps = lookUpsOf(id);
            reader->removeCard();
            ASSERT_TRUE(reader->presentCardNamed(card));
            const QPointer<PickPaymentMethodController> hostMethods = hostChargesByCard(30);
            ASSERT_NE(hostMethods, nullptr);
            tapMethod(hostMethods, visa());
            ASSERT_TRUE(hostEnded()) << onScreen();
            ASSERT_EQ(hostResults.size(), 1);
            ASSERT_TRUE(hostResults.first().second) << heard();
            const qint64 hostId = hostResults.first().first.value("operationId").toLongLong();
            EXPECT_NE(hostId, id);
            EXPECT_EQ(lookUpsOf(id), lookUps) << "the host's charge asked about the application's";
            EXPECT_EQ(Sale::sharedSale().unsettledOperation(), std::optional<qint64>(id));
            // The application's sale, charged again, is asked about once and charged nothing;
            // emptied, what the sale typed since comes to beyond the 44.00 approved stays, charged
            // once.
            const int registrations = requestsTo(savePayment());
            if (order.emptied) {
                ASSERT_NO_FATAL_FAILURE(
                    backToTheKeypad(id, {"5", "0", "0", "0"}, "$ 50.00", "$ 50.00"));
            }
            ASSERT_NO_FATAL_FAILURE(chargeAgain(ChargedBy::Card, card));
            ASSERT_NO_FATAL_FAILURE(
                goThroughReceiptAndResult("44.00", order.emptied ? "6.00" : nullptr));
            EXPECT_EQ(requestsTo(savePayment()), registrations) << "charged again";
            EXPECT_EQ(lookUpsOf(id), lookUps + 1);
            EXPECT_EQ(approvedSince(from), (QList<qint64>{id, hostId}));
            if (order.emptied) {
                ASSERT_NO_FATAL_FAILURE(chargeTheSaleInCash("6.00"));
                EXPECT_EQ(approvedSince(from).size(), 3);
                EXPECT_EQ(approvedTotalSince(from), "80.00");
            }
            continue;
        }
        ASSERT_TRUE(reader->presentCardNamed(card));
        scriptReport(Answer::NothingAnswers, from);
        const QPointer<PickPaymentMethodController> hostMethods = hostChargesByCard(30);
        ASSERT_NE(hostMethods, nullptr);
        tapMethod(hostMethods, visa());
        ASSERT_TRUE(hostEnded()) << onScreen();
        ASSERT_EQ(hostResults.size(), 1);
        EXPECT_EQ(codeOf(hostResults.first().first), 1205) << heard();
        const qint64 hostId = sandbox.state().sales().last().id;
        EXPECT_EQ(Sale::sharedSale().unsettledOperation(), std::nullopt);
        sandbox->clearScripts();
        reader->removeCard();
        // The application's sale is charged at once, asking nothing about the host's operation.
        const int lookUps = lookUpsOf(hostId);
        ASSERT_TRUE(reader->presentCardNamed(card));
        methods = chargeTyped({"1", "5", "0", "0"});
        ASSERT_NE(methods, nullptr);
        tapMethod(methods, visa());
        ASSERT_NO_FATAL_FAILURE(goThroughReceiptAndResult("15.00"));
        EXPECT_EQ(lookUpsOf(hostId), lookUps) << "the application's sale asked about the host's";
        const QList<qint64> approved = approvedSince(from);
        ASSERT_EQ(approved.size(), 2);
        EXPECT_EQ(approved.first(), hostId);
        EXPECT_EQ(saleStatus(approved.last()), "approved");
    }
}

// What happens while the back end is asked about the sale in doubt.
enum class WhileAsked {
    Nothing, // it answers
    Logout,  // the session ends (the host's logout); then the back end answers
    Expired, // the look-up is turned away as from an expired session (401)
};

const char* named(WhileAsked what) {
    switch (what) {
    case WhileAsked::Nothing:
        return "answered";
    case WhileAsked::Logout:
        return "logout while asked";
    case WhileAsked::Expired:
        return "look-up answered 401";
    }
    return "";
}

// The sale in doubt, found approved as the merchant pays it in cash or by card: while the back
// end is asked, the payment methods, or the card-reading screen with no reader yet, wait under
// the loading overlay, and more taps send nothing. Whatever comes meanwhile, the sale shows once
// as the back end holds it and nothing is charged: its receipt form and result (after a logout,
// its result, then the login screen); a session turned away by the look-up says which sale to
// look up, then brings the login screen.
TEST_F(SaleInDoubtTest, WhileTheBackEndIsAskedTheSaleWaitsForItsAnswer) {
    for (const ChargedBy by : {ChargedBy::Cash, ChargedBy::Card})
        for (const WhileAsked what :
             {WhileAsked::Nothing, WhileAsked::Logout, WhileAsked::Expired}) {
            SCOPED_TRACE(std::string(named(what)) + (by == ChargedBy::Cash ? ", cash" : ", card"));
            ASSERT_NO_FATAL_FAILURE(startClean());
            withoutTimer();
            const std::shared_ptr<Session> session = Session::application();
            const qint64 from = sandbox.state().upcomingId();
            const qint64 id =
                saleInDoubt(QString::fromLatin1(cardOf(Reading::Tap)), {"4", "4", "0", "0"});
            ASSERT_NE(id, 0);
            const int registrations = requestsTo(savePayment());
            const int lookUps = lookUpsOf(id);
            sandbox->scriptOnce("POST", operationInfo(),
                                what == WhileAsked::Expired
                                    ? SandboxReply::unauthorized(QStringLiteral("Sesión vencida"))
                                    : SandboxReply::routedHeld(),
                                SandboxServer::withField("operationId", QString::number(id)));
            ASSERT_NO_FATAL_FAILURE(chargeAgain(by, QString::fromLatin1(cardOf(Reading::Tap))));

            if (what == WhileAsked::Expired) {
                ASSERT_TRUE(waitFor([&] { return !shownMessage().isEmpty(); })) << onScreen();
                EXPECT_EQ(shownMessage().toStdString(), unknownMessage(id).toStdString());
                letTimePass(); // the loading cover's fade out ends
                shootWindow(window, areaScreenshotPath(QStringLiteral("card_outcome"),
                                                       by == ChargedBy::Cash
                                                           ? "sale_in_doubt_unknown.png"
                                                           : "sale_in_doubt_unknown_card.png"));
                EXPECT_EQ(session->ended(), SessionEnd::Expiry);
                EXPECT_EQ(root<LoginController>(), nullptr) << "the login screen came early";
                EXPECT_TRUE(tap("OK"));
                step();
                ASSERT_NO_FATAL_FAILURE(meetTheLoginScreen());
                EXPECT_EQ(requestsTo(savePayment()), registrations);
                EXPECT_EQ(approvedSince(from), QList<qint64>{id});
                continue;
            }
            ASSERT_TRUE(waitFor([&] { return lookUpsOf(id) > lookUps; })) << onScreen();
            step();
            ASSERT_NE(methods, nullptr);
            QPointer<ViewController> asking = methods.data();
            if (by == ChargedBy::Card) {
                auto* reading = qobject_cast<DeviceController*>(shown());
                ASSERT_NE(reading, nullptr) << onScreen();
                EXPECT_EQ(reading->a19(), nullptr) << "a card is read for a sale in doubt";
                asking = reading;
            }
            // The loading overlay, over a look-up: nothing is written.
            EXPECT_TRUE(asking->isOnlyLookingUp()) << "no loading overlay";
            if (what == WhileAsked::Nothing)
                shootWindow(window, areaScreenshotPath(QStringLiteral("card_outcome"),
                                                       by == ChargedBy::Cash
                                                           ? "sale_in_doubt_asking.png"
                                                           : "sale_in_doubt_asking_card.png"));
            if (by == ChargedBy::Cash) {
                tapMethod(methods, cash());
                tapMethod(methods, visa());
            }
            letTimePass();
            EXPECT_EQ(lookUpsOf(id), lookUps + 1);
            EXPECT_EQ(requestsTo(savePayment()), registrations);

            if (what == WhileAsked::Logout) {
                TarvelloSDK::sharedSDK().logout();
                step();
                EXPECT_FALSE(session->isOpen());
                EXPECT_EQ(session->state(), Session::State::Closing) << "nothing held the session";
                EXPECT_EQ(root<LoginController>(), nullptr) << "the login screen came early";
                sandbox->releaseHeld();
            } else {
                sandbox->releaseHeld();
            }

            if (what == WhileAsked::Logout) {
                // The receipt form needs the session: the result shows, then the login screen.
                const QPointer<PaymentDoneController> result =
                    waitForScreen<PaymentDoneController>();
                ASSERT_NE(result, nullptr);
                EXPECT_EQ(amountShownOn(result).toStdString(), "Has cobrado $ 44.00");
                result->outlet<QPushButton>("continueButton")->click();
                step();
                ASSERT_NO_FATAL_FAILURE(meetTheLoginScreen());
            } else {
                ASSERT_NO_FATAL_FAILURE(goThroughReceiptAndResult("44.00"));
                EXPECT_TRUE(session->isOpen());
            }
            EXPECT_EQ(requestsTo(savePayment()), registrations) << "charged again";
            EXPECT_EQ(approvedSince(from), QList<qint64>{id});
            EXPECT_EQ(lookUpsOf(id), lookUps + 1);
        }
}

// How the merchant closes the application's window while the back end is asked about the sale
// in doubt.
enum class Closing {
    Escape,      // Escape while its look-up is out
    CloseButton, // the window's close button then
    // Escape while its look-up is out, then the session ends (the host's logout)
    LogoutAfterEscape,
    // The session ends while its look-up is out, then Escape
    EscapeAfterLogout,
    // Escape and the close button while its reversal is written (the sale held pending)
    WhileReversed,
};

struct ClosingRow {
    ChargedBy by;
    Closing closing;
    Road road = Road::Methods;
    bool pad = false;
    // The back end holds the sale pending: left, its look-up's answer reverses nothing; charged
    // again, it is reversed, and the new charge goes on once.
    bool pending = false;
};

std::string describe(const ClosingRow& row) {
    const char* closing = row.closing == Closing::Escape              ? "Escape"
                          : row.closing == Closing::CloseButton       ? "the close button"
                          : row.closing == Closing::LogoutAfterEscape ? "Escape, then a logout"
                          : row.closing == Closing::EscapeAfterLogout
                              ? "a logout, then Escape"
                              : "Escape and the close button while reversed";
    const char* road = row.road == Road::BankPlan    ? " through a bank's plan picker"
                       : row.road == Road::CardPlans ? " through a card's plan list"
                                                     : "";
    return std::string(closing) + " while asked, " + (row.by == ChargedBy::Cash ? "cash" : "card") +
           road + (row.pad ? ", on the pad" : "") + (row.pending ? ", held pending" : "");
}

// The sale in doubt charged again, in cash or by card: while the back end is only looked up,
// Escape or the window's close takes the merchant back one screen at once (card: where the
// card-reading screen came from; cash: the sale), the overlay gone, the close hiding the window
// as ever; the sale stays in doubt, and the look-up's answer, whenever it comes, changes nothing.
// Charged again, it is asked about once more and goes on as the back end holds it, once (a
// pending sale is reversed only then). A session ended after that waits for nothing; one ended
// while asked waits until the merchant leaves the look-up. While its reversal is written, Escape
// and the close are refused; once answered, the charge goes on, once.
TEST_F(SaleInDoubtTest, ClosingTheWindowLeavesTheLookUpButNotTheReversal) {
    const QString card = QString::fromLatin1(cardOf(Reading::Tap));
    const std::vector<ClosingRow> rows = {
        {ChargedBy::Cash, Closing::Escape},
        {ChargedBy::Card, Closing::Escape},
        {ChargedBy::Cash, Closing::CloseButton},
        {ChargedBy::Card, Closing::CloseButton},
        {ChargedBy::Card, Closing::Escape, Road::BankPlan},
        {ChargedBy::Card, Closing::CloseButton, Road::CardPlans},
        {ChargedBy::Card, Closing::Escape, Road::Methods, true},
        {ChargedBy::Cash, Closing::CloseButton, Road::Methods, true},
        {ChargedBy::Cash, Closing::Escape, Road::Methods, false, true},
        {ChargedBy::Card, Closing::CloseButton, Road::Methods, false, true},
        {ChargedBy::Cash, Closing::LogoutAfterEscape},
        {ChargedBy::Card, Closing::LogoutAfterEscape},
        {ChargedBy::Cash, Closing::EscapeAfterLogout},
        {ChargedBy::Card, Closing::EscapeAfterLogout},
        {ChargedBy::Cash, Closing::WhileReversed},
        {ChargedBy::Card, Closing::WhileReversed},
    };
    for (const ClosingRow& row : rows) {
        SCOPED_TRACE(describe(row));
        ASSERT_NO_FATAL_FAILURE(startClean());
        withoutTimer();
        ASSERT_NO_FATAL_FAILURE(layOut(row.pad));
        const std::shared_ptr<Session> session = Session::application();
        const qint64 from = sandbox.state().upcomingId();
        const QStringList keys = row.pad ? QStringList{"2", "0", "0", "0", "+", "2", "4", "0", "0"}
                                         : QStringList{"4", "4", "0", "0"};
        const char* amount = row.road == Road::BankPlan ? "39.60" : "44.00";
        const qint64 id = saleInDoubt(card, keys, row.road);
        ASSERT_NE(id, 0);
        const int registrations = requestsTo(savePayment());
        const int lookUps = lookUpsOf(id);
        const auto isReversal = [id](const SandboxRequest& request) {
            return request.field("operationId") == QString::number(id) &&
                   request.field("status") == QLatin1String("0");
        };
        const auto reversals = [&] {
            const QList<SandboxRequest> sent = sandbox->requestsTo(completion());
            return int(std::count_if(sent.begin(), sent.end(), isReversal));
        };
        const int reversed = reversals();
        // The held look-up answered, its answer acted on, and whatever that sent answered too.
        const auto releaseTheLookUp = [&] {
            sandbox->releaseHeld();
            ASSERT_TRUE(waitFor(&HeldReplyReads::workersIdle));
            step();
            ASSERT_TRUE(waitFor(&HeldReplyReads::workersIdle));
            letTimePass();
        };
        if (row.pending)
            sandbox.state().sale(id)->status = "pending";
        if (row.closing == Closing::WhileReversed) {
            sandbox.state().sale(id)->status = "pending";
            sandbox->scriptOnce("POST", completion(), SandboxReply::routedHeld(), isReversal);
        } else {
            sandbox->scriptOnce("POST", operationInfo(), SandboxReply::routedHeld(),
                                SandboxServer::withField("operationId", QString::number(id)));
        }
        // Where the merchant charged from, and the screen under the one that asks.
        const QPointer<ViewController> entry =
            row.pad ? static_cast<ViewController*>(padKeypad()) : tabBar();
        const QPointer<ViewController> below =
            row.by == ChargedBy::Cash ? entry.data() : roadScreen.data();
        ASSERT_NO_FATAL_FAILURE(chargeAgain(row.by, card));
        if (row.closing == Closing::WhileReversed)
            ASSERT_TRUE(waitFor([&] { return reversals() > reversed; })) << onScreen();
        else
            ASSERT_TRUE(waitFor([&] { return lookUpsOf(id) > lookUps; })) << onScreen();
        step();
        QPointer<ViewController> asking = methods.data();
        if (row.by == ChargedBy::Card) {
            auto* reading = qobject_cast<DeviceController*>(shown());
            ASSERT_NE(reading, nullptr) << onScreen();
            asking = reading;
            // Its way back is there while it asks.
            auto* back =
                reading->navigationController()->navigationBar()->findChild<QAbstractButton*>(
                    "backButton");
            EXPECT_TRUE(back && back->isVisible() && back->isEnabled());
        }
        ASSERT_EQ(shown(), asking.data()) << onScreen();
        ASSERT_TRUE(asking->isDisplayingActivityIndicator());
        QWidget* shownWindow = window->widget();

        if (row.closing == Closing::WhileReversed) {
            // A write holds the screen and the window.
            EXPECT_TRUE(asking->isWaitingForBackEnd());
            for (const WindowClose gesture : {WindowClose::Escape, WindowClose::CloseButton}) {
                ASSERT_NO_FATAL_FAILURE(closeByWindowSystem(shownWindow, gesture));
                step();
                EXPECT_EQ(shown(), asking.data()) << named(gesture) << "; " << onScreen();
                EXPECT_TRUE(shownWindow->isVisible()) << named(gesture);
            }
            sandbox->releaseHeld();
            // Reversed: nothing was charged, and the charge goes on once.
            ASSERT_NO_FATAL_FAILURE(goThroughReceiptAndResult("44.00"));
            EXPECT_EQ(requestsTo(savePayment()), registrations + 1);
            EXPECT_EQ(saleStatus(id), "reversed");
            EXPECT_EQ(reversals(), reversed + 1);
            const QList<qint64> approved = approvedSince(from);
            ASSERT_EQ(approved.size(), 1);
            EXPECT_GT(approved.first(), id);
            continue;
        }

        if (row.closing == Closing::EscapeAfterLogout) {
            // The session waits for the answer, until the merchant leaves the look-up: the
            // login screen then comes, and the answer changes nothing.
            TarvelloSDK::sharedSDK().logout();
            step();
            EXPECT_EQ(session->state(), Session::State::Closing) << "nothing held the session";
            EXPECT_EQ(root<LoginController>(), nullptr) << "the login screen came early";
            ASSERT_NO_FATAL_FAILURE(closeByWindowSystem(shownWindow, WindowClose::Escape));
            step();
            ASSERT_NO_FATAL_FAILURE(meetTheLoginScreen());
            EXPECT_EQ(session->state(), Session::State::Closed);
            ASSERT_NO_FATAL_FAILURE(releaseTheLookUp());
            EXPECT_NE(root<LoginController>(), nullptr);
            EXPECT_TRUE(window->presentedViewControllers().isEmpty()) << onScreen();
            EXPECT_EQ(requestsTo(savePayment()), registrations);
            EXPECT_EQ(approvedSince(from), QList<qint64>{id});
            continue;
        }

        // A look-up holds nothing up: back one screen at once, the overlay gone with it.
        EXPECT_FALSE(asking->isWaitingForBackEnd());
        ASSERT_NO_FATAL_FAILURE(closeByWindowSystem(shownWindow, row.closing == Closing::CloseButton
                                                                     ? WindowClose::CloseButton
                                                                     : WindowClose::Escape));
        step();
        ASSERT_TRUE(waitFor([&] { return shown() == below.data(); })) << onScreen();
        if (asking) {
            EXPECT_FALSE(asking->isDisplayingActivityIndicator());
        }
        EXPECT_FALSE(below->isDisplayingActivityIndicator());
        EXPECT_EQ(Sale::sharedSale().unsettledOperation(), std::optional<qint64>(id));
        if (row.closing == Closing::CloseButton) {
            EXPECT_FALSE(shownWindow->isVisible());
            window->makeKeyAndVisible();
            step();
        } else {
            EXPECT_TRUE(shownWindow->isVisible());
        }

        if (row.closing == Closing::LogoutAfterEscape) {
            // Nothing waits for the look-up left: the session closes at once.
            TarvelloSDK::sharedSDK().logout();
            step();
            EXPECT_EQ(session->state(), Session::State::Closed) << "the look-up held the session";
            ASSERT_NO_FATAL_FAILURE(meetTheLoginScreen());
            ASSERT_NO_FATAL_FAILURE(releaseTheLookUp());
            EXPECT_NE(root<LoginController>(), nullptr);
            EXPECT_TRUE(window->presentedViewControllers().isEmpty()) << onScreen();
            EXPECT_EQ(requestsTo(savePayment()), registrations);
            EXPECT_EQ(reversals(), reversed);
            EXPECT_EQ(approvedSince(from), QList<qint64>{id});
            continue;
        }

        // The look-up's answer comes: it changes nothing.
        ASSERT_NO_FATAL_FAILURE(releaseTheLookUp());
        EXPECT_EQ(shown(), below.data()) << onScreen();
        EXPECT_TRUE(shownMessage().isEmpty()) << onScreen();
        EXPECT_TRUE(window->presentedViewControllers().isEmpty()) << onScreen();
        EXPECT_EQ(Sale::sharedSale().unsettledOperation(), std::optional<qint64>(id));
        EXPECT_EQ(requestsTo(savePayment()), registrations);
        EXPECT_EQ(reversals(), reversed);
        EXPECT_EQ(lookUpsOf(id), lookUps + 1);

        // Charged again, it is asked about once more, and goes on as the back end holds it, once.
        if (row.by == ChargedBy::Cash) {
            auto* charge = row.pad ? padKeypad()->outlet<QPushButton>("collectButton")
                                   : tabBar()->processSaleButton();
            ASSERT_TRUE(charge->isEnabled());
            charge->click();
            methods = methodsOnShow();
            ASSERT_NE(methods, nullptr);
            roadScreen = methods.data();
        }
        ASSERT_NO_FATAL_FAILURE(chargeAgain(row.by, card));
        ASSERT_NO_FATAL_FAILURE(goThroughReceiptAndResult(amount));
        EXPECT_EQ(lookUpsOf(id), lookUps + 2);
        EXPECT_TRUE(session->isOpen());
        if (row.pending) {
            EXPECT_EQ(reversals(), reversed + 1);
            EXPECT_EQ(saleStatus(id), "reversed");
            EXPECT_EQ(requestsTo(savePayment()), registrations + 1);
            const QList<qint64> approved = approvedSince(from);
            ASSERT_EQ(approved.size(), 1);
            EXPECT_GT(approved.first(), id);
            continue;
        }
        EXPECT_EQ(requestsTo(savePayment()), registrations) << "charged again";
        EXPECT_EQ(approvedSince(from), QList<qint64>{id});
        EXPECT_EQ(reversals(), reversed);
    }
}

} // namespace
