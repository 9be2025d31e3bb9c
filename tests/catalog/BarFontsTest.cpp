#include "CatalogFixture.h"
#include "catalog/CatalogLook.h"
#include "catalog/CatalogSaleEditItemController.h"
#include "catalog/CatalogSaleItemDiscountController.h"
#include "catalog/CatalogScreens.h"
#include "catalog/EditIndividualSaleController.h"
#include "platform/core/Fonts.h"
#include "platform/ui/ElidingLabel.h"
#include "ui_kit/SplitViewController.h"

#include <QToolButton>
#include <functional>
#include <memory>
#include <optional>

using namespace catalogtest;

namespace {

class BarFonts : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        sale().addItem(line("Café americano", "11", 12.5, 4));
        sale().addItem(line("Té verde", "12", 8, 2));
    }
    void TearDown() override {
        window.reset();
        CatalogTest::TearDown();
    }
    void show(ViewController* root, const QSize& size) {
        window.reset();
        Device::current().setIdiom(size == pad ? Device::Idiom::Pad : Device::Idiom::Phone);
        window = std::make_unique<Window>();
        window->setRootViewController(root);
        window->widget()->resize(size);
        window->makeKeyAndVisible();
        settle();
    }
    void settle() {
        clock->advance(600);
        // Buttons the bar replaced go once events run.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The screen pushed over a plain screen, as the sale screens push their editors.
    NavigationBar* pushed(ViewController* screen, const QSize& size) {
        auto* navigation = new NavigationController(new ViewController());
        show(navigation, size);
        navigation->pushViewController(screen, false);
        settle();
        return navigation->navigationBar();
    }
    template <class Editor> NavigationBar* editor(const ScreenName& name, int line) {
        auto* screen = qobject_cast<Editor*>(Storyboard::instantiate(name));
        screen->setItem(sale().items().at(line));
        return pushed(screen, phone);
    }
    // The pad's sale layout; the keypad's column is 0, the lines' column 1.
    NavigationBar* padColumn(int column) {
        auto* split =
            qobject_cast<SplitViewController*>(Storyboard::instantiate(CatalogScreens::saleSplit));
        show(split, pad);
        return qobject_cast<NavigationController*>(split->viewControllers().value(column))
            ->navigationBar();
    }
    // The popover a tap on the first line opens.
    NavigationBar* linePopover() {
        padColumn(0);
        auto* lines = window->widget()->findChild<TableView*>("saleTable");
        if (!lines)
            return nullptr;
        lines->tapRowAtIndexPath({0, 0});
        settle();
        auto* navigation = qobject_cast<NavigationController*>(window->topViewController());
        return navigation ? navigation->navigationBar() : nullptr;
    }

    const QSize phone{375, 667};
    const QSize pad{1024, 768};
    std::unique_ptr<Window> window;
};

void expectFont(const QFont& font, const QFont& expected) {
    EXPECT_EQ(font.family().toStdString(), expected.family().toStdString());
    EXPECT_EQ(font.weight(), expected.weight());
    EXPECT_EQ(font.pixelSize(), expected.pixelSize());
}

} // namespace

// Each screen's bar as a person reads it: its tint and hairline, the title's font, and the right
// button's font and colour; both shown whole. Screens that set nothing keep the bar's own.
TEST_F(BarFonts, TitlesAndRightButtonsOfTheSaleScreens) {
    const QFont boldTitle = NavigationBar::defaultTitleFont();
    const QFont medium17 = Fonts::named(QStringLiteral("HelveticaNeue-Medium"), 17);
    const QColor theme = CatalogLook::mainColor();
    const struct {
        const char* name;
        std::function<NavigationBar*()> open;
        QString title;
        QFont titleFont;
        const char* rightButton;        // none when null
        std::optional<QFont> rightFont; // the bar's own when unset
        QColor rightColour;             // the bar's own when invalid
    } rows[] = {
        {"quantity editor, phone",
         [&] { return editor<CatalogSaleEditItemController>(CatalogScreens::editItem, 0); },
         "Café americano", boldTitle, "doneButton", medium17, theme},
        {"line popover, pad", [&] { return linePopover(); }, "Café americano", medium17,
         "doneButton", Fonts::named(QStringLiteral("HelveticaNeue-Medium"), 14), theme},
        {"amount keypad, pad", [&] { return padColumn(0); }, "Venta", medium17, nullptr, {}, {}},
        {"cart, phone",
         [&] { return pushed(Storyboard::instantiate(CatalogScreens::cart), phone); }, "Venta",
         boldTitle, "editButton", Fonts::named(QStringLiteral("HelveticaNeue-Bold"), 17), QColor()},
        // Beside the keypad, the lines' own bar keeps the default title.
        {"sale lines, pad", [&] { return padColumn(1); }, "Venta", boldTitle, nullptr, {}, {}},
        {"discount editor, phone",
         [&] { return editor<CatalogSaleItemDiscountController>(CatalogScreens::itemDiscount, 1); },
         "Descuento", boldTitle, "doneButton", std::nullopt, QColor()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        NavigationBar* bar = row.open();
        ASSERT_TRUE(bar);
        auto* title = qobject_cast<ElidingLabel*>(bar->titleLabel());
        ASSERT_TRUE(title);
        EXPECT_EQ(title->text().toStdString(), row.title.toStdString());
        EXPECT_EQ(title->shownText().toStdString(), title->text().toStdString())
            << "the title is cut";
        expectFont(title->font(), row.titleFont);
        // The pad sale screens' bar is grey 250 with the menu's hairline along its foot.
        const bool grey = row.titleFont == medium17;
        EXPECT_EQ(bar->barTintColor() == QColor(250, 250, 250), grey);
        EXPECT_EQ(bar->shadowImage().isNull(), !grey);
        if (!row.rightButton)
            continue;
        auto* right = bar->findChild<QToolButton*>(row.rightButton);
        ASSERT_TRUE(right);
        ASSERT_TRUE(right->isVisible());
        expectFont(right->font(), row.rightFont ? *row.rightFont : bar->font());
        EXPECT_GE(right->width(), right->sizeHint().width()) << "the button's title is cut";
        const QColor shown = right->palette().color(QPalette::Active, QPalette::ButtonText);
        const QColor barOwn = bar->palette().color(QPalette::Active, QPalette::ButtonText);
        EXPECT_EQ(shown.name().toStdString(),
                  (row.rightColour.isValid() ? row.rightColour : barOwn).name().toStdString());
    }
}
