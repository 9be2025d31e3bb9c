#pragma once

#include <QCloseEvent>
#include <QCoreApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

// The window system's two ways of closing a window: its close button, and Escape.
enum class WindowClose { CloseButton, Escape };

inline const char* named(WindowClose gesture) {
    return gesture == WindowClose::Escape ? "Escape" : "the close button";
}

// Closes the window that shows the widget (a presented screen's container) as the window system
// would: a close event to its QWindow, or Escape typed into it.
inline void closeByWindowSystem(QWidget* shown, WindowClose gesture) {
    ASSERT_NE(shown, nullptr);
    QWindow* handle = shown->window()->windowHandle();
    ASSERT_NE(handle, nullptr);
    if (gesture == WindowClose::Escape) {
        QTest::keyClick(handle, Qt::Key_Escape);
    } else {
        QCloseEvent close;
        QCoreApplication::sendEvent(handle, &close);
    }
}
