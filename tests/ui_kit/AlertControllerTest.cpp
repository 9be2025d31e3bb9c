#include "ui_kit/AlertController.h"
#include "platform/core/Clock.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "support/Printers.h"
#include "support/TestSupport.h"
#include "support/WindowClose.h"

#include <QApplication>
#include <QLayout>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QStringList titles(const QList<std::shared_ptr<AlertAction>>& actions) {
    QStringList list;
    for (const auto& action : actions)
        list << action->title();
    return list;
}

QStringList shownRows(AlertController* box) {
    QStringList rows;
    TableView* table = box->actionsTableView();
    for (int row = 0; row < table->numberOfRowsInSection(0); ++row)
        rows << qobject_cast<QLabel*>(View::viewWithTag(table->cellForRowAtIndexPath({0, row}), 1))
                    ->text();
    return rows;
}

struct AlertFixture : ::testing::Test {
    void SetUp() override {
        window.setRootViewController(new ViewController());
        window.makeKeyAndVisible();
    }
    ScopedManualClock clock;
    Window window;
};

} // namespace

TEST(AlertController, TheCancelActionAlwaysStandsLast) {
    struct Case {
        QList<std::pair<QString, int>> added;
        QStringList shown;
    } cases[] = {
        {{{"A", 0}, {"C", 1}, {"B", 0}}, {"A", "B", "C"}},
        {{{"C", 1}, {"A", 0}, {"B", 2}}, {"A", "B", "C"}},
        {{{"A", 0}, {"B", 2}}, {"A", "B"}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<AlertController> box(AlertController::alertControllerWithTitle("T", "M"));
        QStringList added;
        for (const auto& [title, style] : c.added) {
            box->addAction(AlertAction::actionWithTitle(title, style));
            added << title;
        }
        EXPECT_EQ(titles(box->orderedActions()), c.shown);
        EXPECT_EQ(titles(box->actions()), added);
    }

    std::unique_ptr<AlertController> box(AlertController::alertControllerWithTitle("T", "M"));
    box->addAction(AlertAction::actionWithTitle("C", 1));
    EXPECT_EQ(assertionMessage([&] { box->addAction(AlertAction::actionWithTitle("D", 1)); }),
              "AlertController can only have one action with a style of UIAlertActionStyleCancel");
    EXPECT_EQ(assertionMessage([&] { box->setCustomIcon(QImage(4, 4, QImage::Format_ARGB32)); }),
              "alert type must be AlertTypeCustom to use custom icon");
}

TEST_F(AlertFixture, ActionsShowInOrderAndTheHandlerRunsAfterTheBoxHasGone) {
    QPointer<AlertController> box = AlertController::alertControllerWithTitle("Error", "It failed");
    box->setAlertType(AlertController::AlertTypeError);
    QStringList ran;
    bool boxGoneAtHandler = false;
    auto retry = AlertAction::actionWithTitle("Retry", 0, [&](AlertAction* a) {
        boxGoneAtHandler = window.presentedViewControllers().isEmpty();
        ran << a->title();
    });
    box->addAction(
        AlertAction::actionWithTitle("Cancel", 1, [&](AlertAction* a) { ran << a->title(); }));
    box->addAction(retry);
    box->addAction(AlertAction::actionWithTitle("Delete", 2));
    box->setPreferredAction(retry);
    window.rootViewController()->presentViewController(box, false);

    EXPECT_EQ(shownRows(box), QStringList({"Retry", "Delete", "Cancel"}));
    EXPECT_EQ(box->titleLabel()->text(), "Error");
    EXPECT_FALSE(box->titleIcon()->isHidden());
    QLabel* retryLabel = qobject_cast<QLabel*>(
        View::viewWithTag(box->actionsTableView()->cellForRowAtIndexPath({0, 0}), 1));
    EXPECT_TRUE(retryLabel->font().bold());
    // Three actions keep the storyboard's minimum height of the actions area.
    EXPECT_EQ(box->actionsMinimunHeightConstraint(), 132);

    QTest::mouseClick(box->actionsTableView()->cellForRowAtIndexPath({0, 0}), Qt::LeftButton);
    box->tapActionWithTitle("Cancel"); // a second tap while closing changes nothing
    EXPECT_TRUE(ran.isEmpty());
    clock->advance(ViewController::kTransitionMs);
    EXPECT_EQ(ran, QStringList({"Retry"}));
    EXPECT_TRUE(boxGoneAtHandler);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(box.isNull());
}

TEST_F(AlertFixture, RowsFollowTitleMessageAndFields) {
    AlertController* box = AlertController::alertControllerWithTitle(QString(), QString());
    box->addLabelWithConfigurationHandler([](QLabel* label) { label->setText("extra"); });
    int configured = 0;
    box->addTextFieldWithConfigurationHandler([&](TextField* field) {
        ++configured;
        field->setPlaceholderText("CBU");
    });
    box->addAction(AlertAction::actionWithTitle("OK", 0));
    window.rootViewController()->presentViewController(box, false);

    // No title line, no icon, no empty message row; the caller's rows remain.
    EXPECT_TRUE(box->titleLabel() == nullptr || box->titleLabel()->isHidden());
    EXPECT_TRUE(box->titleIcon() == nullptr || box->titleIcon()->isHidden());
    ASSERT_EQ(box->contentTableView()->numberOfRowsInSection(0), 2);
    ASSERT_EQ(box->textFields().size(), 1);
    EXPECT_EQ(box->textFields().first()->placeholderText(), "CBU");
    EXPECT_EQ(configured, 1);
    // With one action the minimum follows the actions' own height.
    EXPECT_EQ(box->actionsMinimunHeightConstraint(), box->actionsHeightConstraint());
    EXPECT_EQ(box->preferredContentSize().width(), 312);
}

// A message of several lines shows whole: the content rows are as tall as their wrapped
// text needs at the box's width, and nothing is left to scroll to.
TEST_F(AlertFixture, ALongMessageShowsWholeWithoutScrolling) {
    AlertController* box = AlertController::alertControllerWithTitle(
        QString(), QStringLiteral("Los servicios de geolocalización se encuentran desactivados."
                                  "\r\n\r\nPor favor, acceda a Ajustes, busque la aplicación, y "
                                  "allí habilite los permisos para localización."));
    box->addAction(AlertAction::actionWithTitle("OK", 0));
    window.rootViewController()->presentViewController(box, false);
    runEventLoopTurn();

    TableView* content = box->contentTableView();
    ASSERT_TRUE(content->isVisible());
    EXPECT_EQ(content->verticalScrollBar()->maximum(), 0);
    EXPECT_GE(content->viewport()->height(), content->widget()->height());
}

// The panel is as tall as its title, rows and actions, in the window's middle: rows of wrapped
// text that settle their height as the box is laid out do not leave it at a first, taller one.
TEST_F(AlertFixture, ThePanelIsAsTallAsWhatItHolds) {
    window.widget()->resize(375, 667);
    AlertController* box =
        AlertController::alertControllerWithTitle("No se pudo conectar", QString());
    for (int i = 0; i < 3; ++i)
        box->addDetailWithConfigurationHandler([](QLabel* label, QLabel*) {
            label->setWordWrap(true);
            label->setText(QStringLiteral("Si el error persiste, llamá al soporte desde "
                                          "cualquier lugar del país."));
        });
    box->addAction(AlertAction::actionWithTitle("OK", 0));
    window.rootViewController()->presentViewController(box, false);

    QWidget* panel = box->mainView();
    const int held = panel->layout()->contentsMargins().top() + box->titleLabel()->height() +
                     box->contentTableView()->height() + box->actionsTableView()->height();
    EXPECT_LE(panel->height(), held + 16) << "the panel stands taller than what it holds";
    const QRect area = window.presentationContainer(box)->rect();
    EXPECT_NEAR(panel->geometry().center().y(), area.center().y(), 1);
}

// The box takes the keyboard focus from the field being edited once it shows; after it has gone
// the caller puts the focus where it wants.
TEST_F(AlertFixture, TheBoxTakesTheKeyboardFocusWhenItAppears) {
    QWidget* screen = window.rootViewController()->view();
    auto* field = new TextField(screen);
    field->show();
    window.widget()->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return window.widget()->isActiveWindow(); }));
    ASSERT_TRUE(field->becomeFirstResponder());
    runEventLoopTurn();
    ASSERT_EQ(QApplication::focusWidget(), field);

    QPointer<AlertController> box = AlertController::alertControllerWithTitle("T", "M");
    box->addAction(AlertAction::actionWithTitle(
        "OK", 0, [field](AlertAction*) { field->becomeFirstResponder(); }));
    window.rootViewController()->presentViewController(box, true);
    clock->advance(ViewController::kTransitionMs);
    runEventLoopTurn();
    EXPECT_FALSE(field->isFirstResponder());
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), box->mainView());
    EXPECT_EQ(FirstResponder::current(), box->mainView());

    ASSERT_TRUE(box->tapActionWithTitle("OK"));
    clock->advance(ViewController::kTransitionMs);
    runEventLoopTurn();
    EXPECT_TRUE(field->isFirstResponder());
    // The window under the box is active again, with the focus on the field.
    EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == field; }));
}

// The window system's close of the box's window (its close button, Escape) runs the cancel
// action as a tap on it would; a box without one stays.
// The close runs the cancel action, or the only action of a box that has one plain action; any
// other box stays.
TEST_F(AlertFixture, AWindowSystemCloseRunsTheCancelActionOrTheOnlyOne) {
    struct Case {
        const char* name;
        QList<std::pair<QString, qint64>> actions; // title and style, in order
        QStringList ran;                           // what the close runs; none: the box stays
    };
    const Case cases[] = {
        {"OK and a cancel", {{"OK", 0}, {"Cancel", 1}}, {"Cancel"}},
        {"only OK", {{"OK", 0}}, {"OK"}},
        {"two plain actions", {{"Yes", 0}, {"No", 0}}, {}},
        {"only a destructive action", {{"Delete", 2}}, {}},
    };
    for (const Case& c : cases)
        for (const WindowClose gesture : {WindowClose::CloseButton, WindowClose::Escape}) {
            SCOPED_TRACE(std::string(c.name) + ", " + named(gesture));
            QPointer<AlertController> box = AlertController::alertControllerWithTitle("T", "M");
            QStringList ran;
            for (const auto& [title, style] : c.actions)
                box->addAction(AlertAction::actionWithTitle(
                    title, style, [&](AlertAction* a) { ran << a->title(); }));
            window.rootViewController()->presentViewController(box, false);
            closeByWindowSystem(window.presentationContainer(box), gesture);
            clock->advance(ViewController::kTransitionMs);
            EXPECT_EQ(ran, c.ran);
            EXPECT_EQ(window.presentedViewControllers().isEmpty(), !c.ran.isEmpty());
            window.rootViewController()->dismissViewControllerAnimated(false);
        }
}

namespace {

// A screen with a text field being edited and a way out of its own, which it counts.
class EditingScreen : public ViewController {
public:
    QWidget* loadView() override {
        auto* view = new QWidget();
        field = new TextField(view);
        field->setGeometry(16, 80, 200, 32);
        return view;
    }
    bool leaveByOwnWayOut() override {
        ++waysOut;
        return true;
    }
    QPointer<TextField> field;
    int waysOut = 0;
};

// A click as a person's: through the window system, on the window that shows the widget.
void clickThroughWindow(QWidget* widget) {
    QWidget* shown = widget->window();
    QTest::mouseClick(shown->windowHandle(), Qt::LeftButton, {},
                      widget->mapTo(shown, widget->rect().center()));
}

} // namespace

// A message answered over a sheet that stands over a host's window gives the keyboard back to
// the sheet, to the field being edited there, and keeps it there: the host's window stays under
// the sheet, blocked, even when the window system hands it the keyboard as the message's window
// goes. Escape then reaches the sheet.
TEST(AlertOverASheet, AnsweredTheKeyboardGoesBackToTheSheet) {
    ScopedManualClock clock;
    QWidget host;
    host.resize(320, 568);
    host.show();
    host.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return host.isActiveWindow(); }));
    Window* window = Window::forWidget(&host);
    auto* screen = new EditingScreen();
    auto* sheet = new NavigationController(screen);
    sheet->setModalPresentationStyle(ViewController::ModalPresentationStyle::FormSheet);
    window->rootViewController()->presentViewController(sheet, true);
    clock->advance(ViewController::kTransitionMs);
    QWidget* sheetWindow = window->presentationContainer(sheet);
    ASSERT_NE(sheetWindow, nullptr);
    ASSERT_TRUE(waitUntil([&] { return sheetWindow->isActiveWindow(); }));
    ASSERT_TRUE(screen->field->becomeFirstResponder());

    const struct {
        const char* name;
        std::function<QWidget*()> answer; // presents the message; its OK button
    } messages[] = {
        {"the platform's alert",
         [&]() -> QWidget* {
             auto* alert = SystemAlert::alertControllerWithTitle(QString(), "Transacción denegada");
             alert->addAction("OK", SystemAlertAction::Cancel);
             screen->presentViewController(alert, true);
             return alert->buttonForAction(0);
         }},
        {"the message box",
         [&]() -> QWidget* {
             auto* box =
                 AlertController::alertControllerWithTitle(QString(), "Transacción abortada");
             box->addAction(AlertAction::actionWithTitle("OK", 0));
             screen->presentViewController(box, true);
             return box->actionsTableView()->cellForRowAtIndexPath({0, 0});
         }},
    };
    for (const auto& message : messages) {
        SCOPED_TRACE(message.name);
        QWidget* ok = message.answer();
        clock->advance(ViewController::kTransitionMs);
        ASSERT_NE(ok, nullptr);
        QWidget* messageWindow = ok->window();
        ASSERT_TRUE(waitUntil([&] { return messageWindow->isActiveWindow(); }));
        clickThroughWindow(ok);
        clock->advance(ViewController::kTransitionMs);
        ASSERT_EQ(sheet->presentedViewController(), nullptr);
        EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == screen->field; }));
        // The window system gives the keyboard to the host's window the message stood over.
        host.activateWindow();
        runEventLoopTurn();
        EXPECT_TRUE(waitUntil([&] { return QApplication::activeWindow() == sheetWindow; }));
        EXPECT_EQ(QApplication::focusWidget(), screen->field);
    }
    QTest::keyClick(QApplication::activeWindow()->windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(screen->waysOut, 1);
    window->rootViewController()->dismissViewControllerAnimated(false);
}

TEST(AlertController, APopoverWithoutRegularWidthBecomesOverCurrentContext) {
    std::unique_ptr<AlertController> box(AlertController::alertControllerWithTitle("T", "M"));
    box->setModalPresentationStyle(ViewController::ModalPresentationStyle::Popover);
    EXPECT_EQ(box->modalPresentationStyle(),
              ViewController::ModalPresentationStyle::OverCurrentContext);
    Device::current().setIdiom(Device::Idiom::Pad);
    box->setModalPresentationStyle(ViewController::ModalPresentationStyle::Popover);
    Device::current().setIdiom(Device::Idiom::Phone);
    EXPECT_EQ(box->modalPresentationStyle(), ViewController::ModalPresentationStyle::Popover);
}
