#pragma once

#include "support/TestSupport.h"
#include "ui_kit/ImageDownloader.h"
#include "ui_kit/UIKitSupport.h"

#include <QObject>

// Waits until the picture downloaders' spinner frames are read, as they are for every screen
// after the first: a picture's spinner then turns as soon as its download begins.
inline bool readPlaceholderFrames() {
    QObject context;
    bool read = false;
    UIKitSupport::spinnerFrames(ImageDownloader::kPlaceholderColor, &context,
                                [&read](const QList<QImage>&) { read = true; });
    return waitUntil([&read] { return read; });
}
