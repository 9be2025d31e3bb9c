#include "platform/ui/ImageView.h"
#include "platform/core/Clock.h"
#include "platform/ui/View.h"

#include <QPainter>
#include <QPointer>
#include <functional>
#include <gtest/gtest.h>

namespace {

QImage solidImage(const QColor& color, QSize size = QSize(4, 4)) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

QList<QImage> fourFrames() {
    return {solidImage(Qt::red), solidImage(Qt::green), solidImage(Qt::blue),
            solidImage(Qt::yellow)};
}

} // namespace

TEST(ImageView, FramesRunOnTheClockAndStopWhenReplaced) {
    ScopedManualClock clock;
    ImageView view;
    view.show();
    const QList<QImage> frames = fourFrames();
    view.setAnimatedImage(frames, 400); // 100 ms a frame
    EXPECT_TRUE(view.isAnimating());
    EXPECT_EQ(view.image(), frames[0]);
    clock->advance(100);
    EXPECT_EQ(view.image(), frames[1]);
    clock->advance(300);
    EXPECT_EQ(view.currentFrameIndex(), 0); // round again
    EXPECT_EQ(view.image(), frames[0]);

    const QImage still = solidImage(Qt::black);
    view.setImage(still);
    EXPECT_FALSE(view.isAnimating());
    EXPECT_EQ(clock->pendingCount(), 0);
    clock->advance(1000);
    EXPECT_EQ(view.image(), still);
    EXPECT_TRUE(view.animationFrames().isEmpty());

    // New frames replace the old ones: one timer only.
    view.setAnimatedImage(frames, 400);
    view.setAnimatedImage(frames.mid(0, 2), 200);
    EXPECT_EQ(clock->pendingCount(), 1);
    clock->advance(100);
    EXPECT_EQ(view.image(), frames[1]);
}

// The frames of a view nobody sees (hidden, in a hidden or minimised window, never shown) wait,
// and go on from the frame on show once it is seen.
TEST(ImageView, FramesWaitWhileUnseenAndGoOnFromTheFrameShown) {
    ScopedManualClock clock;
    QWidget window;
    auto* view = new ImageView(&window);
    const QList<QImage> frames = fourFrames();
    view->setAnimatedImage(frames, 400);
    clock->advance(250);
    EXPECT_EQ(view->currentFrameIndex(), 0); // never shown yet
    EXPECT_TRUE(view->isAnimating());
    window.show();
    clock->advance(150);
    EXPECT_EQ(view->currentFrameIndex(), 1);
    const struct {
        const char* name;
        std::function<void()> out;
        std::function<void()> back;
    } ways[] = {
        {"window hidden", [&] { window.hide(); }, [&] { window.show(); }},
        {"window minimised", [&] { window.showMinimized(); }, [&] { window.showNormal(); }},
        {"view hidden", [&] { view->hide(); }, [&] { view->show(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        // Halfway to the next frame.
        const int shown = view->currentFrameIndex();
        way.out();
        clock->advance(1000);
        EXPECT_EQ(view->currentFrameIndex(), shown);
        way.back();
        clock->advance(49);
        EXPECT_EQ(view->currentFrameIndex(), shown);
        clock->advance(1);
        EXPECT_EQ(view->currentFrameIndex(), (shown + 1) % 4);
        clock->advance(50);
    }
}

TEST(ImageView, DestroyedViewLeavesNoFramesRunning) {
    ScopedManualClock clock;
    auto* view = new ImageView();
    view->setAnimatedImage(fourFrames(), 400);
    ASSERT_EQ(clock->pendingCount(), 1);
    delete view;
    clock->advance(1000); // nothing fires into the deleted view
    EXPECT_EQ(clock->pendingCount(), 0);
}

TEST(ImageView, EdgeFramesAndNames) {
    ScopedManualClock clock;
    ImageView view;
    view.setAnimatedImage({}, 400);
    EXPECT_TRUE(view.image().isNull());
    EXPECT_FALSE(view.isAnimating());
    view.setAnimatedImage({solidImage(Qt::red)}, 400);
    EXPECT_FALSE(view.isAnimating()); // one frame stays still
    EXPECT_FALSE(view.image().isNull());

    view.setImageNamed(QStringLiteral("menu.png"));
    EXPECT_EQ(view.imageName(), QStringLiteral("menu.png"));
    EXPECT_FALSE(view.image().isNull());
    view.setImageNamed(QStringLiteral("no-such-picture.png"));
    EXPECT_TRUE(view.image().isNull());
    view.setImage(solidImage(Qt::red));
    EXPECT_TRUE(view.imageName().isEmpty());
}

TEST(ImageView, TemplatePictureIsDrawnInTheTint) {
    ImageView view;
    QImage mark(8, 8, QImage::Format_ARGB32);
    mark.fill(Qt::transparent);
    QPainter(&mark).fillRect(0, 0, 4, 8, Qt::black);
    view.setImage(mark);
    view.setTemplate(true);
    view.setTintColor(QColor(0, 128, 255));
    view.resize(8, 8);
    const QImage shot = view.grab().toImage();
    EXPECT_EQ(shot.pixelColor(1, 4).rgb(), QColor(0, 128, 255).rgb());
    EXPECT_NE(shot.pixelColor(6, 4).rgb(), QColor(0, 128, 255).rgb());
}

TEST(ImageView, CenterModeKeepsTheNaturalSize) {
    ImageView view;
    view.setAttribute(Qt::WA_TranslucentBackground);
    view.setImage(solidImage(Qt::red, QSize(10, 10)));
    view.setContentMode(ImageView::ContentMode::Center);
    view.resize(30, 30);
    QImage canvas(30, 30, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    view.render(&canvas);
    EXPECT_EQ(canvas.pixelColor(15, 15), QColor(Qt::red));
    EXPECT_EQ(canvas.pixelColor(5, 5), QColor(Qt::white));
    EXPECT_EQ(view.sizeHint(), QSize(10, 10));
}

// The alpha and the corner radius View gives the view are the ones it paints with, each time
// they change.
TEST(ImageView, PaintsAtTheAlphaAndCornerRadiusViewGivesIt) {
    struct Step {
        double alpha;
        double radius;
        QColor corner; // painted at the top left corner, on white
        QColor middle;
    };
    const QColor half(255, 128, 128);
    const Step steps[] = {
        {0.5, 0, half, half},        {0.5, 15, Qt::white, half}, {0, 15, Qt::white, Qt::white},
        {1, 15, Qt::white, Qt::red}, {1, 0, Qt::red, Qt::red},
    };
    ImageView view;
    view.setAttribute(Qt::WA_TranslucentBackground);
    view.setImage(solidImage(Qt::red));
    view.resize(30, 30);
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << step.alpha << " " << step.radius);
        View::setAlpha(&view, step.alpha);
        View::setCornerRadius(&view, step.radius);
        EXPECT_EQ(View::alpha(&view), step.alpha);
        EXPECT_EQ(View::cornerRadius(&view), step.radius);
        QImage canvas(30, 30, QImage::Format_ARGB32);
        canvas.fill(Qt::white);
        view.render(&canvas);
        for (const auto& [point, color] :
             {std::pair{QPoint(0, 0), step.corner}, std::pair{QPoint(15, 15), step.middle}}) {
            const QColor painted = canvas.pixelColor(point);
            EXPECT_NEAR(painted.red(), color.red(), 2) << point.x();
            EXPECT_NEAR(painted.green(), color.green(), 2) << point.x();
            EXPECT_NEAR(painted.blue(), color.blue(), 2) << point.x();
        }
    }
}
