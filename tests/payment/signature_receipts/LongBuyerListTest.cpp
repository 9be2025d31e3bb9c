/*
 * Checks that the receipt buyer list stays usable with 1500 buyers on file. Buyers are planted as
 * sandbox sales, so addBuyers must run before openLoaded presents the list inside a navigation
 * controller and waits for its buyers to load. The test scrolls to the last row, searches from
 * there, and taps a match. That tap must open the data form holding the chosen buyer.
 */
#include "SignatureReceiptFixture.h"
#include "payment/signature_receipts/SendReceiptDataController.h"
#include "payment/signature_receipts/SendReceiptListController.h"
#include "platform/ui/NavigationController.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

namespace {

class LongBuyerListTest : public SignatureReceiptTest {
protected:
    // The merchant has many buyers on file, each kept with one of the sales.
    void addBuyers(int count) {
        for (int i = 0; i < count; ++i) {
            SandboxSale record;
            record.merchantId = sandbox.state().userForToken(token)->merchantId;
            record.amount = 10;
            record.paymentMethod = QStringLiteral("card");
            record.status = QStringLiteral("approved");
            record.data.insert(
                "buyer",
                QVariantMap{
                    {"buyerId", 9000 + i},
                    {"firstName", QStringLiteral("Cliente%1").arg(i, 4, 10, QChar('0'))},
                    {"lastName", QStringLiteral("Zuniga")},
                    {"fullName", QStringLiteral("Zuniga Cliente%1").arg(i, 4, 10, QChar('0'))},
                    {"email", QStringLiteral("c%1@correo.com").arg(i)}});
            sandbox.state().addSale(record);
        }
    }
    SendReceiptListController* openLoaded() {
        auto* list = qobject_cast<SendReceiptListController*>(
            Storyboard::instantiate(SignatureReceiptScreens::receiptList));
        navigation = new NavigationController(list);
        host->presentViewController(navigation, false);
        clock->advance(0);
        // EXPECT rather than ASSERT, since a helper returning a value cannot use gtest's fatal
        // asserts; an unloaded list still comes back and later checks fail.
        EXPECT_TRUE(settle([&] { return list->buyersList().has_value(); }));
        return list;
    }
    static QString nameAt(SendReceiptListController* list, int row) {
        QWidget* cell = list->tableView()->cellForRowAtIndexPath({0, row});
        auto* name = cell ? cell->findChild<QLabel*>("name") : nullptr;
        // The label's text when the cell has one; otherwise the cell's object name, which is how
        // the "NewBuyerCell" row is told apart. Empty when no cell is built.
        return name ? name->text() : cell ? cell->objectName() : QString();
    }
    // Drags the list to its end, as a finger would, once the rows around the viewport are
    // built and laid out.
    static void scrollToEnd(TableView* table) {
        // Event turns before the drag let rows around the viewport build and lay out, so the
        // scroll bar's maximum reaches the true end; the turns after let the rows at the end
        // build.
        for (int turn = 0; turn < 50; ++turn)
            QCoreApplication::processEvents();
        table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
        for (int turn = 0; turn < 50; ++turn)
            QCoreApplication::processEvents();
    }
    NavigationController* navigation = nullptr;
};

TEST_F(LongBuyerListTest, TheLastBuyerIsReachedByScrollingAndASearchFromThereShowsItsRows) {
    addBuyers(1500);
    SendReceiptListController* list = openLoaded();
    TableView* table = list->tableView();
    const int rows = table->numberOfRowsInSection(0);
    // 1500 buyers plus the new-buyer row at index 0.
    ASSERT_GE(rows, 1501);
    EXPECT_EQ(nameAt(list, 0), "NewBuyerCell");
    // Cells exist only near the viewport, so the last row has none before scrolling.
    EXPECT_EQ(table->cellForRowAtIndexPath({0, rows - 1}), nullptr); // far below the screen

    QLineEdit* search = list->searchBar();
    search->activateWindow();
    search->setFocus();
    ASSERT_TRUE(waitUntil([&] { return search->hasFocus(); }));
    scrollToEnd(table);
    EXPECT_FALSE(search->hasFocus()); // scrolling puts the keyboard away
    const QVariantMap last = list->buyersList()->last().toMap();
    EXPECT_EQ(nameAt(list, rows - 1),
              QStringLiteral("%1, %2").arg(last.value("lastName").toString(),
                                           last.value("firstName").toString()));

    // Typed while scrolled far down: the few matching rows are shown all the same.
    list->searchBar()->setText("cliente0042");
    // Padding makes "cliente0042" match only buyer 42, leaving that row after the new-buyer row.
    ASSERT_EQ(table->numberOfRowsInSection(0), 2);
    EXPECT_EQ(nameAt(list, 0), "NewBuyerCell");
    EXPECT_EQ(nameAt(list, 1), "Zuniga, Cliente0042");
    table->tapRowAtIndexPath({0, 1});
    // Moves the clock so the tap's push onto the navigation stack has happened before the top
    // screen is read.
    clock->advance(1000);
    auto* form = qobject_cast<SendReceiptDataController*>(navigation->topViewController());
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->buyerDic());
    EXPECT_EQ(form->buyerDic()->value("email").toString(), "c42@correo.com");
    drain();
}

} // namespace
