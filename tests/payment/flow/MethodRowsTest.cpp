/*
 * Tests for the rows of the payment-method list and of the issuer list pushed over it. charge()
 * from PaymentFlowFixture opens the payment-method screen for a total. Some tests first script the
 * sandbox to answer the next getInstallments request with entries built by rowEntry. Rows are read
 * back as PaymentMethodCell through rowCell, and isBlank with logoArea checks the logo place in a
 * grabbed image of a row. The constructor's standIns_ entry makes the Payment storyboard's Device
 * screen appear as a FlowStandIn, and the issuer test relies on this when it checks where a tap
 * leads.
 */
#include "PaymentFlowFixture.h"

#include "payment/flow/AvailableCreditCardsController.h"
#include "payment/flow/InstallmentsPickerController.h"

#include <QScrollBar>

namespace {

// Every pixel of the area has one colour: nothing is drawn there.
bool isBlank(const QImage& picture, const QRect& area) {
    // Compares every pixel with the top-left one; a single differing pixel means something is
    // drawn there.
    const QRgb first = picture.pixel(area.topLeft());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (picture.pixel(x, y) != first)
                return false;
    return true;
}

// The logo place of a row, in the row's own pixels.
QRect logoArea(PaymentMethodCell* cell) {
    ImageView* logo = cell->creditCardImage();
    // Maps the logo's origin into the row's coordinates so the rectangle lines up with
    // cell->grab().
    return QRect(logo->mapTo(cell, QPoint(0, 0)), logo->size());
}

QVariantMap rowEntry(const QString& type, QVariantMap extra = {}) {
    // The type key overwrites any type already in extra; extra is a copy, so the caller's map is
    // left unchanged.
    extra.insert("type", type);
    return extra;
}

} // namespace

class MethodRowsTest : public PaymentFlowTest {
protected:
    MethodRowsTest() { standIns_ = {{"Payment", "Device"}}; }

    static PaymentMethodCell* rowCell(TableView* table, int row) {
        // Index path is section 0 and the given row. The result is null when that row has no
        // PaymentMethodCell built.
        return qobject_cast<PaymentMethodCell*>(table->cellForRowAtIndexPath({0, row}));
    }
};

TEST_F(MethodRowsTest, CashAndLinkWithoutAPictureShowNone) {
    PickPaymentMethodController* screen = charge(30);
    ASSERT_NE(screen, nullptr);
    auto* table = screen->outlet<TableView>("paymentMethodsTable");
    const QStringList titles = rowTitles(screen);
    // Visa Crédito serves as the reference row for title position and drawn logo. A title missing
    // from the list gives indexOf -1, a null cell and a failed ASSERT.
    PaymentMethodCell* visa = rowCell(table, int(titles.indexOf("Visa Crédito")));
    ASSERT_NE(visa, nullptr);
    for (const QString title : {"Efectivo", "Link de pago"}) {
        SCOPED_TRACE(title.toStdString());
        PaymentMethodCell* cell = rowCell(table, int(titles.indexOf(title)));
        ASSERT_NE(cell, nullptr);
        // No picture, no generic picture, no loading placeholder, no spinner.
        EXPECT_TRUE(cell->creditCardImage()->image().isNull());
        EXPECT_FALSE(cell->creditCardImage()->isAnimating());
        EXPECT_FALSE(cell->genericBankImage()->isVisibleTo(cell));
        EXPECT_FALSE(cell->loading()->animating());
        EXPECT_FALSE(cell->loading()->isVisibleTo(cell));
        EXPECT_TRUE(isBlank(cell->grab().toImage(), logoArea(cell)));
        // The name where the institutions have theirs, and no second line.
        EXPECT_EQ(cell->creditCardTitle()->mapTo(cell, QPoint(0, 0)),
                  visa->creditCardTitle()->mapTo(visa, QPoint(0, 0)));
        EXPECT_TRUE(cell->creditCardDescription()->text().isEmpty());
        EXPECT_FALSE(cell->creditCardDescription()->isVisibleTo(cell));
    }
    // The generic picture of an institution without a logo of its own is drawn.
    EXPECT_FALSE(isBlank(visa->grab().toImage(), logoArea(visa)));
    ASSERT_TRUE(sheet()->view()->grab().save(flowScreenshotPath("pick_payment_method_rows.png")));
}

TEST_F(MethodRowsTest, AReusedRowShowsNothingOfItsFormerLogo) {
    // Enough institutions with a logo that the rows scrolled past are reused for the last ones.
    QVariantList methods;
    // 60 credit entries plus cash and the link make 62 rows, so cash is row 60 and the link row
    // 61.
    for (int i = 0; i < 60; ++i)
        methods << rowEntry(
            "CREDIT",
            {{"name", QString("Banco %1").arg(i)},
             {"key", "sur"},
             {"imageUrl_iOS", PickPaymentMethodController::issuerImageFolderAddress() + "sur.png"},
             {"installments", QVariantMap{{"1", QVariantMap{}}}}});
    methods << rowEntry("CASH") << rowEntry("PAYMENT_BUTTON", {{"name", "Link de pago"}});
    // scriptOnce answers the next POST to this path with the list above.
    sandbox->scriptOnce("POST", SandboxServer::apiPath("/installments/getInstallments.json"),
                        SandboxReply::json(QVariantMap{{"success", "OK"}, {"data", methods}}));
    PickPaymentMethodController* screen = charge(30);
    ASSERT_NE(screen, nullptr);
    auto* table = screen->outlet<TableView>("paymentMethodsTable");
    ASSERT_EQ(table->numberOfRowsInSection(0), 62);
    // Records the cells that exist before scrolling; QPointer keeps the later contains() check
    // from comparing against freed cells.
    QList<QPointer<PaymentMethodCell>> built;
    for (int row = 0; row < 62; ++row)
        if (PaymentMethodCell* cell = rowCell(table, row))
            built << cell;
    ASSERT_FALSE(built.isEmpty());
    // Waits for the first row's logo, so downloads for the early rows are under way or done before
    // their cells are reused.
    ASSERT_TRUE(waitFor([&] { return !built.first()->creditCardImage()->image().isNull(); }));

    // Scrolling to the bottom makes rows 60 and 61 show, and the assert below requires them to
    // reuse cells built for rows above.
    table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
    settle();
    for (int row : {60, 61}) {
        SCOPED_TRACE(row);
        PaymentMethodCell* cell = rowCell(table, row);
        ASSERT_NE(cell, nullptr);
        ASSERT_TRUE(built.contains(cell)); // a cell of a row scrolled past
        // Downloads of the former row would land by now.
        for (int i = 0; i < 20; ++i)
            settle();
        EXPECT_TRUE(cell->creditCardImage()->image().isNull());
        EXPECT_FALSE(cell->creditCardImage()->isAnimating());
        EXPECT_FALSE(cell->genericBankImage()->isVisibleTo(cell));
    }
    EXPECT_EQ(rowCell(table, 60)->creditCardTitle()->text(), "Efectivo");
}

// ---------------------------------------------------------------- issuer choice

class IssuerListTest : public MethodRowsTest {
protected:
    // The issuer choice pushed over the payment-method screen, with the list the latter loaded.
    AvailableCreditCardsController* openIssuerList(double total) {
        // The payment-method screen loads the list first; the issuer screen gets the same sale and
        // is pushed without animation. Returns null if either step fails.
        if (!charge(total))
            return nullptr;
        auto* screen = qobject_cast<AvailableCreditCardsController*>(
            Storyboard::instantiate("Payment", "AvailableCreditCards"));
        if (!screen)
            return nullptr;
        screen->setSale(chargeSalePointer());
        sheet()->pushViewController(screen, false);
        settle();
        return screen;
    }
};

TEST_F(IssuerListTest, EveryEntryOfTheListInItsOrder) {
    const QString folder = PickPaymentMethodController::issuerImageFolderAddress();
    const QVariantMap noInterest{{"discountPercentage", 0}, {"interestPercentage", 0}};
    const QVariantMap withInterest{{"discountPercentage", 0}, {"interestPercentage", 0.2}};
    enum class Logo { None, Generic, Downloaded };
    // Pairs each server entry with the title, description, logo kind and next screen the issuer
    // list must show for it. For example, Sur's plans of 1 and 3 without interest and 12 with
    // interest give "Hasta 3 cuotas sin interés".
    struct Row {
        QVariantMap entry;
        QString title;
        QString description;
        Logo logo;
        QString next; // the screen a tap leads to
    } rows[] = {
        // Cash and the payment link are entries of the list like any other: no name, no title.
        {rowEntry("CASH", {{"installments", QVariantList{}}, {"installmentId", 1}}), "",
         "1 pago sin interés", Logo::None, "InstallmentsPicker"},
        {rowEntry("PAYMENT_BUTTON", {{"name", "Link de pago"}}), "Link de pago",
         "1 pago sin interés", Logo::None, "InstallmentsPicker"},
        {rowEntry("CREDIT",
                  {{"name", "Banco Sur"},
                   {"shortName", "Sur"},
                   {"currency", "484"},
                   {"key", "sur"},
                   {"imageUrl_iOS", folder + "sur.png"},
                   {"installments",
                    QVariantMap{{"1", noInterest}, {"3", noInterest}, {"12", withInterest}}}}),
         "Sur", "Hasta 3 cuotas sin interés", Logo::Downloaded, "InstallmentsPicker"},
        // Another currency than the sale's: listed all the same.
        {rowEntry("CREDIT", {{"name", "Bank of the South"},
                             {"currency", "840"},
                             {"imageUrl_iOS", folder},
                             {"installments", QVariantMap{{"6", withInterest}}}}),
         "of the South", "1 pago sin interés", Logo::Generic, "Device"},
        {rowEntry("DEBIT", {{"name", "BANCO Débito"},
                            {"shortName", ""},
                            {"imageUrl_iOS", ""},
                            {"installments", QVariantMap{{"1", withInterest}}}}),
         "Débito", "1 pago con recargo", Logo::Generic, "Device"},
        // Plans given as a list: no plan of a count.
        {rowEntry("CREDIT", {{"name", "Tarjeta Norte"},
                             {"imageUrl_iOS", folder},
                             {"installments", QVariantList{QVariantMap{{"number", 1}}}}}),
         "Tarjeta Norte", "1 pago sin interés", Logo::Generic, "InstallmentsPicker"},
    };
    QVariantList list;
    for (const Row& r : rows)
        list << r.entry;
    sandbox->scriptOnce("POST", SandboxServer::apiPath("/installments/getInstallments.json"),
                        SandboxReply::json(QVariantMap{{"success", "OK"}, {"data", list}}));

    AvailableCreditCardsController* screen = openIssuerList(100);
    ASSERT_NE(screen, nullptr);
    auto* table = screen->outlet<TableView>("tableView");
    // One row per entry, so no entry is dropped, including the one in another currency.
    ASSERT_EQ(table->numberOfRowsInSection(0), int(std::size(rows)));
    for (int i = 0; i < int(std::size(rows)); ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(r.title.toStdString());
        PaymentMethodCell* cell = rowCell(table, i);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->creditCardTitle()->text(), r.title);
        EXPECT_EQ(cell->creditCardDescription()->text(), r.description);
        // The generic picture shows exactly for the rows expected to use it.
        EXPECT_EQ(cell->genericBankImage()->isVisibleTo(cell), r.logo == Logo::Generic);
        if (r.logo == Logo::Downloaded) {
            EXPECT_TRUE(waitFor([&] { return !cell->creditCardImage()->image().isNull(); }));
        }
        if (r.logo == Logo::None) {
            EXPECT_TRUE(cell->creditCardImage()->image().isNull());
            EXPECT_TRUE(isBlank(cell->grab().toImage(), logoArea(cell)));
        }
    }
    ASSERT_TRUE(sheet()->view()->grab().save(flowScreenshotPath("available_credit_cards_all.png")));

    // Taps each row in turn, checks the screen it opens and the institution it records, then pops
    // back without animation so the next row is tapped from the list.
    for (int i = 0; i < int(std::size(rows)); ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(r.title.toStdString());
        table->tapRowAtIndexPath({0, i});
        settle();
        ViewController* next = sheet()->topViewController();
        ASSERT_NE(next, screen);
        if (r.next == "Device") {
            EXPECT_NE(dynamic_cast<FlowStandIn*>(next), nullptr);
        } else {
            EXPECT_NE(qobject_cast<InstallmentsPickerController*>(next), nullptr);
        }
        // The selected institution carries the tapped entry's type and name.
        EXPECT_EQ(screen->selectedInstitution().value("type"), r.entry.value("type"));
        EXPECT_EQ(screen->selectedInstitution().value("name"), r.entry.value("name"));
        sheet()->popViewControllerAnimated(false);
        settle();
    }
}
