#pragma once

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QStringList>
#include <QTest>
#include <QTimer>

// A point of the field where a click or a drop puts the caret where it stands now.
inline QPoint pointAtCaret(QLineEdit* field) {
    const int caret = field->cursorPosition();
    const int y = field->height() / 2;
    int first = -1;
    int last = -1;
    for (int x = 0; x < field->width(); ++x)
        if (field->cursorPositionAt(QPoint(x, y)) == caret) {
            if (first < 0)
                first = x;
            last = x;
        }
    return QPoint(first < 0 ? field->width() / 2 : (first + last) / 2, y);
}

// Opens the field's context menu, as a right click does, and chooses the entry that reads the
// title ("Cut", "Paste", "Delete", "Undo", ...) with the keys of the menu. False when the menu
// does not offer it (absent or disabled).
inline bool chooseFromContextMenu(QLineEdit* field, const QString& entry) {
    bool opened = false;
    bool chosen = false;
    QTimer picker;
    picker.setInterval(0);
    QObject::connect(&picker, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        picker.stop();
        opened = true;
        QAction* action = nullptr;
        for (QAction* shown : menu->actions())
            if (shown->text().section(u'\t', 0, 0).remove(u'&') == entry)
                action = shown;
        if (action && action->isEnabled()) {
            menu->setActiveAction(action);
            QTest::keyClick(menu, Qt::Key_Return);
            chosen = true;
        }
        if (menu->isVisible())
            menu->close();
    });
    picker.start();
    const QPoint at = field->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, field->mapToGlobal(at));
    QCoreApplication::sendEvent(field, &event);
    for (int i = 0; i < 50 && !opened; ++i)
        QCoreApplication::processEvents();
    return chosen;
}

// Drops the text on the field where its caret stands, as a drag from elsewhere does.
inline void dropOnField(QLineEdit* field, const QString& text) {
    const QPoint at = pointAtCaret(field);
    QMimeData data;
    data.setText(text);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(field, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(field, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(field, &drop);
}

// Presses the platform's first key for a standard key sequence; false where it has none.
inline bool pressStandardKey(QLineEdit* field, QKeySequence::StandardKey standard) {
    const QList<QKeySequence> bindings = QKeySequence::keyBindings(standard);
    if (bindings.isEmpty())
        return false;
    const QKeyCombination combination = bindings.first()[0];
    QTest::keyClick(field, combination.key(), combination.keyboardModifiers());
    return true;
}

// Edits a field as a person does, from a short script of steps split by spaces:
// "all" (Ctrl+A), "home", "end", "right", "left", "back" (backspace), "shift-right" and
// "shift-left" (extend the selection), "paste:TEXT" (TEXT on the clipboard, then Ctrl+V);
// "cut" (Ctrl+X), "undo" (Ctrl+Z), "redo" (Ctrl+Shift+Z), "key:KEYS" (a key with its modifiers,
// as "key:Ctrl+Backspace"); "menu:TITLE" (the entry of the context menu with that title:
// "menu:Cut", "menu:Delete", "menu:Undo"), "menu-paste:TEXT" (TEXT on the clipboard, then the
// menu's Paste); "middle-paste:TEXT" (TEXT selected elsewhere, then a middle click at the caret,
// where the platform keeps a selection); "drop:TEXT" (TEXT dropped at the caret). Any other step is
// typed as it is. "home shift-right shift-right 7" types 7 over the first two characters.
inline void editWithKeys(QLineEdit* field, const QString& script) {
    const auto key = [field](Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(field, k, modifiers);
    };
    for (const QString& step : script.split(u' ', Qt::SkipEmptyParts)) {
        if (step == QLatin1String("all"))
            key(Qt::Key_A, Qt::ControlModifier);
        else if (step == QLatin1String("home"))
            key(Qt::Key_Home);
        else if (step == QLatin1String("end"))
            key(Qt::Key_End);
        else if (step == QLatin1String("right"))
            key(Qt::Key_Right);
        else if (step == QLatin1String("left"))
            key(Qt::Key_Left);
        else if (step == QLatin1String("back"))
            key(Qt::Key_Backspace);
        else if (step == QLatin1String("shift-right"))
            key(Qt::Key_Right, Qt::ShiftModifier);
        else if (step == QLatin1String("shift-left"))
            key(Qt::Key_Left, Qt::ShiftModifier);
        else if (step == QLatin1String("cut"))
            key(Qt::Key_X, Qt::ControlModifier);
        else if (step == QLatin1String("undo"))
            key(Qt::Key_Z, Qt::ControlModifier);
        else if (step == QLatin1String("redo"))
            key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        else if (step.startsWith(QLatin1String("key:"))) {
            const QKeyCombination combination = QKeySequence::fromString(step.mid(4))[0];
            key(combination.key(), combination.keyboardModifiers());
        } else if (step.startsWith(QLatin1String("paste:"))) {
            QApplication::clipboard()->setText(step.mid(6));
            key(Qt::Key_V, Qt::ControlModifier);
        } else if (step.startsWith(QLatin1String("menu-paste:"))) {
            QApplication::clipboard()->setText(step.mid(11));
            chooseFromContextMenu(field, QStringLiteral("Paste"));
        } else if (step.startsWith(QLatin1String("menu:"))) {
            chooseFromContextMenu(field, step.mid(5));
        } else if (step.startsWith(QLatin1String("middle-paste:"))) {
            if (QApplication::clipboard()->supportsSelection())
                QApplication::clipboard()->setText(step.mid(13), QClipboard::Selection);
            QTest::mouseClick(field, Qt::MiddleButton, {}, pointAtCaret(field));
        } else if (step.startsWith(QLatin1String("drop:"))) {
            dropOnField(field, step.mid(5));
        } else
            QTest::keyClicks(field, step);
    }
}
