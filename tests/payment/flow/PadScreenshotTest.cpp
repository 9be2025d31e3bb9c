#include "PaymentFlowFixture.h"

#include "payment/flow/InstallmentsPickerController.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/TableView.h"
#include "support/LayoutCheck.h"
#include "ui_kit/iPadNumericKeyboard.h"

#include <QTest>

// The payment-method screen and the plan picker on a pad.
class PadFlowTest : public PaymentFlowTest {
protected:
    PadFlowTest() { standIns_ = {{"Payment", "Device"}}; }
    void SetUp() override {
        PaymentFlowTest::SetUp();
        Device::current().setIdiom(Device::Idiom::Pad);
        host.resize(768, 1024);
    }
    void TearDown() override {
        PaymentFlowTest::TearDown();
        Device::current().setIdiom(Device::Idiom::Phone);
    }
};

TEST_F(PadFlowTest, PaymentMethodsAndPlanPickerScreenshots) {
    PickPaymentMethodController* screen = charge(1000);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(rowTitles(screen).contains("Banco Sur"));
    ASSERT_TRUE(
        sheet()->view()->window()->grab().save(flowScreenshotPath("pick_payment_method_pad.png")));

    ASSERT_TRUE(tapRow(screen, "Banco Sur"));
    settle();
    auto* picker = qobject_cast<InstallmentsPickerController*>(sheet()->topViewController());
    ASSERT_NE(picker, nullptr);
    EXPECT_GT(picker->outlet<TableView>("tableView")->numberOfSections(), 1);
    ASSERT_TRUE(
        sheet()->view()->window()->grab().save(flowScreenshotPath("installments_picker_pad.png")));
}

// On a pad each header field types on the screen's pad keypad, which comes up under the field's
// bar while the field is edited and types into that field; a phone keeps the system number pad.
TEST_F(PadFlowTest, HeaderFieldsTypeOnThePadKeypad) {
    AccountSettings::instance().setDiscountsEnabled(true);
    AccountSettings::instance().setDiscountsList({0.05, 0.10, 0.20});
    AccountSettings::instance().setDefaultDiscountIndex(-1);
    AccountSettings::instance().setGlobalMaxTipPercentage(20);
    AccountSettings::instance().setTipsList({});
    using Idiom = Device::Idiom;
    struct Case {
        Idiom idiom;
        QString row;
        QString segment;  // tapped on the bar first, when given
        QString bar;      // the bar standing over the keypad
        QString done;     // the bar's "OK"
        QStringList keys; // the keypad's keys; on a phone, what the system number pad types
        QString shown;
    } cases[] = {
        {Idiom::Pad,
         "discount",
         "",
         "numberToolbar",
         "doneWithNumericTextField",
         {"button1", "button5"},
         "15%"},
        {Idiom::Pad,
         "tip",
         "",
         "tipToolBar",
         "doneTipBarButton",
         {"button1", "button2", "button5", "button0", "deleteButton"},
         "$ 1.25"},
        {Idiom::Pad,
         "tax",
         "percentageSegment",
         "numberToolbar",
         "doneWithNumericTextField",
         {"button1", "button6", "button0", "button0"},
         "16.00%"},
        {Idiom::Phone,
         "tip",
         "",
         "tipToolBar",
         "doneTipBarButton",
         {"1", "2", "5", "0"},
         "$ 12.50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row.toStdString() + (c.idiom == Idiom::Pad ? " on a pad" : " on a phone"));
        Device::current().setIdiom(c.idiom);
        host.resize(c.idiom == Idiom::Pad ? QSize(768, 1024) : QSize(375, 667));
        PickPaymentMethodController* screen = charge(100);
        ASSERT_NE(screen, nullptr);
        auto* field = screen->outlet<TextField>(c.row);
        if (c.row == "discount") { // the wheel's last choice opens the field
            screen->outlet<QPushButton>("discountButton")->click();
            screen->outlet<PickerView>("discountPicker")->pickRow(504, 0);
            screen->outlet<QPushButton>("doneWithDiscountPicker")->click();
        } else { // rows the screen hides at load
            screen->outlet<QWidget>(c.row + "View")->show();
            screen->outlet<QPushButton>(c.row + "Button")->click();
        }
        if (!c.segment.isEmpty())
            screen->outlet<QPushButton>(c.segment)->click();
        settle();
        ASSERT_TRUE(field->isFirstResponder());
        QWidget* bar = screen->outlet<QWidget>(c.bar);
        EXPECT_TRUE(bar->isVisible());

        auto* keypad = qobject_cast<iPadNumericKeyboard*>(screen->numericKeyBoard());
        if (c.idiom == Idiom::Pad) {
            ASSERT_NE(keypad, nullptr);
            EXPECT_EQ(field->inputView(), keypad);
            EXPECT_EQ(keypad->textField(), field);
            EXPECT_TRUE(keypad->isVisible());
            EXPECT_EQ(bar->geometry().bottom() + 1, keypad->y()); // the bar stands on it
            for (const QString& key : c.keys)
                keypad->findChild<QPushButton*>(key)->click();
        } else {
            EXPECT_EQ(screen->numericKeyBoard(), nullptr);
            EXPECT_EQ(field->inputView(), nullptr);
            EXPECT_EQ(field->keyboardType(), TextField::KeyboardType::NumberPad);
            QTest::keyClicks(field, c.keys.join(""));
        }
        EXPECT_EQ(field->text(), c.shown);
        {
            QWidget* shown = sheet()->view()->window();
            EXPECT_TRUE(layoutOffences(shown).isEmpty())
                << describeLayoutOffences("payment methods", shown->size(), layoutOffences(shown))
                       .toStdString();
        }
        if (c.idiom == Idiom::Pad && c.row == "tip") {
            ASSERT_TRUE(sheet()->view()->window()->grab().save(
                flowScreenshotPath("pick_payment_method_pad_keypad.png")));
        }

        screen->outlet<QPushButton>(c.done)->click();
        EXPECT_FALSE(field->isFirstResponder());
        if (keypad) {
            EXPECT_FALSE(keypad->isVisible());
            EXPECT_FALSE(bar->isVisible());
        }
        window->rootViewController()->dismissViewControllerAnimated(false);
        settle();
        Sale::sharedSale().cleanSale();
    }
}
