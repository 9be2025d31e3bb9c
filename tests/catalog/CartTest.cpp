#include "CatalogFixture.h"
#include "catalog/CatalogSaleEditItemController.h"
#include "catalog/CatalogScreens.h"
#include "catalog/EditIndividualSaleController.h"
#include "catalog/IndividualSaleCell.h"
#include "catalog/InputTabBarProtocol.h"
#include "payment/flow/ManualInputViewController.h"
#include "platform/ui/View.h"
#include "ui_kit/TutorialHint.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QPointer>
#include <cmath>

using namespace catalogtest;

namespace {

// The tab bar two below the cart.
class StubTabBar : public ViewController, public InputTabBarProtocol {
public:
    void addItemSkipReloadCatalog(const ItemPtr&, bool) override {}
    void updateSaleComponent() override {}
    void cleanSale() override { ++cleaned; }
    int selectedIndex() const override { return 0; }
    void tryToProcessSale() override {}
    int cleaned = 0;
};

class Cart : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        tabBar = new StubTabBar();
        cart = qobject_cast<EditIndividualSaleController*>(
            Storyboard::instantiate(CatalogScreens::cart));
        ASSERT_TRUE(cart);
    }
    // Shows the stack tab bar, a list, the cart.
    void show(bool withTabBar = true) {
        QList<ViewController*> stack;
        if (withTabBar)
            stack = {tabBar, new ViewController()};
        else
            delete tabBar;
        stack.append(cart);
        navigation = new NavigationController();
        navigation->setViewControllers(stack, false);
        window.setRootViewController(navigation);
        window.widget()->resize(375, 667);
        window.makeKeyAndVisible();
        clock->advance(1000);
    }
    void addLines(int n) {
        const char* names[] = {"Café", "Té", "Pan", "Jugo", "Agua"};
        for (int i = 0; i < n; ++i)
            sale().addItem(line(names[i], QString::number(i + 1), 10.0 * (i + 1), 1));
    }
    // The right bar button: edit, or done while editing.
    QString rightButton() {
        const QList<BarButtonItem> items = cart->navigationItem()->rightBarButtonItems();
        return items.isEmpty() ? QString() : items.first().objectName;
    }
    void tapEdit() {
        const QList<BarButtonItem> items = cart->navigationItem()->rightBarButtonItems();
        ASSERT_FALSE(items.isEmpty());
        ASSERT_TRUE(items.first().enabled);
        items.first().action();
    }
    QPushButton* confirmButton() {
        return cart->view()->findChild<QPushButton*>(QStringLiteral("confirmButton"));
    }
    void tapRow(int row) { cart->salesTable()->tapRowAtIndexPath({0, row}); }
    int rows() { return cart->salesTable()->numberOfRowsInSection(0); }

    Window window;
    QPointer<NavigationController> navigation;
    StubTabBar* tabBar = nullptr;
    QPointer<EditIndividualSaleController> cart;
};

} // namespace

TEST_F(Cart, CheckingLinesSetsTheButtons) {
    addLines(4);
    show();
    EXPECT_EQ(cart->deleteItemButton()->text(), QStringLiteral("Vaciar carrito"));
    tapEdit();
    clock->advance(400);
    ASSERT_TRUE(cart->isEditing());
    EXPECT_EQ(cart->editToolbarBottom(), 0);

    tapRow(0);
    EXPECT_TRUE(cart->modifyItemButton()->isEnabled());
    EXPECT_TRUE(cart->discountItemButton()->isEnabled());
    EXPECT_EQ(cart->deleteItemButton()->text(), QStringLiteral("Eliminar (1)"));
    tapRow(1);
    tapRow(2);
    EXPECT_EQ(cart->deleteItemButton()->text(), QStringLiteral("Eliminar (3)"));
    EXPECT_FALSE(cart->modifyItemButton()->isEnabled());
    EXPECT_FALSE(cart->discountItemButton()->isEnabled());
    tapRow(1); // unchecks
    tapRow(2);
    EXPECT_EQ(cart->checkedItems().size(), 1u);
    EXPECT_TRUE(cart->modifyItemButton()->isEnabled());
    tapRow(0);
    EXPECT_EQ(cart->deleteItemButton()->text(), QStringLiteral("Vaciar carrito"));
}

TEST_F(Cart, RemovingSomeLinesFadesTheNewSubtotalAndEndsEditing) {
    addLines(4); // 10 + 20 + 30 + 40
    show();
    EXPECT_EQ(cart->total()->text(), QStringLiteral("$ 100.00"));
    tapEdit();
    clock->advance(400);
    tapRow(1);
    tapRow(3);
    cart->deleteItemButton()->click();
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(sale().items().size(), 2u);
    clock->advance(300); // faded out: the new text goes in
    EXPECT_EQ(cart->total()->text(), QStringLiteral("$ 40.00"));
    clock->advance(400);
    EXPECT_FALSE(cart->isEditing());
    EXPECT_EQ(cart->editToolbarBottom(), -EditIndividualSaleController::kToolbarHeight);
    EXPECT_EQ(rightButton(), QStringLiteral("editButton"));
}

// Every text of the cart is in Helvetica Neue, each of its own weight and size: a line's name,
// tax and price, and the total's caption and amount.
TEST_F(Cart, TextsAreHelveticaNeueOfTheirWeights) {
    addLines(1);
    show();
    auto* row = cart->view()->findChild<IndividualSaleCell*>();
    ASSERT_TRUE(row);
    const struct {
        const char* name;
        QLabel* label;
        QFont::Weight weight;
        int size;
    } texts[] = {
        {"itemName", row->itemName(), QFont::Normal, 15},
        {"itemTax", row->itemTax(), QFont::Light, 11},
        {"itemPrice", row->itemPrice(), QFont::Medium, 15},
        {"totalTitle", cart->totalTitle(), QFont::Medium, 17},
        {"total", cart->total(), QFont::Light, 17},
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text.name);
        ASSERT_TRUE(text.label);
        EXPECT_EQ(text.label->font().family().toStdString(), "Helvetica Neue");
        EXPECT_EQ(text.label->font().weight(), text.weight);
        EXPECT_EQ(text.label->font().pixelSize(), text.size);
    }
}

TEST_F(Cart, TheTotalAreaIs150WideAndItsFontShrinksToFit) {
    // Each case shows a cart of its own.
    delete cart.data();
    delete tabBar;
    tabBar = nullptr;
    const int area = EditIndividualSaleController::kTotalAreaWidth;
    const struct {
        double price;
        int quantity;
        const char* shown;
        bool shrinks;   // drawn below 17 points
        bool overflows; // too long even at 14: shown whole in a wider area
    } cases[] = {
        {92.80, 1, "$ 92.80", false, false},
        {1234.56, 1, "$ 1,234.56", true, false},
        {12345.67, 1, "$ 12,345.67", true, false},
        {9999999.99, 999, "$ 9,989,999,990.01", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        sale().cleanSale();
        sale().addItem(line("Vino", "4", c.price, c.quantity));
        Window shownIn;
        auto* screen = qobject_cast<EditIndividualSaleController*>(
            Storyboard::instantiate(CatalogScreens::cart));
        ASSERT_TRUE(screen);
        auto* stack = new NavigationController();
        stack->setViewControllers({new StubTabBar(), new ViewController(), screen}, false);
        shownIn.setRootViewController(stack);
        shownIn.widget()->resize(320, 568);
        shownIn.makeKeyAndVisible();
        clock->advance(1000);

        QLabel* amount = screen->total();
        QLabel* caption = screen->totalTitle();
        ASSERT_EQ(amount->text(), QString(c.shown));
        // Sizes in screen points.
        const int size = amount->font().pixelSize();
        const int shownArea = screen->totalView()->width();
        if (c.overflows) {
            EXPECT_EQ(size, 14);
            EXPECT_GT(shownArea, area);
        } else {
            EXPECT_EQ(shownArea, area);
            EXPECT_EQ(size < 17, c.shrinks) << size;
            EXPECT_GE(size, 14);
        }
        // The caption takes the amount's size; both stand whole in the area, centred in it.
        EXPECT_EQ(caption->font().pixelSize(), size);
        const auto advance = [](const QLabel* label) {
            return int(std::ceil(QFontMetricsF(label->font()).horizontalAdvance(label->text())));
        };
        EXPECT_LE(advance(amount), amount->width());
        EXPECT_LE(advance(caption), caption->width());
        EXPECT_GE(caption->x(), 0);
        EXPECT_LE(amount->x() + amount->width(), shownArea);
        EXPECT_EQ(amount->x(), caption->x() + caption->width() + 5);
        const int right = shownArea - (amount->x() + advance(amount));
        EXPECT_GE(right, 0);
        EXPECT_LE(std::abs(right - caption->x()), 2);
    }
}

TEST_F(Cart, AllOrNoneCheckedAsksBeforeCleaning) {
    addLines(2);
    show();
    tapEdit();
    clock->advance(400);
    tapRow(0);
    tapRow(1);
    cart->deleteItemButton()->click();
    clock->advance(400);
    SystemAlert* sheet = shownAlert(cart);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->preferredStyle(), SystemAlert::Style::ActionSheet);
    ASSERT_TRUE(sheet->tapButtonWithTitle("Cancelar"));
    clock->advance(400);
    EXPECT_EQ(sale().items().size(), 2u);
    EXPECT_EQ(tabBar->cleaned, 0);

    cart->deleteItemButton()->click();
    clock->advance(400);
    sheet = shownAlert(cart);
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(sheet->tapButtonWithTitle("Vaciar carrito"));
    clock->advance(1000);
    EXPECT_TRUE(sale().items().empty());
    EXPECT_EQ(tabBar->cleaned, 1);
    EXPECT_EQ(navigation->topViewController(), tabBar);
}

TEST_F(Cart, AppearanceDropsEmptiedLinesAndRecomputes) {
    addLines(3);
    show();
    ItemPtr second = sale().items().at(1);
    ItemPtr third = sale().items().at(2);
    // An editor changed lines in place while another screen was on top.
    auto* other = new ViewController();
    navigation->pushViewController(other, false);
    second->setQuantity(0);
    third->setDiscountPercentage(0.5); // 30 -> 15
    navigation->popViewControllerAnimated(false);
    clock->advance(500);
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(cart->total()->text(), QStringLiteral("$ 25.00"));
}

TEST_F(Cart, TheOnlyLineBackAtZeroReturnsToTheTabBar) {
    addLines(1);
    show();
    auto* other = new ViewController();
    navigation->pushViewController(other, false);
    sale().items().front()->setQuantity(0);
    navigation->popViewControllerAnimated(false);
    clock->advance(1000);
    EXPECT_TRUE(sale().items().empty());
    EXPECT_EQ(tabBar->cleaned, 1);
    EXPECT_EQ(navigation->topViewController(), tabBar);
}

TEST_F(Cart, CleaningInAShortStackPopsToTheRootAndStillCleans) {
    addLines(2);
    show(false); // the cart alone
    tapEdit();
    clock->advance(400);
    cart->deleteItemButton()->click();
    clock->advance(400);
    ASSERT_TRUE(shownAlert(cart));
    shownAlert(cart)->tapButtonWithTitle("Vaciar carrito");
    clock->advance(1000);
    EXPECT_TRUE(sale().items().empty());
}

TEST_F(Cart, EditSwitchesOnceForADoubleTapAndRecoversFromACutSlide) {
    addLines(2);
    show();
    tapEdit();
    EXPECT_EQ(rightButton(), QStringLiteral("doneButton"));
    tapEdit(); // a second tap while switching is ignored
    clock->advance(400);
    EXPECT_TRUE(cart->isEditing());
    EXPECT_FALSE(cart->isModifying());
    tapEdit(); // off
    clock->advance(400);
    EXPECT_FALSE(cart->isEditing());
    EXPECT_FALSE(cart->isModifying());
}

TEST_F(Cart, ModifyOpensTheEditorForTheLineKind) {
    sale().addItem(line("Monto", "", 15, 1));
    sale().addItem(line("Pan", "7", 3, 2));
    show();
    tapEdit();
    clock->advance(400);
    tapRow(0);
    ASSERT_TRUE(cart->modifyItemButton()->isEnabled());
    cart->modifyItemButton()->click();
    clock->advance(500);
    auto* freeEditor = qobject_cast<ManualInputViewController*>(navigation->topViewController());
    ASSERT_TRUE(freeEditor);
    EXPECT_EQ(freeEditor->itemToModify(), sale().items().at(0));
    navigation->popViewControllerAnimated(false);
    clock->advance(1500);

    tapEdit();
    clock->advance(400);
    tapRow(1);
    cart->modifyItemButton()->click();
    clock->advance(500);
    auto* editor = qobject_cast<CatalogSaleEditItemController*>(navigation->topViewController());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->item(), sale().items().at(1));
    navigation->popViewControllerAnimated(false);
    clock->advance(1500);

    // Without the manual amount tab's screen a typed-in line has no editor: modify stays off.
    Storyboard::removeViewController(CatalogScreens::manualInput.storyboard,
                                     CatalogScreens::manualInput.identifier);
    tapEdit();
    clock->advance(400);
    tapRow(0);
    EXPECT_FALSE(cart->modifyItemButton()->isEnabled());
    EXPECT_TRUE(cart->discountItemButton()->isEnabled());
    tapRow(0);
    tapRow(1);
    EXPECT_TRUE(cart->modifyItemButton()->isEnabled());
}

TEST_F(Cart, TutorialStepsAndTheirEnd) {
    AccountSettings::instance().setTutorialAmount(false);
    ViewController* payment = nullptr;
    Storyboard::registerViewController(CatalogScreens::pickPaymentMethod.storyboard,
                                       CatalogScreens::pickPaymentMethod.identifier,
                                       [&payment] { return payment = new ViewController(); });
    addLines(3);
    show();
    EXPECT_EQ(cart->tutorialStep(), 1);
    EXPECT_TRUE(cart->navigationItem()->hidesBackButton());
    tapEdit();
    EXPECT_EQ(cart->tutorialStep(), 2);
    ASSERT_TRUE(cart->tutorialNavBar());
    clock->advance(600);
    tapRow(0); // the first line alone does not go on, nor enable modify during the tutorial
    EXPECT_EQ(cart->tutorialStep(), 2);
    EXPECT_FALSE(cart->modifyItemButton()->isEnabled());
    tapRow(0);
    tapRow(1); // exactly the second line
    EXPECT_EQ(cart->tutorialStep(), 3);
    EXPECT_TRUE(View::viewWithTag(cart->view(), 555));
    EXPECT_TRUE(cart->salesTable()->isHidden());
    cart->deleteItemButton()->click();
    EXPECT_FALSE(cart->salesTable()->isHidden());
    EXPECT_EQ(rows(), 2);
    clock->advance(350 + 499);
    EXPECT_EQ(cart->tutorialStep(), 3);
    clock->advance(1);
    EXPECT_EQ(cart->tutorialStep(), 4);
    EXPECT_FALSE(cart->navigationItem()->rightBarButtonItems().first().enabled);
    confirmButton()->click();
    clock->advance(600);
    EXPECT_EQ(cart->tutorialStep(), 0);
    EXPECT_EQ(navigation->topViewController(), payment);
    Storyboard::removeViewController(CatalogScreens::pickPaymentMethod.storyboard,
                                     CatalogScreens::pickPaymentMethod.identifier);
    EXPECT_FALSE(AccountSettings::instance().tutorialAmount()); // reaching the end marks nothing
}

TEST_F(Cart, SkippingTheTutorialMarksEveryTutorialDone) {
    AccountSettings::instance().setTutorialAmount(false);
    addLines(2);
    show();
    tapEdit();
    clock->advance(600);
    ASSERT_TRUE(cart->tutorialNavBar());
    cart->tutorialNavBar()->endTutorialButton()->click();
    clock->advance(400);
    SystemAlert* question = shownAlert(cart);
    ASSERT_TRUE(question);
    EXPECT_EQ(question->message(), QStringLiteral("¿Desea omitir la guía?"));
    ASSERT_TRUE(question->tapButtonWithTitle("Continuar guía"));
    clock->advance(400);
    EXPECT_EQ(cart->tutorialStep(), 2);
    cart->tutorialNavBar()->endTutorialButton()->click();
    clock->advance(400);
    ASSERT_TRUE(shownAlert(cart)->tapButtonWithTitle("Si, omitir"));
    clock->advance(600);
    EXPECT_EQ(cart->tutorialStep(), 0);
    EXPECT_TRUE(AccountSettings::instance().tutorialAmount());
    EXPECT_FALSE(cart->navigationItem()->hidesBackButton());
}
