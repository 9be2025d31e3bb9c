/*
 * Checks the shop's catalogue, details sheet, address and card forms and the sale screen's reader
 * invitation, all driven through the ShopTest fixture. Each case presents a screen and lets it
 * settle or steps the fixture's clock. It then checks geometry, visibility, text or grabbed pixels
 * of widgets found by object name. The ShopSheetTest helpers build a catalogue from scripted
 * back-end products, or wait until its first row's picture has loaded. They also locate rows and
 * their rectangles in a table's viewport. Cases that loop dismiss the shop and settle at the end
 * of each pass, so the next pass presents over the host again.
 */
#include "ShopFixture.h"
#include "catalog/CatalogScreens.h"
#include "catalog/InputTabBarViewController.h"
#include "payment/card_reading/CardReadingScreens.h"
#include "payment/card_reading/DeviceController.h"
#include "platform/ui/KeyboardNotifications.h"
#include "shop/BuyReaderCell.h"
#include "shop/BuyReaderDetailsController.h"
#include "shop/BuyReaderEnterDataController.h"
#include "shop/BuyReaderSelectAmountController.h"
#include "shop/BuyReaderStartController.h"
#include "shop/payment/BuyReaderWithCardController.h"
#include "shop/shipping/BuyReaderAddAddressController.h"
#include "support/LayoutCheck.h"
#include "support/PhoneKeyboard.h"
#include "ui_kit/AlertController.h"
#include "ui_kit/UIKitSupport.h"

#include <QFile>
#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>
#include <functional>

using namespace shoptest;

namespace {

// A shop form to open, and the field a case looks at.
struct ShopForm {
    // Label passed to SCOPED_TRACE and, with spaces turned to hyphens, put into screenshot names.
    const char* what;
    // Builds a fresh form on each pass; the result goes straight to presentForm.
    std::function<ShopScreen*()> make;
    // Object name of the TextField the case focuses.
    const char* field;
};

// Helpers that return nullptr when no catalogue is found, so callers ASSERT on the result before
// using it.
class ShopSheetTest : public ShopTest {
protected:
    // The catalogue with its readers and the first row's small picture loaded: the picture
    // itself, not a frame of the spinner the row shows while it loads, so its file is stored and
    // nothing of the download is left to come.
    BuyReaderStartController* catalogueWithPictures() {
        // Returning early on null keeps the wait below from running its lambda on a missing
        // catalogue.
        auto* catalogue = catalogueFrom(presentOffer(false));
        if (!catalogue)
            return nullptr;
        // The wait is only EXPECTed: on a timeout a failure is recorded, but the catalogue is
        // still returned to the caller.
        EXPECT_TRUE(waitUntil([&] {
            auto* cell = firstCell(catalogue);
            return cell && !cell->devicePicture()->isAnimating() &&
                   !cell->devicePicture()->image().isNull();
        }));
        // Callers tap rows next, so the loading overlay must be gone first.
        EXPECT_TRUE(waitForOverlayGone(catalogue));
        return catalogue;
    }
    // Row 0 of section 0. The cast gives nullptr when the cell is not built yet, which the wait
    // above reads as not ready.
    static BuyReaderCell* firstCell(BuyReaderStartController* catalogue) {
        auto* table = catalogue->view()->findChild<TableView*>("tableView");
        return qobject_cast<BuyReaderCell*>(table->cellForRowAtIndexPath({0, 0}));
    }
    // nullptr whenever the topmost screen is not a details sheet, for example once the sheet has
    // closed.
    BuyReaderDetailsController* sheet() const {
        return qobject_cast<BuyReaderDetailsController*>(topmost());
    }
    // A reader on sale as the back end lists it; no picture to load.
    static QVariantMap onSale(int id, double price) {
        // The price is a double, so a case can pass fractions such as 12500.5. The id goes into
        // the name, so each row's name differs.
        return {{"id", id},
                {"name", QStringLiteral("Lector %1").arg(id)},
                {"type", 1},
                {"price", price},
                {"descriptionShort", "Chip, banda y contactless"},
                {"description", "Lector de tarjetas"},
                {"dimensions", "10 x 6 x 1,5 cm"},
                {"weight", "120 g"},
                {"battery", "500 ventas por carga"},
                {"connectivity", "Bluetooth"},
                {"cardsText", "Visa, Mastercard"},
                {"images", QVariantList{QVariantMap{{"original", ""}}}}};
    }
    // The catalogue listing these readers.
    BuyReaderStartController* catalogueOf(const QVariantList& products) {
        // Scripted before presenting, so the catalogue's first POST for front data gets these
        // products, once.
        sandbox->scriptOnce("POST", "/developers/api/sell/getFrontData.json",
                            SandboxReply::ok({{"products", products}}));
        auto* catalogue = catalogueFrom(presentOffer(false));
        if (!catalogue)
            return nullptr;
        EXPECT_TRUE(waitForOverlayGone(catalogue));
        return catalogue;
    }
    // Serves both the catalogue and the quantity list, since both name their table "tableView".
    static TableView* tableOf(ViewController* screen) {
        return screen->view()->findChild<TableView*>("tableView");
    }
    // The row's place in the list's viewport; empty when its cell is not built.
    static QRect shownRect(TableView* table, int row) {
        // cellForRowAtIndexPath gives null for a row whose cell is not built, for example one
        // scrolled far away. mapTo places the cell's top-left corner in viewport coordinates.
        QWidget* cell = table->cellForRowAtIndexPath({0, row});
        return cell ? QRect(cell->mapTo(table->viewport(), QPoint(0, 0)), cell->size()) : QRect();
    }
    // False for an unbuilt row. True only when the row's whole rectangle lies inside the viewport.
    static bool whollyShown(TableView* table, int row) {
        const QRect shown = shownRect(table, row);
        return !shown.isEmpty() && table->viewport()->rect().contains(shown);
    }
};

// The same two prices are formatted under each locale, and every row's symbol is checked to sit
// just left of its price.
TEST_F(ShopSheetTest, CataloguePricesAreGroupedAsTheDevicesLocaleGroups) {
    // withCents is the text for 12500.5 and whole is the text for 1500. In en_US these read
    // "12,500.50" and "1,500": the round price shows no decimals.
    const struct {
        const char* locale;
        const char* withCents;
        const char* whole;
    } cases[] = {
        {"en_US", "12,500.50", "1,500"},
        {"es_AR", "12.500,50", "1.500"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        // The locale holds for one pass only, and the catalogue is built inside it so its prices
        // are formatted under it.
        const ScopedLocale locale(QLatin1String(c.locale));
        auto* catalogue = catalogueOf({onSale(1, 12500.5), onSale(2, 1500)});
        ASSERT_TRUE(catalogue);
        QStringList prices;
        for (int row = 0; row < 2; ++row) {
            QWidget* cell = tableOf(catalogue)->cellForRowAtIndexPath({0, row});
            ASSERT_TRUE(cell);
            auto* price = cell->findChild<QLabel*>("priceLabel");
            prices << price->text();
            // The symbol stands just before its price, as in every amount.
            auto* symbol = cell->findChild<QLabel*>("currencyLabel");
            // Where the drawn symbol ends: the left edge of the label's contents in cell
            // coordinates, plus the text's advance, not the label's full width.
            const int symbolEnd = symbol->mapTo(cell, symbol->contentsRect().topLeft()).x() +
                                  QFontMetrics(symbol->font()).horizontalAdvance(symbol->text());
            const int priceStart = price->mapTo(cell, price->contentsRect().topLeft()).x();
            EXPECT_GE(priceStart, symbolEnd);
            // A gap of 0 to 8 pixels passes. For a symbol ending at x 40, the price may start
            // anywhere from 40 to 48.
            EXPECT_LE(priceStart - symbolEnd, 8) << price->text().toStdString();
        }
        // For es_AR the joined text must read "12.500,50 | 1.500".
        EXPECT_EQ(prices.join(" | ").toStdString(), std::string(c.withCents) + " | " + c.whole);
        if (QLatin1String(c.locale) == QLatin1String("es_AR"))
            screenshot("21-catalogue-grouped-prices");
        // Closing the catalogue lets the next locale present and format a new one.
        shop->dismissViewControllerAnimated(false);
        settle();
    }
}

TEST_F(ShopSheetTest, ChosenReadersComeIntoView) {
    // Sixteen readers, priced 1000 to 16000, make the list taller than its viewport.
    QVariantList products;
    for (int id = 1; id <= 16; ++id)
        products << onSale(id, 1000.0 * id);
    auto* catalogue = catalogueOf(products);
    ASSERT_TRUE(catalogue);
    TableView* table = tableOf(catalogue);
    QScrollBar* bar = table->verticalScrollBar();

    // A tap on a row of which only the top shows: grown by its quantity line, all of it comes
    // into view.
    bar->setValue(table->rectForRowAtIndexPath({0, 6}).top() - table->viewport()->height() + 40);
    settle();
    // Preconditions: the row is built but cut, so the tap below is what must scroll it.
    ASSERT_FALSE(shownRect(table, 6).isEmpty());
    ASSERT_FALSE(whollyShown(table, 6));
    table->tapRowAtIndexPath({0, 6});
    settle();
    EXPECT_TRUE(catalogue->isRowSelected(6));
    EXPECT_TRUE(whollyShown(table, 6));
    screenshot("22-catalogue-chosen-row-in-view");

    // Bought from the details sheet while far out of view: the row goes to the top.
    bar->setValue(0);
    settle();
    // The list is scrolled to the top first, so row 11 starts far out of view.
    catalogue->selectDeviceIndex(11);
    settle();
    EXPECT_TRUE(whollyShown(table, 11));
    // A top of 0 means the row was scrolled up to the viewport's top edge, not just into view.
    EXPECT_EQ(shownRect(table, 11).top(), 0);

    // The quantity sheet opens with the row of the quantity in the middle of its list.
    window.widget()->resize(375, 400);
    // Amount 5 is set on reader index 11, and row 11's cell then opens the quantity sheet; list
    // row 5 is the one checked.
    catalogue->setAmountForDeviceIndex(5, 11);
    catalogue->changeAmount(qobject_cast<BuyReaderCell*>(table->cellForRowAtIndexPath({0, 11})));
    settle();
    // The quantity list comes inside its own NavigationController as that controller's top screen.
    auto* stack = qobject_cast<NavigationController*>(topmost());
    ASSERT_TRUE(stack);
    auto* quantities = qobject_cast<BuyReaderSelectAmountController*>(stack->topViewController());
    ASSERT_TRUE(quantities);
    TableView* list = tableOf(quantities);
    ASSERT_GT(list->verticalScrollBar()->maximum(), 0) << "the list must scroll for this check";
    EXPECT_TRUE(whollyShown(list, 5));
    // Within 1 pixel of the viewport's centre, to allow for rounding.
    EXPECT_NEAR(shownRect(list, 5).center().y(), list->viewport()->rect().center().y(), 1);
    screenshot("23-quantity-in-the-middle");
    // Closing the quantity sheet leaves the catalogue on top for the fixture.
    quantities->cancel();
    settle();
}

TEST_F(ShopSheetTest, ProvincePickerOpensAtTheFootAndTheKeyboardClosesIt) {
    // Both forms use the floor field for the Return step.
    const ShopForm forms[] = {
        {"buyer data", [] { return new BuyReaderEnterDataController(); }, "floor"},
        {"other address", [] { return new BuyReaderAddAddressController(); }, "floor"},
    };
    window.widget()->resize(320, 480); // a small phone: the forms scroll
    for (const auto& f : forms) {
        SCOPED_TRACE(f.what);
        ShopScreen* form = presentForm(f.make());
        QWidget* v = form->view();
        auto* picker = v->findChild<PickerView*>("statePicker");
        auto* scroll = v->findChild<QScrollArea*>("scrollView");
        QScrollBar* bar = scroll->verticalScrollBar();
        // The height check also fails for a picker that is still opening or squeezed below
        // kStateRoom.
        const auto pickerWhollyShown = [&] {
            const QRect shown(picker->mapTo(scroll->viewport(), QPoint(0, 0)), picker->size());
            return picker->isVisible() && picker->height() == ShopAddressForm::kStateRoom &&
                   scroll->viewport()->rect().contains(shown);
        };
        // The rows the wheel shows, each whole: none cut at its edges.
        const auto wheelRowsWhole = [&] {
            // pickerComponent0 is the first wheel column. A missing wheel or model counts as not
            // whole.
            auto* wheel = picker->findChild<QListView*>("pickerComponent0");
            if (!wheel || !wheel->model())
                return false;
            for (int row = 0; row < wheel->model()->rowCount(); ++row) {
                const QRect at = wheel->visualRect(wheel->model()->index(row, 0));
                // A row wholly outside the viewport gives an empty rectangle and is skipped. A row
                // partly inside differs from its full rectangle and fails, with its seen and full
                // heights in the message.
                const QRect seen = at & wheel->viewport()->rect();
                if (!seen.isEmpty() && seen != at) {
                    ADD_FAILURE() << "row " << row << " cut: " << seen.height() << " of "
                                  << at.height();
                    return false;
                }
            }
            return true;
        };
        // Each pass presents a new form, whose picker starts closed.
        ASSERT_TRUE(picker->isHidden());

        // Without the keyboard: the picker opens with its room at the foot of the form.
        v->findChild<QPushButton*>("stateButton")->click();
        settle();
        // The form must be able to scroll, and be scrolled all the way to its foot.
        EXPECT_GT(bar->maximum(), 0);
        EXPECT_EQ(bar->value(), bar->maximum());
        EXPECT_TRUE(pickerWhollyShown());
        EXPECT_TRUE(wheelRowsWhole());
        // The name becomes, for example, "24-picker-at-the-foot-buyer-data".
        screenshot(QStringLiteral("24-picker-at-the-foot-%1").arg(f.what).replace(' ', '-'));

        // Typing in a field brings the keyboard up, which closes the picker.
        auto* street = v->findChild<TextField*>("streetName");
        // Focusing and typing bring the keyboard up; that, not the typing, is what must close the
        // picker.
        street->becomeFirstResponder();
        type(street, "Mitre");
        settle();
        EXPECT_TRUE(picker->isHidden());

        // Opened over the keyboard (Return on the floor field): the keyboard goes, and the
        // picker gets its room at the foot of the form.
        auto* floor = v->findChild<TextField*>(QLatin1String(f.field));
        floor->becomeFirstResponder();
        // Scrolled back to the top first, so reaching the maximum afterwards shows the form moved
        // to its foot by itself.
        bar->setValue(0);
        QTest::keyClick(floor, Qt::Key_Return);
        settle();
        EXPECT_FALSE(floor->isFirstResponder());
        // A keyboardGap height of 0 means the room kept for the keyboard is gone too.
        EXPECT_EQ(v->findChild<QWidget*>("keyboardGap")->height(), 0);
        EXPECT_EQ(bar->value(), bar->maximum());
        EXPECT_TRUE(pickerWhollyShown());

        // A province chosen: the wheel still shows whole rows around it.
        picker->pickRow(6, 0); // Córdoba
        settle();
        EXPECT_TRUE(wheelRowsWhole());
        screenshot(QStringLiteral("24-picker-chosen-%1").arg(f.what).replace(' ', '-'));

        // Dismissed on each pass, so the next form is presented over the host.
        shop->dismissViewControllerAnimated(false);
        settle();
    }
}

TEST_F(ShopSheetTest, BuyerFormKeepsTheRowTypedInInSightWhenContinueAppears) {
    window.widget()->resize(320, 480); // a small phone: the form scrolls
    ShopScreen* form = presentForm(new BuyReaderEnterDataController());
    QWidget* v = form->view();
    const auto field = [v](const char* name) { return v->findChild<TextField*>(name); };
    v->findChild<PickerView*>("statePicker")->pickRow(1, 0); // CABA: no city
    // Every field but the postal code is filled; the hidden Continue button checked next shows the
    // form is still incomplete.
    for (const auto& [name, text] : {std::pair{"firstName", "Ana"},
                                     {"lastName", "Pérez"},
                                     {"personalId", "12345678"},
                                     {"phone", "1144445555"},
                                     {"streetName", "Mitre"},
                                     {"streetNumber", "350"}})
        type(field(name), QString::fromUtf8(text));
    ASSERT_TRUE(v->findChild<QPushButton*>("continueButton")->isHidden());
    // The postal code's row at the very foot of the form's view.
    auto* scroll = v->findChild<QScrollArea*>("scrollView");
    QWidget* row = v->findChild<QWidget*>("zipCodeRow");
    const auto rowIn = [&] {
        return QRect(row->mapTo(scroll->viewport(), QPoint(0, 0)), row->size());
    };
    // Brings the row's last pixel row to the viewport's last. With a viewport of 400 and the row's
    // bottom at 450, the value grows by 51 and the bottom lands at 399.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->value() + rowIn().bottom() -
                                          scroll->viewport()->height() + 1);
    settle();
    ASSERT_EQ(rowIn().bottom(), scroll->viewport()->height() - 1);
    // Typing the postal code makes Continue appear, which can grow the form; the row must still be
    // wholly in view afterwards.
    type(field("zipCode"), "5000");
    settle();
    EXPECT_FALSE(v->findChild<QPushButton*>("continueButton")->isHidden());
    EXPECT_TRUE(scroll->viewport()->rect().contains(rowIn()));
    shop->dismissViewControllerAnimated(false);
    settle();
}

TEST_F(ShopSheetTest, DetailsSheetZoomsFromTheRowOnlyWhenItsPictureIsShown) {
    auto* catalogue = catalogueWithPictures();
    ASSERT_TRUE(catalogue);
    BuyReaderCell* cell = firstCell(catalogue);
    // Kept to compare with the sheet's title later.
    const QVariantMap product = catalogue->readers()->first().toMap();

    // The row has no picture yet and none is stored: the plain presentation, the sheet
    // downloads its own.
    const QImage rowPicture = cell->devicePicture()->image();
    // Clearing the row's image and every file stored in documents leaves nothing to zoom from.
    cell->devicePicture()->setImage(QImage());
    for (const QString& stored : QDir(documents.path()).entryList(QDir::Files))
        QFile::remove(QDir(documents.path()).filePath(stored));
    catalogue->showDetails(cell);
    ASSERT_TRUE(sheet());
    // Without a picture the sheet is presented plainly, with no zoom.
    EXPECT_FALSE(sheet()->isZooming());
    QPointer<BuyReaderDetailsController> first = sheet();
    // Settling after the download gives the sheet its final layout before positions are measured.
    ASSERT_TRUE(waitUntil([&] { return first->pictureLoaded(); }));
    settle();
    EXPECT_EQ(first->view()->findChild<QLabel*>("titleLabel")->text(), product.value("name"));
    EXPECT_EQ(first->view()->findChild<QLabel*>("techTitleLabel")->text(), "FICHA TÉCNICA");
    // The downloaded picture rests where the sheet laid it out: below the whole title.
    {
        QWidget* root = first->view();
        auto* title = root->findChild<QLabel*>("titleLabel");
        auto* picture = root->findChild<ImageView*>("devicePicture");
        const auto inRoot = [root](QWidget* w) {
            return QRect(w->mapTo(root, QPoint(0, 0)), w->size());
        };
        EXPECT_FALSE(inRoot(title).intersects(inRoot(picture)));
        EXPECT_GE(inRoot(picture).top(), inRoot(title).bottom());
        // Centred horizontally in the sheet to within 1 pixel.
        EXPECT_NEAR(inRoot(picture).center().x(), root->width() / 2, 1);
        EXPECT_TRUE(layoutOffences(root).isEmpty());
    }
    screenshot("16-details");
    // Closing is not buying: the shop is topmost again and row 0 stays unselected.
    first->done();
    settle();
    EXPECT_EQ(topmost(), shop.data());
    EXPECT_FALSE(catalogue->isRowSelected(0));

    // With the row's picture shown, that picture flies to the sheet's.
    cell->devicePicture()->setImage(rowPicture);
    catalogue->showDetails(cell);
    QPointer<BuyReaderDetailsController> zoomed = sheet();
    ASSERT_TRUE(zoomed);
    ASSERT_TRUE(zoomed->isZooming());
    // The row's own picture is hidden while its copy flies.
    EXPECT_TRUE(cell->devicePicture()->isHidden());
    // Runs timers due now, without moving time forward.
    clock->advance(0); // the flight starts once the sheet is in its container
    QWidget* container = zoomed->view()->window();
    // The flying copy is a child of the container window, not of the sheet's view.
    auto* flying = container->findChild<ImageView*>("zoomPicture");
    ASSERT_TRUE(flying);
    EXPECT_FALSE(flying->image().isNull());
    const QRect start = flying->geometry();
    // Halfway through, the fade and the flight are both under way: opacity is strictly between 0
    // and 1, and the copy has moved.
    clock->advance(BuyReaderDetailsController::kZoomMs / 2);
    auto* fade = qobject_cast<QGraphicsOpacityEffect*>(zoomed->view()->graphicsEffect());
    ASSERT_TRUE(fade);
    EXPECT_GT(fade->opacity(), 0.0);
    EXPECT_LT(fade->opacity(), 1.0);
    EXPECT_NE(flying->geometry(), start);
    // After a further full kZoomMs the flight is over: the copy and the fade are removed, and both
    // real pictures show.
    clock->advance(BuyReaderDetailsController::kZoomMs);
    EXPECT_FALSE(zoomed->isZooming());
    EXPECT_EQ(container->findChild<ImageView*>("zoomPicture"), nullptr);
    EXPECT_EQ(zoomed->view()->graphicsEffect(), nullptr);
    EXPECT_FALSE(zoomed->view()->findChild<ImageView*>("devicePicture")->isHidden());
    EXPECT_FALSE(cell->devicePicture()->isHidden());

    // Buy chooses the reader in the catalogue and closes; the sheet lets go of the row.
    EXPECT_TRUE(zoomed->pictureLoaded());
    // presentingDevicePicture is cleared at once, before any settling.
    zoomed->buy();
    EXPECT_EQ(zoomed->presentingDevicePicture(), nullptr);
    settle();
    EXPECT_EQ(topmost(), shop.data());
    // Buying selects the row, unlike done() above.
    EXPECT_TRUE(catalogue->isRowSelected(0));
}

TEST_F(ShopSheetTest, DetailsSheetClosedDuringTheZoomPutsThePicturesBack) {
    auto* catalogue = catalogueWithPictures();
    ASSERT_TRUE(catalogue);
    BuyReaderCell* cell = firstCell(catalogue);
    catalogue->showDetails(cell);
    QPointer<BuyReaderDetailsController> zoomed = sheet();
    ASSERT_TRUE(zoomed && zoomed->isZooming());
    // done() comes after only 10 ms of clock, with the sheet still zooming.
    clock->advance(10);
    zoomed->done(); // before the flight lands
    settle();
    // The row's picture must show again even though the flight never landed.
    EXPECT_FALSE(cell->devicePicture()->isHidden());
    EXPECT_EQ(topmost(), shop.data());
}

TEST_F(ShopSheetTest, DetailsSheetShowsBluetoothUnlessTheTypeIsZero) {
    struct Case {
        const char* what;
        // Both int and text types are covered. "0" and 0 hide Bluetooth, "2" shows it, and both a
        // missing key and a null value hide it.
        QVariant type; // invalid: no "type" key
        bool bluetooth;
    } cases[] = {
        {"0", 0, false},
        {"1", 1, true},
        {"text 2", "2", true},
        {"text 0", "0", false},
        {"missing", QVariant(), false},
        {"null", QVariant::fromValue(nullptr), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built straight from the storyboard, so setDevice gets exactly the map below.
        auto* sheet = qobject_cast<BuyReaderDetailsController*>(Storyboard::instantiate(
            QStringLiteral("BuyReader"), QStringLiteral("BuyReaderDetailsController")));
        ASSERT_TRUE(sheet);
        // "<y>" and the newline check that the text is not read as markup and that the line break
        // survives.
        QVariantMap device{{"name", "Lector Mini"}, {"description", "Chip <y> banda.\nBluetooth."}};
        // The "missing" case gets no key at all, while "null" gets a key holding a null value.
        if (c.type.isValid())
            device.insert("type", c.type);
        sheet->setDevice(device);
        host->presentViewController(sheet, false);
        settle();
        QWidget* v = sheet->view();
        EXPECT_EQ(v->findChild<ImageView*>("btIcon")->isVisible(), c.bluetooth);
        EXPECT_EQ(v->findChild<QLabel*>("btLabel")->isVisible(), c.bluetooth);
        // The card line shows whatever the type: its icon drawn in the theme colour.
        auto* cardIcon = v->findChild<ImageView*>("cardIcon");
        EXPECT_TRUE(cardIcon->isVisible());
        EXPECT_FALSE(cardIcon->image().isNull());
        EXPECT_TRUE(cardIcon->isTemplate());
        EXPECT_EQ(cardIcon->tintColor(), UIKitSupport::mainColor());
        EXPECT_EQ(v->findChild<QLabel*>("cardLabel")->text(), "Banda magnética");
        // The description as sent, its two lines at least 25 points each.
        auto* description = v->findChild<QLabel*>("descriptionLabel");
        // The label holds HTML; QTextDocument turns it back into plain text, so the comparison
        // shows "<y>" escaped and the newline kept.
        QTextDocument shown;
        shown.setHtml(description->text());
        EXPECT_EQ(shown.toPlainText(), "Chip <y> banda.\nBluetooth.");
        // 50 is two lines of 25 points at a width of 300.
        EXPECT_GE(description->heightForWidth(300), 50);
        if (c.bluetooth) {
            EXPECT_FALSE(v->findChild<ImageView*>("btIcon")->image().isNull());
        }
        // Closed on each pass, so the next case presents over the host.
        sheet->done();
        settle();
    }
}

TEST_F(ShopSheetTest, DetailsGradientRunsFromGreyToWhiteAtAnySize) {
    auto* sheet = qobject_cast<BuyReaderDetailsController*>(Storyboard::instantiate(
        QStringLiteral("BuyReader"), QStringLiteral("BuyReaderDetailsController")));
    ASSERT_TRUE(sheet);
    sheet->setDevice({{"name", "Lector Mini"}, {"type", 1}});
    host->presentViewController(sheet, false);
    settle();
    auto* gradient = sheet->view()->findChild<QWidget*>("gradientView");
    ASSERT_TRUE(gradient);
    // Each colour channel may be up to 2 away from the grey level.
    const auto near = [](QRgb pixel, int grey) {
        return qAbs(qRed(pixel) - grey) <= 2 && qAbs(qGreen(pixel) - grey) <= 2 &&
               qAbs(qBlue(pixel) - grey) <= 2;
    };
    for (const QSize size : {QSize(375, 667), QSize(600, 900)}) {
        SCOPED_TRACE(size.width());
        sheet->view()->window()->resize(size);
        settle();
        const QImage drawn = gradient->grab().toImage();
        ASSERT_EQ(drawn.width(), gradient->width());
        EXPECT_EQ(gradient->width(), size.width()); // edge to edge
        // Top-left is near 243 and both bottom corners near 255: grey to white from top to bottom,
        // across the full width.
        EXPECT_TRUE(near(drawn.pixel(1, 0), 243));
        EXPECT_TRUE(near(drawn.pixel(1, drawn.height() - 1), 255));
        EXPECT_TRUE(near(drawn.pixel(drawn.width() - 2, drawn.height() - 1), 255));
    }
    sheet->done();
    settle();
}

TEST_F(ShopSheetTest, ExpiryHintDrawsTheRestOfTheMaskUnderTheTypedText) {
    auto* card = new BuyReaderWithCardController();
    // Only a total of 1000 is set on the purchase before the card screen is presented.
    auto record = std::make_shared<PurchaseRecord>();
    record->insert("total", 1000.0);
    card->setPurchase(record);
    // The card screen goes in its own stack, stored as shop, so the dismiss at the end closes it.
    shop = new NavigationController(card);
    host->presentViewController(shop, false);
    settle();
    QWidget* v = card->view();
    auto* expiry = v->findChild<TextField*>("expirationDate");
    auto* hint = v->findChild<TextField*>("expirationPlaceholder");
    ASSERT_TRUE(expiry && hint);
    // The hint stands in the expiry field's place, under it, and is never edited.
    EXPECT_EQ(hint->geometry(), expiry->geometry());
    EXPECT_EQ(hint->parentWidget(), expiry->parentWidget());
    // The hint comes earlier among the siblings, so it is drawn beneath the expiry field.
    const QObjectList order = expiry->parentWidget()->children();
    EXPECT_LT(order.indexOf(hint), order.indexOf(expiry));
    EXPECT_EQ(hint->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(expiry->placeholderText(), "");
    EXPECT_EQ(hint->placeholderText(), "MM / AA");
    // After "1" and "2" the field reads "12 / ", with the separator added, and the hint "12 / AA".
    // A backspace after "12 / " drops both separator and digit, leaving "1". A first "5" becomes
    // "05 / ".
    const struct {
        const char* typed; // one key, or "<" for a backspace
        const char* field;
        const char* hint;
    } steps[] = {
        {"1", "1", "1M / AA"},     {"2", "12 / ", "12 / AA"}, {"3", "12 / 3", "12 / 3A"},
        {"<", "12 / ", "12 / AA"}, {"<", "1", "1M / AA"},     {"<", "", "MM / AA"},
        {"5", "05 / ", "05 / AA"},
    };
    expiry->becomeFirstResponder();
    for (const auto& step : steps) {
        SCOPED_TRACE(step.typed);
        // deleteBackward and insertText go through the field's editing path one key at a time.
        if (QLatin1String(step.typed) == QLatin1String("<"))
            expiry->deleteBackward();
        else
            expiry->insertText(QString::fromLatin1(step.typed));
        EXPECT_EQ(expiry->text(), QString::fromLatin1(step.field));
        EXPECT_EQ(hint->placeholderText(), QString::fromLatin1(step.hint));
        // The hint's own text stays empty: the mask lives only in its placeholder.
        EXPECT_EQ(hint->text(), "");
    }
    // The field now reads "05 / 3", which the hint is restored to match below.
    type(expiry, "3");
    // What the user sees after the typed "05 / 3" holds the hint: without it, it changes.
    expiry->resignFirstResponder();
    settle();
    QWidget* stack = expiry->parentWidget();
    // Two grabs, with and without the hint's placeholder, must differ; that shows the hint is
    // drawn through the typed text.
    const QImage withHint = stack->grab().toImage();
    hint->setPlaceholderText(QString());
    EXPECT_NE(stack->grab().toImage(), withHint);
    // The hint and focus are put back for the screenshot.
    hint->setPlaceholderText("05 / 3A");
    expiry->becomeFirstResponder();
    screenshot("19-card-expiry-hint");
    shop->dismissViewControllerAnimated(false);
    settle();
}

TEST_F(ShopSheetTest, FormsKeepTheirFootAboveTheKeyboard) {
    ScopedPhoneKeyboard phone; // a phone's keyboard at the window's foot
    const ShopForm forms[] = {
        {"buyer data", [] { return new BuyReaderEnterDataController(); }, "firstName"},
        {"card", [] { return new BuyReaderWithCardController(); }, "cardNumber"},
        {"other address", [] { return new BuyReaderAddAddressController(); }, "streetName"},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.what);
        ShopScreen* form = presentForm(f.make(), 1000);
        auto* gap = form->view()->findChild<QWidget*>("keyboardGap");
        ASSERT_TRUE(gap);
        EXPECT_EQ(gap->height(), 0);
        auto* field = form->view()->findChild<TextField*>(QLatin1String(f.field));
        field->becomeFirstResponder();
        // Halfway through the keyboard's animation, the gap is strictly between 0 and the full
        // keyboard height.
        clock->advance(KeyboardNotifications::kDurationMs / 2);
        const int halfway = gap->height();
        EXPECT_GT(halfway, 0);
        EXPECT_LT(halfway, KeyboardNotifications::kKeyboardHeight);
        // After a further full duration, the gap equals the whole keyboard's height.
        clock->advance(KeyboardNotifications::kDurationMs);
        // The view reaches the window's foot: the whole keyboard lies over it.
        EXPECT_EQ(gap->height(), KeyboardNotifications::kKeyboardHeight);
        field->resignFirstResponder();
        // After one duration with focus gone, the gap is back to 0.
        clock->advance(KeyboardNotifications::kDurationMs);
        EXPECT_EQ(gap->height(), 0);
        shop->dismissViewControllerAnimated(false);
        settle();
    }
}

TEST_F(ShopSheetTest, SaleScreenInvitationOpensTheReaderDemo) {
    QList<ViewController*> openedOver;
    // Records every screen the demo opener is called over; only "Probar lector" should call it,
    // which the check at the end of the loop verifies.
    InputTabBarViewController::setReaderDemoOpener(
        [&openedOver](ViewController* target) { openedOver << target; });
    auto* tabBar = new InputTabBarViewController();
    host->presentViewController(tabBar, false);
    // The catalogue below the invitation loads off the main thread: let it fill first.
    ASSERT_TRUE(waitUntil([&] {
        clock->advance(50);
        for (const QLabel* label : tabBar->view()->findChildren<QLabel*>())
            if (label->text() == QLatin1String("Agua") && label->isVisible())
                return true;
        return false;
    }));
    settle();
    // The alert is raised again for each button, and each tap must close it.
    for (const char* button : {"Probar más tarde", "Cancelar", "Probar lector"}) {
        SCOPED_TRACE(button);
        tabBar->demoAlert();
        settle();
        auto* alert = qobject_cast<AlertController*>(tabBar->presentedViewController());
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), "Probá tu lector");
        if (QLatin1String(button) == QLatin1String("Probar lector"))
            screenshot("17-reader-invitation");
        ASSERT_TRUE(alert->tapActionWithTitle(QString::fromUtf8(button)));
        settle();
        EXPECT_EQ(tabBar->presentedViewController(), nullptr);
    }
    // Exactly one call, over the tab bar.
    EXPECT_EQ(openedOver, QList<ViewController*>{tabBar});

    // As the SDK wires it: the card-reading screen in its own stack, in demo mode.
    CardReadingScreens::registerScreens(); // other tests put stand-ins in its place
    ShopScreens::registerScreens();
    tabBar->demoAlert();
    settle();
    auto* alert = qobject_cast<AlertController*>(tabBar->presentedViewController());
    ASSERT_TRUE(alert);
    ASSERT_TRUE(alert->tapActionWithTitle(QStringLiteral("Probar lector")));
    settle();
    // With the screens registered, the same button presents a NavigationController whose top
    // screen is a DeviceController in demo presentation.
    auto* stack = qobject_cast<NavigationController*>(tabBar->presentedViewController());
    ASSERT_TRUE(stack);
    auto* reading = qobject_cast<DeviceController*>(stack->topViewController());
    ASSERT_TRUE(reading);
    EXPECT_TRUE(reading->demoPresentation());
    // Dismissing from the tab bar closes the card-reading stack before the fixture tears down.
    tabBar->dismissViewControllerAnimated(false);
    settle();
}

} // namespace
