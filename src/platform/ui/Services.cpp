/*
 * Supplies the device description and the desktop defaults of the screens' services. Device is one
 * shared instance whose screen size falls back on the idiom until one is set. Each of the four
 * Services accessors hands back the instance in force for its interface, with a local class as the
 * default: images looked up in the SDK bundle and the resource paths, addresses opened through
 * QDesktopServices, printing reported as unavailable, and pictures chosen with a file dialog and
 * decoded on a worker.
 */
#include "platform/ui/Services.h"

#include "platform/core/Values.h"
#include "platform/core/VersionDispatch.h"
#include "platform/core/Worker.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QImageReader>
#include <QWidget>

Device::Device() {
    name_ = QStringLiteral("Tarvello");
}

// A function-local static: built on the first call, and the same object on every later call.
Device& Device::current() {
    static Device device;
    return device;
}

void Device::setIdiom(Idiom idiom) {
    idiom_ = idiom;
}

double Device::systemVersionNumber() const {
    return Values::lenientDouble(systemVersion_);
}

QSize Device::screenSize() const {
    if (screenSize_.isValid())
        return screenSize_;
    // An unset or invalid size falls back on the idiom, so a pad gets 1024x768 and a phone
    // 375x667; setting QSize() returns to these.
    return idiom_ == Idiom::Pad ? QSize(1024, 768) : QSize(375, 667);
}

namespace {

class BundleImages : public ImageProvider {
public:
    QImage imageNamed(const QString& name, bool fromHost) override {
        // SDK images try Bundle::load first; a null result falls through to the resource paths,
        // and host images never use the bundle.
        if (!fromHost) {
            const QImage bundled = Bundle::load(name);
            if (!bundled.isNull())
                return bundled;
        }
        // The SDK's images live under images/ in its resource file; the host's beside the binary.
        const QStringList candidates =
            fromHost ? QStringList{QStringLiteral(":/host/") + name, name}
                     : QStringList{QStringLiteral(":/images/") + name, QStringLiteral(":/") + name};
        // Paths are tried in order. For the SDK name "close": ":/images/close", then
        // ":/images/close.png" and ":/images/close.svg", then the same three under ":/". A name
        // that has a dot is tried only as given.
        for (const QString& path : candidates) {
            QImage image(path);
            if (!image.isNull())
                return image;
            if (!name.contains(QLatin1Char('.'))) {
                for (const char* ext : {".png", ".svg"}) {
                    QImage withExt(path + QLatin1String(ext));
                    if (!withExt.isNull())
                        return withExt;
                }
            }
        }
        return {};
    }
};

class DesktopURLOpener : public URLOpener {
public:
    // A URL without a scheme, such as a bare relative path, is refused.
    bool canOpenURL(const QUrl& url) override { return url.isValid() && !url.scheme().isEmpty(); }
    bool openURL(const QUrl& url) override {
        // The check comes first, so QDesktopServices is never asked to open a URL this opener
        // refuses.
        return canOpenURL(url) && QDesktopServices::openUrl(url);
    }
};

class NoPrinting : public PrintService {
public:
    bool isPrintingAvailable() override { return false; }
    void
    printPDF(const QByteArray&, const PrintJob&, QWidget*,
             std::function<void(bool, const std::optional<TarvelloError>&)> completion) override {
        // The completion runs at once, on the calling thread, with no error to report.
        if (completion)
            completion(false, std::nullopt);
    }
};

class FileImageSource : public ImageSource {
public:
    void pickImage(QWidget* parent, std::function<void(const QImage&)> completion) override {
        const QString path = QFileDialog::getOpenFileName(parent, QString(), QString(),
                                                          QStringLiteral("Images (*.png *.jpg)"));
        // The dialog is shown even when there is no completion to take its result.
        if (!completion)
            return;
        // An empty path is a cancelled dialog: the null image goes back at once, without the
        // worker.
        if (path.isEmpty()) {
            completion(QImage());
            return;
        }
        // A photo may take long to decode: off the main thread.
        Worker::run([path] { return QImage(path); }, std::move(completion));
    }
};

} // namespace

namespace Services {

std::shared_ptr<ImageProvider> images() {
    return getOrDefault<ImageProvider, BundleImages>();
}
std::shared_ptr<URLOpener> urlOpener() {
    return getOrDefault<URLOpener, DesktopURLOpener>();
}
std::shared_ptr<PrintService> printing() {
    return getOrDefault<PrintService, NoPrinting>();
}
std::shared_ptr<ImageSource> imageSource() {
    return getOrDefault<ImageSource, FileImageSource>();
}

} // namespace Services
