/*
 * Tests how SalesHistoryCellNew turns a Sale record into a row: amount text and colour, refund and
 * cancel badges, the description and its constraint priority, the time, the issuer or cash
 * picture, and the status dot. The fixture adds the sandbox back end and an ARS/USD currency table
 * to the history fixture. It builds each record by laying changes over one base record and feeds
 * every record to a single 375×64 cell through setSale. Pictures are compared with the bundled
 * images for exact equality.
 */
#include "HistoryFixture.h"

#include "model/CreditCard.h"
#include "model/Sale.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LayoutConstraint.h"
#include "sandbox/routes/ImageRoutes.h"
#include "session/AccountSettings.h"
#include "settings/history/SalesHistoryCellNew.h"
#include "support/SandboxFixture.h"
#include "support/TestSession.h"
#include "support/TestSupport.h"
#include "ui_kit/ImageDownloader.h"
#include "ui_kit/UIKitSupport.h"

#include <QLabel>

using namespace historytest;

namespace {

// A record as the history answers it: 150.00 in pesos ("032") at 14:05 Buenos Aires time.
QVariantMap historyRecord(const QVariantMap& changes = {}) {
    // Every case starts from these five keys, and a change replaces a key rather than adding to
    // it, so a case that sets "items" drops the empty list.
    QVariantMap record{{"saleId", "7001"},
                       {"totalAmount", 150},
                       {"currency", "032"},
                       {"created", "2023-03-10 14:05:00"},
                       {"items", QVariantList()}};
    // QVariantMap::insert overwrites an existing key, so each change replaces the base value.
    for (auto it = changes.constBegin(); it != changes.constEnd(); ++it)
        record.insert(it.key(), it.value());
    return record;
}

// Each line prices its product at 50, so quantities change only the description, never the
// record's totalAmount of 150.
QVariantMap line(const QString& name, int quantity) {
    return {{"productName", name}, {"productPrice", 50}, {"quantity", quantity}};
}

class RowCellTest : public HistoryTest {
protected:
    void SetUp() override {
        HistoryTest::SetUp();
        trustSandboxAuthority(sandbox);
        // "978" is absent from this table, which is what gives the "unknown currency" case its "$"
        // prefix; "32" is expected to find "032" here.
        AccountSettings::instance().setCurrencies(
            {QVariantMap{{"code", "032"}, {"symbol", "ARS"}, {"exchangeRate", "1.00"}},
             QVariantMap{{"code", "840"}, {"symbol", "USD"}, {"exchangeRate", "350.00"}}});
        cell.resize(375, 64);
    }
    void TearDown() override {
        resetSession();
        leaveSandboxBackEnd();
        HistoryTest::TearDown();
    }
    std::shared_ptr<Sale> record(const QVariantMap& changes = {}) {
        return Sale::fromDictionary(historyRecord(changes));
    }
    // A null image never matches, so a missing picture fails instead of comparing equal to a
    // missing bundle image.
    static bool samePicture(const QImage& shown, const char* bundleName) {
        return !shown.isNull() &&
               shown == UIKitSupport::bundleImage(QString::fromLatin1(bundleName));
    }

    SandboxFixture sandbox;
    TemporaryDocuments documents;
    SalesHistoryCellNew cell;
};

TEST_F(RowCellTest, KindOfRecordGivesAmountColourBadgeAndDescription) {
    const QColor grey = SalesHistoryCellNew::kDarkGrey;
    const QColor red = SalesHistoryCellNew::kRed;
    const QVariantList threeLines{line("Café", 1), line("Medialuna", 2), line("Jugo", 1)};
    // Each case lists the amount text, its colour, the first badge if any, whether the second
    // badge shows, and the description. Refunds and debit adjustments get a leading "-". With
    // hasRefund, the case is grey with the refunded badge even though canceled is also set,
    // whereas canceled alone is red with the cancelled badge. Three lines are counted as "3 items"
    // rather than named.
    const struct Case {
        const char* name;
        QVariantMap changes;
        QString amount;
        QColor colour;
        const char* badge; // null: hidden
        bool secondBadge;
        QString description; // empty: hidden
    } cases[] = {
        {"no items", {}, "ARS 150.00", grey, nullptr, false, ""},
        {"one item",
         {{"items", QVariantList{line("Café", 1)}}},
         "ARS 150.00",
         grey,
         nullptr,
         false,
         "Café"},
        {"quantity 3",
         {{"items", QVariantList{line("Café", 3)}}},
         "ARS 150.00",
         grey,
         nullptr,
         false,
         "3 x Café"},
        {"three items", {{"items", threeLines}}, "ARS 150.00", grey, nullptr, false, "3 items"},
        {"refunded and cancelled",
         {{"hasRefund", true}, {"canceled", true}},
         "ARS 150.00",
         grey,
         "badge_salerefunded.png",
         false,
         ""},
        {"cancelled", {{"canceled", true}}, "ARS 150.00", red, "badge_cancelled.png", false, ""},
        {"cancelled refund",
         {{"canceled", true}, {"refundId", "9001"}},
         "ARS 150.00",
         red,
         "badge_cancelled.png",
         true,
         ""},
        {"refund", {{"refundId", "9001"}}, "-ARS 150.00", red, "badge_refund.png", false, ""},
        // Not charged until the back end accepts its card's report: said in place of its items.
        {"pending sale",
         {{"status", "pending"}, {"items", QVariantList{line("Café", 1)}}},
         "ARS 150.00",
         grey,
         nullptr,
         false,
         "Pendiente"},
        {"debit adjustment with items",
         {{"type", "ADJUSTMENT_DEBIT"}, {"items", threeLines}},
         "-ARS 150.00",
         red,
         nullptr,
         false,
         "Ajuste débito"},
        {"credit adjustment",
         {{"type", "ADJUSTMENT_CREDIT"}},
         "ARS 150.00",
         grey,
         nullptr,
         false,
         "Ajuste crédito"},
        {"dollars", {{"currency", "840"}}, "USD 150.00", grey, nullptr, false, ""},
        {"unknown currency", {{"currency", "978"}}, "$ 150.00", grey, nullptr, false, ""},
        {"currency without its leading zero",
         {{"currency", "32"}},
         "ARS 150.00",
         grey,
         nullptr,
         false,
         ""},
    };
    // One cell for every record, as a list reuses it: nothing of a record stays for the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cell.setSale(record(c.changes));
        EXPECT_EQ(cell.amountLabel()->text(), c.amount);
        EXPECT_EQ(cell.amountLabel()->palette().color(QPalette::WindowText), c.colour);
        EXPECT_EQ(cell.refundImage()->isHidden(), c.badge == nullptr);
        if (c.badge) {
            EXPECT_TRUE(samePicture(cell.refundImage()->image(), c.badge));
        }
        EXPECT_EQ(cell.refundCancelledImage()->isHidden(), !c.secondBadge);
        EXPECT_EQ(cell.descriptionLabel()->isHidden(), c.description.isEmpty());
        if (!c.description.isEmpty()) {
            EXPECT_EQ(cell.descriptionLabel()->text(), c.description);
        }
        // The description constraint sits at priority 1 while the description is hidden and at 999
        // while it shows.
        EXPECT_EQ(cell.descriptionConstraint()->priority(), c.description.isEmpty() ? 1 : 999);
        // The expected time is the record's own date in local time, formatted HH:mm in the C
        // locale, so the check holds in whatever zone the machine runs.
        EXPECT_EQ(cell.dateLabel()->text(),
                  QLocale::c().toString(cell.sale()->date().toLocalTime(), "HH:mm"));
        // The status dot stays hidden for every kind of record in the table.
        EXPECT_TRUE(cell.transactionStatusImage()->isHidden());
    }
}

TEST_F(RowCellTest, PicturesComeFromTheIssuerOrTheCashMark) {
    // Cash without an address: the cash mark.
    cell.setSale(record({{"payment", QVariantMap{{"method", "cash"}}}}));
    EXPECT_TRUE(samePicture(cell.paymentMethodImage()->image(), "t_cash.png"));
    // A cash record without an address starts no download, so the cell holds no downloader.
    EXPECT_EQ(cell.downloader(), nullptr);

    // A card with an empty address: no picture at all.
    auto card = record({{"payment", QVariantMap{{"method", "credit"}}}});
    card->setCreditCard(std::make_shared<CreditCard>());
    cell.setSale(card);
    EXPECT_TRUE(cell.paymentMethodImage()->image().isNull());

    // Cash with an address: the download is used, not the cash mark.
    auto cash = record({{"payment", QVariantMap{{"method", "cash"}}}});
    cash->setCreditCard(std::make_shared<CreditCard>());
    cash->creditCard()->setBankImageURL(sandbox.baseUrl() + "/images/issuer-cash.png");
    cell.setSale(cash);
    // With an address, even a cash record gets a downloader, keyed by the sale id "7001" from the
    // base record.
    ASSERT_NE(cell.downloader(), nullptr);
    EXPECT_EQ(cell.downloader()->imageIndex(), "7001");
    // Waits until the shown picture has the expected 120×120 size of the download; if that never
    // happens, the assertion stops the test.
    ASSERT_TRUE(
        waitUntil([&] { return cell.paymentMethodImage()->image().size() == QSize(120, 120); }));
    EXPECT_FALSE(samePicture(cell.paymentMethodImage()->image(), "t_cash.png"));
}

TEST_F(RowCellTest, AReusedCellDoesNotTakeThePreviousRecordsLatePicture) {
    const QString path = "/images/slow-issuer.png";
    // The next GET of this path is answered once, after 300 ms, with a drawn PNG, so the download
    // is still pending when the cell is reused.
    sandbox->scriptOnce(
        "GET", path,
        SandboxReply::raw(ImageRoutes::drawnPicture("slow-issuer.png", "PNG"), "image/png")
            .withDelay(300));
    auto slow = record();
    slow->setCreditCard(std::make_shared<CreditCard>());
    slow->creditCard()->setBankImageURL(sandbox.baseUrl() + path);
    cell.setSale(slow);
    ASSERT_NE(cell.downloader(), nullptr);

    // Reused for a cash record while the first picture is still on its way.
    cell.setSale(record({{"payment", QVariantMap{{"method", "cash"}}}}));
    // Setting the cash record drops the downloader at once.
    EXPECT_EQ(cell.downloader(), nullptr);
    QElapsedTimer waited;
    waited.start();
    // Runs the event loop for 900 ms, three times the scripted delay, so the late reply has
    // arrived and would show if the cell still took it.
    while (waited.elapsed() < 900)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(samePicture(cell.paymentMethodImage()->image(), "t_cash.png"));
}

TEST_F(RowCellTest, TheStatusDotFollowsSelectionAndStaysHidden) {
    const struct Case {
        bool closed;
        bool selected;
        const char* picture;
    } cases[] = {{true, false, "dot_close.png"},
                 {true, true, "dot_close_inverted.png"},
                 {false, false, "dot_open.png"},
                 {false, true, "dot_open_inverted.png"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        cell.setSale(record({{"isClose", c.closed}}));
        // The record is set first and the selection after, so the chosen dot reflects both: closed
        // and selected gives dot_close_inverted.png.
        cell.setSelected(c.selected, false);
        EXPECT_TRUE(samePicture(cell.transactionStatusImage()->image(), c.picture));
        // The picture is chosen even though the view stays hidden, so the check reads the image,
        // not what is drawn.
        EXPECT_TRUE(cell.transactionStatusImage()->isHidden());
    }
}

} // namespace
