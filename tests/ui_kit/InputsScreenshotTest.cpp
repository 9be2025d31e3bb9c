/*
 * Renders the UI kit's input widgets and saves each one as a screenshot in the ui_kit area. The
 * widgets are the numeric keypads, the pad keypad, a phone field, the one-field input screen and
 * the tutorial overlays. Cases switch the device idiom with IdiomScope and, where animations run,
 * advance a manual clock so they settle before the grab. The only check on each picture is that it
 * saved and reloads wider than 100 pixels.
 */
#include "platform/core/Clock.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenLook.h"
#include "platform/ui/Services.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "support/SandboxBackEnd.h"
#include "ui_kit/NumericKeyboard.h"
#include "ui_kit/PhoneTextField.h"
#include "ui_kit/SectionTutorialView.h"
#include "ui_kit/SingleInputViewController.h"
#include "ui_kit/TutorialHint.h"
#include "ui_kit/TutorialNavBar.h"
#include "ui_kit/iPadNumericKeyboard.h"

#include <QLabel>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

void saveShot(QWidget* widget, const QString& name) {
    const QString file = areaScreenshotPath(QStringLiteral("ui_kit"), name);
    // The file is reloaded from disk, so the width check also proves it was written as a readable
    // picture.
    ASSERT_TRUE(widget->grab().save(file)) << file.toStdString();
    const QImage image(file);
    EXPECT_GT(image.width(), 100) << name.toStdString();
}

// Sets the device idiom for the scope.
class IdiomScope {
public:
    explicit IdiomScope(Device::Idiom idiom) { Device::current().setIdiom(idiom); }
    // Puts back Phone, not whatever idiom was set before, so scopes assume Phone is the idiom
    // outside them.
    ~IdiomScope() { Device::current().setIdiom(Device::Idiom::Phone); }
};

} // namespace

TEST(InputsScreenshots, KeypadsAndPhoneField) {
    std::unique_ptr<NumericKeyboard> keypad(NumericKeyboard::initWithDobuleZero());
    keypad->resize(375, 216);
    keypad->show();
    saveShot(keypad.get(), "numeric_keyboard_phone.png");

    QWidget pad;
    pad.resize(768, 216);
    // Has no unique_ptr because it is parented to `pad`, which deletes it.
    auto* wide = NumericKeyboard::init();
    wide->setParent(&pad);
    wide->resize(768, 216);
    pad.show();
    saveShot(&pad, "numeric_keyboard_wide_window.png");

    {
        IdiomScope idiom(Device::Idiom::Pad);
        std::unique_ptr<iPadNumericKeyboard> ipad(iPadNumericKeyboard::instance());
        ipad->show();
        saveShot(ipad.get(), "ipad_numeric_keyboard_pad.png");
        // As tall as the keyboard it stands in for, as the cardholder check shows it.
        std::unique_ptr<iPadNumericKeyboard> shortPad(iPadNumericKeyboard::instance());
        // The screen look applies here, then the pad keypad is squeezed to the phone keyboard's
        // 216-pixel height.
        ScreenLook::markScreenWidget(shortPad.get());
        shortPad->resize(1024, 216);
        shortPad->show();
        saveShot(shortPad.get(), "ipad_numeric_keyboard_short.png");
    }

    QWidget form;
    ScreenLook::markScreenWidget(&form);
    form.resize(375, 120);
    auto* column = new QVBoxLayout(&form);
    auto* field = new PhoneTextField(&form);
    // With region code US, the ten digits are shown in that region's phone format.
    field->setRegionCode("US");
    field->setFormattedText("2015550123");
    column->addWidget(new QLabel("Teléfono", &form));
    column->addWidget(field);
    form.show();
    saveShot(&form, "phone_text_field_phone.png");
}

// The phone held upright and sideways (320 high: the keyboard's room gives way), and the pad.
TEST(InputsScreenshots, OneFieldInputOnPhoneAndPad) {
    const struct {
        Device::Idiom idiom;
        QSize size;
        const char* file;
    } cases[] = {{Device::Idiom::Phone, QSize(), "single_input_phone.png"},
                 {Device::Idiom::Phone, QSize(568, 320), "single_input_phone_landscape.png"},
                 {Device::Idiom::Pad, QSize(), "single_input_pad.png"}};
    for (const auto& c : cases) {
        IdiomScope scope(c.idiom);
        ScopedManualClock clock;
        Window window;
        // An invalid size means the device's own screen size, which depends on the idiom in
        // effect.
        const QSize size = c.size.isValid() ? c.size : Device::current().screenSize();
        window.widget()->resize(size);
        auto* root = new ViewController();
        window.setRootViewController(new NavigationController(root));
        window.makeKeyAndVisible();
        // The security code sits on the card's back.
        const QImage card = Services::images()->imageNamed("creditcard_magstripe_back.png", false);
        ASSERT_FALSE(card.isNull());
        SingleInputViewController::present(
            true,
            {SingleInputConfigurator::withImage(card, "Ingresá el número de CVV de la tarjeta", 3,
                                                "cvv2", true, 1)},
            std::nullopt, root, true, {}, {});
        // Advances one second so the presentation has finished before the controller is looked up.
        clock->advance(1000);
        auto* top = window.topViewController();
        ASSERT_NE(top, nullptr);
        // A presented controller sits in a presentation container; otherwise its own view is
        // grabbed.
        QWidget* shown = window.presentationContainer(top);
        if (!shown)
            shown = top->view();
        shown->resize(size);
        top->layoutIfNeeded();
        QCoreApplication::processEvents();
        saveShot(shown, c.file);
    }
}

TEST(InputsScreenshots, TutorialBubbleStepBarAndSectionCard) {
    for (const auto idiom : {Device::Idiom::Phone, Device::Idiom::Pad}) {
        IdiomScope scope(idiom);
        ScopedManualClock clock;
        QWidget screen;
        screen.resize(Device::current().screenSize());
        View::setBackgroundColor(&screen, Qt::white);
        auto* amount = new QLabel("$ 1,250.00", &screen);
        amount->setGeometry(20, 120, 300, 60);
        QFont font = amount->font();
        font.setPixelSize(40);
        amount->setFont(font);
        auto* pay = new QPushButton("Cobrar", &screen);
        pay->setGeometry(20, 400, screen.width() - 40, 50);
        screen.show();
        TutorialNavBar::initWithStep(1, "Ingresa el monto", &screen, 0, false);
        TutorialHint::initHint(0, "Este es el total de la venta, con impuestos incluidos",
                               {60, 190}, &screen, {amount});
        // Advancing by the fade time leaves the hint fully shown in the shot.
        clock->advance(TutorialHint::kFadeMs);
        saveShot(&screen,
                 idiom == Device::Idiom::Phone ? "tutorial_phone.png" : "tutorial_pad.png");
        // Shows the status bar again, so the next idiom's screen starts with it visible.
        Application::setStatusBarHidden(false);
    }

    std::unique_ptr<SectionTutorialView> card(SectionTutorialView::initWithImage(
        "hint_down.png", "Aquí verás tus productos y podrás agregarlos a la venta.",
        QString("Empezar")));
    card->resize(320, 300);
    card->show();
    saveShot(card.get(), "section_tutorial_view_phone.png");
}
