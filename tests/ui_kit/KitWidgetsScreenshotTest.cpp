/*
 * Renders the kit's small widgets and a sliding menu into PNG screenshots at a phone and a pad
 * screen size. writeKitScreen sets the shared device idiom, builds one column at that idiom's
 * screen size and saves a grab of it. The column holds a table fed by FilterRows, two divider
 * lines, a tax advisory panel, a struck-out total and a rounded card with a shadow. The first test
 * calls it for both idioms and then checks the saved sizes. The second opens a sliding menu under
 * a navigation screen and saves it once the slide time has passed. Both put back the idiom they
 * found, and the first also the main colour, because Device::current() and VersionDispatch outlive
 * each test.
 */
#include "platform/core/Clock.h"
#include "platform/core/VersionDispatch.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SlidingViewController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "support/SandboxBackEnd.h"
#include "ui_kit/AutoLayoutUtilities.h"
#include "ui_kit/DivLine.h"
#include "ui_kit/DivLineBlack.h"
#include "ui_kit/Extensions/MessageTableViewCell.h"
#include "ui_kit/GenericListTableViewCell.h"
#include "ui_kit/RoundCorners.h"
#include "ui_kit/TaxAdvisoryView.h"
#include "ui_kit/crossTotal.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace kitshots {

// A small check mark, drawn for the list icons.
QImage checkMark() {
    // A transparent premultiplied image, so only the stroke shows over the cell behind it.
    QImage mark(40, 40, QImage::Format_ARGB32_Premultiplied);
    mark.fill(Qt::transparent);
    QPainter painter(&mark);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(QPolygonF({QPointF(6, 22), QPointF(16, 32), QPointF(34, 10)}));
    return mark;
}

// Every section has four rows: rows 0 to 2 are labelled list cells with the check icon, and row 3
// is a message cell.
class FilterRows : public TableViewDataSource {
public:
    int tableViewNumberOfRowsInSection(TableView*, int) override { return 4; }
    QWidget* tableViewCellForRowAtIndexPath(TableView*, IndexPath path) override {
        // Row 3 must be caught here, because the label list below has only three entries and at(3)
        // would be out of range.
        if (path.row == 3) {
            auto* empty = new MessageTableViewCell();
            empty->prepareCellForMode(0, QString());
            return empty;
        }
        auto* cell = new GenericListTableViewCell();
        // The row index picks the label: row 0 gives "Hoy", row 2 gives "Este mes".
        cell->label()->setText(QStringList{"Hoy", "Últimos 7 días", "Este mes"}.at(path.row));
        cell->icon()->setImage(checkMark());
        return cell;
    }
};

// The kit's small views on one screen of the device's size.
void writeKitScreen(Device::Idiom idiom, const QString& file) {
    // The idiom is set first because screenSize() is read from it; the test expects 375 x 667 for
    // the phone and 1024 x 768 for the pad.
    Device::current().setIdiom(idiom);
    const QSize size = Device::current().screenSize();
    QWidget screen;
    screen.resize(size);
    View::setBackgroundColor(&screen, QColor(242, 242, 247));
    auto* column = new QVBoxLayout(&screen);
    column->setContentsMargins(0, 20, 0, 20);

    FilterRows rows;
    auto* table = new TableView();
    table->setDataSource(&rows);
    // Cells exist only after reloadData, so selecting and looking up cells must come after it.
    table->reloadData();
    // Row 1 is selected and row 2 is drawn highlighted, so one shot shows plain, selected and
    // pressed rows; a cell that is not a TableViewCell is skipped by the cast.
    table->selectRowAtIndexPath(IndexPath{0, 1});
    if (auto* pressed = qobject_cast<TableViewCell*>(table->cellForRowAtIndexPath({0, 2})))
        pressed->setHighlighted(true, false);
    // Room for four rows of 46 each, 184 in all, so the message row shows too.
    table->setFixedHeight(4 * 46);
    column->addWidget(table);
    column->addWidget(new DivLine());
    column->addSpacing(12);
    column->addWidget(new DivLineBlack());

    auto* panel = new TaxAdvisoryView();
    View::setBackgroundColor(panel, QColor(255, 248, 225));
    panel->advisoryImage()->setImage(AutoLayoutUtilities::imageWithColor(QColor(240, 160, 0)));
    panel->setAdvisoryText("Los precios incluyen IVA. El comprobante discrimina el impuesto "
                           "según la condición fiscal del comprador.");
    column->addWidget(panel);
    // The panel gets the screen's width before requiredHeight() is asked, so the text wraps at the
    // width it will have; the height of 10 is replaced straight after.
    panel->resize(size.width(), 10);
    panel->setFixedHeight(panel->requiredHeight());

    // The old total struck out, 2 points larger than its text each way.
    auto* totalArea = new QWidget();
    totalArea->setFixedHeight(60);
    auto* oldTotal = new QLabel("$ 1,250.00", totalArea);
    QFont big = oldTotal->font();
    big.setPointSize(20);
    oldTotal->setFont(big);
    oldTotal->adjustSize();
    oldTotal->move(24, 14);
    auto* cross = new crossTotal(totalArea);
    // A label placed at (24, 14) with size w x h gives a cross at (22, 12) of size (w + 4) x (h +
    // 4).
    cross->setGeometry(oldTotal->geometry().adjusted(-2, -2, 2, 2));
    column->addWidget(totalArea);

    // A card with rounded top corners over its shadow.
    auto* cardArea = new QWidget();
    cardArea->setFixedHeight(120);
    column->addWidget(cardArea);
    column->addStretch(1);
    // Showing the screen and activating its layout gives cardArea its final place before the card
    // is placed by hand inside it.
    screen.show();
    screen.layout()->activate();
    auto* card = new QLabel("  Tarjeta guardada", cardArea);
    View::setBackgroundColor(card, Qt::white);
    // The card is 320 wide at most: on the phone 375 - 60 = 315, on the pad 320.
    card->setGeometry(30, 20, std::min(320, size.width() - 60), 70);
    RoundCorners::roundCorners(card, RoundCorners::AllCorners, 12);
    card->show();
    AutoLayoutUtilities::addBackgroundShadowToView(card, cardArea);

    // An ASSERT in a void helper only leaves the helper, so the test still reaches the lines that
    // restore the idiom and colour.
    ASSERT_TRUE(screen.grab().save(file));
}

} // namespace kitshots

TEST(KitWidgetsScreenshots, SmallViewsOnPhoneAndPad) {
    // Time in this test moves through the scoped manual clock.
    ScopedManualClock clock;
    const auto savedIdiom = Device::current().idiom();
    const auto savedTheme = VersionDispatch::mainColor();
    VersionDispatch::setMainColor(QColor(0, 120, 200));
    const QString phone = areaScreenshotPath(QStringLiteral("ui_kit"), "small_views_phone.png");
    const QString pad = areaScreenshotPath(QStringLiteral("ui_kit"), "small_views_pad.png");
    kitshots::writeKitScreen(Device::Idiom::Phone, phone);
    kitshots::writeKitScreen(Device::Idiom::Pad, pad);
    // Restored before the size checks, so a failing EXPECT does not leave another idiom or colour
    // behind.
    Device::current().setIdiom(savedIdiom);
    VersionDispatch::setMainColor(savedTheme);
    // Each saved grab has the size of the screen built for its idiom.
    EXPECT_EQ(QImage(phone).size(), QSize(375, 667));
    EXPECT_EQ(QImage(pad).size(), QSize(1024, 768));
}

TEST(KitWidgetsScreenshots, SlidingMenuRevealed) {
    ScopedManualClock clock;
    const auto savedIdiom = Device::current().idiom();
    // A fresh Window per idiom is destroyed at the end of each pass, before the next one is built.
    for (auto idiom : {Device::Idiom::Phone, Device::Idiom::Pad}) {
        Device::current().setIdiom(idiom);
        Window window;
        auto* sliding = new SlidingViewController();
        auto* menu = new ViewController();
        View::setBackgroundColor(menu->view(), QColor(40, 44, 52));
        auto* menuColumn = new QVBoxLayout(menu->view());
        for (const char* entry : {"Cobrar", "Ventas", "Catálogo", "Configuración"}) {
            auto* item = new QLabel(entry);
            item->setStyleSheet("color: white; font-size: 16px; padding: 8px 16px;");
            menuColumn->addWidget(item);
        }
        menuColumn->addStretch(1);
        auto* amount = new ViewController();
        amount->setTitle("Cobrar");
        auto* amountColumn = new QVBoxLayout(amount->view());
        auto* total = new QLabel("$ 0.00");
        total->setAlignment(Qt::AlignCenter);
        total->setStyleSheet("font-size: 40px;");
        amountColumn->addWidget(total);
        // The top is a navigation controller around the amount screen; the menu lies under it on
        // the left.
        sliding->setTopViewController(new NavigationController(amount));
        sliding->setUnderLeftViewController(menu);
        window.setRootViewController(sliding);
        window.widget()->resize(Device::current().screenSize());
        window.makeKeyAndVisible();
        // The request starts from the inner screen and still opens the sliding controller that
        // holds it; advancing by kSlideMs lets the slide finish before the grab, leaving the top
        // view anchored right with the menu shown.
        amount->showSlidingMenu();
        clock->advance(SlidingViewController::kSlideMs);
        const QString file = areaScreenshotPath(
            QStringLiteral("ui_kit"),
            idiom == Device::Idiom::Pad ? "sliding_menu_pad.png" : "sliding_menu_phone.png");
        ASSERT_TRUE(window.widget()->grab().save(file));
        EXPECT_EQ(sliding->currentTopViewPosition(),
                  SlidingViewController::Position::AnchoredRight);
    }
    Device::current().setIdiom(savedIdiom);
}
