#include "PaymentFlowFixture.h"

#include "payment/flow/AvailableCreditCardsController.h"
#include "payment/flow/PaymentHeaderView.h"
#include "platform/ui/View.h"
#include "support/LoadingCoverCheck.h"
#include "ui_kit/CustomActivityView/ActivityIndicator.h"
#include "ui_kit/UIKitSupport.h"

#include <QLabel>
#include <QListView>
#include <QPushButton>

// What a person sees of the payment-method and issuer screens at a phone's size: the loading
// cover, the list under the header, the bars and the discount wheel.
class MethodScreenLookTest : public PaymentFlowTest {
protected:
    PickPaymentMethodController* chargeWithDiscounts(double amount) {
        AccountSettings::instance().setDiscountsEnabled(true);
        AccountSettings::instance().setDiscountsList({0.05, 0.10, 0.20});
        AccountSettings::instance().setDefaultDiscountIndex(-1);
        AccountSettings::instance().setGlobalMaxTipPercentage(20);
        return charge(amount);
    }
    // The tip and tax rows, which the set-up hides, shown as the header's other rows are.
    void showTipAndTaxRows(PickPaymentMethodController* screen) {
        for (const char* row : {"taxView", "totalNoTaxView", "tipView"})
            screen->outlet<QWidget>(row)->setVisible(true);
        settle();
    }
    static QPushButton* button(ViewController* screen, const char* name) {
        return screen->outlet<QPushButton>(QString::fromLatin1(name));
    }
};

// The method list and the issuer list are asked as their screens open: the loading cover
// grows from the middle of the screen, its spinner and caption whole from the first frame, and
// then covers the screen.
TEST_F(MethodScreenLookTest, ListsLoadUnderAGrowingCover) {
    TarvelloSDK::sharedSDK().chargeAmount(25, &host, completions.completion());
    PickPaymentMethodController* screen = pickScreen();
    ASSERT_NE(screen, nullptr);
    expectCoverGrows(screen->mainView(), clock.clock(), "payment_flow", "pick_payment_method");
    ASSERT_TRUE(waitFor([&] { return !screen->isDisplayingActivityIndicator(); }));
    settle();

    chargeCards().setList(std::nullopt);
    auto* issuers = qobject_cast<AvailableCreditCardsController*>(
        Storyboard::instantiate("Payment", "AvailableCreditCards"));
    ASSERT_NE(issuers, nullptr);
    sheet()->pushViewController(issuers, false);
    expectCoverGrows(issuers->mainView(), clock.clock(), "payment_flow", "available_credit_cards");
    ASSERT_TRUE(waitFor([&] { return !issuers->isDisplayingActivityIndicator(); }));
    settle();
}

// Under the discount header every one of the six methods shows on a phone: nothing to scroll.
TEST_F(MethodScreenLookTest, SixMethodsShowUnderTheDiscountHeader) {
    for (const QSize size : {QSize(375, 667), QSize(320, 568)}) {
        SCOPED_TRACE(size.width());
        host.resize(size);
        PickPaymentMethodController* screen = chargeWithDiscounts(100);
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(screen->outlet<QWidget>("discountView")->isVisibleTo(screen->view()));
        auto* table = screen->outlet<TableView>("paymentMethodsTable");
        ASSERT_EQ(table->numberOfRowsInSection(0), 6);
        EXPECT_LE(table->contentHeight(), table->viewport()->height());
        const QRect inWindow(table->mapTo(table->window(), QPoint(0, 0)), table->size());
        EXPECT_TRUE(table->window()->rect().contains(inWindow));
        window->rootViewController()->dismissViewControllerAnimated(false);
        settle();
    }
    host.resize(375, 667);
}

// The number bar shows which form the open row is typed in, percentage or amount, as one
// control of two segments.
TEST_F(MethodScreenLookTest, TheNumberBarShowsTheFormOfTheOpenRow) {
    PickPaymentMethodController* screen = chargeWithDiscounts(100);
    ASSERT_NE(screen, nullptr);
    showTipAndTaxRows(screen);
    QPushButton* percentage = button(screen, "percentageSegment");
    QPushButton* amount = button(screen, "amountSegment");

    struct Case {
        const char* row;
        const char* field;
        QString text;
        bool percent;
    } cases[] = {
        {"taxButton", "tax", "", false},
        {"taxButton", "tax", "16.00%", true},
        {"tipButton", "tip", "$ 5.00", false},
        {"tipButton", "tip", "15%", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        screen->outlet<TextField>(c.field)->setText(c.text);
        button(screen, c.row)->click();
        settle();
        if (QString::fromLatin1(c.field) == "tax") {
            ASSERT_TRUE(percentage->isVisible());
            EXPECT_EQ(percentage->geometry().right() + 1, amount->geometry().left())
                << "one control";
            EXPECT_EQ(percentage->y(), amount->y());
        }
        EXPECT_EQ(percentage->isChecked(), c.percent);
        EXPECT_EQ(amount->isChecked(), !c.percent);
        screen->outlet<TextField>(c.field)->resignFirstResponder();
        screen->outlet<TextField>(c.field)->setEnabled(false);
    }
}

// The fixed tips are buttons filled in the theme colour, each its share of the tip bar.
TEST_F(MethodScreenLookTest, FixedTipsAreFilledButtons) {
    PickPaymentMethodController* screen = chargeWithDiscounts(100);
    ASSERT_NE(screen, nullptr);
    showTipAndTaxRows(screen);
    button(screen, "tipButton")->click();
    settle();
    QWidget* bar = screen->outlet<QWidget>("tipToolBar");
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->height(), PaymentHeaderView::kTipBarHeight);
    const int width =
        int(PaymentHeaderView::kFixedTipShare * (bar->width() - 2 * PaymentHeaderView::kBarMargin));
    for (int i = 0; i < 3; ++i) {
        QPushButton* tip = button(screen, QString("fixedTipButton%1").arg(i).toLatin1());
        SCOPED_TRACE(tip->text().toStdString());
        EXPECT_EQ(tip->size(), QSize(width, PaymentHeaderView::kFixedTipHeight));
        EXPECT_EQ(QColor(tip->grab().toImage().pixel(3, tip->height() / 2)),
                  UIKitSupport::mainColor());
    }
    EXPECT_EQ(button(screen, "fixedTipButton1")->text(), "15%");
}

// The discount wheel slides up over the bottom of the screen, its chosen row in the middle,
// and leaves the list its room; "OK" slides it away.
TEST_F(MethodScreenLookTest, TheDiscountWheelSlidesOverTheList) {
    PickPaymentMethodController* screen = chargeWithDiscounts(100);
    ASSERT_NE(screen, nullptr);
    auto* table = screen->outlet<TableView>("paymentMethodsTable");
    const QRect listRoom = table->geometry();
    QWidget* wheelView = screen->outlet<QWidget>("discountPickerView");

    button(screen, "discountButton")->click();
    stepClock(clock.clock(), PaymentHeaderView::kPickerSlideMs / 2);
    const int halfway = wheelView->y();
    settle();
    const QWidget* root = screen->view();
    const int height = PaymentHeaderView::kPickerBarHeight + PaymentHeaderView::kPickerHeight;
    EXPECT_EQ(wheelView->geometry(), QRect(0, root->height() - height, root->width(), height));
    EXPECT_GT(halfway, wheelView->y());
    EXPECT_EQ(table->geometry(), listRoom);
    auto* wheel = screen->outlet<PickerView>("discountPicker")->findChild<QListView*>();
    ASSERT_NE(wheel, nullptr);
    const QRect chosen = wheel->visualRect(wheel->currentIndex());
    EXPECT_LE(std::abs(chosen.center().y() - wheel->viewport()->rect().center().y()),
              chosen.height() / 2);
    EXPECT_EQ(wheel->model()->data(wheel->currentIndex()).toString(), "0%");

    button(screen, "doneWithDiscountPicker")->click();
    settle();
    EXPECT_FALSE(wheelView->isVisible());
    EXPECT_EQ(table->geometry(), listRoom);
}

// The header's fields have no fill of their own: the header's grey, and a row's highlight,
// show through them.
TEST_F(MethodScreenLookTest, TheHeaderFieldsAreClear) {
    PickPaymentMethodController* screen = chargeWithDiscounts(100);
    ASSERT_NE(screen, nullptr);
    auto* row = screen->outlet<QWidget>("discountView");
    auto* field = screen->outlet<TextField>("discount");
    // Left in the right-aligned field, clear of its text; and the row clear of its caption.
    const auto pixels = [&] {
        const QImage image = row->grab().toImage();
        const QPoint inField = field->mapTo(row, QPoint(4, field->height() / 2));
        return std::pair(QColor(image.pixel(inField)), QColor(image.pixel(row->width() / 2, 3)));
    };
    const auto [fieldAtRest, rowAtRest] = pixels();
    EXPECT_EQ(fieldAtRest, rowAtRest);
    EXPECT_EQ(rowAtRest.rgb(), qRgb(245, 245, 245));
    screen->headerCellTouch(button(screen, "discountButton"));
    clock.clock().advance(100);
    const auto [fieldLit, rowLit] = pixels();
    EXPECT_EQ(fieldLit, rowLit);
    EXPECT_NE(rowLit, rowAtRest);
}
