#pragma once

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QStringList>
#include <QTest>

// Edits a field with its keys, as a person does, from a short script of steps split by spaces:
// "all" (Ctrl+A), "home", "end", "right", "left", "back" (backspace), "shift-right" and
// "shift-left" (extend the selection), "paste:TEXT" (TEXT on the clipboard, then Ctrl+V); any
// other step is typed as it is. "home shift-right shift-right 7" types 7 over the first two
// characters.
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
        else if (step.startsWith(QLatin1String("paste:"))) {
            QApplication::clipboard()->setText(step.mid(6));
            key(Qt::Key_V, Qt::ControlModifier);
        } else
            QTest::keyClicks(field, step);
    }
}
