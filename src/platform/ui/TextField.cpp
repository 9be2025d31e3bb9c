/*
 * Implements a one-line field whose every user edit, whatever its source, funnels through
 * applyEdit, which clamps the range, asks the delegate, sets the text with signals blocked and
 * then emits textChanged, textEdited and editingChanged once. Keys, input-method commits,
 * context-menu actions, middle-click pastes and drops are each turned into such an edit. Any other
 * QLineEdit handler runs inside guarded, which diffs the text before and after, restores the old
 * text and replays the difference through applyEdit. One static responder slot, shared with the
 * FirstResponder functions, records which widget takes typed input; a TextField registers itself
 * on gaining focus and clears it on losing focus.
 */
#include "platform/ui/TextField.h"

#include "platform/ui/KeyboardNotifications.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QStyleHints>
#include <optional>

namespace {
// The one process-wide slot for the current first responder; QPointer makes it read null once that
// widget is destroyed, so a deleted widget never stays registered.
QPointer<QWidget>& responder() {
    static QPointer<QWidget> current;
    return current;
}

// Whether the key types its text, as QLineEdit would insert it: printable text (or a format
// character), not a Control shortcut.
bool typesText(const QKeyEvent* event) {
    // Keys that carry no text, such as bare modifiers, type nothing.
    const QString typed = event->text();
    if (typed.isEmpty())
        return false;
    const QChar first = typed.at(0);
    // Format characters type even with Control held, so this test comes before the shortcut test.
    if (first.category() == QChar::Other_Format)
        return true;
    // The keypad flag is masked off so a keypad key with Control still counts as a shortcut;
    // Control alone or with Shift leaves the key to the shortcut handling.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::ControlModifier || modifiers == (Qt::ControlModifier | Qt::ShiftModifier))
        return false;
    // A surrogate pair types only when both halves arrive in the same event.
    return first.isPrint() || first.category() == QChar::Other_PrivateUse ||
           (first.isHighSurrogate() && typed.size() > 1 && typed.at(1).isLowSurrogate());
}
} // namespace

namespace FirstResponder {

QWidget* current() {
    return responder();
}

bool become(QWidget* widget) {
    // Asking for the current responder again succeeds with no side effects.
    if (responder() == widget)
        return true;
    // A field goes through its own method so the delegate questions and signals run.
    if (auto* field = qobject_cast<TextField*>(widget))
        return field->becomeFirstResponder();
    // A null widget, or a current responder that refuses to resign, leaves everything unchanged.
    if (!widget || !resign())
        return false;
    responder() = widget;
    // A widget that takes no focus is given StrongFocus so that setFocus can land.
    if (widget->focusPolicy() == Qt::NoFocus)
        widget->setFocusPolicy(Qt::StrongFocus);
    widget->setFocus(Qt::OtherFocusReason);
    return true;
}

bool resign() {
    QWidget* current = responder();
    if (!current)
        return true;
    // A field may refuse through its delegate, and that answer is passed on.
    if (auto* field = qobject_cast<TextField*>(current))
        return field->resignFirstResponder();
    responder() = nullptr;
    current->clearFocus();
    return true;
}

bool endEditing(QWidget* view) {
    QWidget* current = responder();
    // Returns true without resigning when nothing is editing or the responder lies outside the
    // view, such as in a sibling panel.
    if (!current || !view || (current != view && !view->isAncestorOf(current)))
        return true;
    return resign();
}

void focusWithin(QWidget* view) {
    QWidget* current = responder();
    if (!current || !view || (current != view && !view->isAncestorOf(current)))
        return;
    // Focus is set only when the window's focus widget differs, so no redundant focus-in is sent.
    if (current->window()->focusWidget() != current)
        current->setFocus(Qt::OtherFocusReason);
}

} // namespace FirstResponder

TextField::TextField(QWidget* parent)
    : QLineEdit(parent) {
    // QLineEdit's own returnPressed is re-emitted as the field's signal only after the empty-field
    // rule and the delegate's textFieldShouldReturn have both allowed it.
    connect(this, &QLineEdit::returnPressed, this, [this] {
        if (enablesReturnKeyAutomatically_ && text().isEmpty())
            return;
        if (!delegate_ || delegate_->textFieldShouldReturn(this))
            emit returnPressed();
    });
}

void TextField::setAutocorrection(bool on) {
    // Autocorrection is the absence of ImhNoPredictiveText; other hints are kept as they are.
    setInputMethodHints(on ? inputMethodHints() & ~Qt::ImhNoPredictiveText
                           : inputMethodHints() | Qt::ImhNoPredictiveText);
}

bool TextField::becomeFirstResponder() {
    if (responder() == this)
        return true;
    // A disabled field takes no typing.
    if (!isEnabled())
        return false;
    // The delegate can veto before any state changes.
    if (delegate_ && !delegate_->textFieldShouldBeginEditing(this))
        return false;
    // The previous responder must resign first; if it refuses, this field is not registered and
    // false is returned.
    if (responder() && !FirstResponder::resign())
        return false;
    // Registering before setFocus matters: focusInEvent then finds this field already responding
    // instead of calling back into this method.
    responder() = this;
    editing_ = true;
    if (!hasFocus())
        setFocus(Qt::OtherFocusReason);
    if (delegate_)
        delegate_->textFieldDidBeginEditing(this);
    emit editingDidBegin();
    // The notice is posted last, after the delegate and signal, and passes the input view, which
    // may be null.
    KeyboardNotifications::instance().postDidShow(window(), inputView());
    return true;
}

bool TextField::resignFirstResponder() {
    if (responder() != this)
        return true;
    if (delegate_ && !delegate_->textFieldShouldEndEditing(this))
        return false;
    // Clearing the slot before clearFocus makes the focusOutEvent this triggers find another
    // responder and return at once instead of resigning twice.
    responder() = nullptr;
    editing_ = false;
    // Also while the window is inactive: it must not hand the focus back when it activates.
    clearFocus();
    if (delegate_)
        delegate_->textFieldDidEndEditing(this);
    emit editingDidEnd();
    KeyboardNotifications::instance().postWillHide(window());
    return true;
}

bool TextField::isFirstResponder() const {
    return responder() == this;
}

// Focus gained by a click or Tab registers the field; if the delegate or the current responder
// refuses, the focus is dropped again so focus and responder agree.
void TextField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    if (responder() != this && !becomeFirstResponder())
        clearFocus();
}

// If resigning is refused, the field stays the responder while unfocused, and focusWithin can
// later give it the focus again.
void TextField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Focus moving to another window (a dialog) does not end editing; a click elsewhere does.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        resignFirstResponder();
}

bool TextField::applyEdit(int start, int length, const QString& replacement) {
    // Read-only or disabled fields refuse every edit before the delegate is asked.
    if (isReadOnly() || !isEnabled())
        return false;
    const QString current = text();
    // Out-of-range arguments are clamped, not rejected: with text "abc", start 5 becomes 3 and
    // length 2 becomes 0, so the edit appends.
    start = std::clamp(start, 0, int(current.size()));
    length = std::clamp(length, 0, int(current.size()) - start);
    // The delegate sees the clamped range, the same one that is then replaced.
    if (delegate_ &&
        !delegate_->textFieldShouldChangeCharactersInRange(this, start, length, replacement))
        return false;
    QString next = current;
    next.replace(start, length, replacement);
    // maxLength is applied after the delegate agreed, so an oversized insert is cut at the end
    // rather than refused.
    if (maxLength() < next.size())
        next.truncate(maxLength());
    {
        const QSignalBlocker blocker(this); // the replacement itself announces nothing
        QLineEdit::setText(next);
        // The caret lands after the inserted text, clamped when truncation shortened it: "xyz"
        // inserted at 1 into "ab" with maxLength 3 gives "axy" and the caret at min(4, 3) = 3.
        setCursorPosition(std::min(start + int(replacement.size()), int(next.size())));
    }
    // The signals go out only after the text and caret are final.
    emit textChanged(next);
    emit textEdited(next);
    emit editingChanged();
    return true;
}

void TextField::insertText(const QString& text) {
    if (hasSelectedText())
        applyEdit(selectionStart(), int(selectedText().size()), text);
    else
        applyEdit(cursorPosition(), 0, text);
}

// At position 0 with no selection nothing happens and the delegate is not asked.
void TextField::deleteBackward() {
    if (hasSelectedText())
        applyEdit(selectionStart(), int(selectedText().size()), QString());
    else if (cursorPosition() > 0)
        applyEdit(cursorPosition() - 1, 1, QString());
}

// At the end of the text with no selection nothing happens.
void TextField::deleteForward() {
    if (hasSelectedText())
        applyEdit(selectionStart(), int(selectedText().size()), QString());
    else if (cursorPosition() < text().size())
        applyEdit(cursorPosition(), 1, QString());
}

void TextField::deleteWord(bool forward) {
    // A selection is deleted whole, whichever direction was asked.
    if (hasSelectedText()) {
        deleteForward();
        return;
    }
    // The word's bounds as the field's own word moves find them; the caret stays until the
    // edit is taken.
    const int from = cursorPosition();
    // Extending the selection by a word gives the range without editing: caret at 9 in "hello big
    // world" going backward selects 6..9, "big".
    if (forward)
        cursorWordForward(true);
    else
        cursorWordBackward(true);
    const int start = selectionStart();
    const int length = int(selectedText().size());
    // The caret returns to where it was, so the edit alone decides what is removed.
    setCursorPosition(from);
    // A caret already at a text edge selects nothing, and the delegate is not asked.
    if (length > 0)
        applyEdit(start, length, QString());
}

void TextField::cutRange(int start, int length) {
    // A length of zero or less, as DeleteEndOfLine gives at the end of the text, cuts nothing.
    if (isReadOnly() || length <= 0)
        return;
    const QString before = text();
    // The taken text is read before the edit removes it.
    const QString taken = before.mid(start, length);
    // A delegate may apply the edit itself and answer no: the text it leaves tells.
    const bool took = applyEdit(start, length, QString()) || text() != before;
    // Hidden text is never copied.
    if (took && echoMode() == QLineEdit::Normal)
        QApplication::clipboard()->setText(taken);
}

void TextField::pasteClipboard(bool fromSelection) {
    if (isReadOnly())
        return;
    // The middle click and editByKey ask for the selection only where the clipboard supports one.
    const QString pasted = QApplication::clipboard()->text(fromSelection ? QClipboard::Selection
                                                                         : QClipboard::Clipboard);
    // An empty clipboard still removes a selection; with no selection it asks no delegate.
    if (!pasted.isEmpty() || hasSelectedText())
        insertText(pasted);
}

bool TextField::editByKey(const QKeyEvent* event) {
    // No history of edits is kept: undo and redo do nothing.
    if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo))
        return true;
    // Control+Shift+Insert pastes the selection where the clipboard supports one; every other
    // paste key uses the clipboard.
    if (event->matches(QKeySequence::Paste)) {
        pasteClipboard(event->key() == Qt::Key_Insert &&
                       event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier) &&
                       QApplication::clipboard()->supportsSelection());
        return true;
    }
    // Cut is consumed even with no selection, so QLineEdit never handles it.
    if (event->matches(QKeySequence::Cut)) {
        if (hasSelectedText())
            cutRange(selectionStart(), int(selectedText().size()));
        return true;
    }
    // Both line deletions go through cutRange, so the removed text reaches the clipboard when the
    // field takes the edit.
    if (event->matches(QKeySequence::DeleteEndOfLine)) {
        cutRange(cursorPosition(), int(text().size()) - cursorPosition());
        return true;
    }
    if (event->matches(QKeySequence::DeleteCompleteLine)) {
        cutRange(0, int(text().size()));
        return true;
    }
    // Control+Backspace deletes a word backward on any platform, whatever DeleteStartOfWord is
    // bound to there.
    if (event->matches(QKeySequence::DeleteStartOfWord) ||
        (event->key() == Qt::Key_Backspace && (event->modifiers() & Qt::ControlModifier))) {
        deleteWord(false);
        return true;
    }
    if (event->matches(QKeySequence::DeleteEndOfWord)) {
        deleteWord(true);
        return true;
    }
    // These come after the word deletions because the bare key tests would also match
    // Control+Backspace; they also catch Delete and Backspace with modifiers no standard binding
    // names.
    if (event->matches(QKeySequence::Delete) || event->key() == Qt::Key_Delete) {
        deleteForward();
        return true;
    }
    if (event->matches(QKeySequence::Backspace) || event->key() == Qt::Key_Backspace) {
        deleteBackward();
        return true;
    }
    return false;
}

void TextField::keyPressEvent(QKeyEvent* event) {
    // Return goes to QLineEdit, whose returnPressed reaches the lambda set up in the constructor.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        QLineEdit::keyPressEvent(event);
        // The return key is the field's: no default button of a dialog around it takes it too.
        event->accept();
        return;
    }
    // Editing keys come first, then typed text; everything else, such as caret moves and copy,
    // runs under guarded.
    if (editByKey(event)) {
        event->accept();
        return;
    }
    if (typesText(event)) {
        insertText(event->text());
        event->accept();
        return;
    }
    guarded([&] { QLineEdit::keyPressEvent(event); });
}

void TextField::inputMethodEvent(QInputMethodEvent* event) {
    if (!event->commitString().isEmpty() || event->replacementLength() != 0) {
        // replacementStart is relative to the caret: with the caret at 4, replacementStart -2 and
        // length 2 replace positions 2..4; a selection's range wins over the reported length.
        const int start =
            (hasSelectedText() ? selectionStart() : cursorPosition()) + event->replacementStart();
        const int length =
            hasSelectedText() ? int(selectedText().size()) : event->replacementLength();
        applyEdit(start, length, event->commitString());
        event->accept();
        return;
    }
    // Events that only update the composition are left to QLineEdit, under guarded.
    guarded([&] { QLineEdit::inputMethodEvent(event); });
}

void TextField::contextMenuEvent(QContextMenuEvent* event) {
    // QLineEdit's entries and wording, each edit made the field's own; no undo or redo.
    auto* menu = new QMenu(this);
    // The menu deletes itself once closed, so nothing has to wait on popup.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Cut and Copy are disabled for hidden echo modes so hidden text never reaches the clipboard;
    // Delete stays available.
    const bool shown = echoMode() == QLineEdit::Normal;
    const auto entry = [menu](const char* title, const char* name,
                              std::optional<QKeySequence::StandardKey> shortcut, bool enabled) {
        // Translating in QLineEdit's context reuses its translations of these titles.
        QString text = QLineEdit::tr(title);
        // The shortcut follows a tab only when the style hints ask for it and the standard key has
        // a binding on this platform.
        if (shortcut && QGuiApplication::styleHints()->showShortcutsInContextMenus() &&
            !QKeySequence(*shortcut).isEmpty())
            text += u'\t' + QKeySequence(*shortcut).toString(QKeySequence::NativeText);
        QAction* action = menu->addAction(text);
        action->setObjectName(QLatin1String(name));
        action->setEnabled(enabled);
        return action;
    };
    // A read-only field offers only Copy and Select All.
    if (!isReadOnly())
        connect(entry("Cu&t", "edit-cut", QKeySequence::Cut, hasSelectedText() && shown),
                &QAction::triggered, this, [this] {
                    if (hasSelectedText())
                        cutRange(selectionStart(), int(selectedText().size()));
                });
    connect(entry("&Copy", "edit-copy", QKeySequence::Copy, hasSelectedText() && shown),
            &QAction::triggered, this, &QLineEdit::copy);
    if (!isReadOnly()) {
        connect(entry("&Paste", "edit-paste", QKeySequence::Paste,
                      !QApplication::clipboard()->text().isEmpty()),
                &QAction::triggered, this, [this] { pasteClipboard(false); });
        connect(entry("Delete", "edit-delete", std::nullopt, hasSelectedText()),
                &QAction::triggered, this, [this] {
                    if (hasSelectedText())
                        deleteForward();
                });
    }
    if (!menu->isEmpty())
        menu->addSeparator();
    // Select All is disabled when there is no text or all of it is already selected.
    connect(entry("Select All", "select-all", QKeySequence::SelectAll,
                  !text().isEmpty() && selectedText().size() < text().size()),
            &QAction::triggered, this, &QLineEdit::selectAll);
    // popup returns at once; the actions run later through their connections.
    menu->popup(event->globalPos());
    event->accept();
}

void TextField::mouseMoveEvent(QMouseEvent* event) {
    // A drag out of the field (where one is enabled) may take the text it carries: that is a
    // deletion like any other.
    guarded([&] { QLineEdit::mouseMoveEvent(event); });
}

void TextField::mouseReleaseEvent(QMouseEvent* event) {
    // A middle-click paste is taken on release and only where the clipboard supports a selection;
    // any other release goes to QLineEdit.
    if (event->button() == Qt::MiddleButton && QApplication::clipboard()->supportsSelection()) {
        // The press put the caret where the text goes.
        if (!isReadOnly()) {
            // Deselecting first makes the paste insert at the caret instead of replacing a
            // selection.
            deselect();
            pasteClipboard(true);
        }
        event->accept();
        return;
    }
    guarded([&] { QLineEdit::mouseReleaseEvent(event); });
}

void TextField::dropEvent(QDropEvent* event) {
    // Without mime data the text is null and the drop is refused.
    const QString dropped = event->mimeData() ? event->mimeData()->text() : QString();
    // Text dragged within the field is not moved: the field offers no drag of its own text.
    if (dropped.isNull() || isReadOnly() || event->source() == this) {
        event->ignore();
        return;
    }
    // Ends the drop caret the drag showed.
    QDragLeaveEvent leave;
    // QLineEdit's drag-leave handling is called directly with a synthetic event because the drop
    // itself is not passed on to QLineEdit.
    QLineEdit::dragLeaveEvent(&leave);
    // The drop point, not the earlier caret, decides where the text goes.
    const int at = cursorPositionAt(event->position().toPoint());
    deselect();
    setCursorPosition(at);
    const QString before = text();
    // A delegate may apply the edit itself and answer no: the text it leaves tells.
    if (applyEdit(at, 0, dropped) || text() != before)
        event->acceptProposedAction();
    else
        event->ignore();
}

void TextField::guarded(const std::function<void()>& handler) {
    const QString before = text();
    const int caret = cursorPosition();
    handler();
    const QString after = text();
    if (after == before)
        return;
    // head counts the shared prefix and tail the shared suffix: "abcd" to "abXd" gives head 2 and
    // tail 1, so one character at 2 becomes "X".
    qsizetype head = 0;
    while (head < before.size() && head < after.size() && before.at(head) == after.at(head))
        ++head;
    qsizetype tail = 0;
    // The tail is bounded by what is left after head, so the two never overlap: "aa" to "aaa"
    // gives head 2 and tail 0, inserting "a" at 2.
    while (tail < before.size() - head && tail < after.size() - head &&
           before.at(before.size() - 1 - tail) == after.at(after.size() - 1 - tail))
        ++tail;
    {
        // The old text and caret are put back silently, so applyEdit starts from the state before
        // the handler, and a refused edit leaves that state.
        const QSignalBlocker blocker(this);
        QLineEdit::setText(before);
        setCursorPosition(caret);
    }
    applyEdit(int(head), int(before.size() - head - tail),
              after.mid(head, after.size() - head - tail));
}
