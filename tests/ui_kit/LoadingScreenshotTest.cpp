/*
 * Writes three PNGs of the loading UI at phone size, with time advanced by a manual clock. It
 * saves a settled overlay with a caption over a screen, then an overlay half grown on a presented
 * screen that asked for it before it had its size, then an error alert with two actions. Each
 * stage is hidden or dismissed before the next, and at the end the files are read back and must
 * load and be wider than 300.
 */
#include "platform/core/Clock.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "support/SandboxBackEnd.h"
#include "ui_kit/AlertController.h"
#include "ui_kit/CustomActivityView/ActivityIndicator.h"

#include <QLabel>
#include <QVBoxLayout>
#include <gtest/gtest.h>

TEST(LoadingScreenshots, OverlayAndMessageBoxAreWrittenToPNG) {
    ScopedManualClock clock;
    Window window;
    auto* screen = new ViewController();
    auto* column = new QVBoxLayout(screen->view());
    column->addWidget(new QLabel("Total $ 1,250.00"));
    window.setRootViewController(screen);
    window.widget()->resize(375, 667);
    window.makeKeyAndVisible();

    screen->displayLoadingIndicatorWithText("Cargando...");
    clock->advance(ActivityIndicator::kFadeMs + 850); // overlay in place, spinner mid-turn
    const QString overlayFile = areaScreenshotPath(QStringLiteral("ui_kit"), "loading_overlay.png");
    ASSERT_TRUE(window.widget()->grab().save(overlayFile));
    // Hidden without animation, so the first overlay is not left on the screen that presents the
    // next ones.
    screen->hideLoadingIndicatorAnimated(false);

    // Half way through its grow, asked before the screen had its size: the spinner and its
    // caption whole in the middle of the growing cover.
    auto* loading = new ViewController();
    View::setBackgroundColor(loading->view(), QColor(239, 239, 244)); // the cover shows on it
    loading->displayLoadingIndicatorWithText("Cargando");
    // Presented without animation after the request, so the overlay starts growing once the screen
    // gets its size.
    screen->presentViewController(loading, false);
    clock->advance(ActivityIndicator::kFadeMs / 2);
    const QString growingFile =
        areaScreenshotPath(QStringLiteral("ui_kit"), "loading_overlay_growing.png");
    // Only the presented screen's container is grabbed.
    ASSERT_TRUE(window.presentationContainer(loading)->grab().save(growingFile));
    loading->dismissViewControllerAnimated(false);

    auto* box =
        AlertController::alertControllerWithTitle("Error", "No pudimos conectar con el servidor.");
    box->setAlertType(AlertController::AlertTypeError);
    box->addAction(AlertAction::actionWithTitle("Cancelar", 1));
    box->addAction(AlertAction::actionWithTitle("Reintentar", 0));
    screen->presentViewController(box, false);
    // The box gets the phone size and is laid out before the grab.
    box->view()->resize(375, 667);
    box->layoutIfNeeded();
    const QString boxFile = areaScreenshotPath(QStringLiteral("ui_kit"), "message_box.png");
    ASSERT_TRUE(box->view()->grab().save(boxFile));

    // Reading each file back checks that a real image was written.
    for (const QString& file : {overlayFile, growingFile, boxFile}) {
        QImage image(file);
        ASSERT_FALSE(image.isNull()) << file.toStdString();
        EXPECT_GT(image.width(), 300);
    }
}
