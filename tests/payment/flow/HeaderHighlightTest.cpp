#include "PaymentFlowFixture.h"

#include "platform/ui/View.h"
#include "texts/Language.h"

#include <QPushButton>
#include <QTest>
#include <cmath>
#include <map>

namespace {

// The highlight layers and separators of the header, at rest.
const std::map<std::string, double> kHeaderAtRest{
    {"discountViewBackground", 0},
    {"discountLine", 1},
    {"taxViewBackground", 0},
    {"taxLine", 1},
    {"totalNoTaxLine", 1},
    {"tipViewBackground", 0},
    {"tipLine", 1},
};

// The rest state with some layers changed.
std::map<std::string, double> headerWith(const std::map<std::string, double>& changed) {
    std::map<std::string, double> layers = kHeaderAtRest;
    for (const auto& [name, alpha] : changed)
        layers[name] = alpha;
    return layers;
}

// A pixel of the row's own background, clear of its caption, value and separator.
QRgb rowBackgroundPixel(QWidget* row) {
    return row->grab().toImage().pixel(row->width() / 2, 3);
}

} // namespace

class HeaderHighlightTest : public PaymentFlowTest {
protected:
    HeaderHighlightTest() { standIns_.clear(); }

    PickPaymentMethodController* openWithRows(bool discount, bool tax, bool tip) {
        AccountSettings::instance().setDiscountsEnabled(true);
        AccountSettings::instance().setDiscountsList({0.05, 0.10, 0.20});
        AccountSettings::instance().setDefaultDiscountIndex(-1);
        AccountSettings::instance().setTaxPercentage(0.5);
        PickPaymentMethodController* screen = charge(100);
        if (!screen)
            return nullptr;
        screen->outlet<QWidget>("discountView")->setVisible(discount);
        screen->outlet<QWidget>("taxView")->setVisible(tax);
        screen->outlet<QWidget>("totalNoTaxView")->setVisible(tax);
        screen->outlet<QWidget>("tipView")->setVisible(tip);
        settle();
        return screen;
    }

    std::map<std::string, double> header(PickPaymentMethodController* screen) {
        clock.clock().advance(100); // the highlight's animation
        std::map<std::string, double> layers;
        for (const auto& [name, alpha] : kHeaderAtRest) {
            (void)alpha;
            layers[name] = std::round(alphaOf(screen, name) * 100) / 100;
        }
        return layers;
    }

    static double alphaOf(PickPaymentMethodController* screen, const std::string& name) {
        return View::alpha(screen->outlet<QWidget>(QString::fromStdString(name)));
    }
    static QPushButton* button(PickPaymentMethodController* screen, const char* name) {
        return screen->outlet<QPushButton>(QString::fromLatin1(name));
    }
    static QPoint middle(QWidget* widget) { return widget->rect().center(); }
};

TEST_F(HeaderHighlightTest, APressedRowAndItsNeighbouringLine) {
    struct Case {
        const char* name;
        bool discountShown, taxShown;
        const char* pressed; // a row button, or none: the tip row
        std::map<std::string, double> touched;
    } cases[] = {
        {"discount",
         true,
         true,
         "discountButton",
         {{"discountViewBackground", 0.05}, {"discountLine", 0}}},
        {"tax",
         true,
         true,
         "taxButton",
         {{"taxViewBackground", 0.05}, {"taxLine", 0}, {"totalNoTaxLine", 0}}},
        {"tip under the tax",
         true,
         true,
         "tipButton",
         {{"tipViewBackground", 0.05}, {"tipLine", 0}, {"taxLine", 0}}},
        {"tip under the discount",
         true,
         false,
         "tipButton",
         {{"tipViewBackground", 0.05}, {"tipLine", 0}, {"discountLine", 0}}},
        {"tip alone", false, false, "tipButton", {{"tipViewBackground", 0.05}, {"tipLine", 0}}},
        {"no sender",
         true,
         true,
         nullptr,
         {{"tipViewBackground", 0.05}, {"tipLine", 0}, {"taxLine", 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PickPaymentMethodController* screen = openWithRows(c.discountShown, c.taxShown, true);
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(header(screen), kHeaderAtRest);
        if (c.pressed) {
            QPushButton* b = button(screen, c.pressed);
            QWidget* row = b->parentWidget();
            const QRgb atRest = rowBackgroundPixel(row);
            QTest::mousePress(b, Qt::LeftButton, {}, middle(b));
            EXPECT_EQ(header(screen), headerWith(c.touched));
            // The row darkens while pressed.
            EXPECT_LT(qGray(rowBackgroundPixel(row)), qGray(atRest));
            // Released off the row: no tap, the row is let go.
            QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(-20, -20));
            EXPECT_EQ(header(screen), kHeaderAtRest);
            EXPECT_EQ(rowBackgroundPixel(row), atRest);
            EXPECT_FALSE(screen->outlet<TextField>("tax")->isFirstResponder());
            EXPECT_FALSE(screen->outlet<TextField>("tip")->isFirstResponder());
        } else {
            screen->headerCellTouch(nullptr);
            EXPECT_EQ(header(screen), headerWith(c.touched));
            screen->headerCellUntouch(nullptr);
            EXPECT_EQ(header(screen), kHeaderAtRest);
        }
        window->rootViewController()->dismissViewControllerAnimated(false);
        settle();
    }
}

TEST_F(HeaderHighlightTest, AnOpenRowStaysHighlightedUntilConfirmed) {
    PickPaymentMethodController* screen = openWithRows(true, true, true);
    ASSERT_NE(screen, nullptr);
    auto* tax = screen->outlet<TextField>("tax");
    auto* tip = screen->outlet<TextField>("tip");
    auto tap = [&](const char* name) {
        QTest::mouseClick(button(screen, name), Qt::LeftButton, {}, middle(button(screen, name)));
    };

    // A tap on the tax row opens it, highlighted. Opening it lets the tip row go, and with it
    // the tip row's neighbouring line, which is the tax row's own.
    tap("taxButton");
    EXPECT_TRUE(tax->isFirstResponder());
    EXPECT_EQ(header(screen), headerWith({{"taxViewBackground", 0.05}, {"totalNoTaxLine", 0}}));
    ASSERT_TRUE(
        sheet()->view()->grab().save(flowScreenshotPath("pick_payment_method_highlight.png")));

    // The tip row taken next lets the tax row go, the tax line included.
    tap("tipButton");
    EXPECT_TRUE(tip->isFirstResponder());
    EXPECT_FALSE(tax->isFirstResponder());
    EXPECT_EQ(header(screen), headerWith({{"tipViewBackground", 0.05}, {"tipLine", 0}}));
    screen->outlet<QPushButton>("doneTipBarButton")->click();
    EXPECT_FALSE(tip->isFirstResponder());
    EXPECT_EQ(header(screen), kHeaderAtRest);

    // A zero tax asks first; going back to it opens the row again, highlighted.
    tap("taxButton");
    tax->setText("0.00%");
    screen->outlet<QPushButton>("doneWithNumericTextField")->click();
    EXPECT_EQ(header(screen), kHeaderAtRest);
    ASSERT_NE(shownAlert(screen), nullptr);
    shownAlert(screen)->tapButtonWithTitle(Language::textForFile("GlobalTexts", "cancel"));
    settle();
    EXPECT_TRUE(tax->isFirstResponder());
    EXPECT_EQ(header(screen),
              headerWith({{"taxViewBackground", 0.05}, {"taxLine", 0}, {"totalNoTaxLine", 0}}));
    tax->setText("16.00%");
    screen->outlet<QPushButton>("doneWithNumericTextField")->click();
    EXPECT_EQ(header(screen), kHeaderAtRest);
    EXPECT_DOUBLE_EQ(chargeSale().total()->doubleValue(), 116);
}

TEST_F(HeaderHighlightTest, ThePickerClosingOnAPresetLetsTheTipRowGo) {
    // As the screen loads: the discount row alone above the total.
    PickPaymentMethodController* screen = openWithRows(true, false, false);
    ASSERT_NE(screen, nullptr);
    QPushButton* discount = button(screen, "discountButton");
    QTest::mouseClick(discount, Qt::LeftButton, {}, middle(discount));
    EXPECT_EQ(header(screen), headerWith({{"discountViewBackground", 0.05}, {"discountLine", 0}}));
    screen->outlet<PickerView>("discountPicker")->pickRow(502, 0);
    screen->outlet<QPushButton>("doneWithDiscountPicker")->click();
    EXPECT_EQ(screen->outlet<TextField>("discount")->text(), "10%");
    // The tip row's neighbour is the discount line: it comes back, the discount row's own
    // highlight stays until the screen shows again.
    EXPECT_EQ(header(screen), headerWith({{"discountViewBackground", 0.05}}));

    ViewController* next = new FlowStandIn("next");
    sheet()->pushViewController(next, false);
    settle();
    sheet()->popViewControllerAnimated(false);
    settle();
    EXPECT_EQ(header(screen), kHeaderAtRest);
}
