// A host that keeps its window in a global or a static deletes it after its QApplication is gone
// (its event loop quit and closed the windows), a sheet still presented over it: the process ends
// cleanly. Each case runs this test program again as a child that plays one scene
// (WindowAfterApplicationScene.*): its window goes only after the child's main has returned, its
// application with it.
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/OutOfSight.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/ChildScene.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QImage>
#include <QProcess>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <type_traits>

namespace window_after_application_test {

const char* const kSceneVariable = "TARVELLO_WINDOW_AFTER_APPLICATION_SCENE";
const char* const kNotAChild = "a scene of WindowAfterApplicationTest, played in its child process";

// ---------------------------------------------------------------- the child's side

// Where the host keeps its window, as handed over: in a global made before main ("global"),
// which goes after every static made since, or in a static made once the window shows
// ("static"), which goes before those made earlier.
std::unique_ptr<QWidget> globalHost;
std::unique_ptr<Window> globalWindow;

template <class Kept> std::unique_ptr<Kept>& staticKept() {
    static std::unique_ptr<Kept> kept;
    return kept;
}

template <class Kept> void keep(std::unique_ptr<Kept> kept) {
    const auto handed = child_scene::handedOver(kSceneVariable, 1);
    ASSERT_TRUE(handed);
    if (handed->first() == QLatin1String("static"))
        staticKept<Kept>() = std::move(kept);
    else if constexpr (std::is_same_v<Kept, Window>)
        globalWindow = std::move(kept);
    else
        globalHost = std::move(kept);
}

// A screen whose work waits while it is out of sight: an animated picture, and a part whose
// work has the screen as its context.
ViewController* watchedScreen() {
    auto* screen = new ViewController();
    QList<QImage> frames;
    for (const Qt::GlobalColor colour : {Qt::darkBlue, Qt::darkGreen}) {
        frames.append(QImage(40, 40, QImage::Format_ARGB32));
        frames.last().fill(colour);
    }
    (new ImageView(screen->view()))->setAnimatedImage(frames, 400);
    OutOfSight::holdWorkWhileUnseen(new QWidget(screen->view()), screen);
    return screen;
}

// Presents over the window a sheet, and over that a screen on the whole window that shows what
// lies below it; once both show, the host quits as an application does: its event loop closes
// the windows and ends.
void presentSheetAndQuit(Window& window) {
    auto* sheet = new NavigationController(watchedScreen());
    sheet->setModalPresentationStyle(ViewController::ModalPresentationStyle::FormSheet);
    window.topViewController()->presentViewController(sheet, false);
    auto* over = watchedScreen();
    over->setModalPresentationStyle(ViewController::ModalPresentationStyle::OverFullScreen);
    sheet->presentViewController(over, false);
    ASSERT_TRUE(waitUntil([&] {
        QWidget* top = window.presentationContainer(over);
        return top && top->isVisible() && window.presentedViewControllers().size() == 2;
    }));
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
    for (QWidget* top : QApplication::topLevelWidgets())
        ASSERT_FALSE(top->isVisible()) << top->metaObject()->className();
}

// The host's own widget, wrapped as an SDK flow over it does, its own parts watched too.
TEST(WindowAfterApplicationScene, HostWidget) {
    if (!child_scene::handedOver(kSceneVariable, 1))
        GTEST_SKIP() << kNotAChild;
    auto host = std::make_unique<QWidget>();
    host->resize(320, 480);
    OutOfSight::holdWorkWhileUnseen(new QWidget(host.get()), new QObject(host.get()));
    host->show();
    Window* window = Window::forWidget(host.get());
    ASSERT_NE(window, nullptr);
    OutOfSight::holdWorkWhileUnseen(new QWidget(host.get()), window->rootViewController());
    ASSERT_NO_FATAL_FAILURE(presentSheetAndQuit(*window));
    keep(std::move(host));
}

// A window of its own, as the merchant application's.
TEST(WindowAfterApplicationScene, OwnWindow) {
    if (!child_scene::handedOver(kSceneVariable, 1))
        GTEST_SKIP() << kNotAChild;
    auto window = std::make_unique<Window>();
    window->setRootViewController(watchedScreen());
    window->makeKeyAndVisible();
    ASSERT_NO_FATAL_FAILURE(presentSheetAndQuit(*window));
    keep(std::move(window));
}

// ---------------------------------------------------------------- the parent's side

TEST(WindowAfterApplicationTest, AWindowDeletedAfterTheApplicationEndsTheProcessCleanly) {
    for (const char* scene : {"HostWidget", "OwnWindow"}) {
        for (const char* kept : {"global", "static"}) {
            SCOPED_TRACE(std::string(scene) + " kept in a " + kept);
            QProcess child;
            ASSERT_TRUE(child_scene::start(
                child, child_scene::environmentFor(kSceneVariable, {QString::fromLatin1(kept)}),
                QStringLiteral("WindowAfterApplicationScene.") + QLatin1String(scene)));
            // Generous: it only tells an end from a hang.
            const bool ended = child_scene::waitForEnd(child, 60000);
            const std::string output = QString::fromUtf8(child.readAll()).right(8000).toStdString();
            EXPECT_TRUE(ended) << "the child still ran:\n" << output;
            EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output;
            EXPECT_EQ(child.exitCode(), 0) << output;
            EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
        }
    }
}

} // namespace window_after_application_test
