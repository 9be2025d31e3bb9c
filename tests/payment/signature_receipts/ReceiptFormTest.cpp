/*
 * Tests for the buyer data form shown after a card payment, run against a sandbox back end and a
 * test clock. Each test opens the form through open(), which builds it from the storyboard, sets
 * the sale, an optional buyer record and the receipt type, and presents it in a new navigation
 * controller over the host. SetUp replaces the storyboard's payment-done screen with
 * ResultStandIn, so `result` shows whether the form moved on and with which sale. The tests then
 * drive the form through fields, keyboard bar, return key, pickers, swipes and tour steps. They
 * check the requests the sandbox recorded and the state of the form and sale.
 */
#include "SignatureReceiptFixture.h"
#include "payment/signature_receipts/SendReceiptDataController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Services.h"
#include "platform/ui/SlidingViewController.h"
#include "platform/ui/View.h"
#include "sandbox/routes/ImageRoutes.h"
#include "support/AmountKeypadStandIn.h"
#include "support/FixedCameras.h"
#include "support/PlaceholderFrames.h"
#include "ui_kit/PhoneTextField.h"

#include <QListView>
#include <QTest>
#include <QWindow>

namespace {

struct ResultStandIn : ViewController, SaleReceiver {
    std::shared_ptr<Sale> received;
    void setSale(std::shared_ptr<Sale> sale) override { received = std::move(sale); }
};

// A picture source that hands back a fixed photo.
struct PhotoSource : ImageSource {
    QImage photo;
    int picks = 0;
    // Calls the completion at once, inside pickImage itself, with the same fixed photo each time;
    // `picks` counts how many times the form asked.
    void pickImage(QWidget*, std::function<void(const QImage&)> completion) override {
        ++picks;
        completion(photo);
    }
};

class ReceiptFormTest : public SignatureReceiptTest {
protected:
    // The registered factory makes a new ResultStandIn on every instantiation, and `result`
    // follows the latest one. Because it is a QPointer, it also turns null if that screen is
    // deleted.
    void SetUp() override {
        SignatureReceiptTest::SetUp();
        Storyboard::registerViewController(QString(SignatureReceiptScreens::paymentDone.storyboard),
                                           QString(SignatureReceiptScreens::paymentDone.identifier),
                                           [this] {
                                               result = new ResultStandIn();
                                               return result.data();
                                           });
    }
    // Removes the screen registration and clears the image source and camera services before the
    // base teardown. Otherwise a source or camera set by one test would still be installed for the
    // next.
    void TearDown() override {
        Storyboard::removeViewController(QString(SignatureReceiptScreens::paymentDone.storyboard),
                                         QString(SignatureReceiptScreens::paymentDone.identifier));
        Services::set<ImageSource>(nullptr);
        Services::set<CameraDevices>(nullptr);
        SignatureReceiptTest::TearDown();
    }
    // The sale, record and receipt type are set before the form is presented. The zero clock
    // advance then runs whatever is already due. `navigation` is replaced on each call, so
    // alertOver(navigation) and tapSend refer to the latest form. Tests pass receiptType 1 for the
    // recharge form.
    SendReceiptDataController* open(std::shared_ptr<Sale> sale,
                                    std::optional<QVariantMap> record = std::nullopt,
                                    int receiptType = 0) {
        auto* form = qobject_cast<SendReceiptDataController*>(
            Storyboard::instantiate(SignatureReceiptScreens::receiptData));
        form->setSale(std::move(sale));
        form->setBuyerDic(record);
        form->setReceiptType(receiptType);
        navigation = new NavigationController(form);
        host->presentViewController(navigation, false);
        clock->advance(0);
        return form;
    }
    void waitForCountries() {
        // The country list lives in the Buyers singleton, so it stays filled across forms. The
        // three drained rounds let the form apply the list once it arrives.
        ASSERT_TRUE(settle([] { return !Buyers::instance().countriesList().isEmpty(); }));
        drain(3);
    }
    static void type(SendReceiptDataController* form, const char* field, const QString& text) {
        // Sets the text directly, without key events; only the recharge test types through
        // QTest::keyClicks.
        form->field(QLatin1String(field))->setText(text);
    }
    // The name of the field being edited, empty when none is.
    static QString editing(SendReceiptDataController* form) {
        // objectFirstResponder() is null when no field is editing, which gives the empty name.
        TextField* field = form->objectFirstResponder();
        return field ? field->objectName() : QString();
    }
    static QPushButton* barItem(SendReceiptDataController* form, const char* name) {
        // Looks the button up by object name among the toolbar's children; the result is null if
        // no such button exists.
        return form->numberToolbar()->findChild<QPushButton*>(QLatin1String(name));
    }
    static bool barShown(SendReceiptDataController* form) {
        // isVisibleTo asks whether the bar would show given the form's view, independent of
        // whether the window itself is on screen.
        return form->numberToolbar()->isVisibleTo(form->view());
    }
    static void tapSend(SendReceiptDataController* form) {
        // Runs the first right bar item's action, the same path as tapping Send, rather than
        // calling sendReceipt() directly.
        form->navigationItem()->rightBarButtonItems().first().action();
    }
    void reveal(SendReceiptDataController* form) {
        form->view()->findChild<QPushButton*>("hideMoreInfoButton")->click();
        // The 10 ms past kRevealMs lets the reveal animation finish before the test looks at the
        // revealed fields.
        clock->advance(SendReceiptDataController::kRevealMs + 10);
    }
    NavigationController* navigation = nullptr;
    QPointer<ResultStandIn> result;
};

TEST_F(ReceiptFormTest, ACardSaleIsSavedWithTheTypedData) {
    // The holder name shows how the name field is built: the slash and the run of blanks each
    // become one space and each word is title-cased, so "GOMEZ/ANA   MARIA" becomes "Gomez Ana
    // Maria".
    auto sale = cardSale(120, "GOMEZ/ANA   MARIA");
    sale->creditCard()->setIdNumber("11222333");
    sale->creditCard()->setIdType("DNI");
    // The merchant's country code is set before the form opens, so the country field can default
    // to it.
    User::instance().setCountryCode("MX");
    SendReceiptDataController* form = open(sale);
    EXPECT_EQ(form->field("firstName")->text(), "Gomez Ana Maria");
    waitForCountries();
    EXPECT_EQ(form->field("country")->text(), "México"); // the merchant's country
    // showMoreInfo() is called directly, so no clock advance is needed before typing into the
    // revealed fields.
    form->showMoreInfo();
    type(form, "emailAddress", "ana@mail.com");
    // Sent as "20333444": the dash and dot are stripped from the id number.
    type(form, "personalId", "20-333.444");
    // Typed as day/month/year and sent as year-month-day, so "29/02/1992" goes out as
    // "1992-02-29".
    type(form, "birthdate", "29/02/1992");
    type(form, "address", "Reforma 10");
    type(form, "city", "CDMX");
    type(form, "zipCode", "06600");
    // The phone field takes its digits through setFormattedText, and the same digits are expected
    // back in the save.
    static_cast<PhoneTextField*>(form->field("phone"))->setFormattedText("5512345678");
    form->sendReceipt();
    ASSERT_TRUE(settle([&] { return result != nullptr; }));
    const QList<SandboxRequest> saves = requestsTo("/buyers/saveBuyer.json");
    ASSERT_EQ(saves.size(), 1);
    const SandboxRequest& save = saves.first();
    // buyerId "0" is expected because no record was given. The province is whatever the state
    // field shows. The id type comes from the card, not from a typed field.
    const QList<QPair<const char*, QString>> expected{
        {"buyerId", "0"},
        {"email", "ana@mail.com"},
        {"fullName", "Gomez Ana Maria"},
        {"address", "Reforma 10"},
        {"province", form->field("state")->text()},
        {"city", "CDMX"},
        {"zipCode", "06600"},
        {"countryId", "2"},
        {"birthdate", "1992-02-29"},
        {"phone", "5512345678"},
        {"identificationNumber", "20333444"},
        {"identificationType", "DNI"},
        {"saleId", sale->saleId()},
        {"userId", userId},
        {"token", token},
        {"deleteImage", "true"},
    };
    // Streaming the name after each check makes a failure say which field differed.
    for (const auto& [name, value] : expected)
        EXPECT_EQ(save.field(QLatin1String(name)), value) << name;
    EXPECT_FALSE(save.file("buyerImage")); // no picture: the 17th value is none
    ASSERT_TRUE(result->received);
    EXPECT_TRUE(result->received->receiptSent());
    // The sandbox records the e-mail on the sale itself, keyed by the sale id as a number.
    EXPECT_EQ(sandbox.state().sale(sale->saleId().toLongLong())->data.value("receiptEmail"),
              "ana@mail.com");
    // The rebuilt record names the buyer the back end made.
    EXPECT_NE(form->buyerDic()->value("buyerId").toString(), "0");
}

// The countries are asked as the form comes on view: its loading cover grows from the middle,
// caption and spinner whole.
TEST_F(ReceiptFormTest, TheCountriesLoadUnderAGrowingCover) {
    SendReceiptDataController* form = open(cardSale(120));
    // The cover is checked right after open(), while the countries request is still in flight.
    expectCoverGrows(form->mainView(), "buyer_form");
    waitForCountries();
}

// The chosen row of a wheel shown under the form, in its middle.
static bool chosenInTheMiddle(QListView* wheel) {
    // The chosen row counts as centred when its middle is within half a row of the viewport's
    // middle. For example, with 40-pixel rows and a viewport centre at y 100, any row centre from
    // 80 to 120 passes. An invalid current index gives an invalid rect, which fails.
    const QRect chosen = wheel->visualRect(wheel->currentIndex());
    return chosen.isValid() &&
           std::abs(chosen.center().y() - wheel->viewport()->rect().center().y()) <=
               chosen.height() / 2;
}

// The birth date is turned on wheels of day, month and year, and the country on its wheel,
// each with its chosen row in the middle as the field is edited.
TEST_F(ReceiptFormTest, TheBirthDateAndTheCountryOnWheels) {
    // A fixed window size gives the wheels a known height, so their centring can be checked.
    window.widget()->resize(320, 568);
    SendReceiptDataController* form = open(cardSale(120));
    waitForCountries();
    reveal(form);
    form->field("birthdate")->becomeFirstResponder();
    // Draining lets the date picker come up as the field's input view before it is looked up.
    drain(3);
    auto* date = form->view()->findChild<QWidget*>("datePicker");
    ASSERT_TRUE(date->isVisible());
    auto* wheels = date->findChild<PickerView*>();
    ASSERT_NE(wheels, nullptr);
    ASSERT_EQ(wheels->numberOfComponents(), 3);
    for (QListView* wheel : wheels->findChildren<QListView*>())
        EXPECT_TRUE(chosenInTheMiddle(wheel)) << wheel->objectName().toStdString();
    // With no birth date typed, the field takes the wheels' starting date.
    EXPECT_EQ(form->field("birthdate")->text(), "01/01/2000");
    // Searches from the selected row forward, up to 40 rows, for a row with that title, and
    // returns -1 if none is found. Starting at the selection means the row found is at or after
    // the current one.
    const auto rowShowing = [&](int component, const QString& title) {
        const int chosen = wheels->selectedRowInComponent(component);
        for (int row = chosen; row < chosen + 40; ++row)
            if (wheels->titleForRow(row, component) == title)
                return row;
        return -1;
    };
    // The 31st, then February: the day turns back to the month's last (2000 is a leap year).
    wheels->pickRow(rowShowing(0, "31"), 0);
    EXPECT_EQ(form->field("birthdate")->text(), "31/01/2000");
    wheels->pickRow(rowShowing(1, "febrero"), 1);
    EXPECT_EQ(form->field("birthdate")->text(), "29/02/2000");
    // 2000 was a leap year and 2001 is not, so the day turns back from 29 to 28 when the year
    // changes.
    wheels->pickRow(rowShowing(2, "2001"), 2);
    EXPECT_EQ(form->field("birthdate")->text(), "28/02/2001");

    form->field("country")->becomeFirstResponder();
    drain(3);
    ASSERT_TRUE(form->countryPicker()->isVisible());
    auto* countries = form->countryPicker()->findChild<QListView*>();
    ASSERT_NE(countries, nullptr);
    EXPECT_TRUE(chosenInTheMiddle(countries));
    // The wheel's current row must hold the same country name the field shows.
    EXPECT_EQ(countries->model()->data(countries->currentIndex()).toString(),
              form->field("country")->text());
}

TEST_F(ReceiptFormTest, ARefusedOrLostSaveMovesOnNotSent) {
    // Two ways the save can fail: a server error and a connection dropped with no reply.
    // scriptOnce means only the next save request gets that reply.
    for (const SandboxReply& reply :
         {SandboxReply::failure(500, "Error interno"), SandboxReply::dropped()}) {
        sandbox->scriptOnce("POST", SandboxServer::apiPath("/buyers/saveBuyer.json"), reply);
        auto sale = cardSale(120);
        SendReceiptDataController* form = open(sale);
        type(form, "emailAddress", "ana@mail.com");
        form->sendReceipt();
        // Even with a failed save the form moves on, with the same sale object.
        ASSERT_TRUE(settle([&] { return result && result->received == sale; }));
        EXPECT_FALSE(sale->receiptSent());
        // Dismissing and draining before the next round means the next open() starts from an empty
        // screen stack.
        host->dismissViewControllerAnimated(false);
        drain(5);
    }
}

TEST_F(ReceiptFormTest, MissingOrInvalidDataSendsNothing) {
    struct Case {
        const char* name;
        const char* email;
        bool alert; // else the invalid e-mail tip
    };
    // The cases show the order of the checks. An empty or malformed e-mail gives the tip even when
    // the name is missing. Only a valid e-mail with no name gives the alert.
    const Case cases[] = {
        {"", "", false},
        {"", "ana@mail.com", true},
        {"", "ana@", false},
        {"Ana", "ana@mail.com otra@mail.com", false},
    };
    auto sale = Sale::init();
    // A record with a buyerId is passed, so the form is not treated as a new card buyer. All cases
    // reuse this one form.
    SendReceiptDataController* form = open(sale, QVariantMap{{"buyerId", "7"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.email);
        type(form, "firstName", QString::fromUtf8(c.name));
        type(form, "emailAddress", QString::fromUtf8(c.email));
        form->sendReceipt();
        drain(2);
        SystemAlert* alert = alertOver(navigation);
        // In every case exactly one of the alert and the tip appears, never both.
        EXPECT_EQ(alert != nullptr, c.alert);
        EXPECT_EQ(form->isInvalidEmailTipShown(), !c.alert);
        if (alert) {
            EXPECT_EQ(alert->message(), "Debes completar el nombre, apellido y la dirección de "
                                        "e-mail del cliente para poder enviarle el recibo");
            alert->tapButtonWithTitle("OK");
            // Forty drained rounds let the alert finish closing before the next case types into
            // the form.
            drain(40);
        }
    }
    drain();
    // None of the four cases reached the back end.
    EXPECT_TRUE(requestsTo("/buyers/saveBuyer.json").isEmpty());
}

// Blanks typed around the address do not reach the back end; two addresses are refused.
TEST_F(ReceiptFormTest, TheEMailGoesTrimmed) {
    struct Case {
        const char* typed;
        const char* sent; // none: refused with the tip
    };
    // Blanks at either end are trimmed. Two addresses separated by one or more blanks, or by a
    // comma, are refused.
    const Case cases[] = {
        {"ana@mail.com", "ana@mail.com"},        {" ana@mail.com", "ana@mail.com"},
        {"ana@mail.com ", "ana@mail.com"},       {"  ana@mail.com   ", "ana@mail.com"},
        {"ana@mail.com otra@mail.com", nullptr}, {"ana@mail.com  otra@mail.com", nullptr},
        {"ana@mail.com,otra@mail.com", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        auto sale = cardSale(80);
        SendReceiptDataController* form = open(sale);
        type(form, "emailAddress", QString::fromUtf8(c.typed));
        // Sent through the bar item, the same path a merchant's tap takes.
        tapSend(form);
        if (c.sent) {
            ASSERT_TRUE(settle([&] { return result && result->received == sale; }));
            EXPECT_EQ(requestsTo("/buyers/saveBuyer.json").last().field("email"), c.sent);
            EXPECT_TRUE(sale->receiptSent());
        } else {
            drain(5);
            EXPECT_TRUE(form->isInvalidEmailTipShown());
            EXPECT_FALSE(result && result->received == sale);
        }
        host->dismissViewControllerAnimated(false);
        drain(5);
    }
    // Only the four trimmed cases were saved; the three refused ones made no request.
    EXPECT_EQ(requestsTo("/buyers/saveBuyer.json").size(), 4);
}

TEST_F(ReceiptFormTest, TheKeyboardBarWalksTheFieldsInOrder) {
    // The record carries a name and e-mail, so the form opens compact with the e-mail field
    // editing.
    SendReceiptDataController* form = open(Sale::init(), QVariantMap{{"buyerId", "7"},
                                                                     {"fullName", "Ana Diaz"},
                                                                     {"email", "ana@mail.com"},
                                                                     {"countryId", "3"}});
    waitForCountries();
    // Scrolling is off while a field is editing and comes back once editing ends.
    EXPECT_FALSE(form->isScrollEnabled());
    // The compact form: the e-mail, then the name, which ends it.
    EXPECT_EQ(editing(form), "emailAddress");
    EXPECT_TRUE(barShown(form));
    EXPECT_FALSE(barItem(form, "previousButton")->isEnabled());
    EXPECT_TRUE(barItem(form, "nextButton")->isEnabled());
    // The Done item carries the Spanish "Listo".
    EXPECT_EQ(barItem(form, "numberToolbarDone")->text(), "Listo");
    barItem(form, "nextButton")->click();
    EXPECT_EQ(editing(form), "firstName");
    EXPECT_TRUE(barItem(form, "previousButton")->isEnabled());
    EXPECT_FALSE(barItem(form, "nextButton")->isEnabled());
    barItem(form, "previousButton")->click();
    EXPECT_EQ(editing(form), "emailAddress");
    barItem(form, "numberToolbarDone")->click();
    EXPECT_EQ(editing(form), "");
    EXPECT_FALSE(barShown(form));
    EXPECT_TRUE(form->isScrollEnabled());

    // Every field of the whole form, the hidden last name left out; the input view of each.
    reveal(form);
    form->field("emailAddress")->becomeFirstResponder();
    struct Step {
        const char* field;
        const char* inputView;
    };
    // The expected order after the e-mail, with the input view each field should show. A null
    // entry means neither picker is showing.
    const Step forward[] = {
        {"firstName", nullptr},      {"personalId", nullptr},
        {"birthdate", "datePicker"}, {"address", nullptr},
        {"city", nullptr},           {"state", nullptr}, // Chile has no province list
        {"zipCode", nullptr},        {"country", "countryPicker"},
        {"phone", nullptr}};
    QStringList visited;
    for (const Step& step : forward) {
        SCOPED_TRACE(step.field);
        ASSERT_TRUE(barItem(form, "nextButton")->isEnabled());
        barItem(form, "nextButton")->click();
        EXPECT_EQ(editing(form), step.field);
        EXPECT_TRUE(barShown(form));
        // For each step, only the picker named in that step may be visible. statePicker stays
        // hidden throughout, because this record's country has no province list.
        for (const char* input : {"datePicker", "countryPicker", "statePicker"})
            EXPECT_EQ(form->view()->findChild<QWidget*>(input)->isVisibleTo(form->view()),
                      step.inputView && qstrcmp(step.inputView, input) == 0)
                << input;
        visited << editing(form);
    }
    EXPECT_FALSE(barItem(form, "nextButton")->isEnabled()); // the phone ends the form
    // The last visited field is the one editing now. Walking back from index size-2 to 0 takes
    // eight clicks, from the phone back to the name.
    for (qsizetype i = visited.size() - 2; i >= 0; --i) {
        barItem(form, "previousButton")->click();
        EXPECT_EQ(editing(form), visited[i]);
    }
    // One more previous-click goes from the name to the e-mail, where the whole form starts.
    barItem(form, "previousButton")->click();
    EXPECT_EQ(editing(form), "emailAddress");
    // The return key moves on as the next item does, from the phone round to the e-mail.
    form->field("phone")->becomeFirstResponder();
    // From the last field, Return wraps round to the first field instead of sending.
    QTest::keyClick(form->field("phone"), Qt::Key_Return);
    EXPECT_EQ(editing(form), "emailAddress");
    QTest::keyClick(form->field("emailAddress"), Qt::Key_Return);
    EXPECT_EQ(editing(form), "firstName");
    // Return on these fields only moves the focus; it never sends.
    EXPECT_TRUE(requestsTo("/buyers/saveBuyer.json").isEmpty());
}

TEST_F(ReceiptFormTest, TheReturnKeyOnALastFieldSends) {
    struct Case {
        const char* field;
        bool expanded;
        const char* movesTo; // none: the receipt is sent
    };
    // Return sends from the compact form's name field and from the birth date in the expanded
    // form. In the expanded form, Return on the name only moves on to the id.
    const Case cases[] = {
        {"firstName", false, nullptr},
        {"birthdate", true, nullptr},
        {"firstName", true, "personalId"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        auto sale = cardSale(60);
        SendReceiptDataController* form = open(sale);
        type(form, "emailAddress", "ana@mail.com");
        if (c.expanded)
            reveal(form);
        form->field(QLatin1String(c.field))->becomeFirstResponder();
        QTest::keyClick(form->field(QLatin1String(c.field)), Qt::Key_Return);
        if (c.movesTo) {
            EXPECT_EQ(editing(form), c.movesTo);
            // Draining makes sure no delayed send follows the move.
            drain(5);
            EXPECT_FALSE(result && result->received == sale);
        } else {
            EXPECT_EQ(editing(form), "");
            ASSERT_TRUE(settle([&] { return result && result->received == sale; }));
        }
        host->dismissViewControllerAnimated(false);
        drain(5);
    }
    // Only the two sending cases reached the back end.
    EXPECT_EQ(requestsTo("/buyers/saveBuyer.json").size(), 2);
}

TEST_F(ReceiptFormTest, ANewCardBuyersEMailHasNoBarUntilTheMoreData) {
    // A card sale with no record is a new buyer, and the form starts editing the e-mail.
    SendReceiptDataController* form = open(cardSale(120));
    waitForCountries();
    EXPECT_EQ(editing(form), "emailAddress");
    // While the form is compact, the new buyer's e-mail has no keyboard bar.
    EXPECT_FALSE(barShown(form));
    form->field("firstName")->becomeFirstResponder();
    EXPECT_TRUE(barShown(form));
    // A tap on the form's background ends editing.
    QTest::mouseClick(form->view()->findChild<QWidget*>("itemsView"), Qt::LeftButton, {},
                      QPoint(4, 4));
    EXPECT_EQ(editing(form), "");
    EXPECT_TRUE(form->isScrollEnabled());
    reveal(form);
    // After the reveal, the same e-mail field does show the bar.
    form->field("emailAddress")->becomeFirstResponder();
    EXPECT_TRUE(barShown(form));
}

TEST_F(ReceiptFormTest, CountriesAreAskedOnceAndTheRecordPicksItsRow) {
    // The first form fills the shared list; the second form must reuse it.
    SendReceiptDataController* first = open(Sale::init());
    waitForCountries();
    // The cover fades out once the countries are in.
    EXPECT_TRUE(settle([&] { return !first->isDisplayingActivityIndicator(); }));
    host->dismissViewControllerAnimated(false);
    drain(40);

    SendReceiptDataController* form =
        open(Sale::init(), QVariantMap{{"buyerId", "9"}, {"countryId", 3}, {"fullName", "Ana"}});
    drain(5);
    // Only one countries request was made across both forms.
    EXPECT_EQ(requestsTo("/buyers/getCountries.json").size(), 1);
    EXPECT_EQ(form->countryPicker()->numberOfRowsInComponent(0), 300);
    EXPECT_EQ(form->countryPicker()->selectedRowInComponent(0), 152);
    EXPECT_EQ(form->field("country")->text(), "Chile");

    // A country picked by hand goes back to the record's once the image picker has closed.
    auto photos = std::make_shared<PhotoSource>();
    photos->photo = QImage(640, 480, QImage::Format_RGB32);
    photos->photo.fill(Qt::darkCyan);
    Services::set<ImageSource>(photos);
    // With a camera available, the form offers a sheet to choose between camera and albums.
    Services::set<CameraDevices>(std::make_shared<FixedCameras>(true));
    form->countryPicker()->pickRow(99, 0); // Argentina
    EXPECT_EQ(form->field("country")->text(), "Argentina");
    form->addPicture();
    // The camera is asked off the main thread: the sheet follows its answer.
    ASSERT_TRUE(settle([&] { return alertOver(navigation) != nullptr; }));
    SystemAlert* sheet = alertOver(navigation);
    // Choosing the albums reaches PhotoSource, which answers at once with the fixed photo.
    EXPECT_TRUE(sheet->tapButtonWithTitle("Seleccionar de mis albums"));
    drain(40);
    // The picture is redrawn off the main thread.
    ASSERT_TRUE(settle([&] { return !form->userPicture()->image().isNull(); }));
    // After the picker closes, the country returns to the record's row, undoing the hand-picked
    // one.
    EXPECT_EQ(form->field("country")->text(), "Chile");
    EXPECT_EQ(form->countryPicker()->selectedRowInComponent(0), 152);
    // The 640×480 photo is redrawn as a 400×400 picture.
    EXPECT_EQ(form->userPicture()->image().size(), QSize(400, 400));

    type(form, "emailAddress", "ana@mail.com");
    form->sendReceipt();
    ASSERT_TRUE(settle([&] { return result != nullptr; }));
    const SandboxRequest save = requestsTo("/buyers/saveBuyer.json").first();
    ASSERT_TRUE(save.file("buyerImage"));
    EXPECT_EQ(QImage::fromData(save.file("buyerImage")->content).size(), QSize(400, 400));
    // With a picture on the form, the saved image is kept rather than deleted.
    EXPECT_EQ(save.field("deleteImage"), "false");
    // The save carries the record's country, not the one picked by hand before the picker opened.
    EXPECT_EQ(save.field("countryId"), "3");
    EXPECT_EQ(requestsTo("/buyers/getCountries.json").size(), 1);
}

// A photo put on the form while the buyer's old picture is still on its way stays, and is the
// one sent: the old picture, held back by the back end, does not replace it when it comes.
TEST_F(ReceiptFormTest, APhotoPutOnTheFormWhileTheBuyersPictureLoadsStaysAndIsSent) {
    // How long the sandbox holds back the buyer's old picture.
    constexpr int kHeldMs = 1500;
    ASSERT_TRUE(readPlaceholderFrames());
    const QString path = QStringLiteral("/images/buyers/9.png");
    // The old picture is scripted with a delay, so it is still in flight when the photo is put on.
    sandbox->script("GET", path,
                    SandboxReply::raw(ImageRoutes::drawnPicture("buyers/9.png", "PNG"), "image/png")
                        .withDelay(kHeldMs));
    auto photos = std::make_shared<PhotoSource>();
    photos->photo = QImage(640, 480, QImage::Format_RGB32);
    photos->photo.fill(Qt::darkCyan);
    Services::set<ImageSource>(photos);
    Services::set<CameraDevices>(std::make_shared<FixedCameras>(false)); // the album at once
    SendReceiptDataController* form =
        open(cardSale(80), QVariantMap{{"buyerId", "9"},
                                       {"fullName", "Ana"},
                                       {"email", "ana@mail.com"},
                                       {"buyerImageUrl", sandbox.baseUrl() + path}});
    ASSERT_TRUE(form->userPicture()->isAnimating()); // the buyer's picture is on its way
    // Waiting until the sandbox has the request makes sure the photo arrives while the old picture
    // is really in flight.
    ASSERT_TRUE(settle([&] { return sandbox->requestsTo(path).size() == 1; }));
    form->addPicture();
    // PhotoSource answers at once; the form's redraw to 400×400 is what the test waits for.
    ASSERT_TRUE(settle([&] { return form->userPicture()->image().size() == QSize(400, 400); }));
    // The condition never holds, so this just keeps events running for the hold time plus 500 ms,
    // long enough for the delayed reply to land.
    waitUntil([] { return false; }, kHeldMs + 500); // the old picture's time to come
    drain(5);
    EXPECT_EQ(form->userPicture()->image().size(), QSize(400, 400));
    // The picture keeps its 78×78 frame at the top-left of its parent.
    EXPECT_EQ(form->userPicture()->geometry(), QRect(0, 0, 78, 78));
    EXPECT_TRUE(form->view()->findChild<QLabel*>("userPictureFrame")->isVisibleTo(form->view()));

    form->sendReceipt();
    ASSERT_TRUE(settle([&] { return result != nullptr; }));
    const SandboxRequest save = requestsTo("/buyers/saveBuyer.json").first();
    ASSERT_TRUE(save.file("buyerImage"));
    const QImage sent = QImage::fromData(save.file("buyerImage")->content);
    EXPECT_EQ(sent.size(), QSize(400, 400));
    // The centre pixel keeps the photo's fill colour, so the sent picture is the photo and not the
    // buyer's old one.
    EXPECT_EQ(sent.pixelColor(200, 200), QColor(Qt::darkCyan));
}

TEST_F(ReceiptFormTest, AFailedCountriesRequestTakesTheOverlayAway) {
    // Only the first countries request fails.
    sandbox->scriptOnce("POST", SandboxServer::apiPath("/buyers/getCountries.json"),
                        SandboxReply::failure(500, "Error"));
    SendReceiptDataController* form = open(Sale::init());
    // The cover is up while the countries are awaited.
    EXPECT_TRUE(form->isDisplayingActivityIndicator());
    ASSERT_TRUE(settle([&] { return !form->isDisplayingActivityIndicator(); }));
    // A failed request leaves the shared list empty.
    EXPECT_TRUE(Buyers::instance().countriesList().isEmpty());
}

// A picture source without a camera whose picker the merchant closes.
struct ClosedPicker : ImageSource {
    // Answers at once with a null image, which the form takes as the picker being closed without a
    // choice.
    void pickImage(QWidget*, std::function<void(const QImage&)> completion) override {
        completion(QImage());
    }
};

TEST_F(ReceiptFormTest, TheTourWalksThePictureTheNamesAndTheMoreData) {
    // The amount and catalog tours are turned off before the form opens; the form's own tour is
    // then expected at its first step.
    AccountSettings::instance().setTutorialAmount(false);
    AccountSettings::instance().setTutorialCatalog(false);
    Services::set<ImageSource>(std::make_shared<ClosedPicker>());
    SendReceiptDataController* form = open(cardSale(120));
    waitForCountries();
    ASSERT_EQ(form->tutorialStep(), 1);
    ASSERT_TRUE(form->tutorialNavBar());
    // Only the picture is usable in the first step.
    EXPECT_FALSE(form->field("emailAddress")->isEnabled());
    EXPECT_TRUE(form->view()->findChild<QPushButton*>("userPictureButton")->isEnabled());

    // The picture step moves on even though no image was chosen.
    form->view()->findChild<QPushButton*>("userPictureButton")->click(); // picker closed
    ASSERT_TRUE(settle([&] { return form->tutorialStep() == 2; }));
    EXPECT_EQ(form->tutorialHint()->label()->text(),
              "Completando el nombre y el email de tu cliente podrás enviarle el recibo "
              "electrónico, y guardar sus datos para futuras compras");
    EXPECT_FALSE(form->view()->findChild<QPushButton*>("userPictureButton")->isEnabled());
    // The return key on the name moves the tour on instead of sending.
    // In the more-data step the bar's own way in stays bright and anything else in it dims.
    auto* bar = form->view()->findChild<QWidget*>("hideMoreInfoView");
    auto* moreButton = form->view()->findChild<QPushButton*>("hideMoreInfoButton");
    // An extra label put on the bar shows how the tour dims the bar's other children.
    auto* caption = new QLabel(QStringLiteral("MÁS DATOS"), bar);
    caption->show();
    // textFieldShouldReturn is called directly, with the same effect the return key has.
    form->textFieldShouldReturn(form->field("firstName"));
    ASSERT_EQ(form->tutorialStep(), 3);
    EXPECT_TRUE(requestsTo("/buyers/saveBuyer.json").isEmpty());
    // After the fade, the caption is dimmed to kDimFactor, while the more-data button and the bar
    // itself stay fully opaque.
    clock->advance(TutorialHint::kFadeMs);
    EXPECT_EQ(View::alpha(caption), TutorialHint::kDimFactor);
    EXPECT_EQ(View::alpha(moreButton), 1.0);
    EXPECT_TRUE(moreButton->isEnabled());
    EXPECT_EQ(View::alpha(bar), 1.0);

    // The reveal scrolls to the end by itself, which moves the tour on.
    form->showMoreInfo();
    clock->advance(SendReceiptDataController::kRevealMs + 10);
    // The reveal alone does not move the tour on; the automatic scroll that follows it does.
    EXPECT_EQ(form->tutorialStep(), 3);
    clock->advance(SendReceiptDataController::kScrollAfterRevealMs + 10);
    EXPECT_EQ(form->tutorialStep(), 4);
    // In step 4 the dimmed caption is back to full opacity.
    EXPECT_EQ(View::alpha(caption), 1.0);

    type(form, "emailAddress", "ana@mail.com");
    form->sendReceipt();
    // Sending ends the tour at once, before the save is answered.
    EXPECT_EQ(form->tutorialStep(), 0);
    ASSERT_TRUE(settle([&] { return result != nullptr; }));
    EXPECT_FALSE(AccountSettings::instance().tutorialCatalog()); // sending records nothing
}

TEST_F(ReceiptFormTest, TheNameAndEMailStepEndsOnTheFormsLastFieldOrTheEMailsDone) {
    enum class Way { ReturnOnName, DoneOnEMail, BackgroundOnEMail, DoneOnName };
    struct Case {
        const char* name;
        Way way;
        bool movesOn;
    };
    // Leaving the name with Return, or the e-mail with Done or a background tap, moves the tour to
    // step 3. Done on the name keeps it at step 2.
    const Case cases[] = {{"return key on the name", Way::ReturnOnName, true},
                          {"done on the e-mail", Way::DoneOnEMail, true},
                          {"background tap on the e-mail", Way::BackgroundOnEMail, true},
                          {"done on the name", Way::DoneOnName, false}};
    Services::set<ImageSource>(std::make_shared<ClosedPicker>());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset on every round, so each new form starts its tour at step 1.
        AccountSettings::instance().setTutorialAmount(false);
        SendReceiptDataController* form = open(cardSale(120));
        waitForCountries();
        form->view()->findChild<QPushButton*>("userPictureButton")->click(); // picker closed
        ASSERT_EQ(form->tutorialStep(), 2);
        TextField* field = form->field(
            c.way == Way::ReturnOnName || c.way == Way::DoneOnName ? "firstName" : "emailAddress");
        field->becomeFirstResponder();
        EXPECT_EQ(form->tutorialStep(), 2); // beginning to edit only hides the bubble
        switch (c.way) {
        case Way::ReturnOnName:
            QTest::keyClick(field, Qt::Key_Return);
            break;
        case Way::DoneOnEMail:
        case Way::DoneOnName:
            barItem(form, "numberToolbarDone")->click();
            break;
        case Way::BackgroundOnEMail:
            QTest::mouseClick(form->view()->findChild<QWidget*>("itemsView"), Qt::LeftButton, {},
                              QPoint(4, 4));
            break;
        }
        // Each way, including Done on the name, ends editing.
        EXPECT_FALSE(field->isFirstResponder());
        EXPECT_EQ(form->tutorialStep(), c.movesOn ? 3 : 2);
        drain(5);
        // Ending the step never sends the receipt.
        EXPECT_TRUE(requestsTo("/buyers/saveBuyer.json").isEmpty());
        host->dismissViewControllerAnimated(false);
        drain(5);
    }
}

TEST_F(ReceiptFormTest, SendingInTheFirstStepEndsTheTourAtOnce) {
    AccountSettings::instance().setTutorialAmount(false);
    SendReceiptDataController* form = open(cardSale(120));
    waitForCountries();
    ASSERT_EQ(form->tutorialStep(), 1);
    // Held in a QPointer, so the check below stays valid if the form deletes the hint.
    QPointer<TutorialHint> hint = form->tutorialHint();
    type(form, "emailAddress", "ana@mail.com");
    form->sendReceipt();
    EXPECT_EQ(form->tutorialStep(), 0);
    // The hint passes if it was deleted or merely hidden.
    EXPECT_TRUE(!hint || !hint->isVisible());
    // The tour's navigation bar is taken off the navigation controller's view.
    EXPECT_TRUE(settle([&] { return !navigation->view()->findChild<TutorialNavBar*>(); }));
}

// Cancel sends nothing and leaves the sale as it was; in a flow the operation the back end
// approved ends it as done (never as cancelled), and nothing is sent afterwards.
TEST_F(ReceiptFormTest, CancelInAFlowEndsItWithTheOperationAndSendsNothing) {
    // Both a sale and a refund are cancelled. The host's records are cleared on each round so the
    // counts belong to this round alone.
    for (TrxType kind : {TrxType::Sale, TrxType::Refund}) {
        SCOPED_TRACE(int(kind));
        host->payments.clear();
        host->operations.clear();
        auto sale = cardSale(120);
        sale->setTrxType(kind);
        SendReceiptDataController* form = open(sale);
        waitForCountries();
        type(form, "emailAddress", "ana@mail.com");
        auto* cancel = form->view()->findChild<QPushButton*>("cancelButton");
        ASSERT_TRUE(cancel);
        EXPECT_EQ(cancel->text(), "Cancelar");
        cancel->click();
        EXPECT_FALSE(form->objectFirstResponder());
        // Cancelling reports a sale as a payment and a refund as an operation.
        EXPECT_EQ(host->payments.size(), kind == TrxType::Sale ? 1 : 0);
        EXPECT_EQ(host->operations.size(), kind == TrxType::Sale ? 0 : 1);
        // Send and a second cancel after the first cancel change nothing. The flow ends exactly
        // once and no save is made.
        tapSend(form);
        cancel->click();
        drain(10);
        EXPECT_EQ(host->ends(), 1);
        EXPECT_TRUE(requestsTo("/buyers/saveBuyer.json").isEmpty());
        EXPECT_FALSE(sale->receiptSent());
        // No payment-done screen was ever instantiated.
        EXPECT_FALSE(result);
        host->dismissViewControllerAnimated(false);
        drain(3);
    }
}

// In the application cancel brings the merchant back to the sale entry, sending nothing.
TEST_F(ReceiptFormTest, CancelInTheApplicationGoesBackToTheSaleEntry) {
    // Builds the application's own stack: the amount keypad at the root of a navigation controller
    // inside a sliding controller. The form is pushed over the keypad, not presented over the
    // host.
    auto* keypad = new AmountKeypadStandIn();
    auto* sliding = new SlidingViewController();
    navigation = new NavigationController(keypad);
    sliding->setTopViewController(navigation);
    window.setRootViewController(sliding);
    clock->advance(0);
    auto* form = qobject_cast<SendReceiptDataController*>(
        Storyboard::instantiate(SignatureReceiptScreens::receiptData));
    auto sale = cardSale(120);
    form->setSale(sale);
    navigation->pushViewController(form, false);
    clock->advance(0);
    waitForCountries();
    type(form, "emailAddress", "ana@mail.com");
    form->view()->findChild<QPushButton*>("cancelButton")->click();
    // Advancing by the transition time lets the pop finish.
    clock->advance(ViewController::kTransitionMs);
    // Cancel pops back to the keypad, leaving it as the only controller.
    EXPECT_EQ(navigation->viewControllers().size(), 1);
    EXPECT_EQ(navigation->topViewController(), keypad);
    drain(5);
    EXPECT_TRUE(requestsTo("/buyers/saveBuyer.json").isEmpty());
    EXPECT_FALSE(sale->receiptSent());
    EXPECT_FALSE(result);
}

// An answer that fills nothing leaves the list empty, and the next appearance asks again; once
// filled, appearances ask no more.
TEST_F(ReceiptFormTest, CountriesAreAskedOnEveryAppearanceUntilTheListIsFilled) {
    // The first countries answer succeeds but carries an empty list.
    sandbox->scriptOnce(
        "POST", SandboxServer::apiPath("/buyers/getCountries.json"),
        SandboxReply::json(QVariantMap{{"success", "OK"}, {"data", QVariantList{}}}));
    SendReceiptDataController* form = open(Sale::init());
    // Waiting for the cover to go too makes sure the empty answer has been handled.
    ASSERT_TRUE(settle([&] {
        return requestsTo("/buyers/getCountries.json").size() == 1 &&
               !form->isDisplayingActivityIndicator();
    }));
    EXPECT_TRUE(Buyers::instance().countriesList().isEmpty());
    // Pushing and popping another screen makes the form appear again without opening a new one.
    auto appearAgain = [&] {
        navigation->pushViewController(new ViewController(), false);
        navigation->popViewControllerAnimated(false);
        clock->advance(0);
    };
    appearAgain();
    waitForCountries();
    // The second appearance asked again and this time filled the list.
    EXPECT_EQ(requestsTo("/buyers/getCountries.json").size(), 2);
    EXPECT_FALSE(form->field("country")->text().isEmpty());
    appearAgain();
    drain(5);
    // With the list filled, a third appearance makes no request.
    EXPECT_EQ(requestsTo("/buyers/getCountries.json").size(), 2);
}

// The recharge form asks for the e-mail alone and runs the tour too: the picture, the e-mail
// and, as the form has no more-data bar, straight on to sending.
TEST_F(ReceiptFormTest, TheRechargeFormRunsTheTourToo) {
    AccountSettings::instance().setTutorialAmount(false);
    Services::set<ImageSource>(std::make_shared<ClosedPicker>());
    SendReceiptDataController* form = open(cardSale(120), std::nullopt, 1);
    // The recharge id is set after open() but before the countries arrive.
    form->setRechargeId(QStringLiteral("R-9"));
    waitForCountries();
    ASSERT_EQ(form->tutorialStep(), 1);
    EXPECT_TRUE(form->tutorialNavBar());
    // The recharge form shows neither the name field nor any of the more-data views.
    for (const char* gone : {"firstName", "moreFieldsView", "hideMoreInfoView"})
        EXPECT_FALSE(form->view()->findChild<QWidget*>(gone)->isVisibleTo(form->view())) << gone;
    auto* pictureButton = form->view()->findChild<QPushButton*>("userPictureButton");
    ASSERT_TRUE(pictureButton->isVisibleTo(form->view()));
    pictureButton->click(); // picker closed
    ASSERT_TRUE(settle([&] { return form->tutorialStep() == 2; }));
    TextField* email = form->field("emailAddress");
    email->becomeFirstResponder();
    // The e-mail is typed with real key events.
    QTest::keyClicks(email, "ana@mail.com");
    QTest::mouseClick(form->view()->findChild<QWidget*>("itemsView"), Qt::LeftButton, {},
                      QPoint(4, 4));
    // The background tap ends the e-mail step, and the tour goes straight to step 4.
    EXPECT_EQ(form->tutorialStep(), 4);
    EXPECT_EQ(form->tutorialHint()->label()->text(),
              "Al enviar el recibo los datos del cliente serán recordados para futuras compras");
    EXPECT_TRUE(email->isEnabled());
    tapSend(form);
    EXPECT_EQ(form->tutorialStep(), 0);
    ASSERT_TRUE(settle([&] { return result != nullptr; }));
    // A recharge receipt goes to the vouchers endpoint with the recharge id, and no buyer is
    // saved.
    ASSERT_EQ(requestsTo("/vouchers").size(), 1);
    EXPECT_EQ(requestsTo("/vouchers").first().field("email"), "ana@mail.com");
    EXPECT_EQ(requestsTo("/vouchers").first().field("refillId"), "R-9");
    EXPECT_TRUE(requestsTo("/buyers/saveBuyer.json").isEmpty());
}

// A swipe down on the form, pressed, dragged and released through the window as a finger would,
// reveals the more-data fields as the button does, wherever on the form it starts. A tap, a
// swipe up, a sideways drag or a short one leaves them hidden; the recharge form keeps only the
// e-mail.
TEST_F(ReceiptFormTest, ASwipeDownOnTheFormRevealsTheMoreData) {
    struct Case {
        const char* name;
        const char* startOn;
        QPoint move;
        int receiptType;
        bool reveals;
    };
    // A swipe reveals only when it moves far enough, mostly downward, on the standard form. (0,
    // 120) and (10, 90) reveal; (120, 50), (0, 25), a tap and an upward move do not.
    const Case cases[] = {
        {"down over the header", "headerLabel", {0, 120}, 0, true},
        {"down from the e-mail field", "emailAddress", {10, 90}, 0, true},
        {"a tap", "headerLabel", {0, 0}, 0, false},
        {"up", "emailAddress", {0, -90}, 0, false},
        {"sideways", "headerLabel", {120, 50}, 0, false},
        {"too short", "headerLabel", {0, 25}, 0, false},
        {"down on the recharge form", "headerLabel", {0, 120}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SendReceiptDataController* form = open(cardSale(120), std::nullopt, c.receiptType);
        waitForCountries();
        // As a person would, wait for the loading cover of the countries to go.
        QWidget* top = form->view()->window();
        // The loading overlay would otherwise be the first to take the pressed button.
        ASSERT_TRUE(settle([&] { return !top->findChild<QWidget*>("loadingOverlay"); }));
        QWidget* start = form->view()->findChild<QWidget*>(QLatin1String(c.startOn));
        ASSERT_TRUE(start && start->isVisible());
        QWindow* shown = top->windowHandle();
        ASSERT_TRUE(shown);
        // Presses at the start widget's centre, mapped into the window's coordinates, because the
        // events go to the window.
        const QPoint from = start->mapTo(top, start->rect().center());
        QTest::mousePress(shown, Qt::LeftButton, {}, from);
        // Four moves, each a quarter of the way: for (0, 120) the pointer passes 30, 60, 90 and
        // 120 pixels down.
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(shown, from + c.move * step / 4);
        QTest::mouseRelease(shown, Qt::LeftButton, {}, from + c.move);
        // Advancing past the reveal time lets a started reveal finish before the check.
        clock->advance(SendReceiptDataController::kRevealMs + 10);

        auto* moreFields = form->view()->findChild<QWidget*>("moreFieldsView");
        // Revealed means the more-data view is both visible and fully opaque, not just partly
        // faded in.
        EXPECT_EQ(moreFields->isVisible() && View::alpha(moreFields) == 1.0, c.reveals);
        EXPECT_EQ(form->field("personalId")->isVisible(), c.reveals);
        // Only the standard form has the more-data bar, which hides once the fields are revealed.
        if (c.receiptType == 0) {
            EXPECT_EQ(form->view()->findChild<QWidget*>("hideMoreInfoView")->isVisible(),
                      !c.reveals);
        }
        host->dismissViewControllerAnimated(false);
        drain(3);
    }
}

} // namespace
