/*
 * Tests the helpers of AutoLayoutUtilities, UIKitSupport and Traits. The checks cover colour
 * arithmetic, images, constraint lookup, JSON text, e-mail checks that alert unless silent,
 * numeric keypad choice by device idiom and system version, top-most screen lookup, card shadows,
 * spinner frames, and the modality and size-class traits. DeviceGuard puts the shared device back
 * after tests that change it. The AlertWindow fixture gives alerts a root screen to appear on and
 * collects them. Presentation and dismissal run on a manual clock that the tests drain with
 * runUntilIdle.
 */
#include "platform/core/Clock.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "support/Printers.h"
#include "support/TestSupport.h"
#include "texts/Language.h"
#include "ui_kit/AutoLayoutUtilities.h"
#include "ui_kit/Extensions/Traits.h"
#include "ui_kit/NavigationBarTransitionManager.h"
#include "ui_kit/SingleInputViewController.h"
#include "ui_kit/UIKitSupport.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace helpers {

// Restores the device after a test changes it.
struct DeviceGuard {
    // Captures the current idiom and version when constructed, so it must be created before the
    // test changes either one; the destructor writes both back.
    DeviceGuard()
        : idiom(Device::current().idiom())
        , version(Device::current().systemVersion()) {}
    ~DeviceGuard() {
        Device::current().setIdiom(idiom);
        Device::current().setSystemVersion(version);
    }
    Device::Idiom idiom;
    QString version;
};

// Compares a colour's RGBA floats within 0.001. An empty optional fails the test and returns from
// this helper only, so the caller keeps running.
void expectColor(const std::optional<QColor>& color, float r, float g, float b, float a) {
    ASSERT_TRUE(color.has_value());
    float cr = 0, cg = 0, cb = 0, ca = 0;
    color->getRgbF(&cr, &cg, &cb, &ca);
    EXPECT_NEAR(cr, r, 1e-3);
    EXPECT_NEAR(cg, g, 1e-3);
    EXPECT_NEAR(cb, b, 1e-3);
    EXPECT_NEAR(ca, a, 1e-3);
}

// A window with a root screen, so alerts have a top-most screen to show on.
struct AlertWindow : ::testing::Test {
    void SetUp() override {
        root = new ViewController();
        window.setRootViewController(root);
        // Makes this the key window, which the top-most screen lookup follows to present alerts.
        window.makeKeyAndVisible();
    }
    // The alerts shown over the root, in order, dismissed afterwards.
    QStringList takeAlerts() {
        QStringList messages;
        for (ViewController* shown : window.presentedViewControllers())
            if (auto* alert = qobject_cast<SystemAlert*>(shown))
                messages << alert->message();
        // Dismisses whatever the root presented and drains the clock, so the next check starts
        // with no alert shown.
        if (root->presentedViewController())
            root->dismissViewControllerAnimated(false);
        clock->runUntilIdle();
        return messages;
    }
    ScopedManualClock clock;
    Window window;
    ViewController* root = nullptr;
};

} // namespace helpers

using helpers::AlertWindow;

TEST(AutoLayoutColours, ArithmeticPerComponentWithAlphaKept) {
    const QColor sample = QColor::fromRgbF(0.1f, 0.5f, 1.0f, 0.7f);
    // Darker subtracts 0.2 from each of r, g and b and clamps at 0 (0.1 becomes 0). Lighter adds
    // 0.2 and clamps at 1 (1.0 stays 1). Both keep alpha 0.7.
    helpers::expectColor(AutoLayoutUtilities::darkerColorForColor(sample), 0, 0.3f, 0.8f, 0.7f);
    helpers::expectColor(AutoLayoutUtilities::lighterColorForColor(sample), 0.3f, 0.7f, 1, 0.7f);
    helpers::expectColor(
        AutoLayoutUtilities::translucentColorFromColor(QColor::fromRgbF(0, 0.5f, 1, 0.4f)), 0,
        0.4504f, 1, 0.4f);
    // At or below 23/255 a component becomes 0.
    helpers::expectColor(AutoLayoutUtilities::translucentColorFromColor(QColor(23, 10, 255)), 0, 0,
                         1, 1);
    // A colour given in another space is read through its RGB components.
    helpers::expectColor(AutoLayoutUtilities::darkerColorForColor(QColor::fromHsvF(0, 0, 1)), 0.8f,
                         0.8f, 0.8f, 1);

    // A colour without components.
    EXPECT_FALSE(AutoLayoutUtilities::darkerColorForColor(QColor()).has_value());
    EXPECT_FALSE(AutoLayoutUtilities::lighterColorForColor(QColor()).has_value());
    // translucentColorFromColor returns a colour, not an optional, so its failure shows as an
    // invalid colour.
    EXPECT_FALSE(AutoLayoutUtilities::translucentColorFromColor(QColor()).isValid());
}

TEST(AutoLayoutImages, OneColourAndStretchedImages) {
    // A 1 by 1 image of exactly the colour, alpha included. Stretching it gives the requested size
    // in points once the device pixel ratio is divided out.
    const QImage dot = AutoLayoutUtilities::imageWithColor(QColor(10, 20, 30, 40));
    EXPECT_EQ(dot.size(), QSize(1, 1));
    EXPECT_EQ(dot.pixelColor(0, 0), QColor(10, 20, 30, 40));
    const QImage stretched = AutoLayoutUtilities::imageWithImage(dot, QSizeF(30, 10));
    EXPECT_EQ(stretched.size() / stretched.devicePixelRatio(), QSize(30, 10));
}

TEST(AutoLayoutConstraints, FirstOfTheIdentifierWins) {
    QWidget view;
    auto make = [&](const QString& id) {
        // Each constraint is a width of 10 added to the view, with its identifier set afterwards.
        auto* c = LayoutConstraint::addTo(
            &view, new LayoutConstraint(&view, LayoutConstraint::Attribute::Width, nullptr,
                                        LayoutConstraint::Attribute::NotAnAttribute, 1, 10));
        c->setIdentifier(id);
        return c;
    };
    LayoutConstraint* other = make("other");
    LayoutConstraint* first = make("height");
    make("height");
    const auto all = LayoutConstraint::constraintsOf(&view);
    // Two constraints share "height", and the lookup returns the first one added; an unknown
    // identifier gives null.
    EXPECT_EQ(AutoLayoutUtilities::constraintForIdentifier("height", all), first);
    EXPECT_EQ(AutoLayoutUtilities::constraintForIdentifier("other", all), other);
    EXPECT_EQ(AutoLayoutUtilities::constraintForIdentifier("none", all), nullptr);
}

TEST(AutoLayoutJSON, PrettyTextOrNothing) {
    // The null inside the list checks that JSON null is accepted. The output is indented over
    // several lines and reads back with the same "a".
    const QVariantMap object{{"a", 1}, {"b", QVariantList{"x", QVariant::fromValue(nullptr)}}};
    const QString text = AutoLayoutUtilities::JSONStringFromJSONObject(object);
    EXPECT_TRUE(text.contains('\n'));
    EXPECT_EQ(QJsonDocument::fromJson(text.toUtf8()).toVariant().toMap().value("a").toInt(), 1);
    // A bare string is neither a JSON object nor an array, so the text is empty.
    EXPECT_EQ(AutoLayoutUtilities::JSONStringFromJSONObject(QStringLiteral("fragment")), "");
    AutoLayoutUtilities::printedJSONFromJSONObject(object); // writes to the console only
}

TEST_F(AlertWindow, EmailChecksAreWholeMatchesOfTheTrimmedText) {
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"x@y.co", true},
        {"x@y.info", true},
        {"  x@y.com  ", true},
        {"a.b_c%d+e-f@g-h.i.jk", true},
        {"x@y.c", false},
        {"x@y.store", false},
        {"x@localhost", false},
        {"a@b@c.com", false},
        {"x@y.com\t", false},
        {"x y@z.com", false},
        {"", false},
        {"x@y.co trailing", false},
        {"prefix x@y.co", false},
    };
    // A final label of two to four letters passes (.co, .info), while one or five letters fail.
    // Spaces around the address are trimmed, but a trailing tab is not. Exactly one @ is allowed,
    // with a dot after it. The pattern must cover the whole text, so extra words before or after
    // fail.
    for (const Case& c : cases)
        EXPECT_EQ(AutoLayoutUtilities::IsValidEmailSilent(c.text, true), c.valid) << c.text;
    EXPECT_TRUE(takeAlerts().isEmpty()); // silent checks show nothing
}

TEST_F(AlertWindow, AMismatchShowsOneAlertUnlessSilent) {
    // The expected messages are read from the same language texts the alerts use; the test stops
    // if the first one is empty.
    const QString wrong = Language::textForFile("GlobalTexts", "wrongEmailFormat");
    const QString wrongLogin = Language::textForFile("GlobalTexts", "wrongEmailLoginFormat");
    ASSERT_FALSE(wrong.isEmpty());

    // A failing check presents one alert with the wrong-format message, which takeAlerts reads and
    // dismisses.
    EXPECT_FALSE(AutoLayoutUtilities::IsValidEmail("x@y.c"));
    EXPECT_EQ(takeAlerts(), QStringList{wrong});
    auto* alert = qobject_cast<SystemAlert*>(root->presentedViewController());
    EXPECT_EQ(alert, nullptr); // dismissed by takeAlerts

    // The login check shows its own message instead of the general one.
    EXPECT_FALSE(AutoLayoutUtilities::IsValidLoginEmail("nobody"));
    EXPECT_EQ(takeAlerts(), QStringList{wrongLogin});
    EXPECT_TRUE(AutoLayoutUtilities::IsValidLoginEmail("x@y.co"));
    EXPECT_TRUE(AutoLayoutUtilities::IsValidEmail("x@y.co"));
    EXPECT_TRUE(takeAlerts().isEmpty());

    // The alert is the plain one: no title, one "OK" button that closes it.
    AutoLayoutUtilities::IsValidEmail("bad");
    alert = qobject_cast<SystemAlert*>(root->presentedViewController());
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->title().isEmpty());
    ASSERT_EQ(alert->actions().size(), 1);
    // Tapping OK dismisses the alert once the clock runs.
    EXPECT_TRUE(alert->tapButtonWithTitle("OK"));
    clock->runUntilIdle();
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(AlertWindow, MultipleAddressesAreSplitAtEverySingleSpace) {
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"a@b.co c@d.co", true},   {"a@b.co", true},   {"a@b.co, c@d.co", false},
        {"a@b.co  c@d.co", false}, {" a@b.co", false}, {"a@b.co ", false},
        {"a@b.co bad", false},
    };
    // A single space is the only separator. A comma, a double space, or a space at either end
    // leaves a malformed or empty piece, and the whole text fails.
    for (const Case& c : cases)
        EXPECT_EQ(AutoLayoutUtilities::validMultipleEmailsFromStringSilent(c.text, true), c.valid)
            << c.text;
    EXPECT_TRUE(takeAlerts().isEmpty());

    // Three bad pieces still raise only one alert.
    EXPECT_FALSE(AutoLayoutUtilities::validMultipleEmailsFromString("bad1 bad2 bad3"));
    EXPECT_EQ(takeAlerts().size(), 1); // one alert however many pieces fail
}

TEST(AutoLayoutKeypads, FactoriesFollowTheDevice) {
    helpers::DeviceGuard guard;
    // On phone and pad alike, versions below 8.1, including the bare "8", get no keypad from any
    // of the three factories.
    for (auto idiom : {Device::Idiom::Phone, Device::Idiom::Pad}) {
        Device::current().setIdiom(idiom);
        for (const char* old : {"8.0", "7.1", "8"}) {
            Device::current().setSystemVersion(old);
            EXPECT_EQ(AutoLayoutUtilities::instanceNumericKeyboard(), nullptr) << old;
            EXPECT_EQ(AutoLayoutUtilities::instanceNumericKeyboardWithDoubleZero(), nullptr);
            EXPECT_EQ(AutoLayoutUtilities::instanceNumericKeyboardWithHeight(300), nullptr);
        }
    }
    // From 8.1 on, the phone gets the NumericKeyboard class and the pad's double-zero factory gets
    // iPadNumericKeyboard. The height factory always gives a phone keypad.
    Device::current().setSystemVersion("8.1");
    Device::current().setIdiom(Device::Idiom::Phone);
    std::unique_ptr<QWidget> phone(AutoLayoutUtilities::instanceNumericKeyboard());
    ASSERT_TRUE(phone);
    EXPECT_TRUE(phone->inherits("NumericKeyboard"));
    Device::current().setIdiom(Device::Idiom::Pad);
    std::unique_ptr<QWidget> pad(AutoLayoutUtilities::instanceNumericKeyboardWithDoubleZero());
    ASSERT_TRUE(pad);
    EXPECT_TRUE(pad->inherits("iPadNumericKeyboard"));
    std::unique_ptr<QWidget> tall(AutoLayoutUtilities::instanceNumericKeyboardWithHeight(300));
    ASSERT_TRUE(tall);
    EXPECT_TRUE(tall->inherits("NumericKeyboard")); // a phone keypad even on a pad

    // On a phone the phone keypad gives way to the system number pad.
    TextField field;
    Device::current().setIdiom(Device::Idiom::Phone);
    // Installing a phone keypad on a phone drops it, leaving no input view and the NumberPad
    // keyboard type.
    AutoLayoutUtilities::useNumericKeyboard(AutoLayoutUtilities::instanceNumericKeyboard(), &field);
    EXPECT_EQ(field.inputView(), nullptr);
    EXPECT_EQ(field.keyboardType(), TextField::KeyboardType::NumberPad);
}

// Every check of the system version reads its leading decimal number, so a three-part version
// counts as its first two parts.
TEST(SystemVersion, EveryCheckReadsTheLeadingNumber) {
    helpers::DeviceGuard guard;
    ScopedManualClock clock;
    Device::current().setIdiom(Device::Idiom::Phone);
    // The continue button's bottom constant is kKeyboardSpace, raised by 20 from version 11 on in
    // these cases.
    const int raised = SingleInputViewController::kKeyboardSpace + 20; // no safe area here
    const struct {
        const char* version;
        double number;
        bool keypad;
        int statusBarStyle;
        int continueBottom;
    } cases[] = {
        {"13.2.3", 13.2, true, 3, raised},
        {"13", 13.0, true, 3, raised},
        {"12.4.1", 12.4, true, 0, raised},
        {"11.0.1", 11.0, true, 0, raised},
        {"10.3.4", 10.3, true, 0, SingleInputViewController::kKeyboardSpace},
        {"8.1.3", 8.1, true, 0, SingleInputViewController::kKeyboardSpace},
        {"8.0.2", 8.0, false, 0, SingleInputViewController::kKeyboardSpace},
        {" 14.1 beta", 14.1, true, 3, raised},
        {"", 0.0, false, 0, SingleInputViewController::kKeyboardSpace},
    };
    // The number read is the leading decimal, with whitespace skipped, so "13.2.3" reads 13.2 and
    // "" reads 0. The keypad appears from 8.1, the status bar style is 3 from 13 on and 0 below
    // it, and the raised bottom applies from 11 on.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        Device::current().setSystemVersion(c.version);
        EXPECT_DOUBLE_EQ(Device::current().systemVersionNumber(), c.number);
        std::unique_ptr<QWidget> keypad(AutoLayoutUtilities::instanceNumericKeyboard());
        EXPECT_EQ(keypad != nullptr, c.keypad);
        EXPECT_EQ(NavigationBarTransitionManager::darkStatusBarStyle(), c.statusBarStyle);
        SingleInputViewController input;
        // The constraint is set up when the view loads, so the view is loaded before the
        // constraint is read.
        input.loadViewIfNeeded();
        EXPECT_EQ(input.continueButtonBottomConstraint(), c.continueBottom);
    }
}

TEST(AutoLayoutKeypads, InstallerKeepsOnlyAPadKeypad) {
    TextField numberPad;
    // A null keypad leaves the field on the system NumberPad with no input view.
    AutoLayoutUtilities::useNumericKeyboard(nullptr, &numberPad);
    EXPECT_EQ(numberPad.keyboardType(), TextField::KeyboardType::NumberPad);
    EXPECT_EQ(numberPad.inputView(), nullptr);

    TextField withKeypad;
    auto* keypad = new QWidget();
    // A given keypad becomes the input view and is reparented to the field, and the keyboard type
    // stays Default.
    AutoLayoutUtilities::useNumericKeyboard(keypad, &withKeypad);
    EXPECT_EQ(withKeypad.inputView(), keypad);
    EXPECT_EQ(keypad->parent(), &withKeypad); // owned by the field
    EXPECT_EQ(withKeypad.keyboardType(), TextField::KeyboardType::Default);
}

TEST(AutoLayoutTopMost, FollowsThePresentedChainOfTheKeyWindow) {
    ScopedManualClock clock;
    Window window;
    auto* root = new ViewController();
    window.setRootViewController(root);
    window.makeKeyAndVisible();
    // With only a root, the key window's root is the top-most screen.
    EXPECT_EQ(AutoLayoutUtilities::getTopMostViewController(), root);
    auto* first = new ViewController();
    root->presentViewController(first, false);
    auto* second = new NavigationController(new ViewController());
    first->presentViewController(second, false);
    // The lookup follows each presented screen down the chain: root presents first, and first
    // presents second. Second is therefore the top-most screen from either start, and null gives
    // null.
    EXPECT_EQ(AutoLayoutUtilities::getTopMostViewController(), second);
    EXPECT_EQ(AutoLayoutUtilities::topViewController(first), second);
    EXPECT_EQ(AutoLayoutUtilities::topViewController(nullptr), nullptr);
}

TEST(AutoLayoutShadow, APictureBelowTheViewKeepsItCentred) {
    QWidget superview;
    superview.resize(300, 300);
    superview.show();
    auto* card = new QWidget(&superview);
    card->setGeometry(50, 60, 100, 40);
    View::setCornerRadius(card, 8);
    auto* above = new QWidget(&superview); // a sibling over the card stays over the shadow
    above->setGeometry(0, 0, 10, 10);
    card->raise();

    // The shadow is an ImageView 10 points larger on each side than the card, so 50,60,100,40
    // becomes 40,50,120,60. It is placed right below the card in the sibling order.
    AutoLayoutUtilities::addBackgroundShadowToView(card, &superview);
    ImageView* shadow = superview.findChild<ImageView*>();
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->geometry(), QRect(40, 50, 120, 60));
    EXPECT_EQ(shadow->contentMode(), ImageView::ContentMode::Center);
    const QObjectList order = superview.children();
    EXPECT_EQ(order.indexOf(shadow) + 1, order.indexOf(card)); // right below the card

    const QImage picture = shadow->image();
    ASSERT_EQ(picture.size(), QSize(120, 60));
    // Pixel (60, 30) lies inside the card shape and is white. Pixel (60, 7) lies in the blur
    // between the picture's top and the shape at 10, so it has some alpha. The corner pixel is
    // fully clear.
    EXPECT_EQ(picture.pixelColor(60, 30), QColor(Qt::white)); // the card's shape, centred
    const QColor edge = picture.pixelColor(60, 7);            // the blur above the shape
    EXPECT_GT(edge.alpha(), 0);
    EXPECT_GT(edge.red(), 200);
    EXPECT_LT(edge.green(), 50);
    EXPECT_EQ(picture.pixelColor(0, 0).alpha(), 0);

    // Moving the shadow moves the card so their centres stay together: 100 + 10 and 150 + 10.
    shadow->move(100, 150); // the card follows the picture's centre
    EXPECT_EQ(card->geometry(), QRect(110, 160, 100, 40));
}

// The spinner's frames for a colour are read and tinted off the main thread the first time and
// handed to those still there; later they are handed over at once, the same pictures.
TEST(SpinnerFrames, ReadOnceOnAWorkerThenHandedOverAtOnce) {
    const QColor color(200, 30, 90);
    QObject here;
    auto gone = std::make_unique<QObject>();
    QList<QImage> first;
    int firstCalls = 0;
    bool goneCalled = false;
    bool unwatchedCalled = false;
    // Three requests for one colour are made before any frames are ready: one with a watcher that
    // stays alive, one with a watcher deleted before delivery, and one with no watcher.
    UIKitSupport::spinnerFrames(color, &here, [&](const QList<QImage>& frames) {
        first = frames;
        ++firstCalls;
    });
    UIKitSupport::spinnerFrames(color, gone.get(),
                                [&](const QList<QImage>&) { goneCalled = true; });
    UIKitSupport::spinnerFrames(color, nullptr,
                                [&](const QList<QImage>&) { unwatchedCalled = true; });
    // Nothing is delivered synchronously, and the cache is still empty.
    EXPECT_EQ(firstCalls, 0);
    EXPECT_TRUE(UIKitSupport::readSpinnerFrames(color).isEmpty());
    gone.reset();
    // Deleting gone before delivery drops its callback, while the request with a null watcher is
    // still called.
    ASSERT_TRUE(waitUntil([&] { return firstCalls == 1; }));
    EXPECT_TRUE(unwatchedCalled);
    EXPECT_FALSE(goneCalled);
    ASSERT_EQ(first.size(), UIKitSupport::kSpinnerFrameCount);
    int opaque = 0;
    // Every fully opaque pixel of the first and last frames is the requested colour, and at least
    // one such pixel exists.
    for (const QImage& frame : {first.first(), first.last()})
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x)
                if (frame.pixelColor(x, y).alpha() == 255) {
                    ++opaque;
                    EXPECT_EQ(frame.pixelColor(x, y), color);
                }
    EXPECT_GT(opaque, 0);

    QList<QImage> again;
    // Once the frames are cached, the callback runs before spinnerFrames returns, with images that
    // share the same pixel data.
    UIKitSupport::spinnerFrames(color, &here, [&](const QList<QImage>& frames) { again = frames; });
    ASSERT_EQ(again.size(), first.size());
    EXPECT_EQ(again.first().constBits(), first.first().constBits()); // kept, not read again
    EXPECT_EQ(UIKitSupport::readSpinnerFrames(color).last().constBits(), first.last().constBits());
    EXPECT_EQ(firstCalls, 1);
}

TEST(Traits, ModalOnlyWhenPresented) {
    ScopedManualClock clock;
    Window window;
    auto* rootScreen = new ViewController();
    auto* rootNavigation = new NavigationController(rootScreen);
    window.setRootViewController(rootNavigation);
    window.makeKeyAndVisible();
    ViewController loose;

    auto* presented = new ViewController();
    rootScreen->presentViewController(presented, false);
    // A screen presented by the root's screen is modal.
    EXPECT_TRUE(Traits::isModal(presented));
    presented->dismissViewControllerAnimated(false);
    clock->runUntilIdle();

    auto* inside = new ViewController();
    auto* presentedNavigation = new NavigationController(inside);
    rootScreen->presentViewController(presentedNavigation, false);
    // Inside a presented navigation controller, both the navigation controller and its screen are
    // modal.
    EXPECT_TRUE(Traits::isModal(inside));
    EXPECT_TRUE(Traits::isModal(presentedNavigation));

    EXPECT_FALSE(Traits::isModal(&loose)); // no navigation controller, not presented
    EXPECT_FALSE(Traits::isModal(nullptr));
    EXPECT_FALSE(Traits::isModal(rootNavigation)); // the window's root
}

TEST(Traits, ATabInsideAPresentationIsModalATabOfTheRootIsNot) {
    ScopedManualClock clock;
    Window window;
    auto* home = new ViewController();
    auto* rootTabs = new TabBarController();
    rootTabs->setViewControllers({home});
    window.setRootViewController(rootTabs);
    window.makeKeyAndVisible();
    // A tab of the root tab bar controller is not modal.
    EXPECT_FALSE(Traits::isModal(home));

    // Tabs presented by the root's tab bar controller, one of them in a navigation controller.
    auto* tab = new ViewController();
    auto* deep = new ViewController();
    auto* tabs = new TabBarController();
    tabs->setViewControllers({tab, new NavigationController(deep)});
    rootTabs->presentViewController(tabs, false);
    // Tabs of a presented tab bar controller are modal, including one inside a navigation
    // controller. The root's tab stays not modal both before and after the dismissal.
    EXPECT_TRUE(Traits::isModal(tab));
    EXPECT_TRUE(Traits::isModal(deep));
    EXPECT_TRUE(Traits::isModal(tabs));
    EXPECT_FALSE(Traits::isModal(home));

    tabs->dismissViewControllerAnimated(false);
    clock->runUntilIdle();
    EXPECT_FALSE(Traits::isModal(home));
}

TEST(Traits, RegularHeightFollowsTheSizeClasses) {
    helpers::DeviceGuard guard;
    ViewController parent;
    auto* child = new ViewController(&parent);
    parent.addChildViewController(child);
    for (auto idiom : {Device::Idiom::Phone, Device::Idiom::Pad}) {
        Device::current().setIdiom(idiom);
        // On both idioms, with no override, a screen and null both report regular height.
        EXPECT_TRUE(Traits::hasRegularHeight(&parent));
        EXPECT_TRUE(Traits::hasRegularHeight(nullptr));
    }
    // An override trait collection set by the parent for the child turns regular height off for
    // that child.
    parent.setOverrideTraitCollection(TraitCollection{0, 1}, child);
    EXPECT_FALSE(Traits::hasRegularHeight(child));
}
