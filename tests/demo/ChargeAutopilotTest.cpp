#include "ChargeAutopilot.h"

#include "platform/core/Clock.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/TestSupport.h"
#include "ui_kit/CustomActivityView/ActivityIndicator.h"

#include <QDir>
#include <QImage>
#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The autopilot over a sheet whose first screen loads, as a charge's sheet starts over the
// host's window while the session is checked: a red screen under the loading overlay, on the
// manual clock.
class ChargeAutopilotPictures : public ::testing::Test {
protected:
    void SetUp() override {
        host->resize(640, 560);
        host->show();
        runEventLoopTurn();

        screen = new ViewController();
        View::setBackgroundColor(screen->view(), Qt::red);
        ActivityIndicator::displayLoadingIndicator(screen->view());
        Window::forWidget(host.get())
            ->rootViewController()
            ->presentViewController(new NavigationController(screen), true);

        ChargeAutopilot::Script script;
        script.pay = QStringLiteral("cash");
        script.screenshots = folder.path();
        pilot = std::make_unique<ChargeAutopilot>(host.get(), script);
        pilot->start();
    }
    void TearDown() override {
        pilot.reset();
        host.reset();
        runEventLoopTurn();
    }

    // Moves the clock on by steps of the autopilot's, letting each step's work run.
    void advance(int ms) {
        for (int done = 0; done < ms; done += 50) {
            clock->advance(50);
            runEventLoopTurn();
        }
    }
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

TEST_F(ChargeAutopilotPictures, TheLoadingScreenIsPicturedOnceItsOverlayCoversIt) {
    // The sheet comes in and the overlay grows from the middle: nothing to picture yet.
    advance(150);
    EXPECT_TRUE(pictures().isEmpty()) << pictures().join(", ").toStdString();

    advance(400);
    ASSERT_EQ(pictures(), QStringList{"01-ViewController-loading.png"});
    EXPECT_EQ(underTheBar(pictures().first()), QColor(Qt::white));
}

TEST_F(ChargeAutopilotPictures, TheContentIsPicturedOnceTheOverlayHasFadedOut) {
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
