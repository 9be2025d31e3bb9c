/*
 * Builds a sale with three lines and renders each catalog screen and row cell into a PNG named
 * through screenshotPath. SetUp fills the data source and the sale. shoot hosts one screen in a
 * window, over a plain root in a navigation stack. It advances the fixture's clock on either side
 * of an optional driver, then flushes posted events and deferred deletions before grabbing. The
 * tests switch the device idiom between phone and pad before creating each screen, and set it back
 * to phone when they finish.
 */
#include "CatalogFixture.h"
#include "catalog/CatalogSaleEditItemController.h"
#include "catalog/CatalogSaleItemDiscountController.h"
#include "catalog/CatalogSaleSelectedController.h"
#include "catalog/CatalogScreens.h"
#include "catalog/CategoryTableViewCell.h"
#include "catalog/EditIndividualSaleController.h"
#include "catalog/IndividualSaleCell.h"
#include "catalog/InputTabBarViewController.h"
#include "catalog/ItemColor.h"
#include "catalog/ItemTableViewCell.h"
#include "catalog/NewItemTableViewCell.h"
#include "catalog/SaleLineReceivers.h"
#include "model/Discount.h"
#include "ui_kit/SplitViewController.h"

#include <QAbstractButton>
#include <QPainter>
#include <QTest>

#include <QVBoxLayout>

using namespace catalogtest;

namespace {

class Screenshots : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        // Products and categories go to the data source before any sale line is built, so the
        // screens that list them find three products in two categories.
        source->products = {
            QVariantMap{{"productId", 11},
                        {"productName", "Café americano"},
                        {"productDescription", "Taza grande"},
                        {"productPrice", 12.5}},
            QVariantMap{{"productId", 12}, {"productName", "Té verde"}, {"productPrice", 8}},
            QVariantMap{{"productId", 13}, {"productName", "Medialuna"}, {"productPrice", 3.5}}};
        source->categories = {QVariantMap{{"categoryName", "Bebidas"}, {"categoryId", 1}},
                              QVariantMap{{"categoryName", "Panadería"}, {"categoryId", 2}}};
        // The sale keeps its lines in insertion order, and later steps reach them by index: 0 is
        // this one, 1 is the tea with its discount, and 2 is the line with an empty product id.
        auto cafe = line("Café americano", "11", 12.5, 4);
        cafe->product()->setBackgroundColor(*ItemColor::colorWithName(3));
        auto tea = line("Té verde", "12", 8, 2);
        tea->product()->setBackgroundColor(*ItemColor::colorWithName(5));
        // A fraction, not a whole percent: 0.2 is a 20% discount on this line only.
        tea->setDiscountPercentage(0.2);
        // This line has an empty id; it is the one later handed to the free-line editor.
        auto typed = line("Propina", "", 30, 1);
        sale().addItem(cafe);
        sale().addItem(tea);
        sale().addItem(typed);
    }
    // The save must succeed, and the file read back must decode to a non-null image, so an
    // unreadable PNG fails the test.
    void save(QWidget* widget, const QString& name) {
        const QString file = screenshotPath(name);
        ASSERT_TRUE(widget->grab().save(file)) << file.toStdString();
        EXPECT_FALSE(QImage(file).isNull());
    }
    // Shows the screen in a navigation stack over a plain screen, at the device's size.
    void shoot(ViewController* screen, const QString& name, const QSize& size,
               const std::function<void()>& drive = {}) {
        Window window;
        auto* navigation = new NavigationController(new ViewController());
        window.setRootViewController(navigation);
        window.widget()->resize(size);
        window.makeKeyAndVisible();
        navigation->pushViewController(screen, false);
        // Time advances before the driver runs, so the push has finished when it taps. It advances
        // again afterwards, so anything the driver started has finished by the time of the shot.
        clock->advance(600);
        if (drive)
            drive();
        clock->advance(600);
        // The bar's buttons show, and the ones it replaced go, once events run.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        save(window.widget(), name);
    }
};

} // namespace

TEST_F(Screenshots, EveryScreenAndRowKind) {
    const QSize phone(375, 667);
    const QSize pad(1024, 768);
    auto* cart =
        qobject_cast<EditIndividualSaleController*>(Storyboard::instantiate(CatalogScreens::cart));
    // The driver fires the first right bar button's action, lets 400 ms pass, then taps the row at
    // {0, 1}.
    shoot(cart, "cart.png", phone, [this, cart] {
        cart->navigationItem()->rightBarButtonItems().first().action(); // edit
        clock->advance(400);
        cart->salesTable()->tapRowAtIndexPath({0, 1});
    });

    // Each pass renders the quantity and discount editors at the size that matches the idiom:
    // 375×667 for phone, 1024×768 for pad.
    for (bool onPad : {false, true}) {
        Device::current().setIdiom(onPad ? Device::Idiom::Pad : Device::Idiom::Phone);
        const QString suffix = onPad ? "_pad.png" : "_phone.png";
        auto* quantity = qobject_cast<CatalogSaleEditItemController*>(
            Storyboard::instantiate(CatalogScreens::editItem));
        // The quantity editor gets the first line, and the discount editor gets the second, which
        // carries the 20% discount.
        quantity->setItem(sale().items().at(0));
        shoot(quantity, "quantity_editor" + suffix, onPad ? pad : phone);
        auto* discount = qobject_cast<CatalogSaleItemDiscountController*>(
            Storyboard::instantiate(CatalogScreens::itemDiscount));
        discount->setItem(sale().items().at(1));
        shoot(discount, "discount_editor" + suffix, onPad ? pad : phone);
    }
    // The pad quantity editor while its field is edited: the pad keypad in place of the digits.
    Device::current().setIdiom(Device::Idiom::Pad);
    auto* editing = qobject_cast<CatalogSaleEditItemController*>(
        Storyboard::instantiate(CatalogScreens::editItem));
    editing->setItem(sale().items().at(0));
    shoot(editing, "quantity_editor_pad_editing.png", pad, [this, editing] {
        // A click on the amount label starts editing it; 100 ms then pass before the shot.
        QTest::mouseClick(editing->amountLabel(), Qt::LeftButton);
        clock->advance(100);
    });

    Device::current().setIdiom(Device::Idiom::Phone);
    ViewController* freeLine = Storyboard::instantiate(CatalogScreens::editFreeItem);
    // The free-line editor is reached through FreeItemEditor by dynamic_cast, and the assertion
    // ends the test if the screen does not implement that interface.
    auto* freeEditor = dynamic_cast<FreeItemEditor*>(freeLine);
    ASSERT_TRUE(freeEditor);
    freeEditor->setItemToModify(sale().items().at(2));
    shoot(freeLine, "free_line_editor.png", phone);
    shoot(Storyboard::instantiate(CatalogScreens::inputTabBar), "input_tab_bar.png", phone);
    shoot(Storyboard::instantiate(CatalogScreens::itemsAndCategories), "catalog_tabs.png", phone);

    // The pad sale layout with the keypad, then the popover over a line.
    Device::current().setIdiom(Device::Idiom::Pad);
    {
        // The split view becomes the window's root itself, so this case sets up its own window
        // instead of going through shoot.
        Window window;
        auto* split =
            qobject_cast<SplitViewController*>(Storyboard::instantiate(CatalogScreens::saleSplit));
        ASSERT_TRUE(split);
        window.setRootViewController(split);
        window.widget()->resize(pad);
        window.makeKeyAndVisible();
        clock->advance(600);
        auto* keypad = window.widget()->findChild<QPushButton*>("fourButton");
        ASSERT_TRUE(keypad);
        // Clicking four, two and then cero types 4, 2, 0 on the pad keypad before the first shot.
        keypad->click();
        window.widget()->findChild<QPushButton*>("twoButton")->click();
        window.widget()->findChild<QPushButton*>("ceroButton")->click();
        QCoreApplication::processEvents();
        save(window.widget(), "pad_keypad.png");
        // A tap on the first line opens its popover beside it.
        auto* lines = window.widget()->findChild<TableView*>("saleTable");
        ASSERT_TRUE(lines);
        lines->tapRowAtIndexPath({0, 0});
        clock->advance(600);
        QCoreApplication::processEvents();
        ViewController* shown = window.topViewController();
        // The popover lives in its own container widget, so grabbing the window alone would leave
        // it out.
        QWidget* box = window.presentationContainer(shown);
        ASSERT_TRUE(box);
        QPixmap picture = window.widget()->grab();
        {
            QPainter painter(&picture);
            painter.fillRect(picture.rect(), QColor(0, 0, 0, 40)); // the window behind, dimmed
            // The container's global position is mapped into window coordinates, so its picture
            // lands over the line it belongs to. The dimming uses an alpha of 40 out of 255.
            painter.drawPixmap(window.widget()->mapFromGlobal(box->pos()), box->grab());
        }
        const QString file = screenshotPath("pad_line_popover.png");
        ASSERT_TRUE(picture.save(file)) << file.toStdString();
    }
    // Sets the idiom back to phone so that nothing after this test inherits pad.
    Device::current().setIdiom(Device::Idiom::Phone);
}

TEST_F(Screenshots, Rows) {
    QWidget sheet;
    // A starting height only; the layout's size hint replaces it once every cell has been added.
    sheet.resize(375, 64 * 8 + 60 * 3 + 50 * 3);
    auto* column = new QVBoxLayout(&sheet);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const ItemPtr& item : sale().items()) {
        auto* cell = new IndividualSaleCell();
        cell->fillForItem(*item);
        column->addWidget(cell);
    }
    auto percent = std::make_shared<Discount>();
    percent->setName("Socios");
    percent->setPercentage(0.1);
    // Only the percentage discount is added to the sale; the fixed one is rendered as a row
    // without ever being applied.
    sale().addOrRemoveDiscount(percent);
    auto fixed = std::make_shared<Discount>();
    fixed->setName("Cupón");
    fixed->setAmount(15);
    const struct {
        CatalogRowObject object;
        int mode;
    } rows[] = {{sale().items().at(0), 0},      {sale().items().at(1)->product(), 1},
                {sale().items().at(2), 0},      {sale().items().at(0)->product(), 2},
                {CatalogRowObject(percent), 0}, {CatalogRowObject(percent), 1},
                {CatalogRowObject(fixed), 4}};
    for (const auto& row : rows) {
        auto* cell = new ItemTableViewCell();
        cell->prepareCellForItem(row.object, row.mode, &sale());
        column->addWidget(cell);
    }
    column->addWidget(new NewItemTableViewCell());
    auto root = ProductCategory::init();
    root->setName("Bebidas");
    auto child = ProductCategory::init();
    child->setName("Calientes");
    root->addSubcategory(child);
    // The link is set in both directions: the root lists the child, and the child names the root
    // as its owner.
    child->setOwnerCategory(root);
    root->setIsOpen(true);
    auto* a = new CategoryTableViewCell();
    column->addWidget(a);
    auto* b = new CategoryTableViewCell();
    column->addWidget(b);
    auto* c = new CategoryTableViewCell();
    column->addWidget(c);
    // The sheet is sized to the summed row heights before it is shown.
    sheet.resize(375, column->sizeHint().height());
    sheet.show();
    // The three category cells are filled after the sheet is shown: the open root, its child with
    // the trailing flag set, and the root again at level 1, marked selected.
    a->prepareCellForCategory(root, 0, {0, 0}, false);
    b->prepareCellForCategory(child, 0, {0, 1}, true);
    c->prepareCellForCategoryMarkAsSelected(root, 1, {0, 2}, false, true);
    clock->advance(20);
    save(&sheet, "rows.png");
}
