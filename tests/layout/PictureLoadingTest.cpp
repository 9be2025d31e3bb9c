#include "LayoutFixture.h"

#include "onboarding/OnboardingScreens.h"
#include "payment/signature_receipts/SendReceiptDataController.h"
#include "payment/signature_receipts/SignatureReceiptScreens.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"
#include "sandbox/routes/ImageRoutes.h"
#include "settings/SettingsScreens.h"
#include "support/PlaceholderFrames.h"
#include "support/SandboxBackEnd.h"
#include "support/TestSupport.h"
#include "ui_kit/CustomActivityView/CustomActivitySpinnerView.h"
#include "ui_kit/ImageDownloader.h"
#include "ui_kit/UIKitSupport.h"

#include <QLabel>

namespace layouttest {
namespace {

// How long the sandbox holds a picture back: far longer than a screen takes to show.
constexpr int kHeldMs = 4000;

// A screen that downloads a picture, as a person sees it while the picture loads and after.
struct PictureScreen {
    const char* name;
    const char* area; // where its screenshots go
    std::function<ViewController*(const QString& url)> open;
    bool bare;           // shown without a navigation bar of its own
    const char* picture; // the image view the picture shows in
    int side;            // its side once the picture is in
    const char* frame;   // the frame hidden while it loads; none where the frame stays
    const char* spinner; // the spinner handed to the download
    bool stamp = false;  // the stamp shows under the picture
};

class PictureLoading : public LayoutTest {
protected:
    void SetUp() override {
        LayoutTest::SetUp();
        ASSERT_TRUE(readPlaceholderFrames());
    }
    void TearDown() override {
        User::instance().setImageURL(QString());
        User::instance().setImage(QImage());
        world->sandbox->clearScripts();
    }
    static void save(QWidget* widget, const PictureScreen& screen, const char* moment) {
        const QString file =
            areaScreenshotPath(QLatin1String(screen.area),
                               QStringLiteral("%1_picture_%2.png")
                                   .arg(QLatin1String(screen.name), QLatin1String(moment)));
        ASSERT_TRUE(widget->grab().save(file)) << file.toStdString();
    }
    // Opens the screen on a picture the sandbox holds back and watches it load.
    void watchPictureLoad(const PictureScreen& screen, Window& window, const QString& url,
                          const QByteArray& png) {
        ViewController* shown = screen.open(url);
        ASSERT_NE(shown, nullptr);
        show(window, shown, screen.bare);

        auto* picture = shown->outlet<ImageView>(QLatin1String(screen.picture));
        auto* spinner = shown->outlet<CustomActivitySpinnerView>(QLatin1String(screen.spinner));
        QLabel* frame = screen.frame ? shown->outlet<QLabel>(QLatin1String(screen.frame)) : nullptr;
        ASSERT_NE(picture, nullptr);
        ASSERT_NE(spinner, nullptr);
        ASSERT_EQ(frame != nullptr, screen.frame != nullptr);
        const QPoint centre = picture->geometry().center();

        // Held back: the spinner turns, small and centred, in the picture's place; the frame
        // waits; the screen's own spinner was stopped as the download began.
        // The request may still be on its way to the sandbox.
        ASSERT_TRUE(
            waitUntil([&] { return !world->sandbox->requestsTo(QUrl(url).path()).isEmpty(); }));
        ASSERT_EQ(world->sandbox->requestsTo(QUrl(url).path()).size(), 1);
        EXPECT_TRUE(picture->isVisibleTo(window.widget()));
        EXPECT_TRUE(picture->isAnimating());
        EXPECT_EQ(picture->animationFrames(), ImageDownloader::placeholderFrames());
        EXPECT_EQ(picture->size(),
                  QSize(ImageDownloader::kPlaceholderSide, ImageDownloader::kPlaceholderSide));
        if (frame) {
            EXPECT_FALSE(frame->isVisibleTo(window.widget()));
        }
        EXPECT_FALSE(spinner->animating());
        EXPECT_FALSE(spinner->isVisibleTo(window.widget()));
        save(window.widget(), screen, "loading");

        // In: the picture fills its place, round, inside its frame; no spinner is left.
        ASSERT_TRUE(waitOnClock(clock(), [&] { return !picture->isAnimating(); }));
        settle(2);
        EXPECT_EQ(picture->image().size(), QSize(120, 120));
        EXPECT_EQ(picture->size(), QSize(screen.side, screen.side));
        EXPECT_EQ(picture->geometry().center(), centre);
        const QImage drawn = picture->grab().toImage();
        const QImage sent = QImage::fromData(png);
        EXPECT_NE(drawn.pixel(1, 1), sent.pixel(1, 1)); // the corner is cut
        EXPECT_EQ(drawn.pixelColor(drawn.rect().center()),
                  sent.scaled(drawn.size()).pixelColor(drawn.rect().center()));
        if (frame) {
            EXPECT_TRUE(frame->isVisibleTo(window.widget()));
            EXPECT_FALSE(frame->pixmap().isNull());
            EXPECT_TRUE(frame->geometry().contains(picture->geometry()));
        }
        EXPECT_FALSE(spinner->animating());
        EXPECT_FALSE(spinner->isVisibleTo(window.widget()));
        save(window.widget(), screen, "shown");

        if (screen.stamp) {
            // The stamp, in the theme colour, under the picture.
            auto* stamp = shown->outlet<ImageView>("stamp");
            ASSERT_NE(stamp, nullptr);
            EXPECT_TRUE(stamp->isVisibleTo(window.widget()));
            EXPECT_EQ(stamp->imageName(), "stamp.png");
            EXPECT_FALSE(stamp->image().isNull());
            EXPECT_TRUE(stamp->isTemplate());
            EXPECT_EQ(stamp->tintColor(), UIKitSupport::mainColor());
            EXPECT_GE(stamp->mapTo(window.widget(), QPoint()).y(),
                      frame->mapTo(window.widget(), QPoint(0, frame->height())).y());
        }
        EXPECT_EQ(offences(window, QLatin1String(screen.name), kPhoneSmall), QStringList());
    }
    TemporaryDocuments documents;
};

TEST_F(PictureLoading, TheSpinnerShowsWhileThePictureIsHeldThenThePictureInItsFrame) {
    const QList<PictureScreen> screens{
        {"buyer_form", "signature_receipts",
         [](const QString& url) {
             auto* form = qobject_cast<SendReceiptDataController*>(
                 Storyboard::instantiate(SignatureReceiptScreens::receiptData));
             form->setSale(LayoutWorld::newSale());
             form->setBuyerDic(QVariantMap{{"buyerId", "7"},
                                           {"fullName", "Ana María Gómez"},
                                           {"email", "ana@mail.com"},
                                           {"buyerImageUrl", url}});
             return form;
         },
         false, "userPicture", 78, "userPictureFrame", "loading"},
        {"signup_completed", "onboarding",
         [](const QString& url) {
             User::instance().setImageURL(url);
             return Storyboard::instantiate(OnboardingScreens::signupCompleted);
         },
         true, "picture", 148, "pictureBorder", "loading", true},
        {"settings", "settings",
         [](const QString& url) {
             User::instance().setImageURL(url);
             return Storyboard::instantiate(SettingsScreens::configurationMain);
         },
         false, "userPicture", 84, nullptr, "loading"},
    };
    for (const PictureScreen& screen : screens) {
        SCOPED_TRACE(screen.name);
        world->restore();
        const QString name = QStringLiteral("%1.png").arg(QLatin1String(screen.name));
        const QByteArray png = ImageRoutes::drawnPicture(name, "PNG");
        world->sandbox->script("GET", "/images/" + name,
                               SandboxReply::raw(png, "image/png").withDelay(kHeldMs));
        User::instance().setImage(QImage());
        auto window = windowOf(kPhoneSmall);
        watchPictureLoad(screen, *window, world->sandbox.baseUrl() + "/images/" + name, png);
        close(std::move(window));
        User::instance().setImageURL(QString());
        User::instance().setImage(QImage());
    }
}

} // namespace
} // namespace layouttest
