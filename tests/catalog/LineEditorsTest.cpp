#include "CatalogFixture.h"
#include "catalog/CatalogSaleEditItemController.h"
#include "catalog/CatalogSaleItemDiscountController.h"
#include "catalog/CatalogScreens.h"
#include "sandbox/routes/ImageRoutes.h"
#include "support/LayoutCheck.h"
#include "support/SandboxFixture.h"
#include "support/TestSupport.h"
#include "ui_kit/iPadNumericKeyboard.h"

#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace catalogtest;

namespace {

class LineEditors : public CatalogTest {
protected:
    // Shows the editor of the line on top of a list screen, as the cart pushes it.
    template <class Editor>
    Editor* open(const ScreenName& name, const ItemPtr& item, const QSize& size = {375, 667}) {
        auto* editor = qobject_cast<Editor*>(Storyboard::instantiate(name));
        EXPECT_TRUE(editor);
        editor->setItem(item);
        root = new ViewController();
        navigation = new NavigationController(root);
        window.setRootViewController(navigation);
        window.widget()->resize(size);
        window.makeKeyAndVisible();
        navigation->pushViewController(editor, false);
        clock->advance(500);
        return editor;
    }
    void tap(ViewController* screen, const QString& name) {
        auto* button = screen->view()->findChild<QPushButton*>(name);
        ASSERT_TRUE(button) << name.toStdString();
        button->click();
        clock->advance(400);
    }
    void digits(ViewController* screen, const QString& keys) {
        for (QChar k : keys)
            tap(screen, QStringLiteral("digit") + k);
    }
    // The editor's done button on the navigation bar.
    void tapDone() {
        auto* done = navigation->navigationBar()->findChild<QAbstractButton*>("doneButton");
        ASSERT_TRUE(done);
        done->click();
        clock->advance(400);
    }
    void answer(ViewController* screen, const QString& title) {
        SystemAlert* alert = shownAlert(screen);
        ASSERT_TRUE(alert);
        ASSERT_TRUE(alert->tapButtonWithTitle(title));
        clock->advance(400);
    }

    Window window;
    ViewController* root = nullptr;
    QPointer<NavigationController> navigation;
};

} // namespace

TEST_F(LineEditors, QuantityDigitsEraseAndTheCap) {
    ItemPtr item = line("Café", "1", 10, 12);
    auto* editor = open<CatalogSaleEditItemController>(CatalogScreens::editItem, item);
    EXPECT_EQ(editor->amountLabel()->text(), QStringLiteral("12"));
    // The delete key shows the bundle's picture, not a character of a font.
    auto* erase = editor->view()->findChild<QPushButton*>(QStringLiteral("eraseButton"));
    ASSERT_TRUE(erase);
    EXPECT_TRUE(erase->text().isEmpty());
    EXPECT_FALSE(erase->icon().isNull());
    digits(editor, "5");
    EXPECT_EQ(editor->quantity(), 125);
    tap(editor, "eraseButton");
    EXPECT_EQ(editor->amountLabel()->text(), QStringLiteral("12"));
    EXPECT_EQ(editor->quantity(), 12);
    digits(editor, "5");
    EXPECT_FALSE(shownAlert(editor));
    digits(editor, "0"); // 1250
    EXPECT_EQ(editor->quantity(), 999);
    EXPECT_EQ(editor->amountLabel()->text(), QStringLiteral("999"));
    ASSERT_TRUE(shownAlert(editor));
    EXPECT_EQ(shownAlert(editor)->message(), QStringLiteral("La máxima cantidad permitida es 999"));
    answer(editor, "OK");
    tap(editor, "plusButton"); // at 999: the alert again, still 999
    EXPECT_EQ(editor->quantity(), 999);
    answer(editor, "OK");
    tap(editor, "resetButton");
    tap(editor, "minusButton"); // nothing below 0
    EXPECT_EQ(editor->amountLabel()->text(), QStringLiteral("0"));
    digits(editor, "5");
    EXPECT_EQ(editor->amountLabel()->text(), QStringLiteral("5")); // no leading zero
    // Typing into the field counts as well; an emptied field reads 0.
    editor->amountLabel()->selectAll();
    editor->amountLabel()->insertText(QStringLiteral("42"));
    EXPECT_EQ(editor->quantity(), 42);
    editor->amountLabel()->selectAll();
    editor->amountLabel()->deleteBackward();
    EXPECT_EQ(editor->amountLabel()->text(), QStringLiteral("0"));
    // Nothing is written until accepted.
    EXPECT_EQ(item->quantity(), 12);
}

TEST_F(LineEditors, QuantityPriceLinesWithDiscounts) {
    const struct {
        int quantity;
        double amount;
        double fraction;
        const char* unit;
        const char* total;
    } cases[] = {
        {3, 0, 0.25, "$ 22.50 x 3 un. =", "$ 67.50"},
        {3, 6, 0, "$ 28.00 x 3 un. =", "$ 84.00"},
        {3, 0, 0, "$ 30.00 x 3 un. =", "$ 90.00"},
        {0, 6, 0, "$ 30.00 x 0 un. =", "$ 0.00"}, // no units: no division by 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unit);
        ItemPtr item = line("Vino", "4", 30, c.quantity);
        item->setDiscountAmount(Amount::initWithDouble(c.amount));
        item->setDiscountPercentage(c.fraction);
        auto* editor = open<CatalogSaleEditItemController>(CatalogScreens::editItem, item);
        EXPECT_EQ(editor->itemPriceAndQuantity()->text(), QString(c.unit));
        EXPECT_EQ(editor->totalPrice()->text(), QString(c.total));
    }
    // One unit fewer than a discount amount covers: the line comes to 0.00, shown and written,
    // and only the units are: the merchant's discount applies in full once they are raised again.
    ItemPtr item = line("Vino", "4", 30, 2);
    item->setDiscountAmount(Amount::initWithDouble(50));
    auto* editor = open<CatalogSaleEditItemController>(CatalogScreens::editItem, item);
    tap(editor, "minusButton");
    EXPECT_EQ(editor->itemPriceAndQuantity()->text(), QStringLiteral("$ 0.00 x 1 un. ="));
    EXPECT_EQ(editor->totalPrice()->text(), QStringLiteral("$ 0.00"));
    tapDone();
    EXPECT_EQ(item->quantity(), 1);
    EXPECT_DOUBLE_EQ(item->discountAmount()->doubleValue(), 50);
    EXPECT_EQ(item->lineAmount().toString(), "0");
    editor = open<CatalogSaleEditItemController>(CatalogScreens::editItem, item);
    tap(editor, "plusButton");
    tap(editor, "plusButton");
    EXPECT_EQ(editor->totalPrice()->text(), QStringLiteral("$ 40.00"));
    tapDone();
    EXPECT_EQ(item->lineAmount().toString(), "40");
}

TEST_F(LineEditors, QuantityZeroAsksUnlessRemovedFromTheSheet) {
    ItemPtr item = line("Pan", "7", 3, 2);
    auto* editor = open<CatalogSaleEditItemController>(CatalogScreens::editItem, item);
    tap(editor, "resetButton");
    auto* done = navigation->navigationBar()->findChild<QAbstractButton*>("doneButton");
    ASSERT_TRUE(done);
    done->click();
    clock->advance(400);
    ASSERT_TRUE(shownAlert(editor));
    answer(editor, "Cancelar");
    EXPECT_EQ(item->quantity(), 2);
    EXPECT_EQ(navigation->topViewController(), editor);
    done->click();
    clock->advance(400);
    answer(editor, "OK");
    EXPECT_EQ(item->quantity(), 0);
    EXPECT_EQ(navigation->topViewController(), root);

    ItemPtr other = line("Té", "3", 5, 4);
    editor = open<CatalogSaleEditItemController>(CatalogScreens::editItem, other);
    tap(editor, "deleteButton");
    answer(editor, "Eliminar item");
    EXPECT_EQ(other->quantity(), 0);
    EXPECT_EQ(navigation->topViewController(), root);

    ItemPtr kept = line("Jugo", "9", 5, 4);
    editor = open<CatalogSaleEditItemController>(CatalogScreens::editItem, kept);
    digits(editor, "9");
    tap(editor, "plusButton");
    navigation->navigationBar()->findChild<QAbstractButton*>("cancelButton")->click();
    clock->advance(400);
    EXPECT_EQ(kept->quantity(), 4);
    EXPECT_EQ(navigation->topViewController(), root);
}

TEST_F(LineEditors, DiscountPercentAmountAndCaps) {
    ItemPtr item = line("Vino", "4", 40, 2); // line amount 80
    item->setDiscountAmount(Amount::initWithDouble(5));
    auto* editor = open<CatalogSaleItemDiscountController>(CatalogScreens::itemDiscount, item);
    EXPECT_EQ(editor->selectedSegment(), 1); // opens on its amount
    editor->changeFormat(0);
    tap(editor, "resetButton");
    digits(editor, "35");
    EXPECT_EQ(editor->amountLabel()->text(), QStringLiteral("35%"));
    EXPECT_EQ(editor->totalPrice()->text(), QStringLiteral("$ 52.00"));
    digits(editor, "0"); // 350 % refused
    EXPECT_EQ(editor->amountLabel()->text(), QStringLiteral("35%"));

    tap(editor, "segment1");
    EXPECT_EQ(editor->amountLabel()->text(), QStringLiteral("$ 28.00"));
    EXPECT_EQ(editor->itemPriceAndDiscount()->text(), QStringLiteral("$ 80.00 - $ 28.00 ="));
    EXPECT_EQ(editor->totalPrice()->text(), QStringLiteral("$ 52.00"));
    tap(editor, "resetButton");
    digits(editor, "8000");
    EXPECT_EQ(editor->amountLabel()->text(), QStringLiteral("$ 80.00"));
    digits(editor, "0"); // 800.00 refused
    EXPECT_EQ(editor->amountLabel()->text(), QStringLiteral("$ 80.00"));
    EXPECT_DOUBLE_EQ(editor->discountAmount(), 80);
    tap(editor, "eraseButton");
    EXPECT_EQ(editor->amountLabel()->text(), QStringLiteral("$ 8.00"));

    tap(editor, "segment0");
    EXPECT_EQ(editor->amountLabel()->text(), QStringLiteral("10%"));
    tap(editor, "eraseButton");
    tap(editor, "eraseButton");
    tap(editor, "eraseButton");
    EXPECT_EQ(editor->amountLabel()->text(), QStringLiteral("0%"));
    digits(editor, "15");
    tapDone();
    EXPECT_DOUBLE_EQ(item->discountPercentage(), 0.15);
    EXPECT_DOUBLE_EQ(item->discountAmount()->doubleValue(), 0); // cleared
    EXPECT_EQ(navigation->topViewController(), root);
}

// The editor opens on the merchant's own discount as it was left, with what an approved sale
// charged of the line already on a line of its own and in the line's total. Nothing in the
// editor changes that part: its reset, a segment change, a percentage or an amount.
TEST_F(LineEditors, DiscountKeepsWhatWasChargedAlreadyApart) {
    ItemPtr item = line("Vino", "4", 40, 2); // 80.00, 10 % off, 6.00 charged already
    item->setDiscountPercentage(0.10);
    item->setChargedAlready(DecimalNumber::fromCents(600));
    auto* editor = open<CatalogSaleItemDiscountController>(CatalogScreens::itemDiscount, item);
    EXPECT_EQ(editor->selectedSegment(), 0);
    EXPECT_EQ(editor->amountLabel()->text(), QStringLiteral("10%"));
    EXPECT_FALSE(editor->chargedAlready()->isHidden());
    EXPECT_EQ(editor->chargedAlready()->text(), QStringLiteral("Ya cobrado: $ 6.00"));
    EXPECT_EQ(editor->itemPriceAndDiscount()->text(), QStringLiteral("$ 80.00 - 10% - $ 6.00 ="));
    EXPECT_EQ(editor->totalPrice()->text(), QStringLiteral("$ 66.00"));
    // The bar's buttons show once events run.
    QCoreApplication::processEvents();
    ASSERT_TRUE(window.widget()->grab().save(
        screenshotPath(QStringLiteral("discount_editor_charged_in_part.png"))));
    tap(editor, "segment1");
    EXPECT_EQ(editor->amountLabel()->text(), QStringLiteral("$ 8.00"));
    EXPECT_EQ(editor->itemPriceAndDiscount()->text(),
              QStringLiteral("$ 80.00 - $ 8.00 - $ 6.00 ="));
    EXPECT_EQ(editor->totalPrice()->text(), QStringLiteral("$ 66.00"));
    tap(editor, "resetButton");
    EXPECT_EQ(editor->totalPrice()->text(), QStringLiteral("$ 74.00"));
    digits(editor, "7800"); // more off than what is left: the line comes to 0.00
    EXPECT_EQ(editor->totalPrice()->text(), QStringLiteral("$ 0.00"));
    tap(editor, "segment0");
    tap(editor, "resetButton");
    digits(editor, "20");
    EXPECT_EQ(editor->totalPrice()->text(), QStringLiteral("$ 58.00"));
    tapDone();
    EXPECT_DOUBLE_EQ(item->discountPercentage(), 0.20);
    EXPECT_DOUBLE_EQ(item->discountAmount()->doubleValue(), 0);
    EXPECT_EQ(item->chargedAlready().toString(), "6");
    EXPECT_EQ(item->lineAmount().toString(), "58");

    // A line of the merchant's amount opens on it; with nothing charged the line is not shown.
    ItemPtr plain = line("Vino", "4", 40, 2);
    plain->setDiscountAmount(Amount::initWithDouble(5));
    editor = open<CatalogSaleItemDiscountController>(CatalogScreens::itemDiscount, plain);
    EXPECT_EQ(editor->selectedSegment(), 1);
    EXPECT_TRUE(editor->chargedAlready()->isHidden());
    EXPECT_EQ(editor->itemPriceAndDiscount()->text(), QStringLiteral("$ 80.00 - $ 5.00 ="));
}

TEST_F(LineEditors, DiscountOnALineOfNoAmountStaysAtZeroPercent) {
    ItemPtr item = line("Regalo", "5", 0, 1);
    auto* editor = open<CatalogSaleItemDiscountController>(CatalogScreens::itemDiscount, item);
    tap(editor, "segment1");
    tap(editor, "segment0");
    EXPECT_EQ(editor->amountLabel()->text(), QStringLiteral("0%"));
    EXPECT_DOUBLE_EQ(editor->discountPercentage(), 0);
    tap(editor, "segment1");
    digits(editor, "1"); // 0.01 is above a line of 0
    EXPECT_EQ(editor->amountLabel()->text(), QStringLiteral("$ 0.00"));
}

TEST_F(LineEditors, PadQuantityEditorShowsOneKeypadAtATime) {
    Device::current().setIdiom(Device::Idiom::Pad);
    const QSize pad(1024, 768);
    ItemPtr item = line("Pan", "7", 3, 2);
    auto* editor = open<CatalogSaleEditItemController>(CatalogScreens::editItem, item, pad);
    QCoreApplication::processEvents();
    iPadNumericKeyboard* keypad = editor->numericKeyboard();
    ASSERT_TRUE(keypad);
    EXPECT_EQ(editor->amountLabel()->inputView(), keypad);
    QWidget* view = editor->view();
    const auto offences = [&] {
        return describeLayoutOffences("pad quantity editor", pad, layoutOffences(window.widget()))
            .toStdString();
    };
    // At rest: the scene's digits in a centred column, no pad keypad.
    EXPECT_FALSE(keypad->isVisible());
    EXPECT_TRUE(editor->digitButtons()->isVisible());
    const QRect digits(editor->digitButtons()->mapTo(view, QPoint(0, 0)),
                       editor->digitButtons()->size());
    EXPECT_NEAR(digits.left() + digits.width() / 2.0, view->width() / 2.0, 1);
    EXPECT_LE(digits.width(), LineEditorScene::kPadColumnWidth);
    EXPECT_TRUE(layoutOffences(window.widget()).isEmpty()) << offences();

    // A tap on the quantity: the pad keypad and its bar come up across the bottom, the digits
    // give way, and the quantity stays in sight above them.
    QTest::mouseClick(editor->amountLabel(), Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_TRUE(keypad->isVisible());
    EXPECT_FALSE(editor->digitButtons()->isVisible());
    EXPECT_EQ(keypad->textField(), editor->amountLabel());
    EXPECT_EQ(keypad->geometry(), QRect(0, view->height() - iPadNumericKeyboard::kHeight,
                                        view->width(), iPadNumericKeyboard::kHeight));
    QWidget* bar = editor->keypadAccessory();
    ASSERT_TRUE(bar && bar->isVisible());
    EXPECT_EQ(bar->geometry().bottom() + 1, keypad->y());
    const QRect field(editor->amountLabel()->mapTo(view, QPoint(0, 0)),
                      editor->amountLabel()->size());
    EXPECT_LE(field.bottom(), bar->y());
    EXPECT_TRUE(layoutOffences(window.widget()).isEmpty()) << offences();

    keypad->findChild<QPushButton*>("button5")->click();
    EXPECT_EQ(editor->quantity(), 25);
    EXPECT_EQ(editor->totalPrice()->text(), QStringLiteral("$ 75.00"));
    // The bar's Done puts the keypad away and brings the digits back.
    bar->findChild<QPushButton*>("keypadDoneButton")->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(keypad->isVisible());
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(editor->digitButtons()->isVisible());
    EXPECT_FALSE(editor->amountLabel()->isFirstResponder());
    // So do the keypad's hide and continue keys.
    for (const char* key : {"hideButton", "doneButton"}) {
        SCOPED_TRACE(key);
        QTest::mouseClick(editor->amountLabel(), Qt::LeftButton);
        ASSERT_TRUE(keypad->isVisible());
        keypad->findChild<QPushButton*>(key)->click();
        EXPECT_FALSE(keypad->isVisible());
        EXPECT_TRUE(editor->digitButtons()->isVisible());
    }
    EXPECT_EQ(item->quantity(), 2); // nothing written before accepting
    Device::current().setIdiom(Device::Idiom::Phone);
}

TEST_F(LineEditors, PadDiscountEditorCentresItsColumnAndPriceBlock) {
    Device::current().setIdiom(Device::Idiom::Pad);
    const QSize pad(1024, 768);
    auto* editor = open<CatalogSaleItemDiscountController>(CatalogScreens::itemDiscount,
                                                           line("Vino", "4", 40, 2), pad);
    QCoreApplication::processEvents();
    QWidget* view = editor->view();
    const auto inView = [view](QWidget* w) {
        return QRect(w->mapTo(view, QPoint(0, 0)), w->size());
    };
    // The 280-point block of the two price labels centred in the whole view.
    const int left = (view->width() - CatalogSaleItemDiscountController::kBlockWidth) / 2;
    EXPECT_EQ(inView(editor->itemPriceAndDiscount()).left(), left);
    EXPECT_EQ(inView(editor->totalPrice()).right() + 1,
              left + CatalogSaleItemDiscountController::kBlockWidth);
    auto* digits = view->findChild<QWidget*>("digitButtons");
    ASSERT_TRUE(digits);
    EXPECT_NEAR(inView(digits).left() + digits->width() / 2.0, view->width() / 2.0, 1);
    EXPECT_TRUE(layoutOffences(window.widget()).isEmpty())
        << describeLayoutOffences("pad discount editor", pad, layoutOffences(window.widget()))
               .toStdString();
    Device::current().setIdiom(Device::Idiom::Phone);
}

namespace {

// The line editors loading the product's picture from the sandbox's picture route.
class LineEditorPictures : public LineEditors {
protected:
    void SetUp() override {
        LineEditors::SetUp();
        ASSERT_TRUE(trustSandboxAuthority(sandbox));
    }
    void TearDown() override {
        leaveSandboxBackEnd();
        LineEditors::TearDown();
    }
    ItemPtr pictured(const QString& pictureName) {
        ItemPtr item = line("Café", "11", 12.5, 2);
        item->product()->setImageUrl(sandbox.baseUrl() + "/images/" + pictureName);
        return item;
    }
    // The colour in the middle of what the picture view shows; invalid while it shows none.
    static QColor centre(const LineEditorScene::Picture& picture) {
        const QImage shown = picture.itemPicture->image();
        return shown.isNull() ? QColor() : shown.pixelColor(shown.width() / 2, shown.height() / 2);
    }

    SandboxFixture sandbox;
    TemporaryDocuments documents;
};

} // namespace

TEST_F(LineEditorPictures, BothEditorsShowTheDownloadedPictureOrStayEmptyOnAFailure) {
    for (bool discount : {false, true}) {
        // Each editor its own picture: a downloaded one is kept, and not asked for again.
        const QString stem = discount ? QStringLiteral("te") : QStringLiteral("cafe");
        // The picture the route draws for the name, as the editor should show it.
        const QImage served =
            QImage::fromData(ImageRoutes::drawnPicture(stem + QStringLiteral(".png"), "PNG"));
        const QColor expected = served.pixelColor(served.width() / 2, served.height() / 2);
        for (bool found : {true, false}) {
            SCOPED_TRACE(std::string(discount ? "discount" : "quantity") +
                         (found ? " editor, picture found" : " editor, picture missing"));
            sandbox->clearRequests();
            const QString name = stem + (found ? QStringLiteral(".png") : QStringLiteral(".gif"));
            ViewController* editor = nullptr;
            const LineEditorScene::Picture* views = nullptr;
            std::function<ImageDownloader*()> downloader;
            if (discount) {
                auto* screen = open<CatalogSaleItemDiscountController>(CatalogScreens::itemDiscount,
                                                                       pictured(name));
                editor = screen;
                views = &screen->picture();
                downloader = [screen] { return screen->imageDownloader(); };
            } else {
                auto* screen =
                    open<CatalogSaleEditItemController>(CatalogScreens::editItem, pictured(name));
                editor = screen;
                views = &screen->picture();
                downloader = [screen] { return screen->imageDownloader(); };
            }
            ASSERT_TRUE(editor);
            ASSERT_TRUE(downloader());
            // While it loads: the picture view with the spinner, no avatar, the screen's
            // spinner stopped.
            EXPECT_FALSE(views->itemPicture->isHidden());
            EXPECT_TRUE(views->itemPicture->isAnimating());
            EXPECT_TRUE(views->itemNoPicture->isHidden());
            EXPECT_FALSE(views->loading->animating());
            ASSERT_TRUE(waitUntil([&] { return downloader()->delegate() == nullptr; }));
            EXPECT_EQ(sandbox->requestsTo("/images/" + name).size(), 1);
            EXPECT_TRUE(views->itemNoPicture->isHidden()); // no avatar drawn, even on a failure
            EXPECT_FALSE(views->itemPicture->isHidden());
            EXPECT_FALSE(views->itemPicture->isAnimating());
            EXPECT_FALSE(views->loading->animating());
            if (found) {
                EXPECT_EQ(centre(*views), expected);
                // The frame shows with the picture on the discount editor alone.
                EXPECT_EQ(views->itemPictureBorder->isHidden(), !discount);
                EXPECT_TRUE(QFile::exists(documents.filePath(name)));
                EXPECT_TRUE(window.widget()->grab().save(screenshotPath(
                    discount ? "discount_editor_picture.png" : "quantity_editor_picture.png")));
            } else {
                EXPECT_FALSE(centre(*views).isValid());
                EXPECT_FALSE(QFile::exists(documents.filePath(name)));
            }
        }
    }
}

TEST_F(LineEditorPictures, APictureHeldInMemoryIsShownWithoutADownload) {
    ItemPtr item = pictured("cafe.png");
    QImage held(30, 30, QImage::Format_RGB32);
    held.fill(Qt::red);
    item->product()->setImage(held);
    auto* editor = open<CatalogSaleEditItemController>(CatalogScreens::editItem, item);
    EXPECT_FALSE(editor->imageDownloader());
    EXPECT_EQ(centre(editor->picture()), QColor(Qt::red));
    EXPECT_TRUE(editor->picture().itemNoPicture->isHidden());
    EXPECT_TRUE(sandbox->requestsTo("/images/cafe.png").isEmpty());
}
