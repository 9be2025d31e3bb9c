#include "PaymentFlowFixture.h"

#include "login/LoginHelper.h"
#include "login/SessionCheck.h"
#include "model/CreditCard.h"
#include "model/values/Amount.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/View.h"
#include "support/FieldEdits.h"
#include "ui_kit/AlertController.h"
#include "ui_kit/CustomActivityView/ActivityIndicator.h"
#include "ui_kit/iPadNumericKeyboard.h"

#include <QFontMetricsF>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>

namespace {

class PickPaymentMethodTest : public PaymentFlowTest {
protected:
    // Discounts on, the wheel offering 5, 10 and 20 %, none chosen beforehand.
    static void offerDiscounts() {
        AccountSettings::instance().setDiscountsEnabled(true);
        AccountSettings::instance().setDiscountsList({0.05, 0.10, 0.20});
        AccountSettings::instance().setDefaultDiscountIndex(-1);
    }
    // Picks the row of the discount wheel and confirms it; its last choice (504) opens the field
    // for a discount of the merchant's own.
    static void pickDiscount(PickPaymentMethodController* screen, int row) {
        screen->outlet<QPushButton>("discountButton")->click();
        screen->outlet<PickerView>("discountPicker")->pickRow(row, 0);
        screen->outlet<QPushButton>("doneWithDiscountPicker")->click();
    }
    // The sales registered with the back end.
    QList<SandboxRequest> registrations() {
        return sandbox->requestsTo(SandboxServer::apiPath("/payments/savePayment.json"));
    }
    // Pays in cash and waits for the charge's end; the sales registered by then.
    QList<SandboxRequest> payInCash(PickPaymentMethodController* screen) {
        EXPECT_TRUE(tapRow(screen, "Efectivo"));
        EXPECT_TRUE(waitFor([&] { return !completions.calls.isEmpty(); }));
        return registrations();
    }
};

// The sale a registration describes, as it sends it.
QJsonObject saleInformation(const SandboxRequest& save) {
    return QJsonDocument::fromJson(save.field("saleInformationJson").toUtf8()).object();
}

QVariantMap sdkOf(const FlowCompletions& completions) {
    return completions.calls.value(0).result;
}

} // namespace

TEST_F(PickPaymentMethodTest, TheListOfTheSaleCurrencyAndCashEndsTheCharge) {
    PickPaymentMethodController* screen = charge(25.5);
    ASSERT_NE(screen, nullptr);
    const auto asked =
        sandbox->requestsTo(SandboxServer::apiPath("/installments/getInstallments.json"));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().field("total"), "25.50");
    // The dollar institution is left out; cash has no name and takes the table's.
    EXPECT_EQ(rowTitles(screen), QStringList({"Efectivo", "Link de pago", "Banco Sur",
                                              "Visa Crédito", "Tarjeta Norte", "Débito Maestro"}));
    EXPECT_EQ(screen->navigationItem()->title(), "Medios de pago");
    ASSERT_EQ(screen->navigationItem()->leftBarButtonItems().size(), 1);
    EXPECT_EQ(screen->navigationItem()->leftBarButtonItems().first().title, "Salir");

    ASSERT_TRUE(tapRow(screen, "Efectivo"));
    ASSERT_TRUE(waitFor([&] { return !completions.calls.isEmpty(); }));
    settle();
    ASSERT_EQ(completions.calls.size(), 1);
    EXPECT_TRUE(completions.calls[0].success);
    EXPECT_EQ(sdkOf(completions).value("paymentMethod").toString(), "cash");
    EXPECT_DOUBLE_EQ(sdkOf(completions).value("amount").toDouble(), 25.5);
    EXPECT_EQ(sheet(), nullptr);
}

// The host may write the merchant's currency another way ("0484" for "484"): the sale goes in the
// merchant's spelling of it, so the card institutions of that currency are offered and the cash
// sale sends the code as the merchant's list writes it.
TEST_F(PickPaymentMethodTest, TheHostsSpellingOfTheMerchantsCurrencyKeepsItsCardMethods) {
    const QString path = SandboxServer::apiPath("/payments/savePayment.json");
    // The sandbox merchant's currencies.
    AccountSettings::instance().setCurrencies(
        {QVariantMap{{"code", "484"}, {"symbol", "$"}, {"es", "Pesos mexicanos (MXN)"}},
         QVariantMap{{"code", "840"}, {"symbol", "USD"}, {"es", "Dólares (USD)"}}});
    for (const QString& asked : {QString("484"), QString("0484"), QString("000484")}) {
        SCOPED_TRACE(asked.toStdString());
        completions.calls.clear();
        TarvelloSDK::sharedSDK().chargeAmountCurrency(30, asked, &host, completions.completion());
        settle();
        PickPaymentMethodController* screen = pickScreen();
        ASSERT_NE(screen, nullptr);
        waitFor([&] { return !screen->isDisplayingActivityIndicator(); });
        settle();
        EXPECT_EQ(rowTitles(screen),
                  QStringList({"Efectivo", "Link de pago", "Banco Sur", "Visa Crédito",
                               "Tarjeta Norte", "Débito Maestro"}));
        ASSERT_TRUE(tapRow(screen, "Efectivo"));
        ASSERT_TRUE(waitFor([&] { return !completions.calls.isEmpty(); }));
        settle();
        EXPECT_TRUE(completions.calls[0].success);
        ASSERT_FALSE(sandbox->requestsTo(path).isEmpty());
        EXPECT_EQ(sandbox->requestsTo(path).last().field("currency"), "484");
    }
}

// The bar shows the title and, under it, the merchant's branch after its icon, the two centred
// together; without a branch the title fills the bar's middle.
TEST_F(PickPaymentMethodTest, TheBranchNameIsALabelWithItsIcon) {
    struct NoBranchAfter {
        ~NoBranchAfter() { User::instance().setBranchName(QString()); }
    } noBranchAfter;
    User::instance().setBranchName("Sucursal Centro");
    PickPaymentMethodController* screen = charge(25.5);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->navigationItem()->title(), "Medios de pago");
    QWidget* titleView = screen->navigationItem()->titleView();
    ASSERT_NE(titleView, nullptr);
    ASSERT_TRUE(titleView->isVisibleTo(sheet()->view())) << "the bar shows it";
    auto* navTitle = titleView->findChild<QLabel*>("navTitle");
    auto* name = titleView->findChild<QLabel*>("branchName");
    auto* icon = titleView->findChild<QWidget*>("branchIcon");
    ASSERT_TRUE(navTitle && name && icon);
    EXPECT_EQ(navTitle->text(), "Medios de pago");
    EXPECT_EQ(navTitle->geometry(), QRect(0, 0, titleView->width(), 24));
    EXPECT_EQ(name->text(), "Sucursal Centro");
    EXPECT_TRUE(name->isVisibleTo(titleView));
    EXPECT_TRUE(icon->isVisibleTo(titleView));
    EXPECT_GE(name->y(), 24);
    EXPECT_EQ(name->x(), icon->x() + 3 + icon->width());
    const double textWidth = QFontMetricsF(name->font()).horizontalAdvance(name->text());
    const double right = titleView->width() - (name->x() + textWidth);
    EXPECT_LE(std::abs(icon->x() - right), 2.0) << "centred together";
    ASSERT_TRUE(sheet()->view()->grab().save(flowScreenshotPath("pick_payment_method_branch.png")));
    window->rootViewController()->dismissViewControllerAnimated(false);
    settle();

    User::instance().setBranchName("");
    screen = charge(25.5);
    ASSERT_NE(screen, nullptr);
    titleView = screen->navigationItem()->titleView();
    ASSERT_NE(titleView, nullptr);
    EXPECT_EQ(titleView->findChild<QLabel*>("navTitle")->geometry(), titleView->rect());
    EXPECT_FALSE(titleView->findChild<QLabel*>("branchName")->isVisibleTo(titleView));
    EXPECT_FALSE(titleView->findChild<QWidget*>("branchIcon")->isVisibleTo(titleView));
}

// A charge that starts without a session opens on a placeholder with an overlay; once the
// session check passes, the screen that replaces it shows its own overlay while its list loads.
TEST_F(PickPaymentMethodTest, AfterTheSessionCheckTheListLoadsUnderTheScreensOverlay) {
    LoginHelper* check = nullptr;
    SessionCheck::setStarter([&check](LoginHelper* helper) { check = helper; });
    User::instance().setIsLoggedIn(false);
    TarvelloSDK::sharedSDK().chargeAmount(10, &host, completions.completion());
    ASSERT_NE(check, nullptr);
    ASSERT_NE(sheet(), nullptr);
    EXPECT_EQ(pickScreen(), nullptr);

    User::instance().setIsLoggedIn(true);
    check->delegate()->loginHelperDidFinishLogin(check);
    PickPaymentMethodController* screen = pickScreen();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(sheet()->viewControllers(), QList<ViewController*>{screen});
    // The overlay is the screen's own, on its main view, not the placeholder's.
    QWidget* overlay = View::viewWithTag(sheet()->view(), ActivityIndicator::kOverlayTag);
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->parentWidget(), screen->mainView());
    ASSERT_TRUE(waitFor([&] { return !rowTitles(screen).isEmpty(); }));
    settle();
    EXPECT_FALSE(screen->isDisplayingActivityIndicator());
    SessionCheck::setStarter(nullptr);
}

TEST_F(PickPaymentMethodTest, RefusedCashCompletesNothing) {
    const QString path = SandboxServer::apiPath("/payments/savePayment.json");
    struct Case {
        const char* name;
        SandboxReply reply;
        QString message;
    } cases[] = {
        {"refusal", SandboxReply::failure(500, "Caja cerrada"), "Caja cerrada"},
        // Any "success" other than OK is a failure too.
        {"odd success",
         SandboxReply::json(QVariantMap{{"success", "ERROR"},
                                        {"response", QVariantMap{{"code", 9}, {"message", "No"}}}}),
         "No"},
        {"no message", SandboxReply::json(QVariantMap{{"success", false}}),
         "Hubo un problema con la conexión. Por favor asegúrate que tu conexión a internet "
         "funciona correctamente e intenta nuevamente."},
        // The client's own words about the lost connection are for the log.
        {"connection lost", SandboxReply::dropped(),
         "Hubo un problema con la conexión. Por favor asegúrate que tu conexión a internet "
         "funciona correctamente e intenta nuevamente."},
    };
    PickPaymentMethodController* screen = charge(10);
    ASSERT_NE(screen, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sandbox->scriptOnce("POST", path, c.reply);
        ASSERT_TRUE(tapRow(screen, "Efectivo"));
        ASSERT_TRUE(waitFor([&] { return shownAlert(screen) != nullptr; }));
        EXPECT_EQ(shownAlert(screen)->message(), c.message);
        EXPECT_TRUE(completions.calls.isEmpty());
        shownAlert(screen)->tapButtonWithTitle("OK");
        settle();
        EXPECT_EQ(pickScreen(), screen);
    }
    // The next attempt goes through.
    ASSERT_TRUE(tapRow(screen, "Efectivo"));
    ASSERT_TRUE(waitFor([&] { return !completions.calls.isEmpty(); }));
    EXPECT_TRUE(completions.calls[0].success);
}

TEST_F(PickPaymentMethodTest, CashAfterACardReadStillAnswersAndAnEmptySaleIsRefused) {
    PickPaymentMethodController* screen = charge(40);
    ASSERT_NE(screen, nullptr);
    const QString path = SandboxServer::apiPath("/payments/savePayment.json");

    // A 100 % discount leaves nothing to charge: neither cash nor card reading.
    chargeSale().setDiscountPercentage(1.0);
    for (const char* row : {"Efectivo", "Visa Crédito"}) {
        SCOPED_TRACE(row);
        ASSERT_TRUE(tapRow(screen, row));
        ASSERT_NE(shownAlert(screen), nullptr);
        EXPECT_EQ(shownAlert(screen)->message(), "El monto debe ser mayor a cero");
        shownAlert(screen)->tapButtonWithTitle("OK");
        settle();
        EXPECT_EQ(shownStandIn(), nullptr);
    }
    EXPECT_TRUE(sandbox->requestsTo(path).isEmpty());

    chargeSale().setDiscountPercentage(0);
    chargeSale().creditCard()->setTransactionType("emv");
    ASSERT_TRUE(tapRow(screen, "Efectivo"));
    ASSERT_TRUE(waitFor([&] { return !completions.calls.isEmpty(); }));
    EXPECT_TRUE(completions.calls[0].success);
    ASSERT_EQ(sandbox->requestsTo(path).size(), 1);
    EXPECT_EQ(sandbox->requestsTo(path).first().field("paymentMethod"), "cash");
}

TEST_F(PickPaymentMethodTest, ACardRowGoesOnByTheShapeOfItsInstallments) {
    AccountSettings::instance().setTipsList({5, 10});
    struct Case {
        const char* row;
        QString next;
        QString installmentId;
        std::vector<double> tips;
    } cases[] = {
        {"Banco Sur", "InstallmentsPicker", "10", {double(0.1f), double(0.15f)}},
        {"Visa Crédito", "Device", "20", {5, 10}},
        {"Tarjeta Norte", "InstallmentsViewController", "30", {5, 10}},
        {"Débito Maestro", "Device", "40", {5, 10}},
    };
    PickPaymentMethodController* screen = charge(100);
    ASSERT_NE(screen, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        ASSERT_TRUE(tapRow(screen, c.row));
        settle();
        FlowStandIn* next = shownStandIn();
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->name(), c.next);
        const Sale& sale = chargeSale();
        EXPECT_EQ(sale.paymentMethodName(), c.row);
        EXPECT_EQ(sale.installmentId(), c.installmentId);
        ASSERT_TRUE(sale.tipsList());
        EXPECT_EQ(*sale.tipsList(), c.tips);
        if (c.next == "InstallmentsPicker") {
            EXPECT_EQ(next->property("selectedInstitution").toMap().value("name"), "Banco Sur");
            EXPECT_FLOAT_EQ(float(sale.maxTipAllowed()), 0.2f);
            EXPECT_EQ(sale.terminalId(), "T-SUR-01");
            EXPECT_EQ(sale.emvConfigurationVersion(), 3);
        }
        if (c.next == "InstallmentsViewController") {
            EXPECT_EQ(next->dataSource.size(), 2);
        }
        sheet()->popViewControllerAnimated(false);
        settle();
        EXPECT_EQ(sheet()->topViewController(), screen);
    }
    // Coming back asks for the list no more.
    EXPECT_EQ(
        sandbox->requestsTo(SandboxServer::apiPath("/installments/getInstallments.json")).size(),
        1);
}

// The application has no payment-link screen: the link row tells the merchant so in a message
// box, whose OK leaves the method list as it was, the charge still open.
TEST_F(PickPaymentMethodTest, TheLinkRowWithoutALinkScreenSaysTheLinkIsNotHere) {
    PickPaymentMethodController* screen = charge(25.5);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(tapRow(screen, "Link de pago"));
    AlertController* box = nullptr;
    ASSERT_TRUE(waitFor([&] {
        box = qobject_cast<AlertController*>(window->topViewController());
        return box && box->isVisible();
    }));
    EXPECT_EQ(box->titleLabel()->text(), "Link de pago");
    EXPECT_EQ(box->message(), QString::fromUtf8("El link de pago no está disponible en esta "
                                                "aplicación."));
    EXPECT_TRUE(window->presentationContainer(box)->grab().save(
        flowScreenshotPath("payment_link_unavailable.png")));
    ASSERT_TRUE(box->tapActionWithTitle("OK"));
    settle();
    EXPECT_EQ(window->topViewController(), sheet());
    EXPECT_EQ(sheet()->topViewController(), screen);
    EXPECT_TRUE(screen->isVisible());
    EXPECT_TRUE(completions.calls.isEmpty());
}

TEST_F(PickPaymentMethodTest, LogosGenericImageOrNone) {
    PickPaymentMethodController* screen = charge(12);
    ASSERT_NE(screen, nullptr);
    auto* table = screen->outlet<TableView>("paymentMethodsTable");
    auto cell = [&](const QString& title) {
        return qobject_cast<PaymentMethodCell*>(
            table->cellForRowAtIndexPath({0, int(rowTitles(screen).indexOf(title))}));
    };
    // The folder address alone: the generic picture.
    EXPECT_TRUE(cell("Visa Crédito")->genericBankImage()->isVisibleTo(cell("Visa Crédito")));
    EXPECT_FALSE(cell("Visa Crédito")->creditCardImage()->isVisibleTo(cell("Visa Crédito")));
    // A file in the folder is downloaded.
    ASSERT_TRUE(waitFor([&] { return !cell("Banco Sur")->creditCardImage()->image().isNull(); }));
    EXPECT_FALSE(cell("Banco Sur")->genericBankImage()->isVisibleTo(cell("Banco Sur")));
    // A missing file leaves no logo and no crash; no address shows no generic picture.
    EXPECT_FALSE(cell("Efectivo")->genericBankImage()->isVisibleTo(cell("Efectivo")));
    settle();
    screen->view()->window()->resize(375, 667);
    ASSERT_TRUE(sheet()->view()->grab().save(flowScreenshotPath("pick_payment_method.png")));
}

TEST_F(PickPaymentMethodTest, ThePresetDiscountAndTheWheel) {
    struct Case {
        QVariantList list;
        int index;
        QString shown;
        int row;
        double fraction;
    } cases[] = {
        {{0.05, 0.10, 0.20}, -1, "0%", 500, 0},
        {{0.05, 0.10, 0.20}, 1, "10%", 502, double(0.10f)},
        {{0.05, 0.10, 0.20}, 3, "0%", 500, 0},
        // A shorter list: only what is there; an index past it is none.
        {{0.15}, 0, "15%", 301, double(0.15f)},
        {{0.15}, 1, "0%", 300, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        AccountSettings::instance().setDiscountsEnabled(true);
        AccountSettings::instance().setDiscountsList(c.list);
        AccountSettings::instance().setDefaultDiscountIndex(c.index);
        PickPaymentMethodController* screen = charge(50);
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->outlet<TextField>("discount")->text(), c.shown);
        auto* picker = screen->outlet<PickerView>("discountPicker");
        EXPECT_EQ(picker->selectedRowInComponent(0), c.row);
        EXPECT_DOUBLE_EQ(chargeSale().discountPercentage(), c.fraction);
        if (c.list.size() == 3) {
            for (int row : {0, 5, 500, 995})
                EXPECT_EQ(picker->titleForRow(row, 0), "0%");
            for (int row : {504, 999})
                EXPECT_EQ(picker->titleForRow(row, 0), "Personalizar...");
        }
        window->rootViewController()->dismissViewControllerAnimated(false);
        settle();
    }
}

TEST_F(PickPaymentMethodTest, DiscountPickedTypedAndClamped) {
    offerDiscounts();
    PickPaymentMethodController* screen = charge(20.40);
    ASSERT_NE(screen, nullptr);
    auto* discount = screen->outlet<TextField>("discount");
    auto* picker = screen->outlet<PickerView>("discountPicker");
    auto* total = screen->outlet<QLabel>("total");
    auto* oldTotal = screen->outlet<QLabel>("oldTotal");
    EXPECT_EQ(total->text(), "$ 20.40");

    // Picking 10 % from the wheel.
    pickDiscount(screen, 502);
    EXPECT_EQ(discount->text(), "10%");
    EXPECT_DOUBLE_EQ(chargeSale().discountPercentage(), double(0.10f));
    settle();
    EXPECT_EQ(total->text(), "$ 18.36");
    EXPECT_EQ(View::alpha(oldTotal), 1.0);
    EXPECT_EQ(oldTotal->text(), "$ 20.40");

    // Customize: typed percentages, then an amount clamped to whole units of the subtotal.
    pickDiscount(screen, 504);
    ASSERT_TRUE(discount->isFirstResponder());
    discount->setText("0%");
    struct Key {
        QString typed;
        QString shown;
    } keys[] = {{"1", "1%"}, {"5", "15%"}, {"0", "15%"}};
    for (const Key& k : keys) {
        discount->setCursorPosition(int(discount->text().size()) - 1);
        discount->insertText(k.typed);
        EXPECT_EQ(discount->text(), k.shown) << k.typed.toStdString();
    }
    discount->end(false);
    discount->deleteBackward(); // deletes the "%": a digit goes
    EXPECT_EQ(discount->text(), "1%");

    screen->outlet<QPushButton>("amountSegment")->click();
    EXPECT_EQ(discount->text(), "$0");
    discount->end(false);
    discount->insertText("25");
    EXPECT_EQ(discount->text(), "$20"); // 20.40 to the nearest unit
    screen->outlet<QPushButton>("doneWithNumericTextField")->click();
    ASSERT_TRUE(chargeSale().discountAmount());
    EXPECT_DOUBLE_EQ(chargeSale().discountAmount()->doubleValue(), 20);
    settle();
    EXPECT_EQ(total->text(), "$ 0.40");
    ASSERT_TRUE(
        sheet()->view()->grab().save(flowScreenshotPath("pick_payment_method_discount.png")));

    // A zero amount confirmed turns the row back to the wheel at "0%".
    screen->outlet<QPushButton>("discountButton")->click();
    discount->setText("$0");
    screen->outlet<QPushButton>("doneWithNumericTextField")->click();
    EXPECT_FALSE(discount->isEnabled());
    EXPECT_EQ(picker->selectedRowInComponent(0), 500);
    settle();
    EXPECT_EQ(View::alpha(oldTotal), 0.0);
    EXPECT_EQ(total->text(), "$ 20.40");
}

// The total's changes as a person sees them, step by step on the clock: the old total comes out
// from under the total to the left of where the new amount begins, the total fades out and back
// in with the new amount, and the old one is struck out.
TEST_F(PickPaymentMethodTest, TheNewTotalFadesInBesideTheStruckOldOne) {
    offerDiscounts();
    PickPaymentMethodController* screen = charge(20.40);
    ASSERT_NE(screen, nullptr);
    auto* total = screen->outlet<QLabel>("total");
    auto* oldTotal = screen->outlet<QLabel>("oldTotal");
    QWidget* row = screen->outlet<QWidget>("totalView");
    const QRect totalFrame(total->mapTo(row, QPoint(0, 0)), total->size());
    auto cross = [&] { return row->findChild<QWidget*>("crossView"); };
    EXPECT_EQ(View::alpha(oldTotal), 0.0);

    pickDiscount(screen, 502); // 10 %
    const QRect rest = oldTotal->geometry();
    EXPECT_EQ(rest.right(), totalFrame.right()) << "at rest under the total";
    EXPECT_EQ(oldTotal->text(), "$ 20.40");
    ASSERT_NE(cross(), nullptr);
    EXPECT_EQ(View::alpha(cross()), 0.0);
    stepClock(clock.clock(), 250);
    EXPECT_GT(View::alpha(oldTotal), 0.0);
    EXPECT_LT(View::alpha(oldTotal), 1.0);
    EXPECT_LT(oldTotal->x(), rest.x());
    EXPECT_GT(oldTotal->x(), totalFrame.x() - 105 - totalFrame.width());
    stepClock(clock.clock(), 250);
    // Moved: its left edge 105 points before the new amount's text, one point up.
    QFont medium(QStringLiteral("Helvetica Neue"));
    medium.setWeight(QFont::Medium);
    medium.setPixelSize(17);
    const double newWidth = QFontMetricsF(medium).horizontalAdvance("$ 18.36");
    EXPECT_EQ(View::alpha(oldTotal), 1.0);
    EXPECT_EQ(oldTotal->x(), int(totalFrame.x() + totalFrame.width() - newWidth - 105));
    EXPECT_EQ(oldTotal->y(), rest.y() - 1);
    EXPECT_EQ(oldTotal->size(), rest.size());
    // The strike-out ends with the old total's frame and lies across its line.
    EXPECT_EQ(cross()->geometry().right(), oldTotal->geometry().right());
    EXPECT_LT(cross()->y(), oldTotal->y() + oldTotal->height() / 2);
    EXPECT_GT(cross()->geometry().bottom(), oldTotal->y() + oldTotal->height() / 2);
    EXPECT_EQ(total->text(), "$ 20.40");
    EXPECT_EQ(View::alpha(total), 1.0);
    stepClock(clock.clock(), 500);
    EXPECT_EQ(View::alpha(total), 0.0);
    EXPECT_EQ(total->text(), "$ 18.36");
    stepClock(clock.clock(), 500);
    EXPECT_EQ(View::alpha(total), 1.0);
    EXPECT_EQ(View::alpha(cross()), 1.0);
    ASSERT_TRUE(sheet()->view()->grab().save(flowScreenshotPath("pick_payment_method_struck.png")));

    // Another discount while the old total shows: only the total fades out and in.
    const QRect moved = oldTotal->geometry();
    pickDiscount(screen, 503); // 20 %
    stepClock(clock.clock(), 500);
    EXPECT_EQ(View::alpha(total), 0.0);
    EXPECT_EQ(oldTotal->geometry(), moved);
    EXPECT_EQ(oldTotal->text(), "$ 20.40");
    stepClock(clock.clock(), 500);
    EXPECT_EQ(total->text(), "$ 16.32");
    EXPECT_EQ(View::alpha(total), 1.0);

    // No discount: everything fades out, the strike-out goes, the total comes back.
    pickDiscount(screen, 500);
    stepClock(clock.clock(), 500);
    EXPECT_EQ(View::alpha(oldTotal), 0.0);
    EXPECT_EQ(View::alpha(total), 0.0);
    settle();
    EXPECT_EQ(cross(), nullptr);
    EXPECT_EQ(total->text(), "$ 20.40");
    EXPECT_EQ(View::alpha(total), 1.0);
}

// Whole units, halves away from zero on the decimal value; a whole amount that rounds past the
// subtotal takes off the subtotal, so what is registered adds up.
TEST_F(PickPaymentMethodTest, DiscountAmountsRoundToWholeUnitsAndTheBodyAddsUp) {
    offerDiscounts();
    AccountSettings::instance().setTaxPercentage(0.16);
    PickPaymentMethodController* screen = charge(20.50);
    ASSERT_NE(screen, nullptr);
    auto* discount = screen->outlet<TextField>("discount");
    pickDiscount(screen, 504);
    struct Case {
        QString percent;
        QString amount;
    } cases[] = {{"50%", "$10"}, {"10%", "$2"}, {"29%", "$6"}, {"100%", "$21"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent.toStdString());
        screen->outlet<QPushButton>("percentageSegment")->click();
        discount->setText(c.percent);
        screen->outlet<QPushButton>("amountSegment")->click();
        EXPECT_EQ(discount->text(), c.amount);
    }
    discount->setText("$0");
    discount->end(false);
    discount->insertText("25");
    EXPECT_EQ(discount->text(), "$21"); // 20.50 to the nearest unit
    screen->outlet<QPushButton>("doneWithNumericTextField")->click();
    ASSERT_TRUE(chargeSale().discountAmount());
    EXPECT_DOUBLE_EQ(chargeSale().discountAmount()->doubleValue(), 20.50);
    settle();
    EXPECT_EQ(screen->outlet<QLabel>("total")->text(), "$ 0.00");

    // A tax on top, then cash: the body's lines less its discount and plus its tax make its
    // total.
    screen->outlet<QWidget>("taxView")->show();
    auto* tax = screen->outlet<TextField>("tax");
    screen->addTaxes();
    screen->changeNumberType(1);
    tax->setText("$ 0.00");
    tax->end(false);
    tax->insertText("100");
    EXPECT_EQ(tax->text(), "$ 1.00");
    screen->outlet<QPushButton>("doneWithNumericTextField")->click();
    settle();
    EXPECT_EQ(screen->outlet<QLabel>("total")->text(), "$ 1.00");
    const auto saves = payInCash(screen);
    ASSERT_EQ(saves.size(), 1);
    EXPECT_EQ(saves.first().field("totalAmount"), "1.00");
    const QJsonObject body = saleInformation(saves.first());
    EXPECT_EQ(body.value("discountAmount").toString(), "20.50");
    EXPECT_EQ(body.value("totalAmount").toString(), "1.00");
}

TEST_F(PickPaymentMethodTest, TypedDigitsTipButtonsAndTipLimit) {
    AccountSettings::instance().setGlobalMaxTipPercentage(20);
    AccountSettings::instance().setTipsList({});
    PickPaymentMethodController* screen = charge(100);
    ASSERT_NE(screen, nullptr);
    struct Reading {
        QString text;
        bool isCurrency;
        double value;
    } readings[] = {
        {"", false, 0},
        {"5", false, 0.05},
        {"15", false, 0.15},
        {"1,234.56", false, 1234.56},
        {"$ 1,234.56", true, 1234.56},
        {"1234", true, 1.23},
        {"16.00", false, 16.00},
    };
    for (const Reading& r : readings)
        EXPECT_DOUBLE_EQ(screen->stringAmountToFloat(r.text, r.isCurrency), r.value)
            << r.text.toStdString();

    auto titles = [&] {
        QStringList t;
        for (int i = 0; i < 3; ++i)
            t << screen->outlet<QPushButton>(QString("fixedTipButton%1").arg(i))->text();
        return t;
    };
    EXPECT_EQ(titles(), QStringList({"10%", "15%", "20%"}));
    window->rootViewController()->dismissViewControllerAnimated(false);
    settle();
    AccountSettings::instance().setGlobalMaxTipPercentage(12);
    screen = charge(100);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(titles(), QStringList({"5%", "10%", "15%"}));

    // The tip row with a maximum of 12 %: an amount cannot pass it; a percentage may reach
    // 100 % whatever the maximum, and only one above 100 % is refused.
    screen->outlet<QWidget>("tipView")->show();
    auto* tip = screen->outlet<TextField>("tip");
    screen->addTip();
    screen->changeNumberType(1);
    tip->setText("$ 0.00");
    tip->end(false);
    tip->insertText("3000");
    EXPECT_EQ(tip->text(), "$ 12.00");
    screen->changeNumberType(0);
    tip->setText("0%");
    for (const char* key : {"3", "0"}) {
        tip->setCursorPosition(int(tip->text().size()) - 1);
        tip->insertText(key);
    }
    EXPECT_EQ(tip->text(), "30%");
    screen->outlet<QPushButton>("doneTipBarButton")->click();
    EXPECT_EQ(shownAlert(screen), nullptr);
    EXPECT_DOUBLE_EQ(chargeSale().tipPercentage(), 0.30);
    EXPECT_DOUBLE_EQ(chargeSale().total()->doubleValue(), 130);

    screen->addTip();
    tip->setText("100%");
    tip->setCursorPosition(3);
    tip->insertText("5");
    EXPECT_EQ(tip->text(), "10%") << "101 cannot be typed";
    tip->setText("100%");
    screen->outlet<QPushButton>("doneTipBarButton")->click();
    EXPECT_EQ(shownAlert(screen), nullptr);
    EXPECT_DOUBLE_EQ(chargeSale().tipPercentage(), 1.0);

    // A percentage above 100 % (pasted) is refused; after "OK" the field shows the tip the sale
    // kept.
    screen->addTip();
    tip->setText("150%");
    screen->outlet<QPushButton>("doneTipBarButton")->click();
    ASSERT_NE(shownAlert(screen), nullptr);
    EXPECT_EQ(shownAlert(screen)->message(), "La propina excede el máximo permitido");
    EXPECT_DOUBLE_EQ(chargeSale().tipPercentage(), 1.0);
    shownAlert(screen)->tapButtonWithTitle("OK");
    settle();
    EXPECT_EQ(tip->text(), "$ 100.00");
}

// The highest tip is a percentage of the subtotal, 1 meaning 1 %: a tip chosen or typed above it
// is brought down to it, and the cash sale sends that tip.
TEST_F(PickPaymentMethodTest, TheHighestTipIsAPercentageOfTheSubtotal) {
    struct Case {
        double highest;
        QStringList buttons;
        QString chosen; // after a tap on the third fixed tip
        QString typed;  // after typing 50.00 in the amount form
        QString sentTip, sentTotal;
        double sale = 100;
    } cases[] = {
        {1, {"0%", "0%", "5%"}, "$ 1.00", "$ 1.00", "1.00", "101.00"},
        {30, {"10%", "20%", "30%"}, "$ 30.00", "$ 30.00", "30.00", "130.00"},
        // 25 % of 10.70 is 2.675: the field is held to 2.67, which confirming takes.
        {25, {"10%", "20%", "25%"}, "$ 2.67", "$ 2.67", "2.67", "13.37", 10.70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.highest);
        sandbox->clearRequests();
        AccountSettings::instance().setGlobalMaxTipPercentage(c.highest);
        AccountSettings::instance().setTipsList({});
        PickPaymentMethodController* screen = charge(c.sale);
        ASSERT_NE(screen, nullptr);
        screen->outlet<QWidget>("tipView")->show();
        auto* tip = screen->outlet<TextField>("tip");
        screen->outlet<QPushButton>("tipButton")->click();
        QStringList buttons;
        for (int i = 0; i < 3; ++i)
            buttons << screen->outlet<QPushButton>(QString("fixedTipButton%1").arg(i))->text();
        EXPECT_EQ(buttons, c.buttons);
        screen->outlet<QPushButton>("fixedTipButton2")->click();
        EXPECT_EQ(tip->text(), c.chosen);
        EXPECT_EQ(shownAlert(screen), nullptr);

        screen->outlet<QPushButton>("tipButton")->click();
        tip->setText("$ 0.00");
        tip->end(false);
        tip->insertText("5000");
        EXPECT_EQ(tip->text(), c.typed);
        screen->outlet<QPushButton>("doneTipBarButton")->click();
        EXPECT_EQ(shownAlert(screen), nullptr);

        ASSERT_TRUE(tapRow(screen, "Efectivo"));
        ASSERT_TRUE(waitFor([&] { return sheet() == nullptr; }));
        const auto saves = registrations();
        ASSERT_EQ(saves.size(), 1);
        EXPECT_EQ(saves.first().field("totalAmount"), c.sentTotal);
        const QJsonObject body = saleInformation(saves.first());
        EXPECT_EQ(body.value("tipAmount").toString(), c.sentTip);
        settle();
    }
}

// A percentage tip is shown and charged as the registration sends it: 10 % of 10.85 is 1.09
// and the total 11.94, on the header and in the body alike.
TEST_F(PickPaymentMethodTest, PercentageTipShowsWhatTheBodySends) {
    PickPaymentMethodController* screen = charge(10.85);
    ASSERT_NE(screen, nullptr);
    screen->outlet<QWidget>("tipView")->show();
    auto* tip = screen->outlet<TextField>("tip");
    screen->addTip();
    screen->changeNumberType(0);
    tip->setText("0%");
    for (const char* key : {"1", "0"}) {
        tip->setCursorPosition(int(tip->text().size()) - 1);
        tip->insertText(key);
    }
    EXPECT_EQ(tip->text(), "10%");
    screen->outlet<QPushButton>("amountSegment")->click();
    EXPECT_EQ(tip->text(), "$ 1.09");
    screen->outlet<QPushButton>("percentageSegment")->click();
    EXPECT_EQ(tip->text(), "10%");
    screen->outlet<QPushButton>("doneTipBarButton")->click();
    EXPECT_DOUBLE_EQ(chargeSale().tipPercentage(), 0.10);
    settle();
    EXPECT_EQ(screen->outlet<QLabel>("total")->text().toStdString(), "$ 11.94");

    const auto saves = payInCash(screen);
    ASSERT_EQ(saves.size(), 1);
    EXPECT_EQ(saves.first().field("totalAmount").toStdString(), "11.94");
    const QJsonObject body = saleInformation(saves.first());
    EXPECT_EQ(body.value("tipAmount").toString().toStdString(), "1.09");
    EXPECT_EQ(body.value("totalAmount").toString().toStdString(), "11.94");
}

// A tip above the highest (30 % switched to an amount, with a highest of 20 %) is refused on
// the tip bar's OK whichever way it was typed: the sale keeps the tip it had, the header its
// total, and the cash sale sends them.
TEST_F(PickPaymentMethodTest, ARefusedTipLeavesTheSaleAsItWas) {
    AccountSettings::instance().setGlobalMaxTipPercentage(20);
    AccountSettings::instance().setTipsList({});
    struct Case {
        const char* way;
        QString before; // the tip typed and taken first: 10 % or $ 10.00; "" for none
        QString refused;
        double tipPercentage, tipAmount;
        QString total, sentTip;
    } cases[] = {
        {"keys", "", "$ 30.00", 0, 0, "$ 100.00", "0.00"},
        {"paste", "$ 10.00", "$ 33.00", 0, 10, "$ 110.00", "10.00"},
        {"keypad", "$ 10.00", "$ 33.00", 0, 10, "$ 110.00", "10.00"},
        {"keys", "10%", "$ 33.00", 0.10, 0, "$ 110.00", "10.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 after \"%2\"").arg(c.way, c.before).toStdString());
        sandbox->clearRequests();
        completions.calls.clear();
        const bool pad = QLatin1String(c.way) == QLatin1String("keypad");
        if (pad) {
            Device::current().setIdiom(Device::Idiom::Pad);
            host.resize(768, 1024);
        }
        PickPaymentMethodController* screen = charge(100);
        ASSERT_NE(screen, nullptr);
        screen->outlet<QWidget>("tipView")->show();
        auto* tip = screen->outlet<TextField>("tip");
        auto* done = screen->outlet<QPushButton>("doneTipBarButton");
        if (!c.before.isEmpty()) {
            screen->outlet<QPushButton>("tipButton")->click(); // the amount form: "$ 0.00"
            if (c.before.endsWith('%')) {
                screen->outlet<QPushButton>("percentageSegment")->click();
                editWithKeys(tip, "all 10");
            } else {
                editWithKeys(tip, "all 1000");
            }
            EXPECT_EQ(tip->text(), c.before);
            done->click();
            settle();
            ASSERT_EQ(shownAlert(screen), nullptr);
        }
        const double totalBefore = chargeSale().total()->doubleValue();

        // The tip row opens in the form of its text; 30 % is typed, then shown as an amount.
        screen->outlet<QPushButton>("tipButton")->click();
        if (!tip->text().endsWith('%'))
            screen->outlet<QPushButton>("percentageSegment")->click();
        if (pad) {
            editWithKeys(tip, "all");
            auto* keypad = qobject_cast<iPadNumericKeyboard*>(screen->numericKeyBoard());
            ASSERT_NE(keypad, nullptr);
            for (const char* key : {"button3", "button0"})
                keypad->findChild<QPushButton*>(key)->click();
        } else {
            editWithKeys(tip, QLatin1String(c.way) == QLatin1String("paste") ? "all paste:30"
                                                                             : "all 30");
        }
        EXPECT_EQ(tip->text(), "30%");
        screen->outlet<QPushButton>("amountSegment")->click();
        EXPECT_EQ(tip->text(), c.refused);
        done->click();
        settle();
        ASSERT_NE(shownAlert(screen), nullptr);
        EXPECT_EQ(shownAlert(screen)->message(), "La propina excede el máximo permitido");
        shownAlert(screen)->tapButtonWithTitle("OK");
        settle();
        // The field shows the tip the sale kept.
        EXPECT_EQ(tip->text(), "$ " + QString(c.sentTip));

        EXPECT_DOUBLE_EQ(chargeSale().tipPercentage(), c.tipPercentage);
        EXPECT_DOUBLE_EQ(chargeSale().tipAmount() ? chargeSale().tipAmount()->doubleValue() : 0,
                         c.tipAmount);
        EXPECT_DOUBLE_EQ(chargeSale().total()->doubleValue(), totalBefore);
        EXPECT_EQ(screen->outlet<QLabel>("total")->text(), c.total);
        const auto saves = payInCash(screen);
        ASSERT_EQ(saves.size(), 1);
        EXPECT_EQ(saves.first().field("totalAmount"), QString(c.total).remove("$ "));
        EXPECT_EQ(saleInformation(saves.first()).value("tipAmount").toString(), c.sentTip);
        settle();
        if (pad) {
            Device::current().setIdiom(Device::Idiom::Phone);
            host.resize(375, 667);
        }
    }
}

TEST_F(PickPaymentMethodTest, TaxTypedByKeyAndCheckedAgainstTheLimit) {
    struct Case {
        double limit;
        bool added;
    } cases[] = {{0.16, true}, {0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        PickPaymentMethodController* screen = charge(100);
        ASSERT_NE(screen, nullptr);
        AccountSettings::instance().setTaxPercentage(c.limit);
        TextField* tax = typeTax(screen, "1600");
        EXPECT_EQ(tax->text(), "16.00%");
        screen->outlet<QPushButton>("doneWithNumericTextField")->click();
        if (c.added) {
            EXPECT_DOUBLE_EQ(chargeSale().total()->doubleValue(), 116);
            EXPECT_EQ(shownAlert(screen), nullptr);
        } else {
            EXPECT_DOUBLE_EQ(chargeSale().total()->doubleValue(), 100);
            ASSERT_NE(shownAlert(screen), nullptr);
            EXPECT_EQ(shownAlert(screen)->message(), "El impuesto excede el máximo permitido");
            shownAlert(screen)->tapButtonWithTitle("OK");
        }
        window->rootViewController()->dismissViewControllerAnimated(false);
        settle();
        chargeSale().cleanSale();
    }
}

// Whatever way a header field is edited, the digits typed are the digits read and confirmed:
// typing or pasting over a selection that held the currency symbol or "%" keeps every typed
// digit, and a deletion that took digits with the mark deletes no other; a backspace over the
// mark alone still deletes the last digit.
TEST_F(PickPaymentMethodTest, HeaderFieldsReadTheDigitsTypedWhateverTheEdit) {
    offerDiscounts();
    AccountSettings::instance().setGlobalMaxTipPercentage(30);
    AccountSettings::instance().setTipsList({});
    AccountSettings::instance().setTaxPercentage(0.5);
    // Opens the row with the text, types on it and confirms; the sale's total once confirmed.
    const auto edit = [&](const QString& row, const QString& start,
                          const std::function<void(TextField*)>& keys, QString* shown) {
        PickPaymentMethodController* screen = charge(100);
        if (!screen)
            return -1.0;
        auto* field = screen->outlet<TextField>(row);
        if (row == "discount") { // the wheel's last choice opens the field
            pickDiscount(screen, 504);
            if (!start.endsWith('%'))
                screen->outlet<QPushButton>("amountSegment")->click();
            field->setText(start);
        } else { // the row's form follows its text
            field->setText(start);
            screen->outlet<QWidget>(row + "View")->show();
            screen->outlet<QPushButton>(row + "Button")->click();
        }
        keys(field);
        *shown = field->text();
        screen->outlet<QPushButton>(row == "tip" ? "doneTipBarButton" : "doneWithNumericTextField")
            ->click();
        const double total = shownAlert(screen) ? -1 : chargeSale().total()->doubleValue();
        window->rootViewController()->dismissViewControllerAnimated(false);
        settle();
        chargeSale().cleanSale();
        return total;
    };
    struct Case {
        const char* row;
        QString start;
        QString keys; // editWithKeys
        QString shown;
        double total;
    } cases[] = {
        {"tip", "$ 12.34", "all 1500", "$ 15.00", 115},
        {"tip", "$ 12.34", "all paste:15.00", "$ 15.00", 115},
        {"tip", "$ 12.34", "home shift-right shift-right shift-right 2", "$ 22.34", 122.34},
        {"tip", "$ 12.34", "home shift-right shift-right shift-right back", "$ 2.34", 102.34},
        {"tip", "$ 12.34", "end back", "$ 1.23", 101.23},
        // Cut and drop are edits like the keys: a cut of the symbol is a backspace over it.
        {"tip", "$ 12.34", "home shift-right cut", "$ 1.23", 101.23},
        {"tip", "$ 12.34", "end drop:5", "$ 30.00", 130},
        {"tip", "$ 12.34", "home right back", "$ 1.23", 101.23},
        {"tip", "15%", "all 20", "20%", 120},
        {"tip", "15%", "all paste:20", "20%", 120},
        {"tip", "15%", "end shift-left shift-left 8", "18%", 118},
        {"tip", "15%", "end shift-left shift-left back", "1%", 101},
        {"tip", "15%", "end back", "1%", 101},
        {"tax", "16.00%", "all 1250", "12.50%", 112.5},
        {"tax", "16.00%", "all paste:12.50", "12.50%", 112.5},
        {"tax", "16.00%", "end back", "1.60%", 101.6},
        {"tax", "$ 16.00", "all 2500", "$ 25.00", 125},
        {"tax", "$ 16.00", "home right back", "$ 1.60", 101.6},
        {"discount", "15%", "all 20", "20%", 80},
        {"discount", "15%", "end back", "1%", 99},
        // Whole units: the number the text leads with; a stray key makes no negative discount.
        {"discount", "$15", "end .", "$15", 85},
        {"discount", "$15", "home right -", "$15", 85},
        {"discount", "$15", "all paste:20.50", "$20", 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 %2: %3").arg(c.row, c.start, c.keys).toStdString());
        QString shown;
        const double total = edit(
            c.row, c.start, [&](TextField* f) { editWithKeys(f, c.keys); }, &shown);
        EXPECT_EQ(shown, c.shown);
        EXPECT_DOUBLE_EQ(total, c.total);
    }

    // On a pad, the keypad types over the selection the same way.
    Device::current().setIdiom(Device::Idiom::Pad);
    host.resize(768, 1024);
    QString shown;
    const double total = edit(
        "tip", "$ 12.34",
        [&](TextField* f) {
            editWithKeys(f, "all");
            auto* keypad = qobject_cast<iPadNumericKeyboard*>(pickScreen()->numericKeyBoard());
            ASSERT_NE(keypad, nullptr);
            for (const char* key : {"button1", "button5", "button0", "button0"})
                keypad->findChild<QPushButton*>(key)->click();
        },
        &shown);
    EXPECT_EQ(shown, "$ 15.00");
    EXPECT_DOUBLE_EQ(total, 115);
    Device::current().setIdiom(Device::Idiom::Phone);
}

// A sign pasted from the context menu into the discount amount is decoration like a typed one:
// the discount confirmed and sent takes 15 off, never adds it.
TEST_F(PickPaymentMethodTest, APastedSignNeverMakesTheDiscountNegative) {
    offerDiscounts();
    PickPaymentMethodController* screen = charge(100);
    ASSERT_NE(screen, nullptr);
    auto* discount = screen->outlet<TextField>("discount");
    pickDiscount(screen, 504);
    screen->outlet<QPushButton>("amountSegment")->click();
    editWithKeys(discount, "all menu-paste:-15");
    EXPECT_EQ(discount->text(), "$15");
    screen->outlet<QPushButton>("doneWithNumericTextField")->click();
    settle();
    ASSERT_TRUE(chargeSale().discountAmount());
    EXPECT_DOUBLE_EQ(chargeSale().discountAmount()->doubleValue(), 15);
    const auto saves = payInCash(screen);
    ASSERT_EQ(saves.size(), 1);
    EXPECT_EQ(saves.first().field("totalAmount"), "85.00");
    const QJsonObject body = saleInformation(saves.first());
    EXPECT_EQ(body.value("discountAmount").toString(), "15.00");
}

// A percentage holds 0 to 100 whatever the edit: a sign typed, pasted or dropped into the
// discount's or the tip's percentage is no part of it, on the screen or in what is sent.
TEST_F(PickPaymentMethodTest, APercentageTakesNoSignWhateverTheEdit) {
    offerDiscounts();
    AccountSettings::instance().setGlobalMaxTipPercentage(30);
    AccountSettings::instance().setTipsList({});
    struct Case {
        const char* row;
        QString start;
        QString keys; // editWithKeys
        QString shown;
        QString sent; // the total registered for a sale of 100.00
    } cases[] = {
        {"discount", "15%", "all paste:-5", "5%", "95.00"},
        {"discount", "15%", "all menu-paste:-5", "5%", "95.00"},
        {"discount", "0%", "all 15 home -", "15%", "85.00"},
        {"discount", "15%", "home drop:-", "15%", "85.00"},
        {"discount", "15%", "home -", "15%", "85.00"},
        {"tip", "15%", "all paste:-5", "5%", "105.00"},
        {"tip", "0%", "all 15 home -", "15%", "115.00"},
        {"tip", "15%", "home drop:-", "15%", "115.00"},
        {"tip", "15%", "home shift-right cut", "5%", "105.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 %2: %3").arg(c.row, c.start, c.keys).toStdString());
        completions.calls.clear();
        PickPaymentMethodController* screen = charge(100);
        ASSERT_NE(screen, nullptr);
        auto* field = screen->outlet<TextField>(c.row);
        if (QLatin1String(c.row) == QLatin1String("discount")) {
            pickDiscount(screen, 504); // the field for a percentage of the merchant's own
            field->setText(c.start);
        } else {
            field->setText(c.start);
            screen->outlet<QWidget>("tipView")->show();
            screen->outlet<QPushButton>("tipButton")->click();
        }
        editWithKeys(field, c.keys);
        EXPECT_EQ(field->text(), c.shown);
        const bool tip = QLatin1String(c.row) == QLatin1String("tip");
        screen->outlet<QPushButton>(tip ? "doneTipBarButton" : "doneWithNumericTextField")->click();
        settle();
        ASSERT_EQ(shownAlert(screen), nullptr);
        const auto saves = payInCash(screen);
        ASSERT_FALSE(saves.isEmpty());
        EXPECT_EQ(saves.last().field("totalAmount"), c.sent);
        settle();
    }
}

// The application's currency changing while a host's charge is open leaves the charge in the
// currency it started in: what it shows and what it sends.
TEST_F(PickPaymentMethodTest, TheApplicationsCurrencyLeavesAnOpenCharge) {
    offerDiscounts();
    PickPaymentMethodController* screen = charge(100);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->outlet<QLabel>("total")->text(), "$ 100.00");
    // The merchant application picks dollars, as its amount screen does.
    Currency::instance()->setCurrencyFormat("USD", "840", "Dólares (USD)");
    pickDiscount(screen, 502); // 10 %
    settle();
    EXPECT_EQ(screen->outlet<QLabel>("total")->text(), "$ 90.00");
    const auto saves = payInCash(screen);
    ASSERT_EQ(saves.size(), 1);
    EXPECT_EQ(saves.first().field("totalAmount"), "90.00");
    EXPECT_EQ(saves.first().field("currency"), "484");
    Currency::instance()->reset();
}

// A host's line is priced in the currency of its charge: the price registered stays the host's
// when the application's currency changes while the charge is open, whatever the exchange rate
// of the merchant's main currency.
TEST_F(PickPaymentMethodTest, AHostsLineKeepsTheCurrencyOfItsCharge) {
    struct CurrencyAfter {
        ~CurrencyAfter() { Currency::instance()->reset(); }
    } currencyAfter;
    // Pesos, the main currency, at 20 to the dollar.
    AccountSettings::instance().setCurrencies(
        {QVariantMap{{"code", "484"}, {"symbol", "$"}, {"es", "Pesos"}, {"exchangeRate", "20"}},
         QVariantMap{
             {"code", "840"}, {"symbol", "USD"}, {"es", "Dólares"}, {"exchangeRate", "1"}}});
    for (const QString charged : {"484", "840"}) {
        SCOPED_TRACE(charged.toStdString());
        sandbox->clearRequests();
        completions.calls.clear();
        Currency::instance()->reset(); // the application in pesos
        TarvelloSDK::sharedSDK().chargeAmountCurrency(100, charged, &host,
                                                      completions.completion());
        settle();
        PickPaymentMethodController* screen = pickScreen();
        ASSERT_NE(screen, nullptr);
        waitFor([&] { return !screen->isDisplayingActivityIndicator(); });
        settle();
        // The merchant application picks dollars, as its amount screen does.
        Currency::instance()->setCurrencyFormat("USD", "840", "Dólares");
        const auto saves = payInCash(screen);
        ASSERT_EQ(saves.size(), 1);
        EXPECT_EQ(saves.first().field("currency"), charged);
        EXPECT_EQ(saves.first().field("totalAmount"), "100.00");
        const QJsonArray lines = saleInformation(saves.first()).value("items").toArray();
        ASSERT_EQ(lines.size(), 1);
        EXPECT_EQ(lines.first().toObject().value("productPrice").toString(), "100.00");
        settle();
    }
}
