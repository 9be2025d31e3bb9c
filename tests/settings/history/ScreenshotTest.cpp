/*
 * Saves screenshots of the history area to build/screenshots/settings. It shoots the sale-history
 * filter presented over the host, first with a preset and then with a custom date range and its
 * picker opened, and then a column of rows, one for each kind of sale. openFilter builds the
 * filter from the "History" storyboard, sets its selection, presents it in a navigation controller
 * and settles. shoot grabs that navigation controller's presentation container. The rows test
 * stacks cells in a plain widget column instead of a table.
 */
#include "HistoryFixture.h"

#include "model/CreditCard.h"
#include "model/Sale.h"
#include "platform/ui/TableView.h"
#include "session/AccountSettings.h"
#include "settings/history/SaleHistoryFilterController.h"
#include "settings/history/SalesHistoryCellNew.h"
#include "support/TestSession.h"

#include <QPainter>
#include <QVBoxLayout>

using namespace historytest;

namespace {

class HistoryScreenshots : public HistoryTest {
protected:
    SaleHistoryFilterController* openFilter(const QVariantMap& selected) {
        auto* screen = qobject_cast<SaleHistoryFilterController*>(Storyboard::instantiate(
            QStringLiteral("History"), QStringLiteral("SaleHistoryFilter")));
        // The selection is set before the screen is presented.
        screen->setSelectedFilter(selected);
        window->rootViewController()->presentViewController(new NavigationController(screen),
                                                            false);
        settle();
        return screen;
    }
    // The host with the screen presented over it, as shown.
    void shoot(ViewController* shown, const QString& file) {
        // One pass of the event loop lets pending layout and painting run before the grab.
        QCoreApplication::processEvents();
        // The presented screen lives in its own container, not in the host widget, so the grab
        // comes from its navigation controller's container.
        QWidget* container = window->presentationContainer(shown->navigationController());
        ASSERT_NE(container, nullptr);
        const QImage image = container->grab().toImage();
        EXPECT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(historyShotPath(file))) << file.toStdString();
    }
};

TEST_F(HistoryScreenshots, FilterWithAPresetAndWithThePickerOpen) {
    SaleHistoryFilterController* preset = openFilter({{"index", 1}});
    shoot(preset, "history_filter_preset.png");
    // The preset screen is closed and the clock settled before the second filter is presented over
    // the same root.
    preset->back();
    settle();

    const QTimeZone& tz = zone;
    // Index 3 with "from" and "to" at the start of 1 and 14 February in the Buenos Aires zone.
    SaleHistoryFilterController* custom = openFilter({{"index", 3},
                                                      {"from", QDate(2023, 2, 1).startOfDay(tz)},
                                                      {"to", QDate(2023, 2, 14).startOfDay(tz)}});
    custom->tableView()->tapRowAtIndexPath({0, 4});
    shoot(custom, "history_filter_picker_open.png");
}

TEST_F(HistoryScreenshots, EachKindOfRow) {
    AccountSettings::instance().setCurrencies(
        {QVariantMap{{"code", "032"}, {"symbol", "ARS"}, {"exchangeRate", "1.00"}}});
    const QVariantMap lines[] = {
        {{"productName", "Café"}, {"productPrice", 50}, {"quantity", 1}},
        {{"productName", "Medialuna"}, {"productPrice", 50}, {"quantity", 3}},
    };
    const QVariantMap kinds[] = {
        {{"items", QVariantList{lines[0]}}, {"payment", QVariantMap{{"method", "cash"}}}},
        {{"items", QVariantList{lines[1]}}},
        {{"items", QVariantList{lines[0], lines[1]}}, {"hasRefund", true}},
        {{"canceled", true}, {"items", QVariantList{lines[0]}}},
        {{"canceled", true}, {"refundId", "9001"}},
        {{"refundId", "9002"}, {"items", QVariantList{lines[1]}}},
        {{"type", "ADJUSTMENT_DEBIT"}},
        {{"type", "ADJUSTMENT_CREDIT"}},
        {{"currency", "978"}},
        {{"status", "pending"}, {"items", QVariantList{lines[0]}}},
    };
    QWidget list;
    // Ten kinds at 64 each make the widget 640 high.
    list.resize(375, 64 * int(std::size(kinds)));
    auto* column = new QVBoxLayout(&list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    // The counter numbers the rows: row n gets id 7000+n, total 150+25n and time 14:(5n), so row 2
    // is 7002, 200 at 14:10.
    int minute = 0;
    for (QVariantMap kind : kinds) {
        kind.insert("saleId", QString::number(7000 + minute));
        kind.insert("totalAmount", 150 + 25 * minute);
        // Rows without their own currency fall back to "032", the only one in the table, which
        // leaves "978" unknown.
        kind.insert("currency", kind.value("currency", "032"));
        kind.insert("created",
                    QStringLiteral("2023-03-10 14:%1:00").arg(minute * 5, 2, 10, QLatin1Char('0')));
        auto* cell = new SalesHistoryCellNew(&list);
        cell->setSale(Sale::fromDictionary(kind));
        column->addWidget(cell);
        ++minute;
    }
    list.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(list.grab().toImage().save(historyShotPath("history_rows.png")));
    resetSession();
}

} // namespace
