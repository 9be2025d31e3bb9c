#include "LayoutFixture.h"

#include "onboarding/SetupController.h"
#include "payment/card_reading/DeviceHelpViewController.h"
#include "payment/flow/PaymentDoneController.h"
#include "platform/ui/FlowEnd.h"
#include "platform/ui/View.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <functional>

namespace layouttest {
namespace {

using ScreenKey = QPair<QString, QString>;

// Screens the application shows without a navigation bar of their own: full-screen ones and
// those embedded in another screen.
bool shownBare(const ScreenKey& screen) {
    static const QList<ScreenKey> bare{
        {"Alert", "AlertController"},
        {"DSpread_Pinpad_Contactless", "DSpreadPinpadContactless"},
        {"DeviceHelp", "Page1"},
        {"DeviceHelp", "Page2"},
        {"DeviceHelp", "Page3"},
        {"DeviceSelector", "deviceSelector"},
        {"Login", "ActivationScreen"},
        {"Login", "ForgotPassword"},
        {"Login", "LoginNew"},
        {"Login", "Menu"},
        {"Login", "Setup"},
        {"Login", "SignupCompleted"},
        {"Login", "SignupStep1"},
        {"Login", "SignupStep2"},
        {"Login", "SignupStep3"},
        {"Login", "SplashScreen"},
        {"Logout", "Logout"},
        {"Signature", "SignatureViewController"},
    };
    return bare.contains(screen);
}

// Offences of screens in files other work is changing now, left to be mended there: the screen,
// the problem and the sizes it shows at, each with why. Nothing else is let through, and an
// entry that no longer matches anything at one of its sizes fails too.
struct KnownOffence {
    const char* screen;
    const char* problem;
    QList<QSize> sizes;
};
// None are waiting now.
const QList<KnownOffence> kKnownOffenders{};

bool matches(const KnownOffence& known, const QString& line) {
    return line.startsWith(QLatin1String(known.screen) + QLatin1String(" @ ")) &&
           line.contains(QLatin1String(known.problem));
}

// What fails at the size: each offence found that no known one lets through, and each known
// offence of the size that was not found (its entry is stale).
QStringList failures(const QStringList& found, const QList<KnownOffence>& known, QSize size) {
    QStringList failed;
    for (const QString& line : found)
        if (std::none_of(known.begin(), known.end(),
                         [&](const KnownOffence& k) { return matches(k, line); }))
            failed << line;
    for (const KnownOffence& k : known)
        if (k.sizes.contains(size) &&
            std::none_of(found.begin(), found.end(),
                         [&](const QString& line) { return matches(k, line); }))
            failed << QStringLiteral("%1 @ %2x%3: known offence \"%4\" no longer found; take it "
                                     "off the list")
                          .arg(QLatin1String(k.screen))
                          .arg(size.width())
                          .arg(size.height())
                          .arg(QLatin1String(k.problem));
    return failed;
}

// Hands the screen what it is opened with: a sale of a few lines where it takes one.
void prepare(ViewController* screen) {
    if (auto* receiver = dynamic_cast<SaleReceiver*>(screen)) {
        auto sale = LayoutWorld::newSale();
        sale->setSaleId(QStringLiteral("4711"));
        receiver->setSale(sale);
    }
    if (screen->storyboardIdentifier() == QLatin1String("Refund")) {
        screen->setProperty("saleDic", QVariantMap{{"saleId", 5002}, {"email", "ana@example.com"}});
        screen->setProperty("maxRefund", 1500.0);
        screen->setProperty("currencyCode", "484");
        screen->setProperty("currencyFormat", "$");
    }
}

// More of a screen than it shows at first: each help, each page.
void setupHelpPages(ViewController* screen, const std::function<void(QString)>& check,
                    ManualClock& clock) {
    auto* setup = qobject_cast<SetupController*>(screen);
    if (!setup)
        return;
    for (const char* feature : {"clients", "catalog", "tips", "subusers"}) {
        auto* button = setup->outlet<QPushButton>(QString::fromLatin1(feature) + "Button");
        if (!button)
            continue;
        button->click();
        settleClock(clock, 4);
        int page = 0;
        check(QStringLiteral("%1 help page 1").arg(QLatin1String(feature)));
        while (true) {
            setup->nextPageHelp();
            settleClock(clock, 3);
            if (setup->helpDicPage() == page)
                break;
            page = setup->helpDicPage();
            check(QStringLiteral("%1 help page %2").arg(QLatin1String(feature)).arg(page + 1));
        }
        setup->closeMoreInfo();
        settleClock(clock, 2);
    }
}

void deviceHelpPages(ViewController* screen, const std::function<void(QString)>& check,
                     ManualClock& clock) {
    auto* help = qobject_cast<DeviceHelpViewController*>(screen);
    auto* scroll =
        help ? help->view()->findChild<QScrollArea*>(QStringLiteral("scrollView")) : nullptr;
    if (!scroll)
        return;
    for (int page = 1; page < 3; ++page) {
        scroll->horizontalScrollBar()->setValue(page * scroll->viewport()->width());
        settleClock(clock, 2);
        check(QStringLiteral("page %1").arg(page + 1));
    }
}

class EveryScreen : public LayoutTest {
protected:
    // Lays every registered screen out at the size, with its pages, and fails on each offence.
    void checkEveryScreen(const ScreenSize& size) {
        const auto screens = Storyboard::registeredViewControllers();
        ASSERT_GT(screens.size(), 50);
        QStringList found;
        for (const ScreenKey& key : screens)
            found += checkScreen(key, size, false);
        // The sale screens' first-use guide, on the screens that run it.
        for (const ScreenKey& key : {ScreenKey{"Payment", "PaymentViewController"},
                                     ScreenKey{"Sale", "EditIndividualSale"}})
            found += checkScreen(key, size, true);
        for (const QString& line : failures(found, kKnownOffenders, size.size))
            ADD_FAILURE() << line.toStdString();
    }

    // The offences of one screen (with its first-use guide running, or done).
    QStringList checkScreen(const ScreenKey& key, const ScreenSize& size, bool guide) {
        const QString name =
            key.first + QLatin1Char('/') + key.second + (guide ? QStringLiteral(" guide") : "");
        SCOPED_TRACE(name.toStdString());
        // A screen shown before may have logged out or taken the sale's lines.
        world->restore();
        AccountSettings::instance().setTutorialAmount(!guide);
        auto window = windowOf(size);
        QStringList found;
        if (ViewController* screen = Storyboard::instantiate(key.first, key.second)) {
            // A screen may hand the window over to another and go (logout does).
            const QPointer<ViewController> shown(screen);
            prepare(screen);
            show(*window, screen, shownBare(key));
            // Checked with its content: its answers came (a cover left means they did not).
            if (loading(*window))
                found += name + QStringLiteral(" @ %1x%2: still loading")
                                    .arg(size.size.width())
                                    .arg(size.size.height());
            found += offences(*window, name, size);
            const auto checkPage = [&](const QString& page) {
                found += offences(*window, name + QLatin1Char(' ') + page, size);
            };
            if (shown)
                setupHelpPages(shown, checkPage, clock());
            if (shown)
                deviceHelpPages(shown, checkPage, clock());
        }
        close(std::move(window));
        AccountSettings::instance().setTutorialAmount(true);
        return found;
    }
};

// Screens made to overflow: the run over every screen must find them.
class TooLongTitle : public ViewController {
protected:
    QWidget* loadView() override {
        auto* root = ViewController::loadView();
        auto* title =
            new QLabel(QStringLiteral("Elige las herramientas que deseas utilizar"), root);
        title->setObjectName(QStringLiteral("headerLabel"));
        title->setGeometry(20, 20, 120, 30);
        return root;
    }
};
class PictureOutside : public ViewController {
protected:
    QWidget* loadView() override {
        auto* root = ViewController::loadView();
        auto* picture = new QWidget(root);
        picture->setObjectName(QStringLiteral("readerPicture"));
        View::setBackgroundColor(picture, Qt::darkGray);
        picture->setGeometry(200, 100, 400, 200);
        return root;
    }
};

TEST_F(EveryScreen, FindsAScreenMadeToOverflow) {
    Storyboard::registerViewController("LayoutCheck", "TooLongTitle",
                                       [] { return new TooLongTitle(); });
    Storyboard::registerViewController("LayoutCheck", "PictureOutside",
                                       [] { return new PictureOutside(); });
    const QString title =
        checkScreen({"LayoutCheck", "TooLongTitle"}, kPhoneSmall, false).join('\n');
    const QString picture =
        checkScreen({"LayoutCheck", "PictureOutside"}, kPhone, false).join('\n');
    Storyboard::removeViewController("LayoutCheck", "TooLongTitle");
    Storyboard::removeViewController("LayoutCheck", "PictureOutside");

    EXPECT_TRUE(title.contains("LayoutCheck/TooLongTitle @ 320x568: ") &&
                title.contains("/headerLabel \"Elige las herramientas que deseas utilizar\" "
                               "text wider by"))
        << title.toStdString();
    EXPECT_TRUE(picture.contains("LayoutCheck/PictureOutside @ 375x667: ") &&
                picture.contains("/readerPicture \"\" outside window by 225 pt"))
        << picture.toStdString();
}

TEST_F(EveryScreen, AKnownOffenceNoLongerFoundFails) {
    const QStringList found{
        "LayoutCheck/TooLongTitle @ 320x568: headerLabel \"Elige\" text wider by 30 pt"};
    const QList<KnownOffence> known{
        {"LayoutCheck/TooLongTitle", "text wider", {kPhoneSmall.size}},
        {"LayoutCheck/PictureOutside", "outside window", {kPhoneSmall.size, kPhone.size}},
    };
    EXPECT_EQ(failures(found, known, kPhoneSmall.size),
              QStringList{"LayoutCheck/PictureOutside @ 320x568: known offence \"outside "
                          "window\" no longer found; take it off the list"});
    EXPECT_EQ(failures(found, known, kPad.size), QStringList{});
    EXPECT_EQ(failures(found, {}, kPhoneSmall.size), found);
}

TEST_F(EveryScreen, FitsTheSmallPhone) {
    checkEveryScreen(kPhoneSmall);
}

TEST_F(EveryScreen, FitsThePhone) {
    checkEveryScreen(kPhone);
}

TEST_F(EveryScreen, FitsThePad) {
    checkEveryScreen(kPad);
}

} // namespace
} // namespace layouttest
