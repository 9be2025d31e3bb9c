/*
 * Renders UI kit pieces in set states and saves each as a PNG under the ui_kit screenshot area:
 * remote pictures some still loading, a card drawn off screen, a progress button through its
 * states at two widths, and a bordered button's four states. Tests that animate use a manual clock
 * and advance it by set amounts, so the saved frames depend on the advanced time rather than the
 * wall clock. The picture test serves images from a sandbox back end and delays some replies, so
 * their views are caught while they still load.
 */
#include "platform/core/Clock.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Services.h"
#include "platform/ui/View.h"
#include "support/PlaceholderFrames.h"
#include "support/SandboxBackEnd.h"
#include "support/SandboxFixture.h"
#include "support/TestSupport.h"
#include "ui_kit/BorderedButton.h"
#include "ui_kit/ImageDownloader.h"
#include "ui_kit/KVRenderer.h"
#include "ui_kit/TVProgressButton.h"
#include "ui_kit/UIKitSupport.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainterPath>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

void saveScreenshot(QWidget& widget, const QString& name) {
    const QString file = areaScreenshotPath(QStringLiteral("ui_kit"), name);
    // The save is asserted and the file read back, so an unwritable path or an empty image fails
    // the test rather than leaving a missing screenshot.
    ASSERT_TRUE(widget.grab().save(file)) << file.toStdString();
    EXPECT_FALSE(QImage(file).isNull());
}

class CountingDownloads : public ImageDownloaderDelegate {
public:
    // Finishing and failing both count as ended, so the wait below does not depend on which way a
    // download ends.
    void downloadDidFinishDownloading(ImageDownloader*) override { ++ended; }
    void download(ImageDownloader*, const std::optional<TarvelloError>&) override { ++ended; }
    int ended = 0;
};

TEST(PicturesScreenshots, AListOfRemotePicturesLoadingAndLoaded) {
    ScopedManualClock clock;
    SandboxFixture sandbox;
    TemporaryDocuments documents;
    trustSandboxAuthority(sandbox);
    // The spinner's frames are read once per run: read, as on every screen after the first.
    ASSERT_TRUE(readPlaceholderFrames());
    // Only the two names starting with waiting match, and their replies are delayed, so those two
    // stay loading while the other two end.
    sandbox->script("GET", "/images/waiting*", SandboxReply::raw("", "image/png").withDelay(5000));

    QWidget screen;
    screen.resize(375, 400);
    View::setBackgroundColor(&screen, Qt::white);
    CountingDownloads delegate;
    std::vector<std::unique_ptr<ImageDownloader>> loaders;
    std::vector<ImageView*> pictures;
    const QStringList names{"cafe.png", "waiting1.png", "medialunas.jpg", "waiting2.png"};
    for (int row = 0; row < names.size(); ++row) {
        auto* picture = new ImageView(&screen);
        picture->setGeometry(16, 16 + row * 92, 80, 80);
        auto* caption = new QLabel(names[row], &screen);
        caption->setGeometry(112, 16 + row * 92, 240, 80);
        auto loader = std::make_unique<ImageDownloader>();
        loader->setUrlString(sandbox.baseUrl() + "/images/" + names[row]);
        loader->setImageView(picture);
        pictures.push_back(picture);
        loader->setDelegate(&delegate);
        loader->downloadTheImage();
        loaders.push_back(std::move(loader));
    }
    // Waits for both other downloads to end while the last one is still running, so the screenshot
    // shows both loaded and loading pictures.
    ASSERT_TRUE(waitUntil([&] { return delegate.ended == 2 && loaders[3]->downloading(); }));
    // 900 ms on the manual clock lets the spinner move past its first frame before the checks.
    clock->advance(900);
    // The pictures still loading show their spinner, not an empty square.
    EXPECT_TRUE(pictures[1]->isAnimating());
    EXPECT_TRUE(pictures[3]->isAnimating());
    saveScreenshot(screen, "remote_pictures_phone.png");
    // Leaves the sandbox back end so later tests do not send requests to it.
    leaveSandboxBackEnd();
}

TEST(PicturesScreenshots, ACardDrawnOffScreen) {
    QWidget screen;
    screen.resize(240, 160);
    View::setBackgroundColor(&screen, QColor(240, 240, 240));
    // The white fill is drawn after the stroke, so it covers the inner half of the 4-pixel
    // translucent red outline.
    const QImage card = KVRenderer::renderImageWithSize(QSizeF(200, 120), true, [](QPainter& p) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(10, 10, 180, 100), 8, 8);
        p.setPen(QPen(QColor(255, 0, 0, 90), 4));
        p.drawPath(shape);
        p.fillPath(shape, Qt::white);
    });
    auto* label = new QLabel(&screen);
    label->setGeometry(20, 20, 200, 120);
    label->setPixmap(QPixmap::fromImage(card));
    saveScreenshot(screen, "offscreen_renderer.png");
}

class Finished : public TVProgressButtonDelegate {
public:
    void finishedAnimation() override { done = true; }
    bool done = false;
};

TEST(ButtonsScreenshots, ProgressButtonFromIdleToFinishedOnPhoneAndPad) {
    // The same sequence runs at a phone width and a pad width, each with its own clock, screen and
    // button.
    for (const auto& [device, width] : {std::pair{"phone", 375}, std::pair{"pad", 768}}) {
        ScopedManualClock clock;
        QWidget screen;
        screen.resize(width, 140);
        View::setBackgroundColor(&screen, Qt::white);
        // The button is inset 20 pixels on each side, so its width follows the screen width.
        auto* button = new TVProgressButton(QRect(20, 45, width - 40, 50), &screen);
        button->setText("Vincular cuenta");
        QPalette palette = button->palette();
        palette.setColor(QPalette::ButtonText, Qt::white);
        button->setPalette(palette);
        button->setBackgroundColor(UIKitSupport::mainColor());
        button->setFillColor(QColor(0, 0, 0, 38));
        Finished finished;
        button->setDelegate(&finished);

        button->setEnabled(false);
        saveScreenshot(screen, QStringLiteral("progress_button_disabled_%1.png").arg(device));
        button->setEnabled(true);
        saveScreenshot(screen, QStringLiteral("progress_button_idle_%1.png").arg(device));
        // Filling to 0.9 is animated; the clock is moved a second on before the filling frame is
        // saved.
        button->setFillPercentage(0.9, true);
        clock->advance(1000);
        saveScreenshot(screen, QStringLiteral("progress_button_filling_%1.png").arg(device));
        // Jumping to 1.0 without animation starts the finishing phase; the delegate must be told
        // it finished once 2000 ms have passed since then, by the 750 and 1250 advances.
        button->setFillPercentage(1.0, false);
        clock->advance(750);
        saveScreenshot(screen, QStringLiteral("progress_button_finishing_%1.png").arg(device));
        clock->advance(1250);
        EXPECT_TRUE(finished.done);
        saveScreenshot(screen, QStringLiteral("progress_button_finished_%1.png").arg(device));
    }
}

TEST(ButtonsScreenshots, BorderedButtonStates) {
    QWidget screen;
    screen.resize(375, 200);
    View::setBackgroundColor(&screen, Qt::white);
    const QStringList titles{"Normal", "Presionado", "Seleccionado", "Invertido"};
    for (int i = 0; i < titles.size(); ++i) {
        // The four buttons form a 2 by 2 grid: i % 2 picks the column 175 apart and i / 2 the row
        // 80 apart, starting at 20, 30.
        auto* button =
            new BorderedButton(QRect(20 + (i % 2) * 175, 30 + (i / 2) * 80, 160, 44), &screen);
        button->setText(titles[i]);
        if (i == 1)
            button->setHighlighted(true);
        if (i == 2)
            button->setSelected(true);
        if (i == 3)
            button->invertedBorder();
    }
    saveScreenshot(screen, "bordered_button_states.png");
}

} // namespace
