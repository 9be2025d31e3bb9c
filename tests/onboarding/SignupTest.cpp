/*
 * Drives the three signup steps and the picture picker through the onboarding fixture, checking
 * what each screen shows, where its parts sit and which requests reach the sandbox. Each test
 * builds a step from the storyboard with showStep, fills or taps its outlets, then advances the
 * fixture's fake clock so animations and delayed presentations finish before anything is checked.
 * Tests that loop over cases build a new step for each case and call settle at the end of the
 * pass. RecordingImageSource is registered as the ImageSource service and records which source the
 * screen asked for; the picture test clears both service registrations when it ends.
 */
#include "OnboardingFixture.h"

#include "onboarding/OnboardingScreens.h"
#include "onboarding/SignupCompletedController.h"
#include "onboarding/SignupStep1Controller.h"
#include "onboarding/SingupStep2Controller.h"
#include "onboarding/SingupStep3Controller.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "support/ClientExchangeDone.h"
#include "support/FixedCameras.h"

#include <QDateEdit>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

using namespace onboardingtest;

namespace {

// Hands over a wide picture at once and remembers where it came from.
class RecordingImageSource : public ImageSource {
public:
    // Records "album", then calls the completion before returning, so the screen gets its picture
    // while it is still inside the call.
    void pickImage(QWidget*, std::function<void(const QImage&)> completion) override {
        used << "album";
        completion(picture());
    }
    void takePicture(QWidget*, std::function<void(const QImage&)> completion) override {
        used << "camera";
        completion(picture());
    }
    // A solid 300 x 120 image, wider than tall, so the checks that the shown picture is 400 x 400
    // prove the screen redraws it rather than keeping its shape.
    static QImage picture() {
        QImage wide(300, 120, QImage::Format_RGB32);
        wide.fill(QColor(30, 120, 200));
        return wide;
    }
    // Appended in call order; the picture test clears it for each case and compares the whole
    // list, so an empty list means neither the album nor the camera was asked.
    QStringList used;
};

class SignupTest : public OnboardingTest {
protected:
    // Makes the named storyboard screen the shown one and returns the root cast to T; callers
    // dereference the result at once, so the name and T must match.
    template <class T> T* showStep(const ScreenName& name) {
        show(Storyboard::instantiate(name));
        return root<T>();
    }
    // Sets each named field's text directly, in list order, rather than typing it key by key.
    static void fill(ViewController* screen, const QList<std::pair<const char*, QString>>& values) {
        for (const auto& [name, text] : values)
            screen->outlet<TextField>(name)->setText(text);
    }
    // The window with the screens presented over it drawn where they show.
    void screenshot(const QString& file) {
        // The window is resized to the current device's screen before grabbing so the shot has the
        // phone's size; processEvents lets the new layout apply first.
        QWidget* base = window->widget();
        base->resize(Device::current().screenSize());
        QCoreApplication::processEvents();
        QPixmap shot = base->grab();
        {
            QPainter painter(&shot);
            // Presented screens may sit in their own top-level windows; each visible one other
            // than the base is painted at its global offset from the base, e.g. a sheet window at
            // (10, 300) over a base at (10, 20) is drawn at (0, 280).
            for (ViewController* shown : window->presentedViewControllers()) {
                QWidget* container = shown->view()->window();
                if (container == base || !container->isVisible())
                    continue;
                painter.drawPixmap(container->mapToGlobal(QPoint(0, 0)) -
                                       base->mapToGlobal(QPoint(0, 0)),
                                   container->grab());
            }
        }
        // A failed save only records a failure carrying the file name; the test goes on.
        EXPECT_TRUE(shot.save(screenshotPath(file))) << file.toStdString();
    }
    // Reads the field's palette Text color, which the step-one test compares with the error red.
    static QColor textColor(ViewController* screen, const char* field) {
        return screen->outlet<TextField>(field)->palette().color(QPalette::Text);
    }
};

// A leading and trailing space around the email still passes, a .travel address fails as badly
// formatted, and a password with a space fails. An empty email with that password still reports
// the password, while an empty password reports empty fields with no red field checked.
TEST_F(SignupTest, StepOneChecksEmailAndPassword) {
    struct Case {
        QString email;
        QString password;
        QString message; // empty: passes
        // Outlet whose text must turn red (200, 40, 0) on failure; nullptr skips the color check.
        const char* red;
    } cases[] = {
        {"a@b.info", "abc12345", "", nullptr},
        {" a@b.info ", "abc12345", "", nullptr},
        {"a@b.travel", "abc12345", Language::textForFile("GlobalTexts", "wrongEmailFormat"),
         "emailAddress"},
        {"a@b.info", "abc 1234", Language::textForFile("SignupStep1", "wrongPassword"), "password"},
        {"", "abc 1234", Language::textForFile("SignupStep1", "wrongPassword"), "password"},
        {"a@b.info", "", Language::textForFile("SignupStep1", "fieldsEmpty"), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.email.toStdString() + " / " + c.password.toStdString());
        auto* step = showStep<SignupStep1Controller>(OnboardingScreens::signupStep1);
        fill(step, {{"firstName", "Ana"},
                    {"lastName", "Paz"},
                    {"emailAddress", c.email},
                    {"password", c.password},
                    {"confirmPassword", c.password}});
        step->outlet<QPushButton>("continueButton")->click();
        // 400 ms lets the push to step two, or the message, finish presenting before top and
        // shownMessage are read.
        clock->advance(400);
        if (c.message.isEmpty()) {
            EXPECT_NE(qobject_cast<SingupStep2Controller*>(top()), nullptr);
            // A passing step also stores the typed first name on the shared User.
            EXPECT_EQ(User::instance().firstName(), "Ana");
        } else {
            EXPECT_EQ(shownMessage(), c.message);
            if (c.red) {
                EXPECT_EQ(textColor(step, c.red), QColor(200, 40, 0));
            }
        }
        settle();
    }
}

// Step two copies the names from User when it appears and again when it reappears, dropping the
// edit to "Otra". The province picker reports 24000 rows, row 24 is titled "CABA", and picking row
// 25 writes a province into the state field.
TEST_F(SignupTest, StepTwoRefillsNamesAndHasAProvinceWheel) {
    User::instance().setFirstName("Ana");
    User::instance().setLastName("Paz");
    auto* step = showStep<SingupStep2Controller>(OnboardingScreens::signupStep2);
    EXPECT_EQ(step->outlet<TextField>("firstName")->text(), "Ana");
    step->outlet<TextField>("firstName")->setText("Otra");
    // Disappearing and reappearing without animation runs the screen's appearance callbacks, which
    // must refill firstName from User.
    step->beginAppearanceTransition(false, false);
    step->endAppearanceTransition();
    step->beginAppearanceTransition(true, false);
    step->endAppearanceTransition();
    EXPECT_EQ(step->outlet<TextField>("firstName")->text(), "Ana");
    EXPECT_EQ(step->statePicker()->numberOfRowsInComponent(0), 24000);
    EXPECT_EQ(step->statePicker()->titleForRow(24, 0), "CABA");
    step->statePicker()->pickRow(25, 0);
    EXPECT_FALSE(step->outlet<TextField>("state")->text().isEmpty());
}

// Taps the row of the wheel showing the title, among the rows in sight around the chosen one.
static bool tapRow(PickerView* picker, int component, const QString& title) {
    // Wheels are found by their objectName "pickerComponentN"; a missing component returns false
    // rather than tapping.
    auto* wheel = picker->findChild<QListView*>(QStringLiteral("pickerComponent%1").arg(component));
    if (!wheel)
        return false;
    // Only rows within three of the selected one are searched, clamped at row 0, and a row counts
    // only if it lies wholly inside the viewport; from selected row 1 the search covers rows 0 to
    // 4, so a title farther away is never tapped.
    const int chosen = picker->selectedRowInComponent(component);
    for (int row = std::max(0, chosen - 3); row <= chosen + 3; ++row) {
        const QModelIndex index = wheel->model()->index(row, 0);
        const QRect rect = wheel->visualRect(index);
        if (index.data().toString() == title && wheel->viewport()->rect().contains(rect)) {
            // A real mouse click at the row's center, so the wheel's own click handling selects
            // the row.
            QTest::mouseClick(wheel->viewport(), Qt::LeftButton, {}, rect.center());
            return true;
        }
    }
    return false;
}

// The birth date field shows day, month and year wheels in the keyboard's place, under the
// toolbar and below the field; turning them writes the date as "dd/MM/yyyy" while the field
// stays the one being edited. The province wheel shows the same way.
TEST_F(SignupTest, StepTwoTurnsTheBirthDateOnWheelsUnderTheField) {
    // The window must be active for a click to give the field focus, so the test waits until it
    // is.
    window->widget()->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return window->widget()->isActiveWindow(); }));
    auto* step = showStep<SingupStep2Controller>(OnboardingScreens::signupStep2);
    QWidget* screen = step->view();
    // No QDateEdit is used anywhere on the screen; the date comes only from the wheels.
    EXPECT_TRUE(screen->findChildren<QDateEdit*>().isEmpty());
    auto* birthdate = step->outlet<TextField>("birthdate");
    auto* wheels = step->outlet<QWidget>("datePicker");
    auto* toolbar = step->outlet<QWidget>("numberToolbar");
    ASSERT_NE(wheels, nullptr);
    EXPECT_FALSE(wheels->isVisible());
    EXPECT_EQ(birthdate->placeholderText(), "Fecha de nacimiento");

    QTest::mouseClick(birthdate, Qt::LeftButton);
    clock->advance(400);
    QCoreApplication::processEvents();
    ASSERT_TRUE(birthdate->isFirstResponder());
    // Focusing the empty field writes a starting date before any wheel is turned.
    EXPECT_EQ(birthdate->text(), "01/01/1990");
    ASSERT_TRUE(wheels->isVisible());
    // On the 320 x 568 screen the wheels take the bottom 216 points (y 352) and the toolbar's 45
    // points sit right on top of them (y 307).
    EXPECT_EQ(View::frame(wheels), QRect(0, 568 - 216, 320, 216));
    EXPECT_EQ(View::frame(toolbar), QRect(0, 568 - 216 - 45, 320, 45));
    const QRect field(birthdate->mapTo(screen, QPoint(0, 0)), birthdate->size());
    // The field must start at or below y 64 and end no lower than the toolbar's top, so the
    // toolbar never covers it.
    EXPECT_GE(field.top(), 64);
    EXPECT_LE(field.bottom(), toolbar->y());
    // The page does not scroll by hand while the field is edited.
    QScrollBar* scroll = step->scrollView()->verticalScrollBar();
    // Offset the page moved to for the field; a wheel event of -240 (two standard notches) must
    // leave it there and keep the field focused.
    const int shifted = scroll->value();
    const auto wheelDown = [&] {
        QWheelEvent wheel(QPointF(100, 100), QPointF(100, 100), QPoint(), QPoint(0, -240),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(step->scrollView()->viewport(), &wheel);
    };
    wheelDown();
    EXPECT_EQ(scroll->value(), shifted);
    EXPECT_TRUE(birthdate->isFirstResponder());
    PickerView* picker = step->datePicker()->wheels();
    ASSERT_EQ(picker->numberOfComponents(), 3);
    // Each wheel's selected row must be centred to within half a row height of its viewport's
    // middle.
    for (QListView* wheel : picker->findChildren<QListView*>()) {
        const QRect chosen = wheel->visualRect(wheel->currentIndex());
        EXPECT_LE(std::abs(chosen.center().y() - wheel->viewport()->rect().center().y()),
                  chosen.height() / 2)
            << wheel->objectName().toStdString();
    }

    // Every month's name shows whole on the 320-point phone.
    auto* months = picker->findChild<QListView*>(QStringLiteral("pickerComponent1"));
    ASSERT_NE(months, nullptr);
    // Each of the twelve month titles must be narrower than the month wheel's viewport.
    for (int row = 0; row < 12; ++row)
        EXPECT_LT(months->fontMetrics().horizontalAdvance(picker->titleForRow(row, 1)),
                  months->viewport()->width())
            << picker->titleForRow(row, 1).toStdString();

    // The 31st sits above the 1st; February turns it back to the 28th, 1992 keeps it, and then
    // the 29th is there (a leap year).
    struct Turn {
        int component;
        QString title;
        QString shown;
    } turns[] = {{0, "31", "31/01/1990"},
                 {1, "febrero", "28/02/1990"},
                 {2, "1992", "28/02/1992"},
                 {0, "29", "29/02/1992"}};
    // Each title must be within three rows of the wheel's current selection for tapRow to find it,
    // so the turns only work in this order; every tap must keep the birth date focused.
    for (const Turn& turn : turns) {
        SCOPED_TRACE(turn.title.toStdString());
        ASSERT_TRUE(tapRow(picker, turn.component, turn.title));
        EXPECT_EQ(birthdate->text(), turn.shown);
        EXPECT_TRUE(birthdate->isFirstResponder());
    }

    // On to the occupation: the wheels give way and the toolbar goes back to the bottom.
    step->outlet<QPushButton>("nextButton")->click();
    // The next button moves focus to the occupation field; the wheels hide, the toolbar drops to y
    // 523 (568 - 45) and the date stays as set.
    EXPECT_TRUE(step->outlet<TextField>("occupation")->isFirstResponder());
    EXPECT_FALSE(wheels->isVisible());
    EXPECT_EQ(View::frame(toolbar).y(), 568 - 45);
    EXPECT_EQ(birthdate->text(), "29/02/1992");

    // The province wheel takes the same place while the province is edited.
    step->outlet<TextField>("state")->becomeFirstResponder();
    // The province wheel takes the date wheels' frame at the bottom of the screen.
    ASSERT_TRUE(step->statePicker()->isVisible());
    EXPECT_EQ(View::frame(step->statePicker()), QRect(0, 568 - 216, 320, 216));
    // Tapping row 1's title writes it into the state field and keeps that field focused.
    ASSERT_TRUE(tapRow(step->statePicker(), 0, step->statePicker()->titleForRow(1, 0)));
    EXPECT_EQ(step->outlet<TextField>("state")->text(), step->statePicker()->titleForRow(1, 0));
    EXPECT_TRUE(step->outlet<TextField>("state")->isFirstResponder());

    // Back on the birth date, the wheels show the date chosen; a tap on the page ends editing.
    birthdate->becomeFirstResponder();
    clock->advance(400);
    // Refocusing the birth date keeps the date already chosen instead of writing the starting one
    // again.
    EXPECT_EQ(birthdate->text(), "29/02/1992");
    EXPECT_FALSE(step->statePicker()->isVisible());
    // Ending editing by touching the background hides the wheels, puts the toolbar back at y 523,
    // scrolls the page back to 0 and lets the wheel scroll it again.
    step->backgroundTouched();
    clock->advance(400);
    EXPECT_FALSE(wheels->isVisible());
    EXPECT_EQ(View::frame(toolbar).y(), 568 - 45);
    EXPECT_EQ(scroll->value(), 0);
    wheelDown();
    EXPECT_GT(scroll->value(), 0);
}

// The bank name is looked up as soon as three digits are typed: "285" sends one request carrying
// cbu "285", and a fourth digit sends none. Then a delayed reply with a name answers "072" and an
// empty reply answers "011"; once both have arrived and 800 ms have passed, the label stays empty.
TEST_F(SignupTest, StepThreeLooksTheBankUpOncePerPrefixAndIgnoresStaleReplies) {
    auto* step = showStep<SingupStep3Controller>(OnboardingScreens::signupStep3);
    auto* key = step->outlet<TextField>("accountUniqueNumber");
    const QString path = "/developers/api/banks/getBankName.json";
    for (const char* digit : {"2", "8", "5"})
        key->insertText(digit);
    ASSERT_TRUE(waitFor([&] { return !step->outlet<QLabel>("bankName")->text().isEmpty(); }));
    EXPECT_EQ(sandbox->requestsTo(path).size(), 1);
    EXPECT_EQ(sandbox->requestsTo(path).first().field("cbu"), "285");
    key->insertText("0");
    EXPECT_EQ(sandbox->requestsTo(path).size(), 1);

    // A slow reply for 072, then 011 typed over it: only 011's answer counts.
    sandbox->scriptOnce("POST", path,
                        SandboxReply::ok({{"name", "Banco Santander"}}).withDelay(400));
    sandbox->scriptOnce("POST", path, SandboxReply::ok());
    // Made before the two lookups below so that the count it reaches, 2, covers just those
    // exchanges.
    const ClientExchangeDone lookups(path);
    // Clearing the field and typing 072 makes a new three-digit prefix, so a second request goes
    // out.
    key->setText("");
    key->insertText("0");
    key->insertText("7");
    key->insertText("2");
    ASSERT_TRUE(waitFor([&] { return sandbox->requestsTo(path).size() == 2; }));
    // Two deletes leave "0"; typing "11" makes the prefix 011 and the third request.
    key->deleteBackward();
    key->deleteBackward();
    key->insertText("1");
    key->insertText("1");
    ASSERT_TRUE(waitFor([&] { return sandbox->requestsTo(path).size() == 3; }));
    // Both answers have reached the client (or went with the lookup they answer), and what they
    // could show has had its time.
    ASSERT_TRUE(waitFor([&] { return lookups.count() == 2; }));
    // Forty steps that each run real events and move the fake clock 20 ms, 800 ms in all, well
    // past the 400 ms delay of the stale reply.
    for (int ms = 0; ms < 800; ms += 20) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        clock->advance(20);
    }
    EXPECT_EQ(step->outlet<QLabel>("bankName")->text(), "");
}

// The same 22-digit account number is typed in each case, and the bank name is awaited, so the tax
// id is the only field that differs; only the first tax id reaches the completed screen.
TEST_F(SignupTest, StepThreeChecksTheTaxId) {
    struct Case {
        QString cuit;
        bool passes;
    } cases[] = {{"27333444556", true}, {"27333444557", false}, {"33333444556", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cuit.toStdString());
        auto* step = showStep<SingupStep3Controller>(OnboardingScreens::signupStep3);
        auto* key = step->outlet<TextField>("accountUniqueNumber");
        key->insertText("2850590940090418135201");
        ASSERT_TRUE(waitFor([&] { return !step->outlet<QLabel>("bankName")->text().isEmpty(); }));
        fill(step, {{"accountName", "Ana Paz"}, {"accountPersonalID", c.cuit}});
        step->outlet<QPushButton>("finishButton")->click();
        clock->advance(400);
        // A failing tax id keeps step three on screen and shows the field error message instead.
        EXPECT_EQ(qobject_cast<SignupCompletedController*>(top()) != nullptr, c.passes);
        if (!c.passes) {
            EXPECT_EQ(shownMessage(), Language::textForFile("SignupStep3", "errorInFields"));
        }
        settle();
    }
}

TEST_F(SignupTest, FormsShiftToKeepTheFieldInSightOnASmallPhone) {
    auto* one = showStep<SignupStep1Controller>(OnboardingScreens::signupStep1);
    one->outlet<TextField>("confirmPassword")->becomeFirstResponder();
    clock->advance(400);
    // With confirmPassword focused, step one's items view moves to y -12 and grows to 668 points
    // high.
    EXPECT_EQ(View::frame(one->itemsView()).y(), -12);
    EXPECT_EQ(View::frame(one->itemsView()).height(), 668);

    auto* two = showStep<SingupStep2Controller>(OnboardingScreens::signupStep2);
    two->outlet<TextField>("zipCode")->becomeFirstResponder();
    clock->advance(400);
    // Focusing zipCode scrolls step two's page to offset 452.
    EXPECT_EQ(two->scrollView()->verticalScrollBar()->value(), 452);

    auto* three = showStep<SingupStep3Controller>(OnboardingScreens::signupStep3);
    three->outlet<TextField>("accountUniqueNumber")->insertText("072");
    // The lookup for "072" must have filled the bank name before accountName is focused and the
    // layout is checked.
    ASSERT_TRUE(waitFor([&] { return !three->outlet<QLabel>("bankName")->text().isEmpty(); }));
    three->outlet<TextField>("accountName")->becomeFirstResponder();
    clock->advance(400);
    EXPECT_EQ(View::frame(three->itemsView()).y(), 20);
    EXPECT_EQ(View::frame(three->itemsView()).height(), 636);
}

// A dropped reply shows the connection error and clears tempBankNumber, so typing one more digit
// looks up "285" again; this time it answers, making two requests in all.
TEST_F(SignupTest, AFailedBankLookupAsksAgainForTheSamePrefix) {
    auto* step = showStep<SingupStep3Controller>(OnboardingScreens::signupStep3);
    auto* key = step->outlet<TextField>("accountUniqueNumber");
    const QString path = "/developers/api/banks/getBankName.json";
    sandbox->scriptOnce("POST", path, SandboxReply::dropped());
    key->insertText("285");
    ASSERT_TRUE(waitFor([&] { return !shownMessage().isEmpty(); }));
    EXPECT_EQ(shownMessage(), Language::textForFile("GlobalTexts", "connError"));
    EXPECT_EQ(step->tempBankNumber(), "");
    EXPECT_TRUE(tap("OK"));
    clock->advance(400);

    // The next digit keeps the prefix, which is looked up again and this time answers.
    key->insertText("0");
    ASSERT_TRUE(waitFor([&] { return !step->outlet<QLabel>("bankName")->text().isEmpty(); }));
    EXPECT_EQ(sandbox->requestsTo(path).size(), 2);
}

TEST_F(SignupTest, PictureComesFromTheAlbumOrTheCameraWhereThereIsOne) {
    const QString album = Language::textForFile("GlobalTexts", "selectFromAlbum");
    const QString camera = Language::textForFile("GlobalTexts", "takePicture");
    const QString cancel = Language::textForFile("GlobalTexts", "cancel");
    struct Case {
        bool hasCamera;
        QString choice; // the sheet's button tapped; none without a camera
        QStringList used;
    } cases[] = {
        {false, "", {"album"}},
        {true, album, {"album"}},
        {true, camera, {"camera"}},
        {true, cancel, {}},
    };
    // One source serves every case and is registered once; its record is cleared at the start of
    // each case.
    auto source = std::make_shared<RecordingImageSource>();
    Services::set<ImageSource>(source);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice.toStdString());
        // Camera availability is set per case with FixedCameras before the step is shown.
        Services::set<CameraDevices>(std::make_shared<FixedCameras>(c.hasCamera));
        source->used.clear();
        auto* step = showStep<SignupStep1Controller>(OnboardingScreens::signupStep1);
        step->outlet<QPushButton>("userPictureButton")->click();
        // The camera is asked off the main thread: the sheet or the album follows its answer.
        ASSERT_TRUE(
            waitUntil([&] { return step->cameraActionSheet() || !source->used.isEmpty(); }));
        clock->advance(400);
        SystemAlert* sheet = step->cameraActionSheet();
        EXPECT_EQ(sheet != nullptr, c.hasCamera);
        if (sheet) {
            EXPECT_EQ(top(), sheet);
            EXPECT_EQ(sheet->title(), "");
            QStringList buttons;
            for (SystemAlertAction* action : sheet->actions())
                buttons << action->title();
            EXPECT_EQ(buttons, (QStringList{album, camera, cancel}));
            if (c.choice == camera)
                screenshot("signup_picture_sheet.png");
            // Only reached with a camera; the choice tapped must be one of the sheet's three
            // buttons.
            EXPECT_TRUE(sheet->tapButtonWithTitle(c.choice));
            clock->advance(400);
        }
        EXPECT_EQ(source->used, c.used);
        // A picked picture is redrawn off the main thread.
        if (!c.used.isEmpty()) {
            ASSERT_TRUE(waitUntil([&] { return !step->userPicture().isNull(); }));
        }
        // A picked picture is redrawn at 400 x 400 and shown round; a cancel leaves none.
        auto* shown = step->outlet<QLabel>("userPictureImageView");
        // The image view and its frame are hidden exactly when nothing was picked, as after a
        // cancel.
        EXPECT_EQ(shown->isHidden(), c.used.isEmpty());
        EXPECT_EQ(step->outlet<QLabel>("userPictureFrame")->isHidden(), c.used.isEmpty());
        if (!c.used.isEmpty()) {
            // The 300 x 120 source comes back as a 400 x 400 picture; the shown view has corner
            // radius 39, a transparent pixel near the corner and opaque pixels at the center and
            // the middle of the top edge.
            EXPECT_EQ(step->userPicture().size(), QSize(400, 400));
            EXPECT_EQ(View::cornerRadius(shown), 39);
            const QImage drawn = shown->pixmap().toImage();
            EXPECT_EQ(drawn.size(), QSize(400, 400));
            EXPECT_EQ(qAlpha(drawn.pixel(4, 4)), 0);       // outside the round corner
            EXPECT_EQ(qAlpha(drawn.pixel(200, 200)), 255); // inside
            EXPECT_EQ(qAlpha(drawn.pixel(200, 2)), 255);   // the edge's middle stays
            // Once a picture is shown, the picture button loses its text.
            EXPECT_EQ(step->outlet<QPushButton>("userPictureButton")->text(), "");
        }
        if (c.choice == camera)
            screenshot("signup_picture.png");
        settle();
    }
    // Both registrations are cleared so later tests do not pick up this source or camera setting.
    Services::set<CameraDevices>(nullptr);
    Services::set<ImageSource>(nullptr);
}

} // namespace
