/*
 * Tests for the installments screens of the payment flow, driven through real storyboard scenes on
 * the fixture's window and sheet. The picker sorts an institution's plans into a discount section,
 * a no-interest section and a surcharge section. It also handles manual counts, debit account
 * types and a question about a manual discount. Further tests cover the plain list, the selection
 * shown after a card read, the issuer list and its plan descriptions. Each UI action is followed
 * by settle(). Reaching card reading shows up as shownStandIn() named "Device", and results are
 * read back from the charge's sale and card.
 */
#include "PaymentFlowFixture.h"

#include "model/CreditCard.h"
#include "model/Installment.h"
#include "model/values/Amount.h"
#include "payment/flow/AvailableCreditCardsController.h"
#include "payment/flow/InstallmentOptionTableViewCell.h"
#include "payment/flow/InstallmentTableViewCell.h"
#include "payment/flow/InstallmentsInputViewController.h"
#include "payment/flow/InstallmentsPickerCell.h"
#include "payment/flow/InstallmentsPickerController.h"
#include "payment/flow/InstallmentsSelectionViewController.h"
#include "payment/flow/InstallmentsViewController.h"
#include "payment/flow/InstitutionEntry.h"

#include "platform/ui/TabBarController.h"

#include <QPushButton>

namespace {

// Adds discountPercentage and interestPercentage to extra, overwriting any keys of those names.
// Both are fractions, so planOf(0.1, 0) is the plan that the picker titles "10% DE DESCUENTO SIN
// INTERÉS".
QVariantMap planOf(double discount, double interest, QVariantMap extra = {}) {
    extra.insert("discountPercentage", discount);
    extra.insert("interestPercentage", interest);
    return extra;
}

// An institution of plans 1 and 3 without interest, 6 with a discount, 12 with interest.
QVariantMap institutionOf(QVariantMap plans, QVariantMap extra = {}) {
    // Each default is written back only when extra lacks the key, so a caller can override type,
    // name, index or picture. The installments entry is always replaced by plans.
    extra.insert("type", extra.value("type", "CREDIT"));
    extra.insert("name", extra.value("name", "Banco Prueba"));
    extra.insert("index", extra.value("index", "prueba"));
    // An empty picture URL is the case where the picker falls back to its generic bank picture, as
    // the first test checks.
    extra.insert("imageUrl_iOS", extra.value("imageUrl_iOS", ""));
    extra.insert("installments", plans);
    return extra;
}

// QVariantMap keeps its keys in string order ("1", "12", "3", "6"). The expected {"1", "3"} in the
// first test therefore shows that the picker orders counts numerically, not by this map.
QVariantMap fourPlans() {
    return {
        {"1", planOf(0, 0)}, {"3", planOf(0, 0)}, {"6", planOf(0.1, 0)}, {"12", planOf(0, 0.2)}};
}

} // namespace

// The installments screens with the real picker and lists; only card reading stands in.
class InstallmentsTest : public PaymentFlowTest {
protected:
    // Maps the Payment storyboard's Device scene in standIns_. Reaching card reading can then be
    // checked with shownStandIn() and its name "Device".
    InstallmentsTest() { standIns_ = {{"Payment", "Device"}}; }

    // A charge of the total, then the picker for the institution pushed on its sheet.
    InstallmentsPickerController* openPicker(double total, const QVariantMap& institution) {
        // A failed charge yields null, so the caller's ASSERT_NE stops the test instead of
        // dereferencing.
        if (!charge(total))
            return nullptr;
        // qobject_cast gives null when the scene is not a picker, which again surfaces as a null
        // return.
        auto* picker = qobject_cast<InstallmentsPickerController*>(
            Storyboard::instantiate("Payment", "InstallmentsPicker"));
        if (!picker)
            return nullptr;
        // The institution is handed over before the push and settle(). By the time the caller
        // reads sections(), the screen has been shown with it.
        picker->setSelectedInstitution(institution);
        sheet()->pushViewController(picker, false);
        settle();
        return picker;
    }

    // One name per entry of sections(); an entry that is not a map adds an empty string.
    static QStringList sectionNames(InstallmentsPickerController* picker) {
        QStringList names;
        for (const QVariant& s : picker->sections())
            names << s.toMap().value("name").toString();
        return names;
    }
    // QVariantList::value returns an invalid QVariant past the end, so a missing section compares
    // as an empty list instead of failing out of range.
    static QStringList sectionKeys(InstallmentsPickerController* picker, int section) {
        return picker->sections().value(section).toMap().value("installments").toStringList();
    }
    // Null when the cell at that index path is not an InstallmentsPickerCell.
    static InstallmentsPickerCell* pickerCell(InstallmentsPickerController* picker, int section,
                                              int row) {
        return qobject_cast<InstallmentsPickerCell*>(
            picker->outlet<TableView>("tableView")->cellForRowAtIndexPath({section, row}));
    }
    // settle() lets any push or alert started by the tap finish before the test looks at the
    // screens.
    void tapPickerRow(InstallmentsPickerController* picker, int section, int row) {
        picker->outlet<TableView>("tableView")->tapRowAtIndexPath({section, row});
        settle();
    }
    // The installment count screen on top of everything, if shown.
    InstallmentsInputViewController* shownInput() const {
        // The window's top screen may be a navigation controller wrapping the input, so its own
        // top is taken. The result is null whenever the input is not on top.
        ViewController* top = window->topViewController();
        if (auto* nav = qobject_cast<NavigationController*>(top))
            top = nav->topViewController();
        return qobject_cast<InstallmentsInputViewController*>(top);
    }
    // Dereferences the charge's card without a check, so it needs a charge that has a card.
    CreditCard& card() { return *chargeSale().creditCard(); }
};

// Section order stays discount, no interest, surcharge in every case. Only the order of keys
// inside a section follows orderedKeys when one is given, as in {"3", "1"} from the list 12, 3, 1,
// 6.
TEST_F(InstallmentsTest, PickerSectionsFollowDiscountAndInterestInTheGivenOrder) {
    struct Case {
        const char* name;
        QVariantMap institution;
        QStringList names;
        QList<QStringList> keys;
    } cases[] = {
        {"numeric order",
         institutionOf(fourPlans()),
         {"10% DE DESCUENTO SIN INTERÉS", "SIN INTERES", "CON RECARGO"},
         {{"6"}, {"1", "3"}, {"12"}}},
        {"ordered keys",
         institutionOf(fourPlans(), {{"orderedKeys", QVariantList{"12", "3", "1", "6"}}}),
         {"10% DE DESCUENTO SIN INTERÉS", "SIN INTERES", "CON RECARGO"},
         {{"6"}, {"3", "1"}, {"12"}}},
        // The section title rounds: 0.53 shows 53 here.
        {"rounded discount",
         institutionOf({{"1", planOf(0, 0)}, {"3", planOf(0.53, 0)}}),
         {"53% DE DESCUENTO SIN INTERÉS", "SIN INTERES"},
         {{"3"}, {"1"}}},
        // A text plan is a free count and sits with the plans without interest.
        {"text plan",
         institutionOf({{"1", planOf(0, 0.1)}, {"18", "Consultar"}}),
         {"SIN INTERES", "CON RECARGO"},
         {{"18"}, {"1"}}},
    };
    // Every case opens a fresh charge and picker, and dismisses the root's presented screens at
    // the end so the next case starts clean.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstallmentsPickerController* picker = openPicker(1000, c.institution);
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(sectionNames(picker), c.names);
        for (int s = 0; s < c.keys.size(); ++s)
            EXPECT_EQ(sectionKeys(picker, s), c.keys.at(s));
        // The title is a label named navTitle inside a custom title view, not a plain title
        // string.
        EXPECT_EQ(picker->navigationItem()->titleView()->findChild<QLabel*>("navTitle")->text(),
                  "Cuotas");
        // No logo of its own: the generic picture and the cleaned name.
        EXPECT_EQ(picker->outlet<QLabel>("bankLabel")->text(), "Prueba");
        // Checked with isVisibleTo against the picker's view, so it passes before the window
        // itself is shown.
        EXPECT_TRUE(picker->outlet<QWidget>("genericBank")->isVisibleTo(picker->view()));
        window->rootViewController()->dismissViewControllerAnimated(false);
        settle();
    }
}

// Each section header as shown: the section's name in grey 0.6 on a light, see-through bar
// 24 points high.
TEST_F(InstallmentsTest, PickerSectionHeadersShowGreyNamesOnALightBar) {
    // fourPlans gives three sections, matching the three names checked below.
    InstallmentsPickerController* picker = openPicker(1000, institutionOf(fourPlans()));
    ASSERT_NE(picker, nullptr);
    auto* table = picker->outlet<TableView>("tableView");
    // The grab is in device pixels, so every widget coordinate below is multiplied by its device
    // pixel ratio.
    const QImage shown = picker->view()->grab().toImage();
    const qreal scale = shown.devicePixelRatio();
    const QStringList names = {"10% DE DESCUENTO SIN INTERÉS", "SIN INTERES", "CON RECARGO"};
    for (int section = 0; section < names.size(); ++section) {
        SCOPED_TRACE(section);
        // Headers are looked up by object name, sectionHeader0 to sectionHeader2.
        auto* header = table->findChild<QWidget*>(QStringLiteral("sectionHeader%1").arg(section));
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->height(), 24);
        // The name: the header itself when it is a plain title, else the label in it.
        auto* label = qobject_cast<QLabel*>(header);
        if (!label)
            label = header->findChild<QLabel*>();
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), names.at(section));
        // Compared as ARGB hex strings, so alpha must match as well as the grey.
        EXPECT_EQ(label->palette().color(QPalette::WindowText).name(QColor::HexArgb),
                  QColor::fromRgbF(0.6f, 0.6f, 0.6f).name(QColor::HexArgb));

        // In the picture: the darkest point of the name is the grey of its text, and the bar
        // beside the name is light.
        const QRect area(header->mapTo(picker->view(), QPoint()) * scale, header->size() * scale);
        // The text spans from the label's left edge for the text's own advance width, over the
        // full header height. Only the glyphs are searched, not the whole label.
        const QRect text(label->mapTo(picker->view(), QPoint()) * scale,
                         QSize(int(label->fontMetrics().horizontalAdvance(label->text()) * scale),
                               area.height()));
        // Starts at white (255) and keeps the lowest gray value over the text area.
        int darkest = 255;
        for (int y = text.top(); y <= text.bottom(); ++y)
            for (int x = text.left(); x <= text.right(); ++x)
                darkest = std::min(darkest, qGray(shown.pixel(x, y)));
        // 0.6 of 255 is 153; the margin of 8 allows for antialiased glyph edges.
        EXPECT_NEAR(darkest, 153, 8);
        // A point 4 pixels inside the right edge at mid-height is taken as bar, away from the
        // name.
        const QColor bar = shown.pixelColor(area.right() - 4, area.center().y());
        // On failure the message prints the colour found.
        EXPECT_GE(std::min({bar.red(), bar.green(), bar.blue()}), 240) << bar.name().toStdString();
    }
}

TEST_F(InstallmentsTest, PickerPricesAndTheRecordedPlan) {
    // Plan 3 gains a back-end price, an id and a total cost. Plan 6 loses its discount and gets
    // interest 0.2, a null price and its own name. No discount section is left, so there are two
    // sections.
    QVariantMap plans = fourPlans();
    plans.insert("3", planOf(0, 0, {{"Payment", 210.5}, {"installmentId", 33}, {"CFT", 0.3}}));
    plans.insert("6",
                 planOf(0, 0.2, {{"Payment", QVariant::fromValue(nullptr)}, {"name", "Seis"}}));
    InstallmentsPickerController* picker = openPicker(1000, institutionOf(plans));
    ASSERT_NE(picker, nullptr);
    ASSERT_EQ(sectionKeys(picker, 0), QStringList({"1", "3"}));
    ASSERT_EQ(sectionKeys(picker, 1), QStringList({"6", "12"}));
    // Prices are compared as Amount formats them, not as raw numbers.
    const QString onePrice = Amount::initWithDouble(1000)->getAmount();
    // One payment is singular ("1 pago"); other counts are plural ("3 pagos").
    EXPECT_EQ(pickerCell(picker, 0, 0)->installmentsDetail()->text(), "1 pago");
    EXPECT_EQ(pickerCell(picker, 0, 0)->installmentsPrice()->text(), onePrice);
    EXPECT_EQ(pickerCell(picker, 0, 1)->installmentsDetail()->text(), "3 pagos");
    // Plan 3's own "Payment" of 210.5 is shown instead of 1000 / 3.
    EXPECT_EQ(pickerCell(picker, 0, 1)->installmentsPrice()->text(),
              Amount::initWithDouble(210.5)->getAmount());
    // A null "Payment" takes the formula: 1000 x 1.2 / 6.
    EXPECT_EQ(pickerCell(picker, 1, 0)->installmentsDetail()->text(), "Seis");
    EXPECT_EQ(pickerCell(picker, 1, 0)->installmentsPrice()->text(),
              Amount::initWithDouble(200)->getAmount());

    // The back end's price is shown; the card's is still the formula's.
    tapPickerRow(picker, 0, 1);
    // Choosing a plan goes straight to card reading.
    ASSERT_NE(shownStandIn(), nullptr);
    EXPECT_EQ(shownStandIn()->name(), "Device");
    EXPECT_EQ(card().installments(), 3);
    // The card keeps the computed 1000 / 3, about 333.33, even though the row showed 210.5.
    EXPECT_FLOAT_EQ(card().installmentsPrice(), float(1000.0 / 3));
    // The bank name recorded is the institution's index, "prueba", not its display name.
    EXPECT_EQ(card().bankName(), "prueba");
    // The integer installmentId 33 is recorded as the string "33".
    EXPECT_EQ(chargeSale().installmentId(), "33");
    // Plan 3 has a CFT (0.3), and its choice sets trasladaCFT to 1.
    EXPECT_EQ(chargeSale().customData().value("trasladaCFT"), 1);

    // Back, another plan: the mark follows the plan recorded last.
    sheet()->popViewControllerAnimated(false);
    // Back on the picker with the same charge, so the second choice overwrites what the first
    // recorded.
    settle();
    tapPickerRow(picker, 1, 0);
    // Plan 6 gives 1000 × 1.2 / 6 = 200 as the card's price, with the interest copied onto the
    // card.
    EXPECT_EQ(card().installments(), 6);
    EXPECT_FLOAT_EQ(card().interest(), 0.2f);
    EXPECT_FLOAT_EQ(card().installmentsPrice(), 200.0f);
    // The plan's "name" becomes the sale's payment method name.
    EXPECT_EQ(chargeSale().paymentMethodName(), "Seis");
    // Plan 6 has no CFT, so the mark from plan 3 is removed, not kept.
    EXPECT_FALSE(chargeSale().customData().contains("trasladaCFT"));
}

// Plan "18" is a string, not a map, so its row reads "Manual" and asks for a count.
TEST_F(InstallmentsTest, PickerTextPlanAsksForACount) {
    InstallmentsPickerController* picker =
        openPicker(500, institutionOf({{"1", planOf(0, 0)}, {"18", "Consultar"}}));
    ASSERT_NE(picker, nullptr);
    ASSERT_EQ(sectionKeys(picker, 0), QStringList({"1", "18"}));
    // Total 500 with no discount, so both plans share the no-interest section, in numeric order.
    EXPECT_EQ(pickerCell(picker, 0, 1)->installmentsDetail()->text(), "Manual");
    struct Case {
        const char* typed;
        QString shown;
        int count;
        QString name;
    } cases[] = {
        {"5", "5", 5, "5 pagos"},
        {"40", "36", 36, "36 pagos"},
        // Nothing is one payment; 0 is taken as typed, named one payment.
        {"", "", 1, "1 pago"},
        {"0", "0", 0, "1 pago"},
    };
    // The same picker is reused: each case taps the manual row again and pops card reading at the
    // end.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        tapPickerRow(picker, 0, 1);
        InstallmentsInputViewController* input = shownInput();
        ASSERT_NE(input, nullptr);
        // Counts are capped at 36: typing "40" leaves "36" in the field and records 36.
        EXPECT_EQ(input->limit(), 36);
        auto* field = input->outlet<TextField>("textField");
        // The field takes focus as soon as the input is shown, without a tap.
        EXPECT_TRUE(field->isFirstResponder());
        field->insertText(QString::fromLatin1(c.typed));
        EXPECT_EQ(field->text(), c.shown);
        input->outlet<QPushButton>("continueButton")->click();
        settle();
        // Continue closes the input before card reading is shown.
        EXPECT_EQ(shownInput(), nullptr);
        ASSERT_NE(shownStandIn(), nullptr);
        EXPECT_EQ(card().installments(), c.count);
        // Every typed count records installmentId "1", although neither plan here carries an
        // installmentId.
        EXPECT_EQ(chargeSale().installmentId(), "1");
        EXPECT_EQ(chargeSale().paymentMethodName(), c.name);
        sheet()->popViewControllerAnimated(false);
        settle();
    }
}

// Plan 3 has a 5% discount, so it forms the first section and row (0, 0) is plan 3. The sale
// carries a 10% manual discount, which triggers the question.
TEST_F(InstallmentsTest, PickerPromotionQuestionOverAManualDiscount) {
    struct Case {
        const char* answer;
        bool leaves;        // the picker is popped
        double manual;      // manual discount fraction after the answer
        float cardDiscount; // recorded on the card
        float price;        // one of 3 installments
    } cases[] = {
        {"Cancelar", true, double(0.10f), 0, 0},
        {"Si, agregar promoción", false, double(0.10f), 0.05f, float(900 * 0.95f) / 3},
        {"Quitar descuento manual", false, 0, 0.05f, float(1000 * 0.95f) / 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        InstallmentsPickerController* picker = openPicker(
            1000, institutionOf({{"1", planOf(0, 0)},
                                 {"3", planOf(0.05, 0, {{"installmentId", 33}, {"CFT", 12.5}})}}));
        ASSERT_NE(picker, nullptr);
        // Written as double(0.10f), like the expected values in the cases, so EXPECT_DOUBLE_EQ
        // compares the same value. Set after the picker opens and before the tap.
        chargeSale().setDiscountPercentage(double(0.10f));
        // A card discount of zero is what lets the question appear; a nonzero one skips it, as
        // checked further down.
        card().setDiscount(0);
        tapPickerRow(picker, 0, 0);
        // The alert must be the one the picker keeps as additionalDiscountAlert.
        SystemAlert* alert = shownAlert(picker);
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert, picker->additionalDiscountAlert());
        // The choice marks the plan's id and total cost before the question is answered, and
        // whatever the answer, a cancel too.
        EXPECT_EQ(chargeSale().installmentId(), "33");
        EXPECT_EQ(chargeSale().customData().value("trasladaCFT"), 1);
        EXPECT_TRUE(alert->message().startsWith("La venta ya posee un descuento manual del 10%"));
        ASSERT_TRUE(alert->tapButtonWithTitle(QString::fromUtf8(c.answer)));
        settle();
        EXPECT_DOUBLE_EQ(chargeSale().discountPercentage(), c.manual);
        EXPECT_FLOAT_EQ(card().discount(), c.cardDiscount);
        EXPECT_EQ(chargeSale().installmentId(), "33");
        EXPECT_EQ(chargeSale().customData().value("trasladaCFT"), 1);
        // Only Cancel leaves the picker; the other answers reach card reading.
        if (c.leaves) {
            EXPECT_EQ(sheet()->topViewController(), pickScreen());
        } else {
            ASSERT_NE(shownStandIn(), nullptr);
            // Checked to a cent because of float rounding in the discounted price.
            EXPECT_NEAR(card().installmentsPrice(), c.price, 0.01);
            // A card already discounted is not asked again.
            sheet()->popViewControllerAnimated(false);
            settle();
            // The card now has 0.05 as its discount, so a second choice of the plan skips the
            // question.
            tapPickerRow(picker, 0, 0);
            EXPECT_EQ(shownAlert(picker), nullptr);
            EXPECT_NE(shownStandIn(), nullptr);
        }
        // The sale is cleaned after dismissing, so the next case starts with no discount or marks.
        window->rootViewController()->dismissViewControllerAnimated(false);
        settle();
        chargeSale().cleanSale();
    }
}

// Shown in a tab of tabs that a tab bar presents, the picker is on its own: its cancel drops
// the sale and closes the tabs.
TEST_F(InstallmentsTest, APickerInTabsPresentedByTabsHasACancel) {
    // An item is added so that the cancel can be seen emptying the sale.
    Sale::sharedSale().addItem(Item::init());
    // Two tab bars: the outer one presented by the root, the inner one presented by the outer,
    // holding a navigation controller with the picker.
    auto* outer = new TabBarController();
    outer->setViewControllers({new ViewController()});
    window->rootViewController()->presentViewController(outer, false);
    settle();
    auto* picker = qobject_cast<InstallmentsPickerController*>(
        Storyboard::instantiate("Payment", "InstallmentsPicker"));
    ASSERT_NE(picker, nullptr);
    picker->setSelectedInstitution(institutionOf(fourPlans()));
    auto* inner = new TabBarController();
    inner->setViewControllers({new NavigationController(picker)});
    outer->presentViewController(inner, false);
    settle();
    // In this nesting the picker counts as modal, which is what gives it a Cancel button.
    ASSERT_TRUE(picker->isModal());
    const auto items = picker->navigationItem()->leftBarButtonItems();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.first().title, "Cancelar");
    // Runs the button's action directly instead of clicking a widget.
    items.first().action();
    settle();
    // The whole chain is closed: the outer tab bar has nothing presented any more.
    EXPECT_EQ(outer->presentedViewController(), nullptr);
    EXPECT_TRUE(Sale::sharedSale().items().empty());
}

TEST_F(InstallmentsTest, PickerDebitListsAccountTypesAndCountsNeverZero) {
    // Plan "0" is present to show that a count of zero is never used as a row or a divisor.
    QVariantMap plans{{"1", planOf(0, 0, {{"installmentId", 41}})}, {"0", planOf(0, 0)}};
    // For DEBIT with bankAccountTypes, rows are the account types, not the plans.
    InstallmentsPickerController* picker = openPicker(
        300,
        institutionOf(plans, {{"type", "DEBIT"},
                              {"bankAccountTypes",
                               QVariantList{QVariantMap{{"number", 11}, {"name", "Caja"}},
                                            QVariantMap{{"number", 12}, {"name", "Cuenta"}}}}}));
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(picker->isDebitCard());
    auto* table = picker->outlet<TableView>("tableView");
    // One section with one row per account type, whatever the number of plans.
    ASSERT_EQ(table->numberOfSections(), 1);
    ASSERT_EQ(table->numberOfRowsInSection(0), 2);
    EXPECT_EQ(pickerCell(picker, 0, 0)->installmentsDetail()->text(), "Caja");
    EXPECT_EQ(pickerCell(picker, 0, 1)->installmentsDetail()->text(), "Cuenta");
    // The first account's price is no division by its index.
    EXPECT_EQ(pickerCell(picker, 0, 0)->installmentsPrice()->text(),
              Amount::initWithDouble(300)->getAmount());
    // Choosing "Cuenta" records its number 12 as bankId, and plan 1's id 41 as installmentId.
    tapPickerRow(picker, 0, 1);
    ASSERT_NE(shownStandIn(), nullptr);
    EXPECT_EQ(chargeSale().bankId(), "12");
    EXPECT_EQ(chargeSale().installmentId(), "41");
    // Debit always pays once here: count 1 and the full 300.
    EXPECT_EQ(card().installments(), 1);
    EXPECT_FLOAT_EQ(card().installmentsPrice(), 300.0f);
}

TEST_F(InstallmentsTest, PaymentMethodCardRowLeadsThroughThePickerToCardReading) {
    PickPaymentMethodController* screen = charge(1000);
    ASSERT_NE(screen, nullptr);
    // "Banco Sur" comes from the sandbox server's card list for this charge.
    ASSERT_TRUE(tapRow(screen, "Banco Sur"));
    settle();
    auto* picker = qobject_cast<InstallmentsPickerController*>(sheet()->topViewController());
    ASSERT_NE(picker, nullptr);
    // The back end's order, the discounted plan first, the text plan with those without interest.
    EXPECT_EQ(sectionKeys(picker, 0), QStringList({"1"}));
    EXPECT_EQ(sectionKeys(picker, 1), QStringList({"3", "18"}));
    // Section 0 is titled by the 10% discount of its single plan, 1.
    EXPECT_EQ(sectionNames(picker)[0], "10% DE DESCUENTO SIN INTERÉS");
    EXPECT_EQ(sectionKeys(picker, 2), QStringList({"12"}));
    // Waits for the bank picture to load so the saved screenshot includes it.
    ASSERT_TRUE(waitFor([&] { return !card().bankImage().isNull(); }));
    ASSERT_TRUE(sheet()->view()->grab().save(flowScreenshotPath("installments_picker.png")));
    // Row (2, 0) is plan 12, the surcharge section's only plan, with id "112".
    tapPickerRow(picker, 2, 0);
    ASSERT_NE(shownStandIn(), nullptr);
    EXPECT_EQ(card().installments(), 12);
    EXPECT_EQ(chargeSale().installmentId(), "112");

    // A list of options goes to the plain list.
    sheet()->popToRootViewControllerAnimated(false);
    settle();
    ASSERT_TRUE(tapRow(screen, "Tarjeta Norte"));
    settle();
    auto* list = qobject_cast<InstallmentsViewController*>(sheet()->topViewController());
    ASSERT_NE(list, nullptr);
    // This institution's entry yields a list of two options instead of a plan map.
    EXPECT_EQ(list->dataSource().size(), 2);
    ASSERT_TRUE(sheet()->view()->grab().save(flowScreenshotPath("installments_list.png")));
}

// The list is fed directly with two named counts and an empty map.
TEST_F(InstallmentsTest, PlainListRecordsTheCountOfTheRow) {
    PickPaymentMethodController* screen = charge(100);
    ASSERT_NE(screen, nullptr);
    auto* list = qobject_cast<InstallmentsViewController*>(
        Storyboard::instantiate("Installments", "InstallmentsViewController"));
    ASSERT_NE(list, nullptr);
    // The empty map still makes a row, with an empty title.
    list->setupDataSourceFromArray({QVariantMap{{"name", "1 cuota"}, {"number", 1}},
                                    QVariantMap{{"name", "6 cuotas"}, {"number", 6}},
                                    QVariantMap{}});
    sheet()->pushViewController(list, false);
    settle();
    EXPECT_EQ(list->navigationItem()->title(), "Cuotas");
    auto* table = list->outlet<TableView>("tableView");
    // Three rows, one per array entry including the empty one.
    ASSERT_EQ(table->numberOfRowsInSection(0), 3);
    auto title = [&](int row) {
        return qobject_cast<InstallmentTableViewCell*>(table->cellForRowAtIndexPath({0, row}))
            ->titleLabel()
            ->text();
    };
    EXPECT_EQ(title(0), "1 cuota");
    EXPECT_EQ(title(1), "6 cuotas");
    EXPECT_EQ(title(2), "");
    struct Case {
        int row;
        int count;
    } cases[] = {{1, 6}, {2, 0}}; // an option without a count records none
    // Each tap reaches card reading, which is popped before the next row.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        table->tapRowAtIndexPath({0, c.row});
        settle();
        ASSERT_NE(shownStandIn(), nullptr);
        EXPECT_EQ(card().installments(), c.count);
        sheet()->popViewControllerAnimated(false);
        settle();
    }
}

// ---------------------------------------------------------------- selection after the read

class InstallmentsSelectionTest : public InstallmentsTest {
protected:
    // What the selection's completion reported: how often it ran, whether the host had nothing
    // presented at that moment, and the option it gave.
    struct Answer {
        int calls = 0;
        bool screenGone = false;
        std::shared_ptr<Installment> option;
    };

    // The selection presented over a host screen, as the card-reading screen does.
    InstallmentsSelectionViewController* present(const QVariant& data, const QString& number,
                                                 int mode, bool custom, Answer& answer,
                                                 const QString& bankPicture = {}) {
        auto card = std::make_shared<CreditCard>();
        card->setNumber(number);
        card->setBankImageURL(bankPicture);
        host_ = window->rootViewController();
        InstallmentsSelectionViewController::presentOnViewController(
            host_, data, card, mode, custom,
            [&answer, this](ViewController*, std::shared_ptr<Installment> option) {
                ++answer.calls;
                answer.option = std::move(option);
                // host_ is a QPointer, so a deleted host reads as null and screenGone stays false.
                answer.screenGone = host_ && !host_->presentedViewController();
            });
        settle();
        auto* nav = qobject_cast<NavigationController*>(host_->presentedViewController());
        return nav ? qobject_cast<InstallmentsSelectionViewController*>(nav->topViewController())
                   : nullptr;
    }
    // Each row's name label, in table order.
    static QStringList names(InstallmentsSelectionViewController* screen) {
        QStringList list;
        for (const auto& cell : screen->rows())
            list << cell->nameLabel()->text();
        return list;
    }
    QPointer<ViewController> host_;
};

TEST_F(InstallmentsSelectionTest, RowsInCountOrderWithTheManualRowLast) {
    // Keys are given out of order and only plan 12 has a name. Rows come out by count, plain
    // counts named as payments, and with custom set the manual row is last.
    const QVariantMap plans{{"12", QVariantMap{{"name", "12 cuotas"}, {"installmentId", "A12"}}},
                            {"1", QVariantMap{{"installmentId", "A1"}}},
                            {"3", QVariantMap{{"installmentId", "A3"}}}};
    Answer answer;
    auto* screen = present(plans, "450000******0010", 0, true, answer);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(names(screen),
              QStringList({"1 pago", "3 pagos", "12 cuotas", "Ingresar manualmente"}));
    EXPECT_EQ(screen->navigationItem()->title(), "Selecciona una cuota");
    // The card number is masked to its last four digits.
    EXPECT_EQ(screen->outlet<QLabel>("paymentOptionLabel")->text(), "****0010");
    // The manual row has no amount.
    EXPECT_FALSE(screen->rows().last()->amountLabel()->isVisibleTo(screen->rows().last()));
    // No bank picture to show: the number starts at the margin, in line with the rows.
    EXPECT_FALSE(screen->outlet<QWidget>("paymentOptionImageView")->isVisibleTo(screen->view()));
    // 16 is the margin the number starts at when there is no picture.
    EXPECT_EQ(screen->outlet<QLabel>("paymentOptionLabel")->x(), 16);
    ASSERT_TRUE(screen->navigationController()->view()->grab().save(
        flowScreenshotPath("installments_selection.png")));

    // Row 1 is plan 3, since the rows are sorted by count.
    screen->outlet<TableView>("tableView")->tapRowAtIndexPath({0, 1});
    settle();
    // The completion runs once, after the screen has been dismissed.
    ASSERT_EQ(answer.calls, 1);
    EXPECT_TRUE(answer.screenGone);
    ASSERT_TRUE(answer.option);
    EXPECT_EQ(answer.option->number(), 3);
    EXPECT_EQ(answer.option->identifier(), "A3");
}

// The manual row with a typed count. A count over 36 is capped, nothing is one payment, and zero
// is kept. The identifier is plan "1"'s, or empty without plans. The last case cancels instead.
TEST_F(InstallmentsSelectionTest, TypedCountAndCancel) {
    struct Case {
        const char* name;
        QVariant data;
        const char* typed; // null: cancel
        int number;
        QString identifier;
    } cases[] = {
        {"typed", QVariantMap{{"1", QVariantMap{{"installmentId", "A1"}}}}, "40", 36, "A1"},
        {"emptied", QVariantMap{{"1", QVariantMap{{"installmentId", "A1"}}}}, "", 1, "A1"},
        {"zero", QVariantMap{{"1", QVariantMap{{"installmentId", "A1"}}}}, "0", 0, "A1"},
        {"no option rows", QVariantMap{}, "7", 7, QString()},
        {"cancel", QVariantMap{{"1", QVariantMap{}}}, nullptr, 0, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Answer answer;
        auto* screen = present(c.data, "1234", 0, true, answer);
        ASSERT_NE(screen, nullptr);
        // A null typed string means the cancel case.
        if (!c.typed) {
            const auto items = screen->navigationItem()->leftBarButtonItems();
            ASSERT_EQ(items.size(), 1);
            EXPECT_EQ(items.first().title, "Cancelar");
            items.first().action();
            // The completion waits for the dismissal, so nothing is reported before settle().
            EXPECT_EQ(answer.calls, 0); // only once the screen is gone
            settle();
            EXPECT_EQ(answer.calls, 1);
            EXPECT_TRUE(answer.screenGone);
            // A cancel reports no option at all.
            EXPECT_FALSE(answer.option);
            continue;
        }
        auto* table = screen->outlet<TableView>("tableView");
        // The manual row is always the last one, even with no option rows.
        table->tapRowAtIndexPath({0, table->numberOfRowsInSection(0) - 1});
        settle();
        auto* input = qobject_cast<InstallmentsInputViewController*>(
            screen->navigationController()->topViewController());
        ASSERT_NE(input, nullptr);
        auto* field = input->outlet<TextField>("textField");
        // Typing and deleting a digit first leaves the field empty before the case's text.
        field->insertText("9");
        field->deleteBackward();
        field->insertText(QString::fromLatin1(c.typed));
        input->outlet<QPushButton>("continueButton")->click();
        settle();
        ASSERT_EQ(answer.calls, 1);
        EXPECT_TRUE(answer.screenGone);
        ASSERT_TRUE(answer.option);
        EXPECT_EQ(answer.option->number(), c.number);
        EXPECT_EQ(answer.option->identifier(), c.identifier);
        // Zero is named like one payment: "1 pago".
        EXPECT_EQ(answer.option->name(),
                  c.number <= 1 ? "1 pago" : QString("%1 pagos").arg(c.number));
    }
}

TEST_F(InstallmentsSelectionTest, AccountTypesAndMaskedNumbers) {
    Answer answer;
    // A list instead of a map, with mode 1, gives account rows named by "name" and titled
    // "Seleccionar cuenta". With custom false there is no manual row.
    auto* screen = present(QVariantList{QVariantMap{{"installmentId", "11"}, {"name", "Caja"}},
                                        QVariantMap{{"installmentId", "12"}, {"name", "Cuenta"}}},
                           "XXXXXXXXXXXX0010", 1, false, answer);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->navigationItem()->title(), "Seleccionar cuenta");
    EXPECT_EQ(names(screen), QStringList({"Caja", "Cuenta"}));
    EXPECT_EQ(screen->outlet<QLabel>("paymentOptionLabel")->text(), "****0010");
    // Numbers masked with * or X show "****" and their last four digits. A plain ten-digit number
    // is shown whole after "****".
    const std::pair<const char*, const char*> masks[] = {
        {"450000******0010", "****0010"},
        {"XXXXXXXXXXXX0010", "****0010"},
        {"4500000010", "****4500000010"},
    };
    for (const auto& [number, shown] : masks) {
        // The previous selection is dismissed before the next one is presented; answer is reused
        // since no completion is awaited.
        window->rootViewController()->dismissViewControllerAnimated(false);
        settle();
        auto* other = present(QVariantMap{}, number, 0, false, answer);
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->outlet<QLabel>("paymentOptionLabel")->text(), shown) << number;
    }
}

// A card with a bank picture shows it in front of its number, once loaded.
TEST_F(InstallmentsSelectionTest, BankPictureBeforeTheNumber) {
    Answer answer;
    // The picture is served by the sandbox server, so its loading is real.
    auto* screen = present(QVariantMap{}, "450000******0010", 0, false, answer,
                           sandbox->baseUrl() + "/images/banco-sur.png");
    ASSERT_NE(screen, nullptr);
    auto* picture = screen->outlet<ImageView>("paymentOptionImageView");
    EXPECT_TRUE(picture->isVisibleTo(screen->view()));
    // The number's label is checked only after the picture has loaded, when it must start to the
    // right of it.
    ASSERT_TRUE(waitFor([picture] { return !picture->image().isNull(); }));
    EXPECT_GT(screen->outlet<QLabel>("paymentOptionLabel")->x(), picture->geometry().right());
}

// The promotion rows of a host's charge show its price in the charge's own currency, not in
// the application's.
TEST_F(InstallmentsSelectionTest, PromotionRowsShowTheChargesCurrency) {
    // Two currencies are configured: code 484 with symbol "$", and code 840 with symbol "USD".
    AccountSettings::instance().setCurrencies(
        {QVariantMap{{"code", "484"}, {"symbol", "$"}, {"es", "Pesos"}},
         QVariantMap{{"code", "840"}, {"symbol", "USD"}, {"es", "Dólares"}}});
    // The application is reset to pesos, while the charge below is in currency 840.
    Currency::instance()->reset(); // the application in pesos
    TarvelloSDK::sharedSDK().chargeAmountCurrency(120, "840", &host, completions.completion());
    settle();
    PickPaymentMethodController* pick = pickScreen();
    ASSERT_NE(pick, nullptr);
    // The payment method screen is used as host once its loading indicator is gone.
    waitFor([&] { return !pick->isDisplayingActivityIndicator(); });
    settle();
    // Both plans carry a PromotionId; only plan 3 has an amount, 40.5.
    const QVariantMap plans{
        {"1", QVariantMap{{"installmentId", "A1"}, {"PromotionId", "P1"}, {"CFT", 0}}},
        {"3",
         QVariantMap{
             {"installmentId", "A3"}, {"PromotionId", "P3"}, {"CFT", 12.5}, {"amount", 40.5}}}};
    auto card = std::make_shared<CreditCard>();
    card->setNumber("450000******0010");
    Answer answer;
    InstallmentsSelectionViewController::presentOnViewController(
        pick, plans, card, 0, false,
        [&answer](ViewController*, std::shared_ptr<Installment> option) {
            ++answer.calls;
            answer.option = std::move(option);
        });
    settle();
    auto* nav = qobject_cast<NavigationController*>(pick->presentedViewController());
    ASSERT_NE(nav, nullptr);
    auto* screen = qobject_cast<InstallmentsSelectionViewController*>(nav->topViewController());
    ASSERT_NE(screen, nullptr);
    // custom is false, so only the two plan rows are shown.
    ASSERT_EQ(screen->rows().size(), 2);
    InstallmentOptionTableViewCell* promotion = screen->rows().at(1);
    EXPECT_EQ(promotion->nameLabel()->text(), "3 pagos");
    EXPECT_TRUE(promotion->amountLabel()->isVisibleTo(promotion));
    // 40.5 shown with the charge's "USD" symbol, not the application's "$".
    EXPECT_EQ(promotion->amountLabel()->text(), "USD 40.50");
    EXPECT_EQ(promotion->CFTLabel()->text(), "12.5%");
}

// ---------------------------------------------------------------- issuer choice

TEST(InstallmentsPlanDescription, BestPlanOfAnInstitution) {
    // Cases mirrored from the picker's rules. Without a discount, the highest count without
    // interest is named. If none above 1 is without interest, the highest count is named with a
    // surcharge. With a discount, the highest discounted count is named. Here the discount is
    // truncated, not rounded. With plan 1 alone, no plans, or only a plan above 1 with interest,
    // the text is about one payment.
    struct Case {
        const char* name;
        QVariantMap plans;
        QString text;
    } cases[] = {
        {"6 without, 12 with",
         {{"1", planOf(0, 0)}, {"3", planOf(0, 0)}, {"6", planOf(0, 0)}, {"12", planOf(0, 0.2)}},
         "Hasta 6 cuotas sin interés"},
        {"all with",
         {{"1", planOf(0, 0.1)}, {"3", planOf(0, 0.1)}, {"6", planOf(0, 0.1)}},
         "Hasta 6 cuotas con recargo"},
        {"plan 1 not examined",
         {{"1", planOf(0, 0)}, {"3", planOf(0, 0.1)}},
         "Hasta 3 cuotas con recargo"},
        {"with, without, with",
         {{"1", planOf(0, 0)}, {"3", planOf(0, 0.1)}, {"6", planOf(0, 0)}, {"12", planOf(0, 0.1)}},
         "Hasta 6 cuotas sin interés"},
        {"discount",
         {{"1", planOf(0.1, 0)},
          {"3", planOf(0.1, 0)},
          {"6", planOf(0.1, 0)},
          {"12", planOf(0, 0)}},
         "10% de descuento y 6 cuotas"},
        // Truncated here: 0.53 shows 52.
        {"truncated discount",
         {{"1", planOf(0, 0)}, {"3", planOf(0.53, 0)}},
         "52% de descuento y 3 cuotas"},
        {"only plan 1", {{"1", planOf(0, 0)}}, "1 pago sin interés"},
        {"only plan 1 with", {{"1", planOf(0, 0.1)}}, "1 pago con recargo"},
        {"only plan 6", {{"6", planOf(0, 0.1)}}, "1 pago sin interés"},
        {"none", {}, "1 pago sin interés"},
    };
    // Plans go through institutionOf, so every case carries the default type, name and index.
    for (const Case& c : cases)
        EXPECT_EQ(AvailableCreditCardsController::planDescription(institutionOf(c.plans)), c.text)
            << c.name;
}

TEST(InstallmentsPlanDescription, DisplayNames) {
    // A leading "Banco " or "Banco" and a trailing " Bank" are dropped, keeping the rest's case
    // ("Bancosur" gives "sur"). A non-empty shortName wins; an empty one is ignored.
    const std::pair<QVariantMap, QString> cases[] = {
        {{{"name", "Banco Norte"}}, "Norte"},
        {{{"name", "Sur Bank"}}, "Sur"},
        {{{"name", "Bancosur"}}, "sur"},
        {{{"name", "Banco Norte"}, {"shortName", ""}}, "Norte"},
        {{{"name", "Banco Norte"}, {"shortName", "BN"}}, "BN"},
    };
    for (const auto& [entry, name] : cases)
        EXPECT_EQ(InstitutionEntry::displayName(entry), name);
}

class AvailableCreditCardsTest : public InstallmentsTest {
protected:
    // With reload, the cached list of cards is cleared so the screen has to ask the server again.
    // The returned screen has already finished loading.
    AvailableCreditCardsController* openIssuers(double total, bool reload) {
        if (!charge(total))
            return nullptr;
        if (reload)
            chargeCards().setList(std::nullopt);
        auto* screen = qobject_cast<AvailableCreditCardsController*>(
            Storyboard::instantiate("Payment", "AvailableCreditCards"));
        screen->setSale(chargeSalePointer());
        sheet()->pushViewController(screen, false);
        waitFor([&] { return !screen->isDisplayingActivityIndicator(); });
        settle();
        return screen;
    }
    // The credit card title of every row in section 0, in order.
    static QStringList titles(AvailableCreditCardsController* screen) {
        QStringList list;
        auto* table = screen->outlet<TableView>("tableView");
        for (int row = 0; row < table->numberOfRowsInSection(0); ++row)
            list << qobject_cast<PaymentMethodCell*>(table->cellForRowAtIndexPath({0, row}))
                        ->creditCardTitle()
                        ->text();
        return list;
    }
    // The row is found by its shown title.
    void tapIssuer(AvailableCreditCardsController* screen, const QString& title) {
        screen->outlet<TableView>("tableView")
            ->tapRowAtIndexPath({0, int(titles(screen).indexOf(title))});
        settle();
    }
};

TEST_F(AvailableCreditCardsTest, ListsTheInstitutionsAndGoesOnByTheirPlans) {
    // Requests to the installments list are counted on the sandbox server.
    const QString path = SandboxServer::apiPath("/installments/getInstallments.json");
    AvailableCreditCardsController* screen = openIssuers(1234.56, true);
    ASSERT_NE(screen, nullptr);
    // Two requests by now; the last one carries the total as "1234.56".
    ASSERT_EQ(sandbox->requestsTo(path).size(), 2);
    EXPECT_EQ(sandbox->requestsTo(path).last().field("total"), "1234.56");
    EXPECT_EQ(screen->navigationItem()->title(), "Elija la tarjeta");
    const QStringList shown = titles(screen);
    // Every entry of the list, by its display name (cash has none).
    ASSERT_EQ(shown, QStringList({"", "Link de pago", "Sur", "Visa Crédito", "Tarjeta Norte",
                                  "Débito Maestro", "of the South"}));
    ASSERT_TRUE(sheet()->view()->grab().save(flowScreenshotPath("available_credit_cards.png")));

    // One plan: straight to card reading with its count.
    tapIssuer(screen, "Visa Crédito");
    ASSERT_NE(shownStandIn(), nullptr);
    EXPECT_EQ(chargeSale().installmentId(), "20");
    EXPECT_EQ(card().installments(), 1);
    sheet()->popViewControllerAnimated(false);
    settle();
    // Several: the picker, given the institution.
    tapIssuer(screen, "Sur");
    auto* picker = qobject_cast<InstallmentsPickerController*>(sheet()->topViewController());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->selectedInstitution().value("name"), "Banco Sur");
    sheet()->popViewControllerAnimated(false);
    settle();

    // A list already there is shown without asking again.
    sheet()->popViewControllerAnimated(false);
    settle();
    // A new issuer screen, without a sale, still shows the cached list; the request count stays at
    // 2.
    auto* again = qobject_cast<AvailableCreditCardsController*>(
        Storyboard::instantiate("Payment", "AvailableCreditCards"));
    sheet()->pushViewController(again, false);
    settle();
    EXPECT_EQ(sandbox->requestsTo(path).size(), 2);
    EXPECT_EQ(titles(again), shown);
}

TEST_F(AvailableCreditCardsTest, AForcedCountMustBeOffered) {
    struct Case {
        int forced;
        bool retry;
        // Sur offers 3 but not 6. A forced 6 either fails the charge (no retry) or shows an alert
        // and stays (retry).
        QString next; // "Device", "alert" or "canceled"
    } cases[] = {
        {3, false, "Device"},
        {6, false, "canceled"},
        {6, true, "alert"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.forced);
        // Completions are cleared so each case sees only its own result.
        completions.calls.clear();
        TarvelloSDK::sharedSDK().setRetryOnDenied(c.retry);
        AvailableCreditCardsController* screen = openIssuers(100, false);
        ASSERT_NE(screen, nullptr);
        // The forced count is set after the list is loaded and before the tap.
        chargeSale().setForceInstallments(c.forced);
        tapIssuer(screen, "Sur");
        if (c.next == "Device") {
            ASSERT_NE(shownStandIn(), nullptr);
            EXPECT_EQ(card().installments(), c.forced);
        } else if (c.next == "alert") {
            ASSERT_NE(shownAlert(screen), nullptr);
            EXPECT_EQ(shownAlert(screen)->message(),
                      "La cantidad de cuotas seleccionada no está disponible");
            shownAlert(screen)->tapButtonWithTitle("OK");
            settle();
            EXPECT_EQ(sheet()->topViewController(), screen);
        } else {
            ASSERT_EQ(completions.calls.size(), 1);
            EXPECT_FALSE(completions.calls[0].success);
            // The failure carries a TarvelloError with code 1004 and the same message as the
            // alert.
            const auto error = completions.calls[0].result.value("error").value<TarvelloError>();
            EXPECT_EQ(error.code, 1004);
            EXPECT_EQ(error.description, "La cantidad de cuotas seleccionada no está disponible");
        }
        // Every presented screen is dismissed and the sale cleaned before the next case.
        while (!window->presentedViewControllers().isEmpty())
            window->rootViewController()->dismissViewControllerAnimated(false);
        settle();
        chargeSale().cleanSale();
    }
    // retryOnDenied is left at true after the loop.
    TarvelloSDK::sharedSDK().setRetryOnDenied(true);
}

// Any answer but an "OK" is a failed connection: its own message is not shown.
TEST_F(AvailableCreditCardsTest, ARefusedListIsAFailureAndLeaves) {
    const QString path = SandboxServer::apiPath("/installments/getInstallments.json");
    PickPaymentMethodController* pick = charge(50);
    ASSERT_NE(pick, nullptr);
    struct Case {
        const char* name;
        SandboxReply reply;
    } cases[] = {
        {"odd success",
         SandboxReply::json(QVariantMap{{"success", "ERROR"}, {"data", QVariantList{}}})},
        {"refusal with a message", SandboxReply::failure(500, "Sin planes para el monto")},
        {"connection lost", SandboxReply::dropped()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The scripted reply answers only the next request to the path.
        sandbox->scriptOnce("POST", path, c.reply);
        // Clearing the list forces the new screen to make that request.
        chargeCards().setList(std::nullopt);
        auto* screen = qobject_cast<AvailableCreditCardsController*>(
            Storyboard::instantiate("Payment", "AvailableCreditCards"));
        sheet()->pushViewController(screen, false);
        ASSERT_TRUE(waitFor([&] { return shownAlert(screen) != nullptr; }));
        EXPECT_EQ(shownAlert(screen)->message(),
                  "Hubo un problema con la conexión. Por favor asegúrate que tu conexión a "
                  "internet funciona correctamente e intenta nuevamente.");
        EXPECT_TRUE(waitFor([&] { return !screen->isDisplayingActivityIndicator(); }));
        // After a refused reply the list stays unset, so a later screen asks again.
        EXPECT_FALSE(chargeCards().list().has_value());
        shownAlert(screen)->tapButtonWithTitle("OK");
        settle();
        // OK on the alert leaves the issuer screen and returns to the payment method screen.
        EXPECT_EQ(sheet()->topViewController(), pick);
    }
}
