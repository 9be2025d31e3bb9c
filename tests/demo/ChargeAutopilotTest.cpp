#include "ChargeAutopilot.h"

#include "platform/core/Clock.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/ClockTestSupport.h"
#include "support/TestSupport.h"
#include "ui_kit/CustomActivityView/ActivityIndicator.h"

#include <QDir>
#include <QImage>
#include <QPointer>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The autopilot over a charge's sheet coming in over the host's window, on the manual clock.
class ChargeAutopilotPictures : public ::testing::Test {
protected:
    void SetUp() override {
        host->resize(640, 560);
        host->show();
        runEventLoopTurn();
    }
    // Presents the screen in a navigation controller and starts the autopilot over it.
    void present(ViewController* shown) {
        screen = shown;
        Window::forWidget(host.get())
            ->rootViewController()
            ->presentViewController(new NavigationController(shown), true);

        ChargeAutopilot::Script script;
        script.pay = QStringLiteral("cash");
        script.screenshots = folder.path();
        pilot = std::make_unique<ChargeAutopilot>(host.get(), script);
        pilot->start();
    }
    // A red screen under the loading overlay, as a charge's first screen while the session is
    // checked.
    void presentLoadingScreen() {
        auto* loading = new ViewController();
        View::setBackgroundColor(loading->view(), Qt::red);
        ActivityIndicator::displayLoadingIndicator(loading->view());
        present(loading);
    }
    void TearDown() override {
        pilot.reset();
        host.reset();
        runEventLoopTurn();
    }

    // Moves the clock on by steps of the autopilot's, letting each step's work run.
    void advance(int ms) { settleClock(clock.clock(), (ms + 49) / 50, 50); }
    QStringList pictures() const {
        return QDir(folder.path()).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    }
    // The colour of the picture under the bar, near the screen's left edge.
    QColor underTheBar(const QString& picture) const {
        const QImage image(QDir(folder.path()).filePath(picture));
        return image.isNull() ? QColor() : image.pixelColor(12, 120);
    }

    ScopedManualClock clock;
    QTemporaryDir folder;
    std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
    QPointer<ViewController> screen;
    std::unique_ptr<ChargeAutopilot> pilot;
};

// A red screen that fills in blue as it appears, through its layout, as a screen puts its bar's
// items in: the layout shows what it is given at the event loop's next turn.
class FillsInOnAppearing : public ViewController {
protected:
    QWidget* loadView() override {
        auto* root = new QWidget();
        View::setBackgroundColor(root, Qt::red);
        new QVBoxLayout(root);
        return root;
    }
    void viewDidAppear(bool animated) override {
        ViewController::viewDidAppear(animated);
        auto* fill = new QWidget();
        View::setBackgroundColor(fill, Qt::blue);
        view()->layout()->addWidget(fill);
    }
};

TEST_F(ChargeAutopilotPictures, AScreenIsPicturedAsItShowsOnceItHasComeIn) {
    present(new FillsInOnAppearing());
    // The sheet's presentation ends at the step that finds the screen still.
    advance(300);
    EXPECT_TRUE(pictures().isEmpty()) << pictures().join(", ").toStdString();

    advance(200);
    ASSERT_EQ(pictures(), QStringList{"01-ViewController.png"});
    EXPECT_EQ(underTheBar(pictures().first()), QColor(Qt::blue));
}

TEST_F(ChargeAutopilotPictures, TheLoadingScreenIsPicturedOnceItsOverlayCoversIt) {
    presentLoadingScreen();
    // The sheet comes in and the overlay grows from the middle: nothing to picture yet.
    advance(150);
    EXPECT_TRUE(pictures().isEmpty()) << pictures().join(", ").toStdString();

    advance(400);
    ASSERT_EQ(pictures(), QStringList{"01-ViewController-loading.png"});
    EXPECT_EQ(underTheBar(pictures().first()), QColor(Qt::white));
}

TEST_F(ChargeAutopilotPictures, TheContentIsPicturedOnceTheOverlayHasFadedOut) {
    presentLoadingScreen();
    advance(550);
    ASSERT_EQ(pictures().size(), 1);

    ActivityIndicator::hideLoadingIndicator(screen->view());
    advance(150); // fading out
    EXPECT_EQ(pictures().size(), 1);

    advance(300);
    ASSERT_EQ(pictures(), (QStringList{"01-ViewController-loading.png", "02-ViewController.png"}));
    EXPECT_EQ(underTheBar(pictures().last()), QColor(Qt::red));
}

} // namespace
