#include "OnboardingFixture.h"

#include "onboarding/OnboardingScreens.h"
#include "onboarding/SignupCompletedController.h"
#include "onboarding/SignupStep1Controller.h"
#include "onboarding/SingupStep2Controller.h"
#include "onboarding/SingupStep3Controller.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "support/FixedCameras.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

using namespace onboardingtest;

namespace {

// Hands over a wide picture at once and remembers where it came from.
class RecordingImageSource : public ImageSource {
public:
    void pickImage(QWidget*, std::function<void(const QImage&)> completion) override {
        used << "album";
        completion(picture());
    }
    void takePicture(QWidget*, std::function<void(const QImage&)> completion) override {
        used << "camera";
        completion(picture());
    }
    static QImage picture() {
        QImage wide(300, 120, QImage::Format_RGB32);
        wide.fill(QColor(30, 120, 200));
        return wide;
    }
    QStringList used;
};

class SignupTest : public OnboardingTest {
protected:
    template <class T> T* showStep(const ScreenName& name) {
        show(Storyboard::instantiate(name));
        return root<T>();
    }
    static void fill(ViewController* screen, const QList<std::pair<const char*, QString>>& values) {
        for (const auto& [name, text] : values)
            screen->outlet<TextField>(name)->setText(text);
    }
    // The window with the screens presented over it drawn where they show.
    void screenshot(const QString& file) {
        QWidget* base = window->widget();
        base->resize(Device::current().screenSize());
        QCoreApplication::processEvents();
        QPixmap shot = base->grab();
        {
            QPainter painter(&shot);
            for (ViewController* shown : window->presentedViewControllers()) {
                QWidget* container = shown->view()->window();
                if (container == base || !container->isVisible())
                    continue;
                painter.drawPixmap(container->mapToGlobal(QPoint(0, 0)) -
                                       base->mapToGlobal(QPoint(0, 0)),
                                   container->grab());
            }
        }
        EXPECT_TRUE(shot.save(screenshotPath(file))) << file.toStdString();
    }
    static QColor textColor(ViewController* screen, const char* field) {
        return screen->outlet<TextField>(field)->palette().color(QPalette::Text);
    }
};

TEST_F(SignupTest, StepOneChecksEmailAndPassword) {
    struct Case {
        QString email;
        QString password;
        QString message; // empty: passes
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
        clock->advance(400);
        if (c.message.isEmpty()) {
            EXPECT_NE(qobject_cast<SingupStep2Controller*>(top()), nullptr);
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

TEST_F(SignupTest, StepTwoRefillsNamesAndHasAProvinceWheel) {
    User::instance().setFirstName("Ana");
    User::instance().setLastName("Paz");
    auto* step = showStep<SingupStep2Controller>(OnboardingScreens::signupStep2);
    EXPECT_EQ(step->outlet<TextField>("firstName")->text(), "Ana");
    step->outlet<TextField>("firstName")->setText("Otra");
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
    key->setText("");
    key->insertText("0");
    key->insertText("7");
    key->insertText("2");
    ASSERT_TRUE(waitFor([&] { return sandbox->requestsTo(path).size() == 2; }));
    key->deleteBackward();
    key->deleteBackward();
    key->insertText("1");
    key->insertText("1");
    ASSERT_TRUE(waitFor([&] { return sandbox->requestsTo(path).size() == 3; }));
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 800) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        clock->advance(20);
    }
    EXPECT_EQ(step->outlet<QLabel>("bankName")->text(), "");
}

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
    EXPECT_EQ(View::frame(one->itemsView()).y(), -12);
    EXPECT_EQ(View::frame(one->itemsView()).height(), 668);

    auto* two = showStep<SingupStep2Controller>(OnboardingScreens::signupStep2);
    two->outlet<TextField>("zipCode")->becomeFirstResponder();
    clock->advance(400);
    EXPECT_EQ(two->scrollView()->verticalScrollBar()->value(), 452);

    auto* three = showStep<SingupStep3Controller>(OnboardingScreens::signupStep3);
    three->outlet<TextField>("accountUniqueNumber")->insertText("072");
    ASSERT_TRUE(waitFor([&] { return !three->outlet<QLabel>("bankName")->text().isEmpty(); }));
    three->outlet<TextField>("accountName")->becomeFirstResponder();
    clock->advance(400);
    EXPECT_EQ(View::frame(three->itemsView()).y(), 20);
    EXPECT_EQ(View::frame(three->itemsView()).height(), 636);
}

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
    auto source = std::make_shared<RecordingImageSource>();
    Services::set<ImageSource>(source);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice.toStdString());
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
        EXPECT_EQ(shown->isHidden(), c.used.isEmpty());
        EXPECT_EQ(step->outlet<QLabel>("userPictureFrame")->isHidden(), c.used.isEmpty());
        if (!c.used.isEmpty()) {
            EXPECT_EQ(step->userPicture().size(), QSize(400, 400));
            EXPECT_EQ(View::cornerRadius(shown), 39);
            const QImage drawn = shown->pixmap().toImage();
            EXPECT_EQ(drawn.size(), QSize(400, 400));
            EXPECT_EQ(qAlpha(drawn.pixel(4, 4)), 0);       // outside the round corner
            EXPECT_EQ(qAlpha(drawn.pixel(200, 200)), 255); // inside
            EXPECT_EQ(qAlpha(drawn.pixel(200, 2)), 255);   // the edge's middle stays
            EXPECT_EQ(step->outlet<QPushButton>("userPictureButton")->text(), "");
        }
        if (c.choice == camera)
            screenshot("signup_picture.png");
        settle();
    }
    Services::set<CameraDevices>(nullptr);
    Services::set<ImageSource>(nullptr);
}

} // namespace
