#include "PaymentFlowFixture.h"

#include "payment/PaymentScreens.h"
#include "payment/card_reading/DeviceController.h"
#include "payment/flow/RefundController.h"
#include "reader/simulated/CardProfile.h"
#include "support/FieldEdits.h"
#include "support/LayoutCheck.h"
#include "support/Printers.h"
#include "ui_kit/iPadNumericKeyboard.h"

#include <QClipboard>
#include <QTest>
#include <functional>

namespace {

TextField* field(RefundController* screen) {
    return screen->outlet<TextField>("refundAmount");
}

// The refund screen in a navigation controller of its own, as the refund presenter shows it.
class RefundControllerTest : public PaymentFlowTest {
protected:
    RefundController* open(double maxRefund, const QString& symbol = "$") {
        auto* screen =
            qobject_cast<RefundController*>(Storyboard::instantiate(PaymentScreens::refund));
        if (!screen)
            return nullptr;
        // Set by name, as the presenter does.
        screen->setProperty("saleDic", QVariantMap{{"saleId", 5002}, {"email", "ana@example.com"}});
        screen->setProperty("maxRefund", maxRefund);
        screen->setProperty("currencyCode", "840");
        screen->setProperty("currencyFormat", symbol);
        auto* nav = new NavigationController(screen);
        nav->setModalPresentationStyle(ViewController::ModalPresentationStyle::FormSheet);
        window->rootViewController()->presentViewController(nav, false);
        settle();
        return screen;
    }
    // Types keys at the end of the field, as the keypad does.
    static void type(RefundController* screen, const QString& keys) {
        for (QChar key : keys) {
            field(screen)->end(false);
            field(screen)->insertText(QString(key));
        }
    }
};

} // namespace

TEST_F(RefundControllerTest, FieldReadingAndEditsWithinTheMaximum) {
    RefundController* screen = open(1500);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(field(screen)->text(), "-$ 1,500.00");
    EXPECT_EQ(screen->outlet<QLabel>("totalAmount")->text(), "$ 1,500.00");
    EXPECT_EQ(screen->navigationItem()->title(), "Devolución");

    struct Reading {
        QString text;
        double value;
    } readings[] = {{"-$ 1,234.56", 1234.56},
                    {"-$ 0.001", 0.01},
                    {"-$ 1,234.5", 123.45},
                    {"- 12.34", 1.23},
                    {"", 0}};
    for (const Reading& r : readings)
        EXPECT_DOUBLE_EQ(screen->amountStringToDouble(r.text), r.value) << r.text.toStdString();

    // A digit more is ten times the maximum: before any accepted edit the field empties.
    type(screen, "0");
    EXPECT_EQ(field(screen)->text(), "");
    field(screen)->setText("-$ 12.34");
    field(screen)->end(false);
    field(screen)->deleteBackward();
    EXPECT_EQ(field(screen)->text(), "-$ 1.23");
    EXPECT_EQ(screen->oldRefund(), std::optional<QString>("-$ 1.23"));
    type(screen, "99999");
    EXPECT_EQ(field(screen)->text(), "-$ 1,239.99");
    type(screen, "9");
    EXPECT_EQ(field(screen)->text(), "-$ 1,239.99"); // refused, back to the last accepted
    // Deleting the symbol drops a digit.
    field(screen)->setCursorPosition(2);
    field(screen)->deleteBackward();
    EXPECT_EQ(field(screen)->text(), "-$ 123.99");
}

// Whatever way the merchant edits the amount, the digits typed are the digits read: typing over
// a selection that held the currency symbol keeps every typed digit, while a backspace that
// deletes the symbol still drops the last digit.
TEST_F(RefundControllerTest, TheDigitsTypedAreTheDigitsReadWhateverTheEdit) {
    const auto keys = [](TextField* f, std::initializer_list<Qt::Key> pressed,
                         Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        for (Qt::Key key : pressed)
            QTest::keyClick(f, key, modifiers);
    };
    const auto selectAll = [&](TextField* f) { keys(f, {Qt::Key_A}, Qt::ControlModifier); };
    QApplication::clipboard()->setText("250.00");
    const struct {
        const char* name;
        std::function<void(TextField*)> edit;
        QString shown;
    } edits[] = {
        {"select all, then type",
         [&](TextField* f) {
             selectAll(f);
             QTest::keyClicks(f, "25000");
         },
         "-$ 250.00"},
        {"select all, then one digit",
         [&](TextField* f) {
             selectAll(f);
             QTest::keyClicks(f, "7");
         },
         "-$ 0.07"},
        {"select the digits, then type",
         [&](TextField* f) {
             keys(f, {Qt::Key_Home, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right});
             keys(f, {Qt::Key_End}, Qt::ShiftModifier);
             QTest::keyClicks(f, "2500");
         },
         "-$ 25.00"},
        {"select the symbol and a digit, then type that digit",
         [&](TextField* f) {
             keys(f, {Qt::Key_Home, Qt::Key_Right});
             keys(f, {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right}, Qt::ShiftModifier);
             QTest::keyClicks(f, "1");
         },
         "-$ 1,500.00"},
        {"select the symbol and a digit, then backspace",
         [&](TextField* f) {
             keys(f, {Qt::Key_Home, Qt::Key_Right});
             keys(f, {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right}, Qt::ShiftModifier);
             keys(f, {Qt::Key_Backspace});
         },
         "-$ 500.00"},
        {"select all, then paste",
         [&](TextField* f) {
             selectAll(f);
             keys(f, {Qt::Key_V}, Qt::ControlModifier);
         },
         "-$ 250.00"},
        {"select all, backspace, then type",
         [&](TextField* f) {
             selectAll(f);
             keys(f, {Qt::Key_Backspace});
             QTest::keyClicks(f, "25000");
         },
         "-$ 250.00"},
        {"backspace at the end",
         [&](TextField* f) {
             keys(f, {Qt::Key_End, Qt::Key_Backspace});
         },
         "-$ 150.00"},
        // A backspace that deletes the symbol counts as deleting the last digit.
        {"backspace over the symbol",
         [&](TextField* f) {
             keys(f, {Qt::Key_Home, Qt::Key_Right, Qt::Key_Right, Qt::Key_Backspace});
         },
         "-$ 150.00"},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.name);
        RefundController* screen = open(1500);
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(field(screen)->text(), "-$ 1,500.00");
        e.edit(field(screen));
        EXPECT_EQ(field(screen)->text(), e.shown);
        window->rootViewController()->dismissViewControllerAnimated(false);
        settle();
    }

    // On a pad, the keypad types over the selection the same way.
    Device::current().setIdiom(Device::Idiom::Pad);
    host.resize(768, 1024);
    RefundController* screen = open(1500);
    ASSERT_NE(screen, nullptr);
    auto* keypad = qobject_cast<iPadNumericKeyboard*>(screen->numericKeyboard());
    ASSERT_NE(keypad, nullptr);
    selectAll(field(screen));
    for (const char* key : {"button2", "button5", "button0", "button0", "button0"})
        keypad->findChild<QPushButton*>(key)->click();
    EXPECT_EQ(field(screen)->text(), "-$ 250.00");
}

TEST_F(RefundControllerTest, TheMaximumPassesACentMoreDoesNotAndTheSaleIsInTheRefundCurrency) {
    Currency::instance()->setCurrencyFormat("$", "484", "Pesos");
    RefundController* screen = open(100.10, "US$");
    ASSERT_NE(screen, nullptr);
    struct Case {
        QString text;
        bool accepted;
    } cases[] = {{"-US$ 100.11", false}, {"-US$ 0.00", false}, {"-US$ 100.10", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        field(screen)->setText(c.text);
        screen->navigationItem()->rightBarButtonItems().first().action();
        settle();
        if (!c.accepted) {
            ASSERT_NE(shownAlert(screen), nullptr);
            EXPECT_EQ(shownAlert(screen)->message(),
                      "Debe ingresar un monto válido para continuar");
            shownAlert(screen)->tapButtonWithTitle("OK");
            settle();
            EXPECT_FALSE(screen->refundSale());
            continue;
        }
        auto sale = screen->refundSale();
        ASSERT_TRUE(sale);
        EXPECT_EQ(sale->trxType(), TrxType::Refund);
        EXPECT_EQ(sale->saleId(), "5002");
        EXPECT_EQ(sale->email(), std::optional<QString>("ana@example.com"));
        EXPECT_DOUBLE_EQ(sale->subtotal()->doubleValue(), 100.10);
        EXPECT_EQ(sale->currencyCode(), "840");
        EXPECT_EQ(sale->total()->getAmount(), "US$ 100.10");
        // The merchant's current currency is not the refund's to change.
        EXPECT_EQ(Currency::instance()->format(), "$");
        EXPECT_EQ(Currency::instance()->code(), "484");
        auto* next =
            dynamic_cast<FlowStandIn*>(screen->navigationController()->topViewController());
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->name(), "Device");
    }
    screen->navigationController()->popViewControllerAnimated(false);
    settle();
    ASSERT_TRUE(screen->view()->window()->grab().save(flowScreenshotPath("refund.png")));
}

// A typed amount the decimal model does not hold (here 38 digits, under a maximum beyond the
// model) would be refunded as another amount: it is refused as an amount above the maximum is.
TEST_F(RefundControllerTest, ATypedAmountBeyondTheDecimalModelIsRefused) {
    RefundController* screen = open(1e40);
    ASSERT_NE(screen, nullptr);
    field(screen)->setText("-$ " + QString(38, u'9'));
    screen->navigationItem()->rightBarButtonItems().first().action();
    settle();
    ASSERT_NE(shownAlert(screen), nullptr);
    EXPECT_EQ(shownAlert(screen)->message(), "Debe ingresar un monto válido para continuar");
    shownAlert(screen)->tapButtonWithTitle("OK");
    settle();
    EXPECT_FALSE(screen->refundSale());
}

// On a pad the amount is typed on the pad keypad at the foot of the screen, up from the start,
// and its continue key accepts the amount; a phone keeps the system number pad.
TEST_F(RefundControllerTest, APadTypesTheAmountOnItsKeypad) {
    Device::current().setIdiom(Device::Idiom::Pad);
    host.resize(768, 1024);
    RefundController* screen = open(1500);
    ASSERT_NE(screen, nullptr);
    QCoreApplication::processEvents();
    auto* keypad = qobject_cast<iPadNumericKeyboard*>(screen->numericKeyboard());
    ASSERT_NE(keypad, nullptr);
    EXPECT_EQ(field(screen)->inputView(), keypad);
    EXPECT_TRUE(field(screen)->isFirstResponder());
    EXPECT_EQ(keypad->textField(), field(screen));
    ASSERT_TRUE(keypad->isVisible());
    EXPECT_EQ(keypad->geometry().bottom() + 1, screen->view()->height());
    EXPECT_EQ(keypad->width(), screen->view()->width());
    struct Key {
        QString key;
        QString shown;
    } keys[] = {
        {"deleteButton", "-$ 150.00"}, {"button5", "-$ 150.00"}, // 1,500.05 is past the maximum
        {"button0", "-$ 1,500.00"},    {"deleteButton", "-$ 150.00"},
        {"deleteButton", "-$ 15.00"},  {"button2", "-$ 150.02"}};
    for (const Key& k : keys) {
        keypad->findChild<QPushButton*>(k.key)->click();
        EXPECT_EQ(field(screen)->text(), k.shown) << k.key.toStdString();
    }
    QWidget* shown = screen->view()->window();
    EXPECT_TRUE(layoutOffences(shown).isEmpty())
        << describeLayoutOffences("refund", shown->size(), layoutOffences(shown)).toStdString();
    ASSERT_TRUE(shown->grab().save(flowScreenshotPath("refund_pad.png")));
    // The hide key puts the keypad away; a tap on the amount brings it back.
    keypad->findChild<QPushButton*>("hideButton")->click();
    EXPECT_FALSE(keypad->isVisible());
    QTest::mouseClick(field(screen), Qt::LeftButton);
    EXPECT_TRUE(keypad->isVisible());
    keypad->findChild<QPushButton*>("doneButton")->click();
    settle();
    ASSERT_TRUE(screen->refundSale());
    EXPECT_DOUBLE_EQ(screen->refundSale()->subtotal()->doubleValue(), 150.02);

    // A phone: no keypad of the screen's, the system number pad types.
    window->rootViewController()->dismissViewControllerAnimated(false);
    settle();
    Device::current().setIdiom(Device::Idiom::Phone);
    host.resize(375, 667);
    screen = open(1500);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->numericKeyboard(), nullptr);
    EXPECT_EQ(field(screen)->inputView(), nullptr);
    EXPECT_EQ(field(screen)->keyboardType(), TextField::KeyboardType::NumberPad);
    EXPECT_EQ(screen->view()->findChild<iPadNumericKeyboard*>(), nullptr);
    QTest::keyClick(field(screen), Qt::Key_Backspace);
    EXPECT_EQ(field(screen)->text(), "-$ 150.00");
}

namespace {

// A host's refund or void through the SDK's own screens, the simulated reader and the sandbox's
// own records of the merchant's sales.
class RefundFlowTest : public OwnScreensFlowTest {
protected:
    void SetUp() override {
        OwnScreensFlowTest::SetUp();
        // The last charge was in pesos; the merchant also takes dollars.
        Currency::instance()->setCurrencyFormat("$", "484", "Pesos");
        AccountSettings::instance().setCurrencies(
            {QVariantMap{{"code", "484"}, {"symbol", "$"}, {"es", "Pesos"}},
             QVariantMap{{"code", "840"}, {"symbol", "US$"}, {"es", "Dólares"}},
             QVariantMap{{"code", "032"}, {"symbol", "AR$"}, {"es", "Pesos argentinos"}}});
    }

    // A card sale the back end recorded, as its look-up describes it; its id.
    qint64 recordCardSale(double total, const QString& currency, bool batchClosed,
                          const QVariantList& earlierRefunds = {}) {
        SandboxUser* merchant = sandbox.state().userForToken(sandbox.merchantToken());
        SandboxSale recorded;
        recorded.merchantId = merchant ? merchant->merchantId : 0;
        recorded.amount = total;
        recorded.currencyCode = currency;
        recorded.paymentMethod = "card";
        recorded.status = "approved";
        SandboxSale& added = sandbox.state().addSale(recorded);
        QVariantList refunds;
        for (const QVariant& amount : earlierRefunds)
            refunds << QVariantMap{{"totalAmount", amount}};
        added.data = {{"isClose", batchClosed},      {"canceled", false},
                      {"canAnnulate", !batchClosed}, {"canRefund", batchClosed},
                      {"saleId", added.id},          {"payment", QVariantMap{{"method", "card"}}},
                      {"totalAmount", total},        {"hasRefund", !earlierRefunds.isEmpty()},
                      {"refunds", refunds},          {"email", "ana@example.com"}};
        return added.id;
    }

    ViewController* topScreen() const { return sheet() ? sheet()->topViewController() : nullptr; }

    // The host refunds the operation, asking for the amount or not; what came before is not
    // counted.
    void refund(qint64 id, bool askForAmount) {
        completions.calls.clear();
        sandbox->clearRequests();
        TarvelloSDK::sharedSDK().refundOperationIDEnablePartialAmount(
            QString::number(id), askForAmount, &host, completions.completion());
    }
    // The refund-amount screen once it is on top of the sheet; null when it does not come.
    RefundController* amountScreen() {
        RefundController* screen = nullptr;
        if (waitFor([&] {
                screen = qobject_cast<RefundController*>(topScreen());
                return screen != nullptr;
            }))
            settle();
        return screen;
    }
    // Once the card-reading screen waits for a card, showing `shown`, a swipe: the flow ends
    // once, well.
    void swipeToTheEnd(const QString& shown) {
        DeviceController* device = nullptr;
        ASSERT_TRUE(waitFor([&] {
            device = qobject_cast<DeviceController*>(topScreen());
            return device && device->active() && device->a19();
        }));
        settle();
        EXPECT_EQ(device->outlet<QLabel>("total")->text(), shown);
        ASSERT_TRUE(reader->presentCardNamed("swipe"));
        ASSERT_TRUE(waitFor([&] { return !completions.calls.isEmpty(); }));
        settle();
        ASSERT_EQ(completions.calls.size(), 1);
        EXPECT_TRUE(completions.calls[0].success);
    }
};

const QString kRefundPath = SandboxServer::apiPath("/refunds/makeRefund.json");
const QString kVoidPath = SandboxServer::apiPath("/operations/makeAnnulation.json");

} // namespace

// The operation was made in another currency than the merchant's current one: on every road
// the void or refund goes in the operation's currency, the card-reading screen shows its
// symbol, and the merchant's current currency is left as it was. A code with a leading zero goes
// as the merchant's currency list spells it, however the look-up writes it.
TEST_F(RefundFlowTest, ARefundOrVoidGoesInTheOperationsCurrency) {
    struct Case {
        const char* road;
        QString currency;
        bool batchClosed;
        std::optional<QString> typed; // through the amount screen, with this text typed
        QString shown;                // the card-reading screen's amount
        QString path;
        QString sentAmount;
        QString sentCurrencyCode; // "-": the request has no such field
        QVariant answered = {};   // the look-up's "currency"; none: the currency as text
    } cases[] = {
        {"void of a card sale", "840", false, std::nullopt, "-US$ 50.00", kVoidPath, "50.00", "-"},
        {"refund without the amount screen", "840", true, std::nullopt, "-US$ 50.00", kRefundPath,
         "50.00", "840"},
        {"refund through the amount screen", "840", true, "-US$ 40.00", "-US$ 40.00", kRefundPath,
         "40.00", "840"},
        {"refund in a currency the merchant has not", "978", true, std::nullopt, "-$ 50.00",
         kRefundPath, "50.00", "978"},
        {"void, the look-up saying 32", "032", false, std::nullopt, "-AR$ 50.00", kVoidPath,
         "50.00", "-", 32},
        {"refund without the amount screen, the look-up saying \"032\"", "032", true, std::nullopt,
         "-AR$ 50.00", kRefundPath, "50.00", "032", "032"},
        {"refund through the amount screen, the look-up saying 32", "032", true, "-AR$ 40.00",
         "-AR$ 40.00", kRefundPath, "40.00", "032", 32},
        {"refund through the amount screen, the look-up saying \"032\"", "032", true, "-AR$ 40.00",
         "-AR$ 40.00", kRefundPath, "40.00", "032", "032"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.road);
        const qint64 id = recordCardSale(50, c.currency, c.batchClosed);
        if (c.answered.isValid())
            sandbox.state().sale(id)->data.insert("currency", c.answered);
        refund(id, c.typed.has_value());
        if (c.typed) {
            RefundController* screen = amountScreen();
            ASSERT_NE(screen, nullptr);
            // All of it, in the operation's currency.
            EXPECT_EQ(field(screen)->text(), c.shown.section(' ', 0, 0) + " 50.00");
            field(screen)->setText(*c.typed);
            screen->navigationItem()->rightBarButtonItems().first().action();
        }
        ASSERT_NO_FATAL_FAILURE(swipeToTheEnd(c.shown));
        const QList<SandboxRequest> sent = sandbox->requestsTo(c.path);
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent.first().field(c.path == kVoidPath ? "totalAmount" : "amount"), c.sentAmount);
        EXPECT_EQ(sent.first().field("currency"), c.currency);
        EXPECT_EQ(sent.first().hasField("currencyCode") ? sent.first().field("currencyCode")
                                                        : QString("-"),
                  c.sentCurrencyCode);
        EXPECT_EQ(Currency::instance()->code(), "484");
        EXPECT_EQ(Currency::instance()->format(), "$");
    }
}

// Earlier refunds took the whole amount (or all but a fraction of a cent): the flow ends with
// 1203 before any amount or card-reading screen, and nothing is sent.
TEST_F(RefundFlowTest, NothingLeftToRefundEndsWith1203AndSendsNothing) {
    struct Case {
        const char* name;
        QVariantList earlier;
    } cases[] = {
        {"100 - 60 - 50", {60.0, 50.0}}, {"100 - 100", {100.0}}, {"100 - 99.999", {99.999}}};
    for (const Case& c : cases) {
        for (const bool askForAmount : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (askForAmount ? ", asking" : ", whole"));
            refund(recordCardSale(100, "484", true, c.earlier), askForAmount);
            ASSERT_TRUE(waitFor([&] {
                return !completions.calls.isEmpty() ||
                       qobject_cast<DeviceController*>(topScreen()) ||
                       qobject_cast<RefundController*>(topScreen());
            }));
            settle();
            EXPECT_EQ(sheet(), nullptr);
            ASSERT_EQ(completions.calls.size(), 1);
            EXPECT_FALSE(completions.calls[0].success);
            const auto error = completions.calls[0].result.value("error").value<TarvelloError>();
            EXPECT_EQ(error.code, 1203);
            EXPECT_EQ(error.description, "Transaction is already refunded");
            EXPECT_TRUE(sandbox->requestsTo(kRefundPath).isEmpty());
            EXPECT_TRUE(sandbox->requestsTo(kVoidPath).isEmpty());
        }
    }
}

// However the merchant edits the amount, the refund sent is the amount the field shows: a cut
// of "-$" is the backspace over the symbol it stands for (the last digit goes), shown before the
// merchant goes on, and a paste from the menu is typed digits.
TEST_F(RefundFlowTest, TheRefundSentIsTheAmountShownWhateverTheEdit) {
    const struct {
        const char* name;
        QString edit; // editWithKeys
        QString shown;
        QString sent;
    } cases[] = {
        {"Ctrl+X over \"-$\"", "home shift-right shift-right cut", "-$ 3.00", "3.00"},
        {"the menu's Paste over it all", "all menu-paste:1500", "-$ 15.00", "15.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        refund(recordCardSale(30, "484", true), true);
        RefundController* screen = amountScreen();
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(field(screen)->text(), "-$ 30.00");
        editWithKeys(field(screen), c.edit);
        EXPECT_EQ(field(screen)->text(), c.shown);
        screen->navigationItem()->rightBarButtonItems().first().action();
        ASSERT_NO_FATAL_FAILURE(swipeToTheEnd(c.shown));
        const QList<SandboxRequest> sent = sandbox->requestsTo(kRefundPath);
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent.first().field("amount"), c.sent);
    }
}
