/*
 * Renders reader screens to PNG files under the "reader" screenshot area: the pinpad illustration
 * in each of its states, the older A19 reader, the help alert, the contactless prompt, the DRD50
 * panels and the reader model screen on phone and pad. Each case builds a shown host or window,
 * drives the view with calls and manual clock steps, then hands a grab to save. Time moves only
 * when a test advances its ScopedManualClock, so every picture is taken at a fixed point of its
 * animation. The device idiom and screen size are global and are put back at the end of the last
 * test.
 */
#include "platform/core/Clock.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Services.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "reader/ReaderController.h"
#include "reader/ReaderScreens.h"
#include "reader/views/A19.h"
#include "reader/views/DSpreadPinpad.h"
#include "reader/views/DSpreadPinpadContactless.h"
#include "reader/views/Datecs_DRD50.h"
#include "support/SandboxBackEnd.h"
#include "ui_kit/AlertController.h"

#include <QPainter>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace reader_screenshots {

// Writes the grab to the area's path, asserts the write worked, then reads the file back and
// expects it wider than 200 pixels, so an empty or collapsed grab fails. A failed ASSERT here
// leaves only this helper, not the calling test.
void save(QWidget* widget, const QString& name) {
    const QString file = areaScreenshotPath(QStringLiteral("reader"), name);
    ASSERT_TRUE(widget->grab().save(file)) << file.toStdString();
    const QImage image(file);
    EXPECT_GT(image.width(), 200) << file.toStdString();
}

// Each state of the pinpad illustration at a telling moment.
TEST(ReaderScreenshots, IllustrationStates) {
    // Pairs an output file with the calls and clock steps that bring a fresh view into that state.
    struct Case {
        const char* file;
        std::function<void(DSpreadPinpad*, ManualClock&)> drive;
    } cases[] = {
        {"illustration_searching.png",
         [](DSpreadPinpad* v, ManualClock& c) {
             v->startSearching();
             c.advance(400);
         }},
        {"illustration_bluetooth_off.png",
         [](DSpreadPinpad* v, ManualClock& c) {
             v->startSearching();
             v->bluetoothOff();
             c.advance(400);
         }},
        {"illustration_not_connected.png",
         [](DSpreadPinpad* v, ManualClock& c) {
             v->startSearching();
             v->deviceDisconnected();
             v->startAnimations();
             c.advance(400);
         }},
        {"illustration_waiting_chip.png",
         [](DSpreadPinpad* v, ManualClock& c) {
             v->startSearching();
             v->deviceConnected();
             v->startAnimations();
             // 2200 ms is A (1000) plus B (500) plus 700 into the 1000 ms chip slide of C, so the
             // card is still on its way in.
             c.advance(2200);
         }},
        {"illustration_waiting_swipe.png",
         [](DSpreadPinpad* v, ManualClock& c) {
             v->startSearching();
             v->deviceConnected();
             v->startAnimations();
             // 5000 ms is A to E (4000) plus 1000 into the 2000 ms swipe phase F, so the swipe
             // card is halfway across.
             c.advance(5000);
         }},
        {"illustration_chip_presented.png",
         [](DSpreadPinpad* v, ManualClock& c) {
             v->startSearching();
             v->deviceConnected();
             v->startAnimations();
             v->cardPresented(true);
             c.advance(3000);
         }},
        {"illustration_restarting.png",
         [](DSpreadPinpad* v, ManualClock& c) {
             v->startSearching();
             v->deviceConnected();
             v->startAnimations();
             v->cardPresented(true);
             c.advance(3000);
             // Restarting fades the reader out and back in; 250 ms catches it partway through the
             // fade-out.
             v->restartAnimations();
             c.advance(250);
         }},
        {"illustration_stopped.png",
         [](DSpreadPinpad* v, ManualClock& c) {
             v->startSearching();
             v->deviceConnected();
             v->startAnimations();
             // 2000 ms stops the loop halfway through C.
             c.advance(2000);
             v->stopAnimations();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // A new clock for each case starts each one at time zero. It is declared before host, so
        // the view is destroyed while the manual clock is still in place.
        ScopedManualClock clock;
        QWidget host;
        host.resize(320, 568);
        View::setBackgroundColor(&host, Qt::white);
        auto* view = new DSpreadPinpad(&host);
        view->setGeometry(host.rect());
        host.show();
        c.drive(view, clock.clock());
        save(&host, c.file);
    }
    {
        ScopedManualClock clock;
        QWidget host;
        host.resize(320, 568);
        auto* view = new A19(&host);
        view->setGeometry(host.rect());
        host.show();
        view->startSearching();
        view->deviceConnected();
        view->startAnimations();
        // 2000 ms covers A, where the reader lights up, and B, where the chip card comes down to y
        // 0.
        clock->advance(2000);
        save(&host, "illustration_a19.png");
    }
}

TEST(ReaderScreenshots, HelpAlertPromptAndDRD50) {
    ScopedManualClock clock;
    Window window;
    auto* screen = new ViewController();
    window.setRootViewController(screen);
    window.widget()->resize(375, 667);
    window.makeKeyAndVisible();
    auto* illustration = new DSpreadPinpad(screen->view());
    illustration->setGeometry(0, 0, 375, 667);
    illustration->show();
    illustration->startSearching();
    clock->advance(400);

    AlertController* alert = illustration->connectionErrorAlertControllerWithActionHandler({});
    screen->presentViewController(alert, false);
    clock->advance(400);
    // As a person sees it: its window, over the screen below.
    save(window.presentationContainer(alert), "help_alert.png");
    alert->dismissViewControllerAnimated(false);
    clock->advance(1000);

    auto* prompt = qobject_cast<DSpreadPinpadContactless*>(
        Storyboard::instantiate(ReaderScreens::contactlessPrompt));
    ASSERT_TRUE(prompt);
    prompt->setModalPresentationStyle(ViewController::ModalPresentationStyle::OverCurrentContext);
    screen->presentViewController(prompt, false);
    clock->advance(900);
    // The prompt over the card-reading screen it was presented on.
    QPixmap composed = window.widget()->grab();
    // The window grab does not include the prompt, so the prompt's view is sized to the window and
    // its own grab is painted over the window grab at the origin.
    prompt->view()->resize(window.widget()->size());
    {
        QPainter painter(&composed);
        painter.drawPixmap(0, 0, prompt->view()->grab());
    }
    const QString promptFile =
        areaScreenshotPath(QStringLiteral("reader"), "contactless_prompt.png");
    ASSERT_TRUE(composed.save(promptFile));
    // The same prompt on the small phone, the card on its way in.
    window.widget()->resize(320, 568);
    prompt->view()->resize(window.widget()->size());
    // The total becomes kCycleMs + 500, which is 500 ms into the prompt's second cycle, after the
    // resize to 320 x 568.
    clock->advance(DSpreadPinpadContactless::kCycleMs - 900 + 500);
    composed = window.widget()->grab();
    {
        QPainter painter(&composed);
        painter.drawPixmap(0, 0, prompt->view()->grab());
    }
    ASSERT_TRUE(
        composed.save(areaScreenshotPath(QStringLiteral("reader"), "contactless_prompt_320.png")));
    prompt->dismissViewControllerAnimated(false);
    clock->advance(1000);

    QWidget host;
    host.resize(320, 568);
    View::setBackgroundColor(&host, Qt::white);
    auto* drd50 = new Datecs_DRD50(&host);
    drd50->setGeometry(host.rect());
    drd50->deviceConnected();
    host.show();
    // The zero step runs the calls already due at the current time before the 2500 ms is counted.
    clock->advance(0);
    clock->advance(1500 + 1000);
    save(&host, "drd50_card_inserting.png");
    QWidget* panel =
        drd50->connectionError("<b>No se pudo conectar el lector</b>", "Conectá el lector de nuevo",
                               "Probá cargarlo con el cable USB",
                               "Si sigue sin conectar, llamanos al <b>0800-555-0100</b>");
    // The panel is made to cover the whole illustration and is raised above it, so the saved
    // picture shows the error panel and not the card.
    panel->setGeometry(drd50->rect());
    panel->show();
    panel->raise();
    save(&host, "drd50_connection_error.png");
}

TEST(ReaderScreenshots, ReaderModelScreenOnPhoneAndPad) {
    for (bool pad : {false, true}) {
        ScopedManualClock clock;
        // The idiom is set before the controller is built. The screen size is set afterwards and
        // is also used to size the window.
        Device::current().setIdiom(pad ? Device::Idiom::Pad : Device::Idiom::Phone);
        Window window;
        auto* screen = new ReaderController();
        window.setRootViewController(new NavigationController(screen));
        Device::current().setScreenSize(pad ? QSize(1024, 768) : QSize(375, 667));
        window.widget()->resize(Device::current().screenSize());
        window.makeKeyAndVisible();
        clock->advance(0);
        screen->readersCollectionView()->tapItemAtIndexPath({0, 1});
        save(window.widget(), pad ? "reader_model_pad.png" : "reader_model_phone.png");
    }
    // Puts the global device back to a phone with no screen size, so later tests do not inherit
    // the pad settings.
    Device::current().setScreenSize(QSize());
    Device::current().setIdiom(Device::Idiom::Phone);
}

} // namespace reader_screenshots
