/*
 * Tests for the buyer list that a receipt is sent from: how the buyers load, sort and show, how
 * typed words filter them, and how a tapped record reaches the receipt form. Each fixture test
 * calls open() and then waits through settle until buyersList() holds a value before it reads any
 * row. rows() turns the table back into texts, so the fixed rows appear by their object names,
 * "NewBuyerCell" and "NoResultsCell". The case-matching test calls the static recordMatches
 * directly and builds no screen.
 */
#include "SignatureReceiptFixture.h"
#include "payment/signature_receipts/SendReceiptDataController.h"
#include "payment/signature_receipts/SendReceiptListController.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

class ReceiptListTest : public SignatureReceiptTest {
protected:
    // Builds the list from its storyboard entry and wraps it in a navigation controller, kept in
    // the navigation field so tap tests can read the top screen. It presents without animation and
    // advances the fake clock by zero so that work due at once has run before the caller looks at
    // the table.
    SendReceiptListController* open() {
        auto* list = qobject_cast<SendReceiptListController*>(
            Storyboard::instantiate(SignatureReceiptScreens::receiptList));
        navigation = new NavigationController(list);
        host->presentViewController(navigation, false);
        clock->advance(0);
        return list;
    }
    // The texts the rows show: the first label of each row's cell.
    static QStringList rows(SendReceiptListController* list) {
        QStringList shown;
        TableView* table = list->tableView();
        // Only section 0 is read, and every row in it, including the fixed new-customer row at
        // index 0.
        for (int row = 0; row < table->numberOfRowsInSection(0); ++row) {
            QWidget* cell = table->cellForRowAtIndexPath({0, row});
            // Buyer rows carry a "name" label; rows without one are reported by object name, which
            // is how the expected lists name the fixed rows.
            if (auto* name = cell->findChild<QLabel*>("name"))
                shown << name->text();
            else
                shown << cell->objectName();
        }
        return shown;
    }
    // Set by open() and null until then; the tap test reads its top controller to see whether the
    // form was pushed.
    NavigationController* navigation = nullptr;
};

TEST_F(ReceiptListTest, BuyersSortedByFullNameUnderTheNewCustomerRow) {
    SendReceiptListController* list = open();
    // Before the buyers arrive the table is empty, without even the new-customer row.
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 0); // while the request runs
    // ASSERT rather than EXPECT, so the row checks never run against a list that never loaded.
    ASSERT_TRUE(settle([&] { return list->buyersList().has_value(); }));
    // The rows show the surname first, yet the order follows the given names ana, Bruno, Juan
    // Pablo. Lowercase "ana" ahead of "Bruno" means the comparison ignores case.
    EXPECT_EQ(rows(list),
              QStringList({"NewBuyerCell", "Zapata, ana", "Diaz, Bruno", "Rios, Juan Pablo"}));
    EXPECT_EQ(list->tableView()
                  ->cellForRowAtIndexPath({0, 0})
                  ->findChild<QLabel*>("newCustomerLabel")
                  ->text(),
              "Nuevo cliente");
    // Every row shows a picture: the add mark, or the placeholder of a buyer without one.
    EXPECT_FALSE(list->tableView()
                     ->cellForRowAtIndexPath({0, 0})
                     ->findChild<ImageView*>("newCustomerPicture")
                     ->image()
                     .isNull());
    // No e-mail: the name alone, lower; with one: the e-mail below it.
    QWidget* ana = list->tableView()->cellForRowAtIndexPath({0, 1});
    // Without an e-mail the name sits at y 18. With one, as for Juan Pablo below, it moves up to 8
    // so the e-mail fits under it in the label named lastAccess.
    EXPECT_EQ(ana->findChild<QLabel*>("name")->y(), 18);
    EXPECT_EQ(ana->findChild<QLabel*>("lastAccess")->text(), "");
    EXPECT_FALSE(ana->findChild<ImageView*>("noPicture")->image().isNull());
    QWidget* juan = list->tableView()->cellForRowAtIndexPath({0, 3});
    EXPECT_EQ(juan->findChild<QLabel*>("name")->y(), 8);
    EXPECT_EQ(juan->findChild<QLabel*>("lastAccess")->text(), "jp@correo.com");
}

// The buyers are asked as the list opens: its loading cover grows from the middle, caption
// and spinner whole.
TEST_F(ReceiptListTest, TheBuyersLoadUnderAGrowingCover) {
    SendReceiptListController* list = open();
    // The cover is checked right after opening, while the buyer request is still out.
    expectCoverGrows(list->mainView(), "buyer_list");
    ASSERT_TRUE(settle([&] { return list->buyersList().has_value(); }));
}

TEST_F(ReceiptListTest, SearchByWords) {
    SendReceiptListController* list = open();
    ASSERT_TRUE(settle([&] { return list->buyersList().has_value(); }));
    struct Case {
        const char* typed;
        QStringList shown;
    };
    // Worked cases: "correo" hits the e-mail of two buyers; "RIOS  pablo" shows that case, word
    // order and doubled spaces don't matter; "pablo xyz" hits one of three name parts and leaves
    // only the no-results row; "juan pablo rios xyz" hits all three parts, so the extra word is
    // tolerated; blanks alone or nothing list everyone. The new-customer row stays first in every
    // case.
    const Case cases[] = {
        {"correo", {"NewBuyerCell", "Diaz, Bruno", "Rios, Juan Pablo"}},
        {"jp@", {"NewBuyerCell", "Rios, Juan Pablo"}},
        {"RIOS  pablo", {"NewBuyerCell", "Rios, Juan Pablo"}},
        {"pablo xyz", {"NewBuyerCell", "NoResultsCell"}},
        {"juan pablo rios xyz", {"NewBuyerCell", "Rios, Juan Pablo"}},
        {"   ", {"NewBuyerCell", "Zapata, ana", "Diaz, Bruno", "Rios, Juan Pablo"}},
        {"", {"NewBuyerCell", "Zapata, ana", "Diaz, Bruno", "Rios, Juan Pablo"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Rows are read straight after setText with no clock advance, so the filtering happens
        // during the text change itself.
        list->searchBar()->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(rows(list), c.shown);
    }
}

// The search folds case letter by letter, beyond ASCII and beyond the basic plane too.
TEST(ReceiptListSearch, MatchesInAnyCase) {
    // The surname has two parts, so the record has three name parts: Ñandú, the Deseret-lettered
    // word and Öz.
    const QVariantMap record{{"firstName", QString::fromUtf8("Ñandú")},
                             {"lastName", QString::fromUtf8("\U00010400ESERET Öz")},
                             {"email", "MAIL@Correo.com"}};
    struct Case {
        const char* typed;
        bool matches;
    };
    // "nandu" fails, so accents are not folded, only case. U+10400 and U+10428 are a capital and
    // small letter pair outside the basic plane, stored in a QString as surrogate pairs. "ñandú
    // xyz" hits one of three parts and fails, while the last case hits all three and passes
    // despite "x".
    const Case cases[] = {
        {"ñANDÚ", true},
        {"nandu", false},
        {"\U00010428eseret", true},
        {"öZ ñandú", true},
        {"mail@CORREO", true},
        {"ñandú xyz", false},
        {"ñandú \U00010428eseret öz x", true}, // as many name hits as the name has parts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(SendReceiptListController::recordMatches(record, QString::fromUtf8(c.typed)),
                  c.matches);
    }
}

TEST_F(ReceiptListTest, ClearingTheSearchPutsTheKeyboardAwayAMomentLater) {
    SendReceiptListController* list = open();
    ASSERT_TRUE(settle([&] { return list->buyersList().has_value(); }));
    QLineEdit* search = list->searchBar();
    search->activateWindow();
    search->setFocus();
    // Focus arrives through window activation, so the test waits for it instead of checking at
    // once.
    ASSERT_TRUE(waitUntil([&] { return search->hasFocus(); }));
    // A search of blanks lists everyone and keeps the keyboard.
    QTest::keyClicks(search, "  ");
    // Waiting past the keyboard delay shows that a search of blanks never starts the timer that
    // puts the keyboard away.
    clock->advance(SendReceiptListController::kKeyboardAwayMs + 50);
    // Blanks count as a filter even though all three buyers plus the new-customer row, four rows,
    // stay shown.
    EXPECT_TRUE(list->isFiltered());
    EXPECT_EQ(rows(list).size(), 4);
    EXPECT_TRUE(search->hasFocus());
    QTest::keyClick(search, Qt::Key_Backspace);
    QTest::keyClick(search, Qt::Key_Backspace);
    EXPECT_FALSE(list->isFiltered());
    EXPECT_EQ(rows(list).size(), 4);
    EXPECT_TRUE(search->hasFocus()); // still up right after the clearing
    // Focus is lost only once the full delay has passed after the search was cleared.
    clock->advance(SendReceiptListController::kKeyboardAwayMs);
    EXPECT_FALSE(search->hasFocus());
}

TEST_F(ReceiptListTest, ATapOpensTheFormWithTheRecordAndNoResultsDoesNothing) {
    SendReceiptListController* list = open();
    ASSERT_TRUE(settle([&] { return list->buyersList().has_value(); }));
    list->searchBar()->setText("pablo xyz");
    // With "pablo xyz" row 1 is the no-results row, so the tap must leave the list on top.
    list->tableView()->tapRowAtIndexPath({0, 1}); // the no-results row
    EXPECT_EQ(navigation->topViewController(), list);
    list->searchBar()->setText("correo");
    // Under "correo" the rows are new customer, Diaz, Rios, so row 2 is Juan Pablo Rios, whose
    // e-mail the form should receive.
    list->tableView()->tapRowAtIndexPath({0, 2});
    // Gives the push transition time to finish before the top controller is read.
    clock->advance(1000);
    auto* form = qobject_cast<SendReceiptDataController*>(navigation->topViewController());
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->buyerDic());
    EXPECT_EQ(form->buyerDic()->value("email").toString(), "jp@correo.com");
    drain();
}

TEST_F(ReceiptListTest, AFailedRequestShowsTheAlertAndNoRow) {
    // The next buyers request gets its connection dropped, which is the failure the screen must
    // report.
    sandbox->scriptOnce("POST", SandboxServer::apiPath("/buyers/getBuyers.json"),
                        SandboxReply::dropped());
    SendReceiptListController* list = open();
    // The alert may be raised over the navigation controller or over the list, so either one
    // counts.
    ASSERT_TRUE(settle([&] { return alertOver(navigation) || alertOver(list); }));
    SystemAlert* alert = alertOver(navigation) ? alertOver(navigation) : alertOver(list);
    EXPECT_TRUE(alert->message().startsWith("Hubo un problema con la conexión"));
    EXPECT_TRUE(settle([&] { return !list->isDisplayingActivityIndicator(); }));
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 0);
    alert->tapButtonWithTitle("OK");
    drain(3);
    // Even with no buyers loaded, a search still shows the two fixed rows.
    list->searchBar()->setText("ana");
    EXPECT_EQ(rows(list), QStringList({"NewBuyerCell", "NoResultsCell"}));
}

} // namespace
