/*
 * Exercises smaller pieces of the UI layer. It covers a sliding container whose top screen slides
 * right to uncover a menu, and finding that container from screens nested in it or presented over
 * it. It also covers a table cell's highlight and selection as it is pressed and released, layout
 * constraints that keep a constant height or a shared centre, and the application-wide status bar
 * flag. The sliding tests share a fixture whose manual clock makes every slide move only when the
 * test advances it.
 */
#include "platform/core/Clock.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SlidingViewController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"

#include <QTest>
#include <gtest/gtest.h>

namespace additions {

struct SlidingFixture : ::testing::Test {
    // The navigation becomes the top screen and the menu the left under-screen before the
    // container is made the window's root. Window and container are both sized 375 x 667, so the
    // slide offsets checked below are measured against a 375-wide view.
    void SetUp() override {
        window = std::make_unique<Window>();
        sliding = new SlidingViewController();
        top = new ViewController();
        menu = new ViewController();
        navigation = new NavigationController(top);
        sliding->setTopViewController(navigation);
        sliding->setUnderLeftViewController(menu);
        window->setRootViewController(sliding);
        window->widget()->resize(375, 667);
        window->makeKeyAndVisible();
        sliding->view()->resize(375, 667);
    }
    // Declared before the window and the controllers, so it is built before them and destroyed
    // after them, and every animation they start runs on this clock.
    ScopedManualClock clock;
    std::unique_ptr<Window> window;
    SlidingViewController* sliding = nullptr;
    NavigationController* navigation = nullptr;
    ViewController* top = nullptr;
    ViewController* menu = nullptr;
};

// A table whose rows are plain TableViewCells.
class CellSource : public TableViewDataSource {
public:
    // Two rows of at least 40 points each fit in the 200-high table, so the cells for both rows
    // are built and can be fetched by index path.
    int tableViewNumberOfRowsInSection(TableView*, int) override { return 2; }
    QWidget* tableViewCellForRowAtIndexPath(TableView*, IndexPath) override {
        auto* cell = new TableViewCell();
        cell->setMinimumHeight(40);
        return cell;
    }
};

} // namespace additions

using additions::SlidingFixture;

TEST_F(SlidingFixture, ShowSlidingMenuFromADeepScreenRevealsAndResetCoversAgain) {
    // The container is found from the navigation's first screen, and it starts centred, with no
    // offset.
    EXPECT_EQ(SlidingViewController::slidingViewControllerFor(top), sliding);
    EXPECT_EQ(sliding->currentTopViewPosition(), SlidingViewController::Position::Centered);

    top->showSlidingMenu();
    // Half of kSlideMs leaves the top view part of the way across. The next full kSlideMs is more
    // than the remaining half, so the slide has ended when the position is checked.
    clock->advance(SlidingViewController::kSlideMs / 2);
    EXPECT_GT(sliding->topViewOffset(), 0); // on its way
    clock->advance(SlidingViewController::kSlideMs);
    EXPECT_EQ(sliding->currentTopViewPosition(), SlidingViewController::Position::AnchoredRight);
    // The offset ends at 375 minus the peek amount, so exactly kAnchorRightPeekAmount of the top
    // view stays inside the container. The navigation's view is moved by the same amount.
    EXPECT_EQ(sliding->topViewOffset(), 375 - SlidingViewController::kAnchorRightPeekAmount);
    EXPECT_EQ(navigation->view()->mapTo(sliding->view(), QPoint()).x(),
              375 - SlidingViewController::kAnchorRightPeekAmount);

    bool reset = false;
    // An unanimated reset runs its completion before it returns, so the flag is already set on the
    // next line.
    sliding->resetTopViewAnimated(false, [&] { reset = true; });
    EXPECT_TRUE(reset);
    EXPECT_EQ(sliding->topViewOffset(), 0);
}

TEST_F(SlidingFixture, ContainerIsFoundThroughPresentingScreens) {
    auto* presented = new NavigationController(new ViewController());
    // The navigation is presented from the container's top screen. The lookup from that
    // navigation's own top screen still reaches the container through the screen that presented
    // it.
    top->presentViewController(presented, false);
    EXPECT_EQ(SlidingViewController::slidingViewControllerFor(presented->topViewController()),
              sliding);
}

TEST(SlidingMenu, AScreenOutsideAnyContainerChangesNothing) {
    ScopedManualClock clock;
    Window window;
    auto* alone = new ViewController();
    window.setRootViewController(alone);
    window.makeKeyAndVisible();
    EXPECT_EQ(SlidingViewController::slidingViewControllerFor(alone), nullptr);
    // With no container to move, the call schedules nothing: the manual clock has no pending work.
    alone->showSlidingMenu();
    EXPECT_EQ(clock->pendingCount(), 0);
}

TEST(TableViewCell, TheTableHighlightsWhilePressedAndSelectsOnRelease) {
    additions::CellSource source;
    TableView table;
    table.setDataSource(&source);
    table.resize(320, 200);
    table.reloadData();
    table.show();
    // The table hands cells back as QWidget. qobject_cast gives null if the data source's cell is
    // not a TableViewCell, which the assert below catches.
    auto* first = qobject_cast<TableViewCell*>(table.cellForRowAtIndexPath({0, 0}));
    auto* second = qobject_cast<TableViewCell*>(table.cellForRowAtIndexPath({0, 1}));
    ASSERT_TRUE(first && second);
    auto* background = new QWidget();
    first->setSelectedBackgroundView(background);

    // Pressing only highlights: the cell is not selected yet, but its selected background already
    // shows. Releasing ends the highlight and selects.
    QTest::mousePress(first, Qt::LeftButton);
    EXPECT_TRUE(first->isHighlighted());
    EXPECT_FALSE(first->isSelected());
    EXPECT_TRUE(background->isVisibleTo(first));
    QTest::mouseRelease(first, Qt::LeftButton);
    EXPECT_FALSE(first->isHighlighted());
    EXPECT_TRUE(first->isSelected());

    // Selecting the second row takes the selection from the first row and hides the first row's
    // background, so only one row stays selected.
    table.tapRowAtIndexPath({0, 1});
    EXPECT_FALSE(first->isSelected());
    EXPECT_FALSE(background->isVisibleTo(first));
    EXPECT_TRUE(second->isSelected());

    // With SelectionStyle None, a selected cell shows no background.
    first->setSelectionStyle(TableViewCell::SelectionStyle::None);
    first->setSelected(true, false);
    EXPECT_FALSE(background->isVisibleTo(first));
}

TEST(LayoutConstraint, ConstantSizesAndCentresAreKept) {
    QWidget parent;
    parent.resize(300, 300);
    parent.show(); // hidden widgets hold their move events back until shown
    auto* line = new QWidget(&parent);
    line->setGeometry(5, 7, 200, 40);
    // A Height constraint with no second item, multiplier 1 and constant 0.5. Once active, it
    // replaces the 40-point height while keeping the x, y and width.
    auto* height = LayoutConstraint::addTo(
        line, new LayoutConstraint(line, LayoutConstraint::Attribute::Height, nullptr,
                                   LayoutConstraint::Attribute::NotAnAttribute, 1, 0.5));
    height->setActive(true);
    EXPECT_EQ(line->geometry(), QRect(5, 7, 200, 1)); // half a point rounds up to one
    // Setting the geometry by hand does not escape the constraint: the height goes back to 1. A
    // new constant is applied at once.
    line->setGeometry(5, 7, 200, 30);
    EXPECT_EQ(line->height(), 1);
    height->setConstant(3);
    EXPECT_EQ(line->height(), 3);
    EXPECT_EQ(LayoutConstraint::constraintsOf(line), QList<LayoutConstraint*>{height});

    auto* anchor = new QWidget(&parent);
    anchor->setGeometry(100, 100, 60, 60);
    anchor->show();
    auto* box = new QWidget(&parent);
    box->setGeometry(0, 0, 20, 10);
    // Both centre constraints are added to the parent, tying the box's centre to the anchor's on
    // each axis. The move below reaches the box only because the parent is shown.
    for (auto axis : {LayoutConstraint::Attribute::CenterX, LayoutConstraint::Attribute::CenterY})
        LayoutConstraint::addTo(&parent, new LayoutConstraint(box, axis, anchor, axis, 1, 0))
            ->setActive(true);
    EXPECT_EQ(box->geometry().center(), anchor->geometry().center());
    anchor->move(10, 20); // the box follows
    EXPECT_EQ(box->geometry().center(), anchor->geometry().center());
}

TEST(StatusBar, HiddenFlagIsApplicationWide) {
    // The flag starts unset here. Setting it and clearing it again, whatever the second argument,
    // leaves it unset for later tests. A fresh controller's prefersStatusBarHidden stays false
    // throughout, since the flag is held by the application, not by each screen.
    EXPECT_FALSE(Application::isStatusBarHidden());
    Application::setStatusBarHidden(true, false);
    EXPECT_TRUE(Application::isStatusBarHidden());
    EXPECT_FALSE(ViewController().prefersStatusBarHidden());
    Application::setStatusBarHidden(false, true);
    EXPECT_FALSE(Application::isStatusBarHidden());
}
