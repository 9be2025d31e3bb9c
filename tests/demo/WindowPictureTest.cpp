#include "WindowPicture.h"

#include "platform/core/Clock.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "settings/bank_account/TVLinkCBUViewController.h"
#include "shop/PurchaseRecord.h"
#include "shop/payment/BuyReaderWithCardController.h"
#include "support/ClockTestSupport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <ostream>

namespace {

ViewController* screenOf(const QColor& colour) {
    auto* screen = new ViewController();
    View::setBackgroundColor(screen->view(), colour);
    return screen;
}

// A screen presented over the window is pictured where it stands on the phone: over the whole
// window, corner to corner, not shifted by the frame a desktop would draw around it.
// A full-screen presentation is a framed dialog on a desktop: the frame's margin must not shift
// the screen in the picture.
class WindowPicture : public ::testing::TestWithParam<ViewController::ModalPresentationStyle> {};

TEST_P(WindowPicture, AScreenPresentedOverTheWindowCoversItCornerToCorner) {
    Window window;
    window.setRootViewController(screenOf(Qt::red));
    window.widget()->resize(375, 667);
    window.makeKeyAndVisible();
    ViewController* shown = screenOf(Qt::blue);
    shown->setModalPresentationStyle(GetParam());
    window.rootViewController()->presentViewController(shown, false);
    runEventLoopTurn();

    QTemporaryDir folder;
    const QString file = saveWindowPicture(&window, QDir(folder.path()).filePath("shown.png"));
    ASSERT_FALSE(file.isEmpty());
    const QImage picture(file);
    ASSERT_EQ(picture.size(), QSize(375, 667));
    for (const QPoint corner : {QPoint(0, 0), QPoint(374, 0), QPoint(0, 666), QPoint(374, 666)})
        EXPECT_EQ(picture.pixelColor(corner), QColor(Qt::blue)) << corner.x() << ',' << corner.y();

    window.rootViewController()->dismissViewControllerAnimated(false);
    runEventLoopTurn();
}

INSTANTIATE_TEST_SUITE_P(Styles, WindowPicture,
                         ::testing::Values(ViewController::ModalPresentationStyle::FullScreen,
                                           ViewController::ModalPresentationStyle::OverFullScreen));

// What is typed into a screen's fields, by the fields' names.
using Typed = std::map<QString, QString>;

// A screen the demo pictures with what it typed: the screen, presented over a window of its own,
// gets the texts typed into its fields, as a person types them, and is pictured as the demo
// pictures it; then the fields hold what they held before.
class TypedScreenPicture {
public:
    using Make = std::function<ViewController*()>;
    using Save = std::function<QString(Window*, ViewController*, const QString&)>;

    static QImage of(const Make& make, const Save& save, const Typed& typed) {
        ScopedManualClock clock;
        QTemporaryDir folder;
        Window window;
        window.setRootViewController(new ViewController());
        window.widget()->resize(375, 667);
        window.makeKeyAndVisible();
        ViewController* screen = make();
        window.rootViewController()->presentViewController(screen, false);
        settleClock(clock.clock(), 5);
        for (const auto& [name, text] : typed) {
            auto* field = screen->view()->findChild<TextField*>(name);
            EXPECT_TRUE(field) << name.toStdString();
            if (field)
                for (const QChar c : text)
                    field->insertText(QString(c));
        }
        // No text cursor, which blinks, in the picture.
        FirstResponder::resign();
        settleClock(clock.clock(), 5);
        std::map<QString, QString> shown;
        for (const TextField* field : screen->view()->findChildren<TextField*>())
            shown[field->objectName()] = field->text() + u'|' + field->placeholderText();
        const QString file = save(&window, screen, QDir(folder.path()).filePath("typed.png"));
        EXPECT_FALSE(file.isEmpty());
        for (const TextField* field : screen->view()->findChildren<TextField*>())
            EXPECT_EQ(shown[field->objectName()], field->text() + u'|' + field->placeholderText())
                << field->objectName().toStdString() << " is not as it was";
        EXPECT_EQ(permissionBits(file), 0600u);
        const QImage picture(file);
        window.rootViewController()->dismissViewControllerAnimated(false);
        settleClock(clock.clock(), 5);
        return picture;
    }
};

// The demo's pictures of the forms it fills in hold no whole card or account number, nor the
// card's expiry or holder's name: a picture is the same whatever the number's hidden digits, the
// expiry and the name, and tells the numbers' last four digits apart (the fields are in it).
struct FormCase {
    const char* name;
    TypedScreenPicture::Make make;
    TypedScreenPicture::Save save;
    Typed typed, sameWhenMasked, otherLastFour;
};

void PrintTo(const FormCase& form, std::ostream* out) {
    *out << form.name;
}

class MaskedForm : public ::testing::TestWithParam<FormCase> {};

TEST_P(MaskedForm, ShowsTheNumbersAsTheLogsDo) {
    const FormCase& form = GetParam();
    const QImage picture = TypedScreenPicture::of(form.make, form.save, form.typed);
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(TypedScreenPicture::of(form.make, form.save, form.sameWhenMasked) == picture)
        << "the picture shows what the logs mask";
    EXPECT_FALSE(TypedScreenPicture::of(form.make, form.save, form.otherLastFour) == picture)
        << "the fields are not in the picture";
}

INSTANTIATE_TEST_SUITE_P(
    DemoForms, MaskedForm,
    ::testing::Values(
        // The shop's card form, pictured with the window as the demo's shop pictures it.
        FormCase{"ShopCard",
                 [] {
                     auto* card = new BuyReaderWithCardController();
                     card->setPurchase(std::make_shared<PurchaseRecord>());
                     return new NavigationController(card);
                 },
                 [](Window* window, ViewController*, const QString& file) {
                     return saveWindowPicture(window, file);
                 },
                 {{"cardNumber", "5105105105105100"},
                  {"expirationDate", "1230"},
                  {"nameOnCard", "ANA PEREZ"}},
                 {{"cardNumber", "5105109876505100"},
                  {"expirationDate", "0331"},
                  {"nameOnCard", "JUAN GOMEZ"}},
                 {{"cardNumber", "5105105105105118"},
                  {"expirationDate", "1230"},
                  {"nameOnCard", "ANA PEREZ"}}},
        // The bank account's link screen, pictured alone as the demo's bank-link pictures it.
        FormCase{"BankLink",
                 [] { return new TVLinkCBUViewController(); },
                 [](Window*, ViewController* link, const QString& file) {
                     return saveWidgetPicture(link->view(), file);
                 },
                 {{"textField", "2850590940090418135201"}},
                 {{"textField", "0170099220000067805201"}},
                 {{"textField", "2850590940090418135202"}}}),
    [](const ::testing::TestParamInfo<FormCase>& info) { return std::string(info.param.name); });

} // namespace
