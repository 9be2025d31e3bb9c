#include "CatalogFixture.h"
#include "catalog/CatalogInputBigController.h"
#include "catalog/CatalogScreens.h"
#include "catalog/EditIndividualSaleController.h"
#include "catalog/IndividualSaleCell.h"
#include "catalog/InputTabBarViewController.h"
#include "payment/flow/ManualInputViewController.h"
#include "platform/ui/TextField.h"

#include <QAbstractButton>
#include <QPointer>
#include <QTest>

using namespace catalogtest;

namespace {

// A sale built on the sale-input tab bar (a catalog product and a typed-in line), then its
// cart, driven through the buttons and fields a merchant sees.
class FreeLineEdit : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        source->products = {
            QVariantMap{{"productId", 11}, {"productName", "Café"}, {"productPrice", 12.5}}};
    }
    // One "Café" from the catalog tab, then 15.00 "Propina" typed on the manual tab; the cart.
    void buildSaleAndOpenCart() {
        tabBar = qobject_cast<InputTabBarViewController*>(
            Storyboard::instantiate(CatalogScreens::inputTabBar));
        ASSERT_TRUE(tabBar);
        navigation = new NavigationController(tabBar);
        window.setRootViewController(navigation);
        window.widget()->resize(375, 667);
        window.makeKeyAndVisible();
        clock->advance(500);
        auto* catalog =
            qobject_cast<CatalogInputBigController*>(tabBar->catalogInputViewController());
        ASSERT_TRUE(catalog);
        catalog->tableView()->tapRowAtIndexPath({0, 0});
        ASSERT_EQ(tabBar->tabButton(1)->text(), QStringLiteral("Teclado"));
        tabBar->tabButton(1)->click();
        clock->advance(500);
        ViewController* manual = tabBar->manualInputViewController();
        ASSERT_TRUE(manual);
        tapKeys(manual, {"key1", "key5", "key00"});
        TextField* description = manual->outlet<TextField>("itemDescriptionField");
        description->becomeFirstResponder();
        description->insertText(QStringLiteral("Propina"));
        QTest::keyClick(description, Qt::Key_Return);
        clock->advance(600);
        tabBar->cartButton()->click();
        clock->advance(500);
        cart = qobject_cast<EditIndividualSaleController*>(navigation->topViewController());
        ASSERT_TRUE(cart);
    }
    void tapKeys(ViewController* screen, const QStringList& keys) {
        for (const QString& key : keys) {
            auto* button = screen->outlet<QPushButton>(key);
            ASSERT_TRUE(button) << key.toStdString();
            button->click();
        }
    }
    // The bar's button of the screen on top, once the bar's earlier buttons are gone.
    QAbstractButton* barButton(const QString& name) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return navigation->navigationBar()->findChild<QAbstractButton*>(name);
    }
    void tapBar(const QString& name) {
        QAbstractButton* button = barButton(name);
        ASSERT_TRUE(button) << name.toStdString();
        ASSERT_TRUE(button->isEnabled()) << name.toStdString();
        button->click();
        clock->advance(1500); // the pop, and the cart leaving edit mode
    }
    // Edit mode on, the row checked, then the button of the edit bar.
    ViewController* tapOnRow(int row,
                             QPushButton* (EditIndividualSaleController::*button)() const) {
        cart->navigationItem()->rightBarButtonItems().first().action();
        clock->advance(400);
        cart->salesTable()->tapRowAtIndexPath({0, row});
        (cart->*button)()->click();
        clock->advance(500);
        return navigation->topViewController();
    }
    IndividualSaleCell* row(int index) {
        return qobject_cast<IndividualSaleCell*>(
            cart->salesTable()->cellForRowAtIndexPath({0, index}));
    }
    QString rowText(int index) {
        IndividualSaleCell* cell = row(index);
        return cell ? cell->itemName()->text() + " | " + cell->itemPrice()->text() : QString();
    }

    Window window;
    QPointer<NavigationController> navigation;
    QPointer<InputTabBarViewController> tabBar;
    QPointer<EditIndividualSaleController> cart;
};

} // namespace

TEST_F(FreeLineEdit, ModifyChangesTheTypedInLinesAmountAndDescription) {
    buildSaleAndOpenCart();
    ASSERT_EQ(cart->salesTable()->numberOfRowsInSection(0), 2);
    EXPECT_EQ(rowText(1), QStringLiteral("Propina | $ 15.00"));
    EXPECT_EQ(cart->total()->text(), QStringLiteral("$ 27.50"));
    const ItemPtr typed = sale().items().at(1);

    ViewController* editor = tapOnRow(1, &EditIndividualSaleController::modifyItemButton);
    ASSERT_TRUE(qobject_cast<ManualInputViewController*>(editor));
    EXPECT_EQ(editor->navigationItem()->title(), QStringLiteral("Ingreso manual"));
    auto* amount = editor->outlet<TextField>("saleCostTotalField");
    auto* description = editor->outlet<TextField>("itemDescriptionField");
    EXPECT_EQ(amount->text(), QStringLiteral("$ 15.00"));
    EXPECT_EQ(description->text(), QStringLiteral("Propina"));
    // Editing a line adds none and charges nothing: those buttons are not shown.
    EXPECT_TRUE(editor->outlet<QPushButton>("addButton")->isHidden());
    EXPECT_TRUE(editor->outlet<QWidget>("processSaleContainer")->isHidden());

    ASSERT_TRUE(barButton("doneButton"));
    EXPECT_EQ(barButton("doneButton")->text(), QStringLiteral("Listo"));
    EXPECT_EQ(barButton("cancelButton")->text(), QStringLiteral("Cancelar"));
    EXPECT_TRUE(editor->navigationItem()->hidesBackButton()) << "cancel takes its place";
    tapKeys(editor, {"eraseButton", "eraseButton", "eraseButton", "eraseButton"});
    EXPECT_EQ(amount->text(), QStringLiteral("$ 0.00"));
    EXPECT_FALSE(barButton("doneButton")->isEnabled()) << "a line keeps an amount";
    tapKeys(editor, {"key2", "key0", "key5", "key0"});
    EXPECT_EQ(amount->text(), QStringLiteral("$ 20.50"));
    EXPECT_TRUE(barButton("doneButton")->isEnabled());
    description->becomeFirstResponder();
    description->selectAll();
    description->insertText(QStringLiteral("Servicio mesa 4"));
    // Nothing reaches the sale before the confirm.
    EXPECT_DOUBLE_EQ(typed->product()->price()->doubleValue(), 15);
    EXPECT_EQ(typed->product()->name(), QStringLiteral("Propina"));
    EXPECT_EQ(tabBar->summaryLabel()->text(), QStringLiteral("2 \u00B7 $ 27.50"));

    tapBar("doneButton");
    ASSERT_EQ(navigation->topViewController(), cart);
    ASSERT_EQ(sale().items().size(), 2u) << "the line changes, none is added";
    EXPECT_EQ(sale().items().at(1), typed);
    EXPECT_EQ(rowText(0), QStringLiteral("1 x Café | $ 12.50"));
    EXPECT_EQ(rowText(1), QStringLiteral("Servicio mesa 4 | $ 20.50"));
    EXPECT_EQ(cart->total()->text(), QStringLiteral("$ 33.00"));
    EXPECT_FALSE(cart->isEditing());

    // Back on the tab bar the summary and the manual tab (still on that line) show it too.
    navigation->popViewControllerAnimated(false);
    clock->advance(500);
    EXPECT_EQ(tabBar->summaryLabel()->text(), QStringLiteral("2 \u00B7 $ 33.00"));
    ViewController* manual = tabBar->manualInputViewController();
    EXPECT_EQ(manual->outlet<TextField>("saleCostTotalField")->text(), QStringLiteral("$ 20.50"));
    EXPECT_EQ(manual->outlet<TextField>("itemDescriptionField")->text(),
              QStringLiteral("Servicio mesa 4"));
}

TEST_F(FreeLineEdit, CancelLeavesTheLineAsItWas) {
    buildSaleAndOpenCart();
    ViewController* editor = tapOnRow(1, &EditIndividualSaleController::modifyItemButton);
    ASSERT_TRUE(qobject_cast<ManualInputViewController*>(editor));
    tapKeys(editor, {"key9", "key9"});
    TextField* description = editor->outlet<TextField>("itemDescriptionField");
    description->becomeFirstResponder();
    description->selectAll();
    description->insertText(QStringLiteral("Otra cosa"));
    QTest::keyClick(description, Qt::Key_Return);

    tapBar("cancelButton");
    ASSERT_EQ(navigation->topViewController(), cart);
    ASSERT_EQ(sale().items().size(), 2u);
    EXPECT_EQ(rowText(1), QStringLiteral("Propina | $ 15.00"));
    EXPECT_DOUBLE_EQ(sale().items().at(1)->product()->price()->doubleValue(), 15);
    EXPECT_EQ(cart->total()->text(), QStringLiteral("$ 27.50"));
}

// The line editor changes only the typed-in line's amount and description: 4.00 off it stays as
// the merchant gave it, the line coming to 0.00 below it and 20.00 once 24.00 is typed.
TEST_F(FreeLineEdit, AnAmountTypedInTheEditorKeepsTheLinesDiscount) {
    buildSaleAndOpenCart();
    ViewController* discount = tapOnRow(1, &EditIndividualSaleController::discountItemButton);
    tapKeys(discount, {"segment1", "digit4", "digit0", "digit0"});
    tapBar("doneButton");
    EXPECT_EQ(rowText(1), QStringLiteral("Propina | $ 11.00"));

    const ItemPtr typed = sale().items().at(1);
    const struct {
        QStringList keys;
        const char* row;
        const char* total;
    } edits[] = {
        {{"eraseButton", "eraseButton", "eraseButton", "eraseButton", "key2", "key4", "key00"},
         "Propina | $ 20.00",
         "$ 32.50"},
        {{"eraseButton", "eraseButton"}, "Propina | $ 0.00", "$ 12.50"},
        {{"key00"}, "Propina | $ 20.00", "$ 32.50"},
    };
    for (const auto& edit : edits) {
        SCOPED_TRACE(edit.row);
        ViewController* editor = tapOnRow(1, &EditIndividualSaleController::modifyItemButton);
        tapKeys(editor, edit.keys);
        tapBar("doneButton");
        EXPECT_DOUBLE_EQ(typed->discountAmount()->doubleValue(), 4);
        EXPECT_EQ(rowText(1), QString::fromUtf8(edit.row));
        EXPECT_FALSE(row(1)->discountBadge()->isHidden());
        EXPECT_EQ(cart->total()->text(), QString::fromLatin1(edit.total));
    }
}
