/*
 * Exercises ImageDownloader against a sandboxed HTTPS back end. It checks what the downloader
 * tells its delegate, what it shows on an ImageView and what it keeps as files in a temporary
 * documents folder. Each test makes downloaders through the fixture's helper, which wires them all
 * to one shared DownloadRecorder. The test then waits for the first recorded event and inspects
 * views, kept files and the sandbox's request log. Cases cover the file cache shared by addresses
 * with the same last component, the spinner placeholder and the restoring of the view's frame,
 * failures by status, TLS, redirect and connection, and cancelling or destroying a downloader
 * mid-download. A last test checks that KVRenderer draws on the main thread even when a worker
 * thread calls it.
 */
#include "ui_kit/ImageDownloader.h"
#include "platform/core/DocumentsFolder.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"
#include "support/PlaceholderFrames.h"
#include "support/SandboxBackEnd.h"
#include "support/SandboxFixture.h"
#include "support/SolidPng.h"
#include "support/TestSession.h"
#include "support/TestSupport.h"
#include "ui_kit/CustomActivityView/CustomActivitySpinnerView.h"
#include "ui_kit/KVRenderer.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLoggingCategory>
#include <QSet>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>

namespace {

// What a downloader told its delegate, in order.
class DownloadRecorder : public ImageDownloaderDelegate {
public:
    void downloadDidFinishDownloading(ImageDownloader*) override { events << "done"; }
    // A failure is recorded as "fail" with its error, which may be absent: a body that decodes to
    // no picture fails with no error.
    void download(ImageDownloader*, const std::optional<TarvelloError>& error) override {
        events << "fail";
        failure = error;
    }
    // True once at least one event is recorded. Callers clear `events` before reusing the
    // recorder, or this returns at once on the old event.
    bool wait() {
        return waitUntil([this] { return !events.isEmpty(); });
    }
    QStringList events;
    std::optional<TarvelloError> failure;
};

// Every scripted reply in these tests yields this 30×20 picture, while the sandbox's own /images/
// pictures come back 120×120. The two sizes tell which one reached a view.
QByteArray pngBytes(const QColor& color) {
    return solidPng({30, 20}, color);
}

class ImageDownloaderTest : public ::testing::Test {
protected:
    void SetUp() override { trustSandboxAuthority(sandbox); }
    void TearDown() override { leaveSandboxBackEnd(); }

    QString picture(const QString& path) const { return sandbox.baseUrl() + path; }
    // Only GETs under /images/ count, so other traffic to the sandbox does not disturb the counts
    // that prove a cache hit made no request.
    int pictureRequests() {
        const QList<SandboxRequest> all = sandbox->requests();
        return int(std::count_if(all.begin(), all.end(), [](const SandboxRequest& r) {
            return r.method == "GET" && r.path.startsWith("/images/");
        }));
    }
    // Plain file names only, which are the pictures the downloader has kept in the temporary
    // documents folder.
    QStringList keptFiles() const { return QDir(documents.path()).entryList(QDir::Files); }

    // A downloader of the address for a view, told to record into `recorder`.
    std::unique_ptr<ImageDownloader> downloader(const QString& address, ImageView* view = nullptr) {
        // Every downloader made here reports to the fixture's single recorder, so a test with two
        // downloaders sees both in one event list, in arrival order.
        auto made = std::make_unique<ImageDownloader>();
        made->setUrlString(address);
        made->setImageView(view);
        made->setDelegate(&recorder);
        return made;
    }

    SandboxFixture sandbox;
    TemporaryDocuments documents;
    DownloadRecorder recorder;
};

TEST_F(ImageDownloaderTest, DownloadsOnceThenServesTheFileWithoutARequest) {
    ImageView view;
    auto first = downloader(picture("/images/logo.png"), &view);
    // A first read with nothing cached returns a null image and starts the download.
    EXPECT_TRUE(first->image().isNull()); // starts loading
    ASSERT_TRUE(recorder.wait());
    EXPECT_EQ(recorder.events, QStringList{"done"});
    EXPECT_EQ(first->image().size(), QSize(120, 120));
    EXPECT_EQ(view.image().size(), QSize(120, 120));
    EXPECT_FALSE(first->receivedData().has_value());
    // downloading() stays true after a success. A cache hit leaves it false, as the second
    // downloader below shows.
    EXPECT_TRUE(first->downloading());
    EXPECT_EQ(keptFiles(), QStringList{"logo.png"});
    EXPECT_EQ(pictureRequests(), 1);

    // Another address with the same last component shares the file; no request, and a file
    // there is used even when this downloader would not write one. The first read already
    // gives the picture, on the view and told to the delegate, without the event loop.
    recorder.events.clear();
    ImageView other;
    auto second = downloader(picture("/images/elsewhere/logo.png"), &other);
    // Storing is turned off, yet the file kept by the first downloader is still read.
    second->setStoreImageOnDocumentsFolder(false);
    const QImage cached = second->image();
    EXPECT_EQ(cached.pixel(60, 60), first->image().pixel(60, 60));
    EXPECT_EQ(other.image().size(), QSize(120, 120));
    EXPECT_EQ(recorder.events, QStringList{"done"});
    EXPECT_FALSE(second->downloading());
    EXPECT_EQ(pictureRequests(), 1);
}

// The delegate hears of a cached picture inside the read; letting go of the downloader there is
// safe, and the read then gives no picture.
TEST_F(ImageDownloaderTest, ADelegateMayLetGoOfTheDownloaderInsideACachedRead) {
    // The 30×20 file is written before any downloader exists, so the first read is a cache hit and
    // sends no request.
    ASSERT_TRUE(QImage::fromData(pngBytes(Qt::green))
                    .save(QDir(documents.path()).filePath("kept.png"), "PNG"));
    struct Dropper : ImageDownloaderDelegate {
        // Destroys the downloader from inside its own callback, while image() is still running.
        void downloadDidFinishDownloading(ImageDownloader*) override { held.reset(); }
        std::unique_ptr<ImageDownloader> held;
    } dropper;
    ImageView view;
    dropper.held = downloader(picture("/images/kept.png"), &view);
    dropper.held->setDelegate(&dropper);
    ImageDownloader* loader = dropper.held.get();
    // The read returns null because its downloader was destroyed during the callback. The view had
    // already received the picture before the delegate was told.
    EXPECT_TRUE(loader->image().isNull());
    EXPECT_FALSE(dropper.held);
    EXPECT_EQ(view.image().size(), QSize(30, 20));
    EXPECT_EQ(pictureRequests(), 0);
}

TEST_F(ImageDownloaderTest, AJpegIsKeptAsPngUnderTheServersName) {
    auto loader = downloader(picture("/images/photo.jpg"));
    loader->downloadTheImage();
    ASSERT_TRUE(recorder.wait());
    EXPECT_EQ(recorder.events, QStringList{"done"}); // no image view: success only
    // The file keeps the server's name with its .jpg ending, but the check below finds the PNG
    // signature in its contents.
    QFile kept(QDir(documents.path()).filePath("photo.jpg"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_TRUE(kept.readAll().startsWith("\x89PNG\r\n\x1a\n"));
}

// A kept picture (the merchant's own among them) is its owner's alone, in a Documents folder
// made for its owner alone.
TEST_F(ImageDownloaderTest, AKeptPictureIsReadableByItsOwnerAlone) {
    const QString folder = documents.filePath("Documents");
    // The DocumentsFolder service points at a subfolder that does not exist yet, so the
    // permissions checked are those the downloader gives when it creates it.
    Services::set(std::make_shared<DocumentsFolder>(folder));
    auto loader = downloader(picture("/images/logo.png"));
    loader->downloadTheImage();
    ASSERT_TRUE(recorder.wait());
    // Waits for the global pool so that any storing queued there has finished before the
    // permissions are read.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(permissionBits(folder), 0700u);
    EXPECT_EQ(permissionBits(QDir(folder).filePath("logo.png")), 0600u);
}

// The documents folder is made as the download starts; one removed before the picture arrives
// is not made again by its storing, and the picture is still given.
TEST_F(ImageDownloaderTest, AFolderRemovedDuringTheDownloadIsNotMadeAgain) {
    const QString folder = documents.filePath("Documents");
    Services::set(std::make_shared<DocumentsFolder>(folder));
    // The 300 ms delay leaves time to remove the folder while the reply is still on its way.
    sandbox->script("GET", "/images/late.png",
                    SandboxReply::raw(pngBytes(Qt::blue), "image/png").withDelay(300));
    auto loader = downloader(picture("/images/late.png"));
    loader->downloadTheImage();
    // The folder already exists when downloadTheImage returns, before any reply.
    EXPECT_TRUE(QDir(folder).exists());
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(recorder.wait());
    EXPECT_EQ(recorder.events, QStringList{"done"});
    EXPECT_EQ(loader->image().size(), QSize(30, 20));
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_FALSE(QDir(folder).exists());
}

TEST_F(ImageDownloaderTest, AnErrorStatusFailsRestoresTheViewAndALaterReadRetries) {
    ImageView view;
    view.setGeometry(10, 20, 100, 100);
    const QImage before = QImage::fromData(pngBytes(Qt::red));
    view.setImage(before);
    auto loader = downloader(picture("/images/missing.gif"), &view);
    loader->downloadTheImage();
    ASSERT_TRUE(recorder.wait());
    EXPECT_EQ(recorder.events, QStringList{"fail"});
    ASSERT_TRUE(recorder.failure.has_value());
    // A 404 status is reported in domain "myDomain" with code 1001 and a description naming the
    // status.
    EXPECT_EQ(recorder.failure->domain, "myDomain");
    EXPECT_EQ(recorder.failure->code, 1001);
    EXPECT_EQ(recorder.failure->description, "Remote URL returned error 404");
    EXPECT_FALSE(loader->downloading());
    // The placeholder had resized the view; a failure puts back the frame and the picture it had
    // before.
    EXPECT_EQ(view.geometry(), QRect(10, 20, 100, 100));
    EXPECT_EQ(view.image().pixel(0, 0), before.pixel(0, 0));
    EXPECT_TRUE(keptFiles().isEmpty());

    recorder.events.clear();
    // After a status failure downloading() is false, so the next read sends a second request.
    EXPECT_TRUE(loader->image().isNull());
    ASSERT_TRUE(recorder.wait());
    EXPECT_EQ(pictureRequests(), 2);
}

TEST_F(ImageDownloaderTest, ThePlaceholderSpinsCentredWhileLoadingAndTheBorderWaits) {
    // Loads the spinner frames that the placeholder draws on the view.
    ASSERT_TRUE(readPlaceholderFrames());
    // The manual clock drives the spinner animation, so frames change only when the test advances
    // it.
    ScopedManualClock clock;
    sandbox->script("GET", "/images/slow.png",
                    SandboxReply::raw(pngBytes(Qt::blue), "image/png").withDelay(400));
    QWidget screen;
    auto* wide = new ImageView(&screen);
    wide->setGeometry(10, 20, 100, 100);
    auto* exact = new ImageView(&screen);
    // This view is already 68 wide. Its frame is checked below to stay unchanged while loading.
    exact->setGeometry(200, 20, 68, 90);
    auto* border = new QLabel(&screen);
    auto* spinner = new CustomActivitySpinnerView(Qt::black, 20, &screen);
    spinner->startAnimating();

    auto loader = downloader(picture("/images/slow.png"), wide);
    loader->setBorderView(border);
    loader->setActivityView(spinner);
    DownloadRecorder exactRecorder;
    ImageDownloader exactLoader;
    // The same scripted slow path is used, but the query makes it a different address from the
    // other loader's.
    exactLoader.setUrlString(picture("/images/slow.png?exact"));
    exactLoader.setStoreImageOnDocumentsFolder(false);
    exactLoader.setImageView(exact);
    exactLoader.setDelegate(&exactRecorder);
    screen.show(); // the placeholder spins where it is seen

    loader->downloadTheImage();
    exactLoader.downloadTheImage();
    EXPECT_FALSE(spinner->animating()); // the caller's spinner stops at once
    ASSERT_TRUE(waitUntil([&] { return loader->downloading() && exactLoader.downloading(); }));
    // The 100×100 view shrinks to the 68×68 placeholder, centred: (100 − 68) / 2 = 16, so x = 10 +
    // 16 = 26 and y = 20 + 16 = 36.
    EXPECT_EQ(wide->geometry(), QRect(26, 36, 68, 68));
    // originalFrame keeps the frame that is restored once the picture arrives or the download
    // fails.
    EXPECT_EQ(loader->originalFrame(), QRect(10, 20, 100, 100));
    EXPECT_EQ(exact->geometry(), QRect(200, 20, 68, 90));
    EXPECT_TRUE(View::isHidden(border));
    ASSERT_EQ(ImageDownloader::placeholderFrames().size(), ImageDownloader::kSpinnerFrames);
    const QImage firstFrame = wide->image();
    EXPECT_EQ(firstFrame.size(), QSize(68, 68));
    // Grey 0.7 of 255 is 178.5, so the loop looks for an opaque pixel whose red channel is 179,
    // within 1.
    clock->advance(1500); // half way round: another frame, recoloured grey 0.7
    const QImage laterFrame = wide->image();
    EXPECT_NE(laterFrame, firstFrame);
    bool grey = false;
    for (int x = 0; x < laterFrame.width() && !grey; ++x)
        for (int y = 0; y < laterFrame.height() && !grey; ++y)
            grey = qAlpha(laterFrame.pixel(x, y)) == 255 &&
                   std::abs(qRed(laterFrame.pixel(x, y)) - 179) <= 1;
    EXPECT_TRUE(grey);

    ASSERT_TRUE(recorder.wait());
    ASSERT_TRUE(exactRecorder.wait());
    // After success the view gets its own frame back, shows the 30×20 picture, and the hidden
    // border shows again.
    EXPECT_EQ(wide->geometry(), QRect(10, 20, 100, 100));
    EXPECT_EQ(wide->image().size(), QSize(30, 20));
    EXPECT_FALSE(View::isHidden(border));
    // Advancing past any further spin shows the picture stays put and no timer is left pending.
    clock->advance(3000);
    EXPECT_EQ(wide->image().size(), QSize(30, 20)); // the spinner is over
    EXPECT_EQ(clock->pendingCount(), 0);
}

TEST_F(ImageDownloaderTest, WithoutAutoLoadingNoPlaceholderAndAFailureEmptiesTheView) {
    ImageView view;
    view.setGeometry(10, 20, 100, 100);
    view.setImage(QImage::fromData(pngBytes(Qt::red)));
    auto loader = downloader(picture("/images/missing"), &view);
    // With auto loading off, no placeholder resizes the view, and a failure leaves the view with
    // no picture instead of restoring the old one.
    loader->setAutoLoading(false);
    loader->downloadTheImage();
    // Waits until the download has started or has already ended, so the frame check falls during
    // or after the request.
    ASSERT_TRUE(waitUntil([&] { return loader->downloading() || !recorder.events.isEmpty(); }));
    EXPECT_EQ(view.geometry(), QRect(10, 20, 100, 100));
    ASSERT_TRUE(recorder.wait());
    EXPECT_EQ(view.geometry(), QRect(10, 20, 100, 100));
    EXPECT_TRUE(view.image().isNull());
}

TEST_F(ImageDownloaderTest, AnUntrustedServerFailsAndNothingIsKept) {
    SandboxServer::Options impostor;
    impostor.foreignCertificate = true;
    // This server presents a certificate not issued by the trusted sandbox authority, so trusting
    // its fixture does not make it accepted.
    SandboxFixture foreign(impostor);
    trustSandboxAuthority(foreign);

    ImageView view;
    view.setGeometry(0, 0, 120, 120);
    auto loader = downloader(foreign.baseUrl() + "/images/logo.png", &view);
    loader->downloadTheImage();
    ASSERT_TRUE(recorder.wait());
    EXPECT_EQ(recorder.events, QStringList{"fail"});
    ASSERT_TRUE(recorder.failure.has_value());
    EXPECT_EQ(recorder.failure->domain, "Network");
    // The handshake fails before any request is sent, which is why the server logs none below.
    EXPECT_EQ(recorder.failure->code, int(QNetworkReply::SslHandshakeFailedError));
    EXPECT_EQ(view.geometry(), QRect(0, 0, 120, 120));
    EXPECT_TRUE(loader->image().isNull());
    EXPECT_TRUE(keptFiles().isEmpty());
    EXPECT_TRUE(foreign->requests().isEmpty());
}

TEST_F(ImageDownloaderTest, ServerChosenNamesThatAreNotPlainLoadUncached) {
    // Every path answers with the 30×20 green PNG, so each unusual name still loads.
    sandbox->script("GET", "/*", SandboxReply::raw(pngBytes(Qt::green), "image/png"));
    const QString base = sandbox.baseUrl();
    for (const QString& address :
         {base + "/images/..", base + "/images/", base + "/images/.x", base + "/images/a%2Fb",
          base + "/images/.", base + "/images/0F8A2C1E-7B3D-4E5F-9A0B-1C2D3E4F5A6B"}) {
        SCOPED_TRACE(address.toStdString());
        // Each address is loaded in two rounds. A kept file would let the second round skip its
        // request.
        for (int round = 1; round <= 2; ++round) {
            recorder.events.clear();
            auto loader = downloader(address);
            loader->downloadTheImage();
            ASSERT_TRUE(recorder.wait());
            EXPECT_EQ(recorder.events, QStringList{"done"});
            EXPECT_EQ(loader->image().size(), QSize(30, 20));
        }
        // Hidden entries are listed too, so a kept dot-file such as ".x" would also fail the
        // check.
        EXPECT_TRUE(QDir(documents.path())
                        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                        .isEmpty());
    }
    // Six addresses, each loaded twice, give 12 requests.
    EXPECT_EQ(sandbox->requests().size(), 12); // each loaded twice: nothing came from a file
}

TEST_F(ImageDownloaderTest, AnUndecodableCacheFileIsDeletedAndTheImageDownloadedAgain) {
    QFile broken(QDir(documents.path()).filePath("broken.png"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    ImageView view;
    auto loader = downloader(picture("/images/broken.png"), &view);
    loader->downloadTheImage();
    ASSERT_TRUE(recorder.wait());
    EXPECT_EQ(recorder.events, QStringList{"done"});
    EXPECT_EQ(loader->image().size(), QSize(120, 120));
    EXPECT_EQ(pictureRequests(), 1);
    EXPECT_FALSE(QImage(QDir(documents.path()).filePath("broken.png")).isNull());
}

TEST_F(ImageDownloaderTest, ABodyThatIsNoPictureFailsWithoutAnError) {
    sandbox->script("GET", "/images/text.png", SandboxReply::raw("hello", "text/plain"));
    ImageView view;
    auto loader = downloader(picture("/images/text.png"), &view);
    loader->downloadTheImage();
    ASSERT_TRUE(recorder.wait());
    EXPECT_EQ(recorder.events, QStringList{"fail"});
    EXPECT_FALSE(recorder.failure.has_value());
    EXPECT_TRUE(loader->downloading()); // no retry on a read
    loader->image();
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.events.size(), 1);
    EXPECT_TRUE(keptFiles().isEmpty());
}

// A picture carries no key or token: it follows redirects from https to https, up to five hops,
// and never one to http or another scheme. No hop carries the API's headers.
TEST_F(ImageDownloaderTest, APictureFollowsRedirectsFromHttpsToHttpsOnly) {
    // A started session holds the API key and token, so the header checks below show they are not
    // added to picture requests.
    ASSERT_TRUE(startOnSandbox(sandbox)); // the facade holds the key and the token
    SandboxServer::Options plain;
    plain.plainHttp = true;
    SandboxFixture http(plain);
    struct Case {
        const char* name;
        QList<int> hops;   // the statuses of the redirects, first to last
        // When set, the final redirect leads here instead of to hop 0 on the same sandbox.
        QString lastHopTo; // where the last redirect leads; empty: the picture over https
        // The failure told: domain and code; none when the picture arrives.
        std::optional<std::pair<QString, int>> error;
    };
    const auto network = [](QNetworkReply::NetworkError code) {
        return std::make_pair(QStringLiteral("Network"), int(code));
    };
    const Case cases[] = {
        {"moved", {302}, {}, std::nullopt},
        {"three", {301, 307, 308}, {}, std::nullopt},
        {"five", {302, 302, 303, 302, 302}, {}, std::nullopt},
        {"six", {302, 302, 302, 302, 302, 302}, {}, network(QNetworkReply::TooManyRedirectsError)},
        {"plain",
         {302},
         http.baseUrl() + "/images/plain.png",
         network(QNetworkReply::InsecureRedirectError)},
        {"plainlater",
         {302, 302},
         http.baseUrl() + "/images/plain.png",
         network(QNetworkReply::InsecureRedirectError)},
        {"ftp",
         {302},
         "ftp://127.0.0.1/images/ftp.png",
         network(QNetworkReply::ProtocolUnknownError)},
        // The status of the last hop is the one told.
        {"gone", {302}, picture("/images/gone"), std::make_pair(QStringLiteral("myDomain"), 1001)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // "/images/<name>-<n>.png" redirects to "-<n-1>", and "-0" is the picture.
        const auto hop = [&](qsizetype n) {
            return QStringLiteral("/images/%1-%2.png").arg(QLatin1String(c.name)).arg(n);
        };
        // Builds the chain backwards: hop n redirects to hop n − 1 with status hops[size − n]. For
        // "three", hop 3 answers 301, hop 2 answers 307, and hop 1 answers 308 to hop 0, which is
        // the picture.
        for (qsizetype n = c.hops.size(); n >= 1; --n) {
            const QString to = n == 1 && !c.lastHopTo.isEmpty() ? c.lastHopTo : picture(hop(n - 1));
            sandbox->script("GET", hop(n),
                            SandboxReply::raw("", "text/plain", c.hops[c.hops.size() - n])
                                .withHeader("Location", to.toLatin1()));
        }
        recorder.events.clear();
        recorder.failure.reset();
        ImageView view;
        view.setGeometry(10, 20, 100, 100);
        // The download starts at the highest hop, such as "/images/three-3.png".
        auto loader = downloader(picture(hop(c.hops.size())), &view);
        loader->downloadTheImage();
        ASSERT_TRUE(recorder.wait());
        // The kept file is named after the requested address's last component, not after the hop
        // that served the picture.
        const QString kept =
            QStringLiteral("%1-%2.png").arg(QLatin1String(c.name)).arg(c.hops.size());
        if (!c.error) {
            EXPECT_EQ(recorder.events, QStringList{"done"});
            EXPECT_EQ(view.image().size(), QSize(120, 120));
            EXPECT_EQ(view.geometry(), QRect(10, 20, 100, 100));
            EXPECT_TRUE(keptFiles().contains(kept));
            // Every hop reached (Qt's HTTP layer may send a GET again on a dropped connection).
            for (qsizetype n = 0; n <= c.hops.size(); ++n)
                EXPECT_GE(sandbox->requestsTo(hop(n)).size(), 1) << hop(n).toStdString();
        } else {
            EXPECT_EQ(recorder.events, QStringList{"fail"});
            ASSERT_TRUE(recorder.failure.has_value());
            EXPECT_EQ(recorder.failure->domain, c.error->first);
            EXPECT_EQ(recorder.failure->code, c.error->second);
            EXPECT_TRUE(view.image().isNull());
            EXPECT_EQ(view.geometry(), QRect(10, 20, 100, 100));
            EXPECT_FALSE(keptFiles().contains(kept));
            // A failing chain never reaches hop 0.
            EXPECT_TRUE(sandbox->requestsTo(hop(0)).isEmpty());
        }
    }
    EXPECT_TRUE(http->requests().isEmpty()); // nothing went out over http
    const QList<SandboxRequest> sent = sandbox->requests();
    // Each hop reached; a redirect refused is not followed. Counted by path: Qt's HTTP layer may
    // send a GET again when a kept-alive connection drops before any reply byte.
    QSet<QString> paths;
    for (const SandboxRequest& request : sent)
        paths.insert(request.path);
    // Distinct paths per case: moved 2, three 4, five 6, six 6 (the seventh redirect is not
    // followed), plain 1, plainlater 2, ftp 1, gone 2 (hop 1 and /images/gone).
    EXPECT_EQ(paths.size(), 2 + 4 + 6 + 6 + 1 + 2 + 1 + 2);
    for (const SandboxRequest& request : sent) {
        SCOPED_TRACE(request.path.toStdString());
        EXPECT_EQ(request.method, "GET");
        EXPECT_TRUE(request.header("X-Authentication-ApiKey").isEmpty());
        EXPECT_TRUE(request.header("X-Authentication-Token").isEmpty());
        EXPECT_TRUE(request.header("client-id").isEmpty());
        EXPECT_TRUE(request.query.isEmpty());
        EXPECT_TRUE(request.body.isEmpty());
    }
    // Ends the session started at the top, so later tests run without it.
    resetSession();
}

TEST_F(ImageDownloaderTest, AConnectionThatCannotBeMadeRestoresTheViewAndStays) {
    ImageView view;
    view.setGeometry(10, 20, 100, 100);
    // Plain HTTP to a local port where the connection cannot be made.
    auto loader = downloader("http://127.0.0.1:9/images/plain.png", &view);
    loader->downloadTheImage();
    ASSERT_TRUE(recorder.wait());
    EXPECT_EQ(recorder.events, QStringList{"fail"});
    ASSERT_TRUE(recorder.failure.has_value());
    // A connection failure is reported in its own domain with code 1000, unlike the status
    // failures' "myDomain".
    EXPECT_EQ(recorder.failure->domain, "Image donwloader error domain");
    EXPECT_EQ(recorder.failure->code, 1000);
    EXPECT_EQ(view.geometry(), QRect(10, 20, 100, 100));
    // downloading() stays true after this failure, so the read below sends no request and tells
    // nothing more.
    EXPECT_TRUE(loader->downloading());
    loader->image();
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.events.size(), 1);
}

TEST_F(ImageDownloaderTest, AnEmptyAddressOnlyStopsTheCallersSpinner) {
    CustomActivitySpinnerView spinner(Qt::black);
    spinner.startAnimating();
    auto loader = downloader(QString());
    loader->setActivityView(&spinner);
    // With an empty address the read makes no request and tells nothing; it only stops the
    // activity view set on it.
    EXPECT_TRUE(loader->image().isNull());
    EXPECT_FALSE(spinner.animating());
    EXPECT_FALSE(loader->downloading());
    QCoreApplication::processEvents();
    EXPECT_TRUE(recorder.events.isEmpty());
    EXPECT_TRUE(sandbox->requests().isEmpty());
}

TEST_F(ImageDownloaderTest, AViewGoneMidDownloadIsNotTouchedAndAGoneDownloaderTellsNothing) {
    sandbox->script("GET", "/images/slow*",
                    SandboxReply::raw(pngBytes(Qt::blue), "image/png").withDelay(300));
    auto* deleted = new ImageView;
    deleted->setGeometry(0, 0, 100, 100);
    ImageView unset;
    unset.setGeometry(0, 0, 100, 100);
    auto first = downloader(picture("/images/slow1.png"), deleted);
    auto second = downloader(picture("/images/slow2.png"), &unset);
    first->downloadTheImage();
    second->downloadTheImage();
    ASSERT_TRUE(waitUntil([&] { return first->downloading() && second->downloading(); }));
    // The view is destroyed while its download is in flight; the test then relies on the
    // downloader not touching it.
    delete deleted;
    second->setImageView(nullptr);
    // The frame is taken after the view is unset, while it is still the placeholder's. The
    // equality below shows it is not restored once the view is detached.
    const QRect placeholder = unset.geometry();
    ASSERT_TRUE(waitUntil([&] { return recorder.events.size() == 2; }));
    EXPECT_EQ(recorder.events, (QStringList{"done", "done"}));
    EXPECT_EQ(unset.geometry(), placeholder);

    recorder.events.clear();
    {
        // This downloader is destroyed at the end of the block, while its reply is still pending.
        auto dropped = downloader(picture("/images/slow3.png"));
        dropped->downloadTheImage();
        ASSERT_TRUE(waitUntil([&] { return dropped->downloading(); }));
        // Gone only once the request has reached the back end, so its answer is really pending.
        ASSERT_TRUE(
            waitUntil([&] { return sandbox->requestsTo("/images/slow3.png").size() == 1; }));
    }
    // Waits the full 600 ms so the 300 ms reply has time to arrive, then checks that nothing was
    // told.
    waitUntil([] { return false; }, 600);
    EXPECT_TRUE(recorder.events.isEmpty());
}

// Cancelled, or gone, while the picture is on its way: the view gets its frame and picture back
// from the spinner, the reply is dropped and nothing is told; a cancelled downloader loads again.
TEST_F(ImageDownloaderTest, ACancelledOrGoneDownloadPutsTheViewBackAndTellsNothing) {
    sandbox->script("GET", "/images/held*",
                    SandboxReply::raw(pngBytes(Qt::blue), "image/png").withDelay(300));
    // The same flow is run twice: once ending with cancel(), once with destroying the downloader.
    for (const bool destroyed : {false, true}) {
        SCOPED_TRACE(destroyed ? "destroyed" : "cancelled");
        recorder.events.clear();
        ImageView view;
        view.setGeometry(10, 20, 100, 100);
        const QImage before = QImage::fromData(pngBytes(Qt::red));
        view.setImage(before);
        const QString path = destroyed ? "/images/held-gone.png" : "/images/held-cancelled.png";
        auto loader = downloader(picture(path), &view);
        loader->downloadTheImage();
        ASSERT_TRUE(waitUntil([&] { return sandbox->requestsTo(path).size() == 1; }));
        EXPECT_EQ(view.geometry(), QRect(26, 36, 68, 68));
        if (destroyed)
            loader.reset();
        else
            loader->cancel();
        // The frame and picture come back at once, inside cancel() or the destructor, before any
        // reply.
        EXPECT_EQ(view.geometry(), QRect(10, 20, 100, 100));
        EXPECT_EQ(view.image(), before);
        EXPECT_FALSE(view.isAnimating());
        waitUntil([] { return false; }, 600); // the reply's time to come
        EXPECT_TRUE(recorder.events.isEmpty());
        EXPECT_EQ(view.image(), before);
        if (destroyed)
            continue;
        EXPECT_FALSE(loader->downloading());
        // A cancelled downloader is no longer downloading, so a read sends a second request for
        // the same path.
        EXPECT_TRUE(loader->image().isNull()); // loads again
        ASSERT_TRUE(recorder.wait());
        EXPECT_EQ(recorder.events, QStringList{"done"});
        EXPECT_EQ(sandbox->requestsTo(path).size(), 2);
        EXPECT_EQ(view.image().size(), QSize(30, 20));
    }
}

TEST(KVRenderer, DrawsOnTheMainThreadAlsoForAWorkerThatWaits) {
    std::atomic<bool> done{false};
    std::atomic<bool> onMain{false};
    QImage fromWorker;
    QThreadPool::globalInstance()->start([&] {
        // The worker blocks in renderImageWithSize until the drawing callback has run, and onMain
        // shows that the callback ran on the application's main thread.
        fromWorker = KVRenderer::renderImageWithSize(QSizeF(10, 8), true, [&](QPainter& painter) {
            onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
            painter.fillRect(QRectF(0, 0, 5, 8), Qt::red);
        });
        done = true;
    });
    ASSERT_TRUE(waitUntil([&] { return done.load(); }));
    EXPECT_TRUE(onMain);
    // Size is checked in device-independent units, so a higher pixel ratio does not change it.
    EXPECT_EQ(fromWorker.deviceIndependentSize(), QSizeF(10, 8));
    EXPECT_EQ(fromWorker.pixelColor(0, 0), QColor(Qt::red));
    // Only the left 5 of 10 units are filled, so the right edge stays transparent with the alpha
    // flag set to true.
    EXPECT_EQ(fromWorker.pixelColor(fromWorker.width() - 1, 0).alpha(), 0);

    // Passing false renders an opaque image with no alpha channel.
    const QImage opaque = KVRenderer::renderImageWithSize(QSizeF(4, 4), false, {});
    EXPECT_FALSE(opaque.hasAlphaChannel());
    // A zero width gives a null image.
    EXPECT_TRUE(KVRenderer::renderImageWithSize(QSizeF(0, 4), true, {}).isNull());
}

} // namespace
