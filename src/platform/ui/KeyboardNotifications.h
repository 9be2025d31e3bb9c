#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

class QWidget;

// The platform's on-screen keyboard, as its input method shows it. A desktop has none: its
// frame is then empty. Tests install a stand-in through Services::set().
class OnScreenKeyboard {
public:
    virtual ~OnScreenKeyboard() = default;
    // The keyboard's frame in the coordinates of the window, empty while none shows.
    virtual QRect frameIn(const QWidget* window) const;
};

// The keyboard's notifications. A text field taking focus posts "did show" with the frame of
// what really stands at the foot of its window for typing: its input view where the screen shows
// one (a keypad), else the on-screen keyboard; with neither (a desktop) the frame has no height
// and lies at the window's foot. One giving focus up posts "will hide". Frames are in window
// coordinates.
class KeyboardNotifications : public QObject {
    Q_OBJECT
public:
    // The height of a phone's keyboard, which the keypads and wheels shown in its place take.
    static constexpr int kKeyboardHeight = 216;
    static constexpr int kDurationMs = 250;

    static KeyboardNotifications& instance();

    // What stands at the foot of the window for typing now: the input view when it shows in the
    // window, else the on-screen keyboard, else no height at the window's foot.
    static QRect keyboardFrame(const QWidget* window, const QWidget* inputView);

    // The frame posted by the last "did show"; none (a null rectangle) once it hid.
    QRect shownFrame() const { return shownFrame_; }

    void postDidShow(const QWidget* window, const QWidget* inputView);
    void postWillHide(const QWidget* window);
    // The on-screen keyboard came, went or changed size: while a field is edited without an
    // input view, "did show" is posted again with the keyboard's new frame.
    void onScreenKeyboardChanged();

signals:
    void keyboardDidShow(const QRect& beginFrame, const QRect& endFrame, int durationMs);
    void keyboardWillHide(const QRect& beginFrame, const QRect& endFrame, int durationMs);

private:
    KeyboardNotifications();

    QRect shownFrame_;
    QPointer<const QWidget> editedWindow_;
    QPointer<const QWidget> inputView_;
};
