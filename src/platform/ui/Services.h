#pragma once

#include "platform/core/ServiceRegistry.h"

#include <TarvelloSDK/TarvelloError.h>

#include <QImage>
#include <QSize>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

// The device the screens run on: phone by default, pad by configuration.
class Device {
public:
    enum class Idiom { Phone = 0, Pad = 1 };

    static Device& current();

    Idiom idiom() const { return idiom_; }
    void setIdiom(Idiom idiom);
    bool isIpad() const { return idiom_ == Idiom::Pad; }
    // Screen size in points; follows the idiom unless set.
    QSize screenSize() const;
    void setScreenSize(const QSize& size) { screenSize_ = size; }
    QString name() const { return name_; }
    void setName(const QString& name) { name_ = name; }
    // The system version as the system gives it ("13.2.3").
    QString systemVersion() const { return systemVersion_; }
    void setSystemVersion(const QString& version) { systemVersion_ = version; }
    // The system version read as its leading decimal number: "13.2.3" is 13.2, "8" is 8, a
    // text without digits 0. Every version check compares this number.
    double systemVersionNumber() const;

private:
    Device();
    Idiom idiom_ = Idiom::Phone;
    QSize screenSize_;
    QString name_;
    QString systemVersion_ = QStringLiteral("13.0");
};

// Images by name: the SDK's own bundle or the host application's.
class ImageProvider {
public:
    virtual ~ImageProvider() = default;
    virtual QImage imageNamed(const QString& name, bool fromHost) = 0;
};

// Opens outside addresses (web pages, mail, phone).
class URLOpener {
public:
    virtual ~URLOpener() = default;
    virtual bool canOpenURL(const QUrl& url) = 0;
    virtual bool openURL(const QUrl& url) = 0;
};

// What a print job is given besides its document: its name in the print queue, two-sided
// printing (QPrinter's docName and duplex) and whether the print dialog offers a page range.
struct PrintJob {
    enum class Duplex { None = 0, LongEdge = 1, ShortEdge = 2 };
    QString name;
    Duplex duplex = Duplex::None;
    bool showsPageRange = false;
};

// Prints a PDF document as it is; the completion gets whether it was printed and, for a job
// that failed with one, the error.
class PrintService {
public:
    virtual ~PrintService() = default;
    virtual bool isPrintingAvailable() = 0;
    // Whether the data is a document it can print; asked on a worker thread.
    virtual bool canPrintData(const QByteArray& data) { return data.startsWith("%PDF-"); }
    virtual void
    printPDF(const QByteArray& pdf, const PrintJob& job, QWidget* parent,
             std::function<void(bool printed, const std::optional<TarvelloError>& error)>
                 completion) = 0;
};

// Lets the user pick a picture; the completion gets a null image when the user cancels. It may
// come later, on the main thread.
class ImageSource {
public:
    virtual ~ImageSource() = default;
    virtual void pickImage(QWidget* parent, std::function<void(const QImage&)> completion) = 0;
    // A picture from the camera (offered when CameraQuery finds one); the library's picker by
    // default.
    virtual void takePicture(QWidget* parent, std::function<void(const QImage&)> completion) {
        pickImage(parent, std::move(completion));
    }
};

// Services behind interfaces, chosen by configuration through the registry of
// platform/core/ServiceRegistry.h: each interface has one instance in force; tests and the demo
// install their own with Services::set().
namespace Services {

// The screens' services in force (desktop services and the SDK bundle by default).
std::shared_ptr<ImageProvider> images();
std::shared_ptr<URLOpener> urlOpener();
std::shared_ptr<PrintService> printing();
std::shared_ptr<ImageSource> imageSource();

} // namespace Services
