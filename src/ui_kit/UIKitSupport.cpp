#include "ui_kit/UIKitSupport.h"

#include "platform/core/AppQuit.h"
#include "platform/core/VersionDispatch.h"
#include "platform/core/Worker.h"
#include "platform/ui/Services.h"
#include "texts/Language.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <optional>
#include <utility>

namespace UIKitSupport {

namespace {

struct SpinnerWaiter {
    bool watched = false;
    QPointer<QObject> context;
    std::function<void(const QList<QImage>&)> done;
};

// One colour's frames from one bundle: read, or being read for those waiting.
struct SpinnerFrames {
    std::optional<QList<QImage>> frames;
    QList<SpinnerWaiter> waiting;
    quint64 quitGeneration = 0; // when the reading began: a quit since drops its result
};

QHash<QString, SpinnerFrames>& spinnerCache() {
    static QHash<QString, SpinnerFrames> cache;
    return cache;
}

// The frames' files; none without a bundle.
QStringList spinnerFramePaths() {
    QStringList paths;
    for (int i = 0; i < kSpinnerFrameCount; ++i) {
        const QString path = Bundle::imagePath(
            QStringLiteral("Spinner_fino_%1.png").arg(i, 2, 10, QLatin1Char('0')));
        if (!path.isEmpty())
            paths << path;
    }
    return paths;
}

QString spinnerKey(const QColor& color, const QStringList& paths) {
    return QString::number(quint64(color.rgba64())) + QLatin1Char('|') + paths.value(0);
}

// On a worker: reads only the files, and nothing of the main thread's.
QList<QImage> tintedFrames(const QStringList& paths, const QColor& color) {
    QList<QImage> frames;
    for (const QString& path : paths) {
        const QImage frame(path);
        if (!frame.isNull())
            frames << tinted(frame, color);
    }
    return frames;
}

} // namespace

QColor mainColor() {
    // Before the facade is started there is no theme colour yet: use its starting colour.
    return VersionDispatch::mainColor().value_or(QColor::fromRgbF(0, 65 / 255.0, 101 / 255.0, 1));
}

QString text(const QString& section, const QString& key) {
    return Language::textForFile(section, key);
}

QImage bundleImage(const QString& name) {
    return Services::images()->imageNamed(name, false);
}

QImage tinted(const QImage& image, const QColor& color) {
    if (image.isNull())
        return image;
    QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(result.rect(), color);
    return result;
}

QIcon templateIcon(const QString& name, const QColor& color) {
    const QImage image = tinted(bundleImage(name), color);
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

void spinnerFrames(const QColor& color, QObject* context,
                   std::function<void(const QList<QImage>&)> done) {
    // The bundle is found here, on the main thread; the worker only reads its files.
    const QStringList paths = spinnerFramePaths();
    if (paths.isEmpty()) {
        done({});
        return;
    }
    const QString key = spinnerKey(color, paths);
    SpinnerFrames& entry = spinnerCache()[key];
    if (entry.frames) {
        const QList<QImage> frames = *entry.frames; // `done` may ask for frames again
        done(frames);
        return;
    }
    AppQuit::watch();
    const bool reading = !entry.waiting.isEmpty() && entry.quitGeneration == AppQuit::generation();
    if (!reading)
        entry.waiting.clear(); // a reading cut short by a quit hands over nothing
    entry.waiting.append({context != nullptr, QPointer<QObject>(context), std::move(done)});
    if (reading)
        return;
    entry.quitGeneration = AppQuit::generation();
    Worker::run([paths, color] { return tintedFrames(paths, color); },
                [key](const QList<QImage>& frames) {
                    SpinnerFrames& read = spinnerCache()[key];
                    read.frames = frames;
                    const QList<SpinnerWaiter> waiting = std::exchange(read.waiting, {});
                    for (const SpinnerWaiter& waiter : waiting)
                        if (!waiter.watched || waiter.context)
                            waiter.done(frames);
                });
}

QList<QImage> readSpinnerFrames(const QColor& color) {
    const QStringList paths = spinnerFramePaths();
    if (paths.isEmpty())
        return {};
    const auto found = spinnerCache().constFind(spinnerKey(color, paths));
    return found != spinnerCache().constEnd() && found->frames ? *found->frames : QList<QImage>();
}

} // namespace UIKitSupport
