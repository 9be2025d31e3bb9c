#include "platform/ui/KeyboardNotifications.h"
#include "platform/ui/TextField.h"
#include "support/PhoneKeyboard.h"
#include "support/TestSupport.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>

// Readable frames in failure messages.
static void PrintTo(const QRect& r, std::ostream* os) {
    *os << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}

namespace {

// The frames the notifications carried, in order.
struct Posted {
    Posted() {
        KeyboardNotifications& keyboard = KeyboardNotifications::instance();
        shows = QObject::connect(&keyboard, &KeyboardNotifications::keyboardDidShow,
                                 [this](const QRect&, const QRect& end, int) { shown << end; });
        hides = QObject::connect(
            &keyboard, &KeyboardNotifications::keyboardWillHide,
            [this](const QRect& begin, const QRect& end, int) { hidden << qMakePair(begin, end); });
    }
    ~Posted() {
        QObject::disconnect(shows);
        QObject::disconnect(hides);
    }
    QList<QRect> shown;
    QList<QPair<QRect, QRect>> hidden;
    QMetaObject::Connection shows;
    QMetaObject::Connection hides;
};

struct KeyboardFixture : ::testing::Test {
    void SetUp() override {
        window.resize(320, 480);
        field = new TextField(&window);
        keypad = new QWidget(&window);
        keypad->setGeometry(0, 220, 320, 260);
        keypad->hide();
        field->setInputView(keypad);
        window.show();
        runEventLoopTurn();
        FirstResponder::resign(); // the window shown gave the field the focus
    }
    void TearDown() override { FirstResponder::resign(); }
    QWidget window;
    TextField* field = nullptr;
    QWidget* keypad = nullptr;
};

// A field posts the frame of what really stands at the foot of its window: the keypad it types
// from where the screen shows one, else the platform's keyboard, else nothing (a desktop).
TEST_F(KeyboardFixture, AFieldPostsTheFrameOfWhatReallyShows) {
    struct Case {
        const char* what;
        bool phoneKeyboard;
        bool keypadShown;
        QRect frame;
    } cases[] = {
        {"desktop", false, false, QRect(0, 480, 320, 0)},
        {"phone keyboard", true, false, QRect(0, 264, 320, 216)},
        {"keypad on a desktop", false, true, QRect(0, 220, 320, 260)},
        {"keypad over a phone keyboard", true, true, QRect(0, 220, 320, 260)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<ScopedPhoneKeyboard> phone;
        if (c.phoneKeyboard)
            phone.emplace();
        keypad->setVisible(c.keypadShown);
        Posted posted;
        ASSERT_TRUE(field->becomeFirstResponder());
        ASSERT_EQ(posted.shown.size(), 1);
        EXPECT_EQ(posted.shown.last(), c.frame);
        EXPECT_EQ(KeyboardNotifications::instance().shownFrame(), c.frame);
        ASSERT_TRUE(field->resignFirstResponder());
        ASSERT_EQ(posted.hidden.size(), 1);
        EXPECT_EQ(posted.hidden.last().first, c.frame);
        // It slides out below the window.
        EXPECT_EQ(posted.hidden.last().second.top(), window.height());
        EXPECT_TRUE(KeyboardNotifications::instance().shownFrame().isNull());
    }
}

// The platform's keyboard coming or going while a field is edited is posted with its new frame;
// once nothing is edited it posts nothing.
TEST_F(KeyboardFixture, TheKeyboardComingOrGoingWhileAFieldIsEditedIsPosted) {
    ScopedPhoneKeyboard phone;
    phone.setShown(false);
    Posted posted;
    field->becomeFirstResponder();
    phone.setShown(true);
    phone.setShown(false);
    EXPECT_EQ(posted.shown, (QList<QRect>{QRect(0, 480, 320, 0), QRect(0, 264, 320, 216),
                                          QRect(0, 480, 320, 0)}));
    field->resignFirstResponder();
    phone.setShown(true);
    EXPECT_EQ(posted.shown.size(), 3);
    EXPECT_EQ(posted.hidden.size(), 1);
}

} // namespace
