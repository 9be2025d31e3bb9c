#pragma once

#include <QLineEdit>
#include <QPointer>
#include <functional>

class TextField;

// Optional questions and notices of a text field. An edit the user types goes through
// shouldChangeCharactersInRange first; a refused edit leaves the text as it was.
class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField* field) {
        (void)field;
        return true;
    }
    virtual void textFieldDidBeginEditing(TextField* field) { (void)field; }
    virtual bool textFieldShouldEndEditing(TextField* field) {
        (void)field;
        return true;
    }
    virtual void textFieldDidEndEditing(TextField* field) { (void)field; }
    // The characters from start, length long, are to become the replacement.
    virtual bool textFieldShouldChangeCharactersInRange(TextField* field, int start, int length,
                                                        const QString& replacement) {
        (void)field;
        (void)start;
        (void)length;
        (void)replacement;
        return true;
    }
    virtual bool textFieldShouldReturn(TextField* field) {
        (void)field;
        return true;
    }
    virtual bool textFieldShouldClear(TextField* field) {
        (void)field;
        return true;
    }
};

// A one-line field with the semantics screens rely on: every edit a person makes asks the
// delegate and then announces editingChanged, whichever way it comes: typed keys and keypads
// (insertText/deleteBackward), the deleting keys (a character, a word, to the end of the line,
// the whole line), cut and paste by keys or from the context menu, a middle-click paste, a drop
// and the text a drag would take out. The field offers no undo or redo. setText() announces
// nothing.
class TextField : public QLineEdit {
    Q_OBJECT
public:
    enum class KeyboardType {
        Default = 0,
        NumbersAndPunctuation = 2,
        NumberPad = 4,
        DecimalPad = 8,
        EmailAddress = 7
    };

    explicit TextField(QWidget* parent = nullptr);

    // Fields that keep a delegate of their own in front of the screen's override both.
    virtual TextFieldDelegate* delegate() const { return delegate_; }
    virtual void setDelegate(TextFieldDelegate* delegate) { delegate_ = delegate; }

    // A keypad shown instead of the system keyboard (not owned).
    QWidget* inputView() const { return inputView_; }
    void setInputView(QWidget* view) { inputView_ = view; }
    // A bar shown above the keyboard or input view while the field is edited (not owned).
    QWidget* inputAccessoryView() const { return inputAccessoryView_; }
    void setInputAccessoryView(QWidget* view) { inputAccessoryView_ = view; }
    KeyboardType keyboardType() const { return keyboardType_; }
    void setKeyboardType(KeyboardType type) { keyboardType_ = type; }
    // On: the return key does nothing while the field is empty.
    bool enablesReturnKeyAutomatically() const { return enablesReturnKeyAutomatically_; }
    void setEnablesReturnKeyAutomatically(bool on) { enablesReturnKeyAutomatically_ = on; }
    // Off: the keyboard offers no corrections or predictions for the typed words.
    bool autocorrection() const { return !inputMethodHints().testFlag(Qt::ImhNoPredictiveText); }
    void setAutocorrection(bool on);

    // Typed input from a keypad: replaces the selection (or inserts at the cursor).
    void insertText(const QString& text);
    void deleteBackward();

    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const;

signals:
    void editingChanged();
    void editingDidBegin();
    void editingDidEnd();
    void returnPressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool applyEdit(int start, int length, const QString& replacement);
    // The edits of the deleting, cut and paste keys; false for any other key.
    bool editByKey(const QKeyEvent* event);
    // Takes the characters away; they go to the clipboard when the field took the edit.
    void cutRange(int start, int length);
    // The clipboard's text (or the selection's, as a middle click pastes) over the selection.
    void pasteClipboard(bool fromSelection);
    void deleteForward();
    void deleteWord(bool forward);
    // Runs one of QLineEdit's own handlers, which should change no text; a change it makes
    // anyway is undone and made again as an edit the delegate is asked about.
    void guarded(const std::function<void()>& handler);
    TextFieldDelegate* delegate_ = nullptr;
    QPointer<QWidget> inputView_;
    QPointer<QWidget> inputAccessoryView_;
    KeyboardType keyboardType_ = KeyboardType::Default;
    bool enablesReturnKeyAutomatically_ = false;
    bool editing_ = false;
};

// The widget that receives typed input, as screens see it. Text fields register themselves;
// other widgets may become first responder through become().
namespace FirstResponder {
QWidget* current();
// Gives the widget the keyboard focus as the first responder.
bool become(QWidget* widget);
// Resigns the current first responder; true when nothing is left editing.
bool resign();
// Resigns the first responder when it lies inside the view (the view's "end editing").
bool endEditing(QWidget* view);
// Gives the first responder, when it lies inside the view, the focus of the window the view now
// shows in: a view moved into a window (a sheet's, a navigation stack's) loses the focus its field
// had, and the window gives its keyboard to its focused widget when it is or becomes active.
void focusWithin(QWidget* view);
} // namespace FirstResponder
