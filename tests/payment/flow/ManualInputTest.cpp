/*
 * Tests for the manual amount tab, driven through a tab bar that logs each request the tab sends
 * to its child delegate. open() builds the tab from its storyboard, sets LoggingTabBar as its
 * delegate and as the window's root, then settles. tap() clicks keypad buttons by outlet name. The
 * checks read the shared sale, the shown amount, the description field and the tax dialog. Tax
 * tests set AccountSettings' tax percentage before open(), because that value is the limit the
 * dialog enforces.
 */
#include "AmountFixture.h"

#include "catalog/CatalogScreens.h"
#include "model/Product.h"
#include "payment/flow/ManualInputViewController.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/TabBarController.h"
#include "support/FieldEdits.h"

#include <QPushButton>

using namespace amounttest;

namespace {

// A small sale-input tab bar: the shared sale, and a log of what its tab asked.
class LoggingTabBar : public TabBarController, public InputTabBarChildControllersDelegate {
public:
    // Each override appends one word to log, so tests can count how often the tab asked. The add
    // and delete hooks also change the shared sale, so sale() reflects the tab's line.
    void inputTabBarChildWillUpdateSaleComponent(ViewController*) override { log << "update"; }
    void inputTabBarChildWillUpdateSaleComponentReloadingCatalog(ViewController*,
                                                                 bool reload) override {
        log << (reload ? "reload" : "refresh");
    }
    void inputTabBarChildWillCleanSale(ViewController*) override { log << "clean"; }
    void inputTabBarChildWillAddItem(ViewController*, const ItemPtr& item) override {
        log << "add";
        Sale::sharedSale().addItem(item);
    }
    // Unlike the other add hook, this one logs nothing, so counts of "add" come from
    // inputTabBarChildWillAddItem alone.
    void inputTabBarChildWillAddItemSkipCatalogReload(ViewController*, const ItemPtr& item,
                                                      bool) override {
        Sale::sharedSale().addItem(item);
    }
    void inputTabBarChildWillDeleteItem(ViewController*, const ItemPtr& item) override {
        log << "delete";
        Sale::sharedSale().removeItems({item});
    }
    // A line counts as a duplicate when isEqual matches any line already in the shared sale; with
    // an empty sale the answer is false.
    bool inputTabBarChildIsItemDuplicated(ViewController*, const ItemPtr& item) override {
        const auto& items = Sale::sharedSale().items();
        return std::any_of(items.begin(), items.end(),
                           [&](const ItemPtr& line) { return line->isEqual(*item); });
    }
    // Reports the catalog as hidden on every call.
    bool inputTabBarChildIsCatalogVisible(ViewController*) override { return false; }
    void inputTabBarChildWillProcessSaleWithAction(ViewController*, QObject* action) override {
        log << "process";
        processAction = action;
    }
    // Sets the bar's own title and reports the change as handled; the first test reads the result
    // through bar->title().
    bool inputTabBarChildWillChangeParentTitle(ViewController*, const QString& title) override {
        setTitle(title);
        return true;
    }
    QStringList log;
    // The sender passed with the last process request; it stays null until a request arrives.
    QObject* processAction = nullptr;
};

class ManualTab : public AmountTest {
protected:
    // Returns null when the storyboard does not yield a ManualInputViewController, which is why
    // every test asserts on the result. settle() runs pending events, so the title and the stored
    // lastMode are in place before the first checks.
    ManualInputViewController* open() {
        tab = qobject_cast<ManualInputViewController*>(
            Storyboard::instantiate(CatalogScreens::manualInput));
        if (!tab)
            return nullptr;
        bar = new LoggingTabBar();
        tab->setChildDelegate(bar);
        bar->setViewControllers({tab});
        window.setRootViewController(bar);
        window.makeKeyAndVisible();
        settle();
        return tab;
    }
    void tap(const QStringList& keys) {
        for (const QString& key : keys) {
            // "<" maps to eraseButton and any other key to "key" plus the key, so "00" clicks
            // key00. A missing button fails the ASSERT_NE, which ends this helper early.
            auto* button = tab->outlet<QPushButton>(key == "<" ? QStringLiteral("eraseButton")
                                                               : QStringLiteral("key") + key);
            ASSERT_NE(button, nullptr);
            button->click();
        }
    }
    QString shownAmount() { return tab->outlet<TextField>("saleCostTotalField")->text(); }
    TextField* description() { return tab->outlet<TextField>("itemDescriptionField"); }
    bool addEnabled() { return tab->outlet<QPushButton>("addButton")->isEnabled(); }

    // QPointer lets a destroyed tab or bar read as null instead of dangling.
    QPointer<ManualInputViewController> tab;
    QPointer<LoggingTabBar> bar;
};

} // namespace

TEST_F(ManualTab, TheLineJoinsTheSaleWithItsFirstNonZeroKeyAndLeavesAtZero) {
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(bar->title(), "Realizar venta");
    EXPECT_EQ(UserDefaults::standardUserDefaults().stringForKey("lastMode"), "Amount");
    EXPECT_EQ(shownAmount(), "$ 0.00");

    // Zeros keep the amount at 0.00, so no line joins the sale and both buttons stay disabled.
    tap({"0", "00"});
    EXPECT_TRUE(sale().items().empty());
    EXPECT_FALSE(addEnabled());
    EXPECT_FALSE(tab->isTaxButtonEnabled());
    // Digits enter at the cent end: "5" then "00" give 500 cents, shown as $ 5.00. The first
    // non-zero amount adds the line once, and four refreshes are expected across the four taps.
    tap({"5", "00"});
    ASSERT_EQ(sale().items().size(), 1u);
    EXPECT_EQ(bar->log.count("add"), 1);
    EXPECT_EQ(bar->log.count("refresh"), 4);
    EXPECT_EQ(shownAmount(), "$ 5.00");
    EXPECT_TRUE(sale().items().front()->isCustomAmount());
    EXPECT_TRUE(addEnabled());
    EXPECT_TRUE(tab->isTaxButtonEnabled());

    // Each erase drops the last digit: 5.00 becomes 0.50, then 0.05. The line stays in the sale
    // until the third erase brings it to 0.00 and it is deleted.
    tap({"<", "<"});
    EXPECT_EQ(sale().items().size(), 1u);
    tap({"<"});
    EXPECT_TRUE(sale().items().empty());
    EXPECT_EQ(bar->log.count("delete"), 1);
    EXPECT_EQ(shownAmount(), "$ 0.00");
    EXPECT_FALSE(addEnabled());
    EXPECT_FALSE(tab->isTaxButtonEnabled());
}

TEST_F(ManualTab, TheAddButtonClosesTheLineAndStartsTheNext) {
    ASSERT_NE(open(), nullptr);
    tab->outlet<QPushButton>("addButton")->click();
    // With the amount at zero, add sends nothing to the delegate.
    EXPECT_TRUE(bar->log.isEmpty()) << "nothing to close at 0.00";

    // "1","2" make 12 cents, the 0.12 price checked below.
    tap({"1", "2"});
    description()->setText("Propina");
    // Returning from the description commits the name "Propina" to the current item before add
    // closes it.
    tab->textFieldShouldReturn(description());
    const ItemPtr first = tab->currentItem();
    tab->outlet<QPushButton>("addButton")->click();
    settle();
    // Add starts a fresh item, but the sale only gains its second line once "3" gives the new item
    // a non-zero amount.
    EXPECT_NE(tab->currentItem(), first);
    EXPECT_EQ(shownAmount(), "$ 0.00");
    EXPECT_EQ(description()->text(), "");
    EXPECT_FALSE(addEnabled());
    tap({"3"});
    ASSERT_EQ(sale().items().size(), 2u);
    EXPECT_EQ(sale().items().at(0)->product()->name(), "Propina");
    EXPECT_DOUBLE_EQ(sale().items().at(0)->product()->price()->doubleValue(), 0.12);

    tab->outlet<QPushButton>("processSaleButton")->click();
    EXPECT_EQ(bar->log.last(), "process");
    // The process button passes itself as the action.
    EXPECT_EQ(bar->processAction, tab->outlet<QPushButton>("processSaleButton"));

    // Cleaning the sale resets the current item to price 0.
    tab->cleanSale();
    EXPECT_EQ(shownAmount(), "$ 0.00");
    EXPECT_DOUBLE_EQ(tab->currentItem()->product()->price()->doubleValue(), 0);
}

TEST_F(ManualTab, DescriptionsKeepThirtyCharacters) {
    ASSERT_NE(open(), nullptr);
    description()->becomeFirstResponder();
    // While the description has focus, a keyboardDisable view covers the keypad, so the tap below
    // adds nothing.
    EXPECT_NE(tab->view()->findChild<QWidget*>("keyboardDisable"), nullptr);
    // The keypad rests while the description is typed.
    tap({"4"});
    EXPECT_TRUE(sale().items().empty());
    for (int i = 0; i < 31; ++i)
        description()->insertText("a");
    // The 31st insert is refused, leaving 30 characters.
    EXPECT_EQ(description()->text().size(), 30);
    EXPECT_TRUE(tab->textFieldShouldChangeCharactersInRange(description(), 30, 0, "\n"))
        << "a line break passes";
    // After return, focus leaves the description, the 30-character name is on the item, and the
    // keypad adds the line again.
    tab->textFieldShouldReturn(description());
    EXPECT_FALSE(description()->isFirstResponder());
    EXPECT_EQ(tab->currentItem()->product()->name(), QString(30, 'a'));
    tap({"4"});
    EXPECT_EQ(sale().items().size(), 1u);
}

TEST_F(ManualTab, TaxKeysTypeAPercentageWithinTheLimit) {
    // A tax percentage of 1.0 is the 100 % limit the dialog enforces.
    AccountSettings::instance().setTaxPercentage(1.0);
    ASSERT_NE(open(), nullptr);
    tap({"1", "0", "0", "00"});
    tab->changeTaxButtonTapped();
    settle();
    SystemAlert* alert = shownAlert(tab);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), "Ingrese el porcentaje de impuestos para este producto");
    ASSERT_EQ(alert->textFields().size(), 1);
    TextField* field = alert->textFields().first();
    EXPECT_EQ(field->text(), "0.00%");
    struct Step {
        QString key; // "<" deletes the last character, the percent sign
        QString shown;
    } steps[] = {{"1", "0.01%"},  {"2", "0.12%"},  {"3", "1.23%"},
                 {"4", "12.34%"}, {"5", "12.34%"}, // 123.45 % passes the limit of 100 %
                 {"<", "1.23%"},  {"4", "12.34%"}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.key.toStdString());
        // Moves the cursor to the end before each key. Digits shift in from the right, as on the
        // amount keypad, and a deletion removes the last digit even though the last character is
        // the percent sign.
        field->end(false);
        if (step.key == "<")
            field->deleteBackward();
        else
            field->insertText(step.key);
        EXPECT_EQ(field->text(), step.shown);
    }
    alert->tapButtonWithTitle("OK");
    settle();
    // The confirmed rate is stored as a fraction: 12.34 % becomes 0.1234.
    EXPECT_NEAR(tab->currentItem()->product()->getTotalTaxRate(), 0.1234, 1e-9);
    EXPECT_EQ(tab->taxButtonTitle(), "Impuestos 12.34%");

    // A second rate replaces the first; the title drops the zero decimals.
    tab->changeTaxButtonTapped();
    settle();
    // The dialog reopens showing the current rate.
    field = shownAlert(tab)->textFields().first();
    EXPECT_EQ(field->text(), "12.34%");
    field->setText("16.00%");
    shownAlert(tab)->tapButtonWithTitle("OK");
    settle();
    EXPECT_NEAR(tab->currentItem()->product()->getTotalTaxRate(), 0.16, 1e-9);
    EXPECT_EQ(tab->taxButtonTitle(), "Impuestos 16%");
}

// Whatever way the tax rate is edited, the digits typed are the digits read: typing or pasting
// over a selection that held the percent sign keeps every typed digit, and a deletion that took
// a digit with the sign deletes no other; a backspace over the sign alone still deletes the last
// digit.
TEST_F(ManualTab, TheTaxRateReadsTheDigitsTypedWhateverTheEdit) {
    // Each case restarts from 12.34 % and replaces the previous rate. For example, "end shift-left
    // shift-left 7" selects "4%" and typing 7 replaces only the 4, giving 12.37 %.
    AccountSettings::instance().setTaxPercentage(1.0);
    struct Case {
        QString keys; // editWithKeys
        QString shown;
        double rate; // once confirmed
    } cases[] = {
        {"all 5", "0.05%", 0.0005},
        {"all 1600", "16.00%", 0.16},
        {"all paste:16.00", "16.00%", 0.16},
        {"end shift-left shift-left 7", "12.37%", 0.1237},
        {"end shift-left shift-left back", "1.23%", 0.0123},
        {"end back", "1.23%", 0.0123},
    };
    ASSERT_NE(open(), nullptr);
    tap({"1", "0", "0", "00"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.toStdString());
        tab->changeTaxButtonTapped();
        settle();
        ASSERT_NE(shownAlert(tab), nullptr);
        TextField* field = shownAlert(tab)->textFields().first();
        field->setText("12.34%");
        editWithKeys(field, c.keys);
        EXPECT_EQ(field->text(), c.shown);
        shownAlert(tab)->tapButtonWithTitle("OK");
        settle();
        EXPECT_NEAR(tab->currentItem()->product()->getTotalTaxRate(), c.rate, 1e-9);
    }
}

TEST_F(ManualTab, WithTheLoadedLimitOfZeroOnlyZeroCanBeTyped) {
    // A limit of 0 rejects every non-zero digit, so "1" leaves 0.00 % and the rate stays 0.
    AccountSettings::instance().setTaxPercentage(0);
    ASSERT_NE(open(), nullptr);
    tap({"5"});
    tab->changeTaxButtonTapped();
    settle();
    TextField* field = shownAlert(tab)->textFields().first();
    field->end(false);
    field->insertText("1");
    EXPECT_EQ(field->text(), "0.00%");
    shownAlert(tab)->tapButtonWithTitle("OK");
    settle();
    EXPECT_EQ(tab->currentItem()->product()->getTotalTaxRate(), 0);
}

TEST_F(ManualTab, Screenshot) {
    ASSERT_NE(open(), nullptr);
    // 4500 cents show as $ 45.00 in the saved picture.
    tap({"4", "5", "0", "0"});
    description()->setText("Servicio técnico");
    settle();
    ASSERT_TRUE(window.widget()->grab().save(amountScreenshotPath("manual_tab.png")));
}
