/*
 * Tests the profile-picture flow and the help card of the settings screen. StubPhotos is
 * registered as the ImageSource; it counts picks and shots and hands each one the same photo
 * straight back. The banded photo makes the crop checkable by the colour of the uploaded pixels.
 * The PictureChange fixture calls a prepareHost() hook before opening the settings, so subclasses
 * can delay the old picture in the sandbox or switch the device to a pad. openSheet() leads to
 * pickFromAlbum(), which leads to the crop editor, and uploaded() decodes the last PNG sent.
 * HelpCard drives the help overlay with simulated swipes and reads its page dots by tag. The last
 * test checks that PNG bytes kept ahead for an image are sent once.
 */
#include "SettingsFixture.h"
#include "api/APIController.h"
#include "api/PNGEncoding.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"
#include "sandbox/routes/ImageRoutes.h"
#include "session/CacheHelper.h"
#include "settings/configuration/PhotoCropController.h"
#include "support/FixedCameras.h"
#include "support/PlaceholderFrames.h"
#include "support/TestSupport.h"
#include "ui_kit/Extensions/imagePicker.h"
#include "ui_kit/UIKitSupport.h"

#include <QTest>

using namespace settingstest;

namespace {

// The photos the merchant "picks" or "takes".
struct StubPhotos : ImageSource {
    // Returned for every pick and every shot; a null image is used to model a pick given up in the
    // source's dialog.
    QImage photo;
    int picks = 0;
    int shots = 0;
    // done is called before returning, so the flow after a pick runs inside the tap that asked for
    // it.
    void pickImage(QWidget*, std::function<void(const QImage&)> done) override {
        ++picks;
        done(photo);
    }
    void takePicture(QWidget*, std::function<void(const QImage&)> done) override {
        ++shots;
        done(photo);
    }
};

// 640 x 360 in three bands: red left of 140, green up to 500, blue from 500. A centred square
// crop is the green band exactly.
QImage bandedPhoto() {
    // The bands are 140 px red (x 0 to 139), 360 px green (140 to 499) and 140 px blue. A centred
    // 360 x 360 square starts at (640 - 360) / 2 = 140, so it covers the green band exactly.
    QImage photo(640, 360, QImage::Format_RGB32);
    for (int x = 0; x < photo.width(); ++x) {
        const QRgb colour = x < 140 ? qRgb(255, 0, 0) : x < 500 ? qRgb(0, 255, 0) : qRgb(0, 0, 255);
        for (int y = 0; y < photo.height(); ++y)
            photo.setPixel(x, y, colour);
    }
    return photo;
}

class PictureChange : public SettingsTest {
protected:
    // The photo source is registered and prepareHost() runs before openSettings(), so both are in
    // place by the time the settings open.
    void SetUp() override {
        SettingsTest::SetUp();
        prepareHost();
        photos = std::make_shared<StubPhotos>();
        photos->photo = bandedPhoto();
        Services::set<ImageSource>(photos);
        settings = openSettings();
        ASSERT_NE(settings, nullptr);
    }
    // Both services are cleared so the stub photos and the camera choice of one test do not reach
    // the next.
    void TearDown() override {
        SettingsTest::TearDown();
        Services::set<ImageSource>(nullptr);
        Services::set<CameraDevices>(nullptr);
    }
    // The host as the settings find it.
    virtual void prepareHost() {}
    // Returns null when no alert came up or when the alert is not an action sheet, so callers can
    // assert on the result.
    SystemAlert* openSheet() {
        tap("userPictureButton");
        // The camera is asked off the main thread: the sheet follows its answer.
        waitFor([this] { return alert() != nullptr; });
        settle();
        SystemAlert* shown = alert();
        return shown && shown->preferredStyle() == SystemAlert::Style::ActionSheet ? shown
                                                                                   : nullptr;
    }
    // Titles in the order of the sheet's actions, which the tests compare as an ordered list.
    static QStringList titles(SystemAlert* sheet) {
        QStringList names;
        for (SystemAlertAction* action : sheet->actions())
            names << action->title();
        return names;
    }
    // The crop editor is looked for only at the top of the presented stack; anything else there
    // gives null.
    PhotoCropController* editor() const {
        const auto stack = window->presentedViewControllers();
        return stack.isEmpty() ? nullptr : qobject_cast<PhotoCropController*>(stack.last());
    }
    // Opens the crop editor on the album's photo.
    PhotoCropController* pickFromAlbum() {
        // Null when the sheet did not open or has no album action. After the pick it also stays
        // null if no editor was presented, as with a null photo.
        SystemAlert* sheet = openSheet();
        if (!sheet || !sheet->tapButtonWithTitle("Seleccionar de mis albums"))
            return nullptr;
        settle();
        return editor();
    }
    // An empty image when nothing was uploaded or the last request has no file part, as in a
    // removal. Otherwise the part's bytes are decoded as PNG.
    QImage uploaded() {
        const auto requests = sent("/subsidiaries/uploadImage.json");
        if (requests.isEmpty() || !requests.last().file("profileImage"))
            return {};
        return QImage::fromData(requests.last().file("profileImage")->content, "PNG");
    }
    // Done once an upload request has gone out and the activity indicator has left the settings
    // view, which means the reply has been handled. The result is whatever waitFor returns.
    bool waitForReply() {
        return waitFor([this] {
            return !sent("/subsidiaries/uploadImage.json").isEmpty() &&
                   !ActivityIndicator::isDisplayingActivityIndicator(settings->view());
        });
    }
    ImageView* picture() { return settings->outlet<ImageView>("userPicture"); }

    std::shared_ptr<StubPhotos> photos;
    QPointer<ConfigurationController> settings;
};

} // namespace

// A camera adds "Tomar fotografía". An existing picture adds the title and "Eliminar". "Cancelar"
// comes first in the action list in every case.
TEST_F(PictureChange, SheetFollowsTheCameraAndThePicture) {
    struct Case {
        bool camera;
        bool hasPicture;
        QString title;
        QStringList actions;
    };
    const Case cases[] = {
        {false, false, "", {"Cancelar", "Seleccionar de mis albums"}},
        {true, false, "", {"Cancelar", "Seleccionar de mis albums", "Tomar fotografía"}},
        {false,
         true,
         "Edita la imagen para identificarte",
         {"Cancelar", "Seleccionar de mis albums", "Eliminar"}},
        {true,
         true,
         "Edita la imagen para identificarte",
         {"Cancelar", "Seleccionar de mis albums", "Tomar fotografía", "Eliminar"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.actions.join(", ").toStdString());
        Services::set<CameraDevices>(std::make_shared<FixedCameras>(c.camera));
        // A null QImage stands for a user with no picture.
        User::instance().setImage(c.hasPicture ? QImage(8, 8, QImage::Format_RGB32) : QImage());
        SystemAlert* sheet = openSheet();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->title(), c.title);
        EXPECT_EQ(titles(sheet), c.actions);
        sheet->tapButtonWithTitle("Cancelar");
        settle();
        EXPECT_EQ(alert(), nullptr);
    }
    // Cancelling every sheet must leave the photo source untouched and send no upload.
    EXPECT_EQ(photos->picks + photos->shots, 0);
    EXPECT_TRUE(sent("/subsidiaries/uploadImage.json").isEmpty());

    // Without the right to upload, the button does nothing.
    AccountSettings::instance().setCanUploadPicture(false);
    // Called directly with a null sender. Without the upload right, no alert is expected to
    // appear.
    settings->changePicture(nullptr);
    settle();
    EXPECT_EQ(alert(), nullptr);
}

// The crop starts as the centred square, which is the green band. The activity indicator is up as
// soon as the photo is chosen. The 360 px crop is sent scaled to 480 x 480, so corners and centre
// must all be green.
TEST_F(PictureChange, PhotoIsCroppedScaledAndSent) {
    UserDefaults& store = UserDefaults::standardUserDefaults();
    // The cached last user must exist now, because the end of the test checks that its stored
    // picture address was updated.
    ASSERT_TRUE(store.hasKey("lastUser"));
    PhotoCropController* crop = pickFromAlbum();
    ASSERT_NE(crop, nullptr);
    EXPECT_EQ(photos->picks, 1);
    EXPECT_EQ(crop->cropRect(), QRectF(140, 0, 360, 360));
    crop->outlet<QAbstractButton>("chooseButton")->click();
    EXPECT_TRUE(ActivityIndicator::isDisplayingActivityIndicator(settings->view()));
    ASSERT_TRUE(waitForReply());
    settle();
    EXPECT_EQ(editor(), nullptr);
    EXPECT_EQ(alert(), nullptr) << alertMessage().toStdString();

    const SandboxRequest request = sent("/subsidiaries/uploadImage.json").last();
    EXPECT_EQ(request.field("userId"), "17");
    EXPECT_FALSE(request.field("token").isEmpty());
    EXPECT_EQ(request.file("profileImage")->contentType, "image/png");
    const QImage sentImage = uploaded();
    ASSERT_EQ(sentImage.size(), QSize(480, 480));
    for (QPoint at : {QPoint(0, 0), QPoint(479, 0), QPoint(240, 240), QPoint(0, 479)})
        EXPECT_EQ(QColor(sentImage.pixel(at)), QColor(0, 255, 0)) << at.x() << "," << at.y();

    const QString url = User::instance().imageURL();
    EXPECT_TRUE(url.endsWith(".png")) << url.toStdString();
    EXPECT_EQ(User::instance().image().size(), QSize(480, 480));
    EXPECT_EQ(picture()->image().size(), QSize(480, 480));
    EXPECT_EQ(picture()->contentMode(), ImageView::ContentMode::ScaleAspectFill);
    // The cached record is decoded and its profileImageUrl must equal the user's new image URL.
    EXPECT_EQ(CacheHelper::decodeAnswer(store.objectForKey("lastUser").toByteArray())
                  .value("profileImageUrl")
                  .toString(),
              url);

    // Dragged to the right as far as it goes: the square starts at the photo's left edge.
    crop = pickFromAlbum();
    ASSERT_NE(crop, nullptr);
    QWidget* area = crop->outlet<QWidget>("cropView");
    const QPoint middle = area->rect().center();
    QTest::mousePress(area, Qt::LeftButton, {}, middle);
    // Dragged 600 px right and 40 px down: x clamps at 0. y stays 0, since the photo is exactly as
    // tall as the square.
    QTest::mouseRelease(area, Qt::LeftButton, {}, middle + QPoint(600, 40));
    EXPECT_EQ(crop->cropRect(), QRectF(0, 0, 360, 360));
    crop->outlet<QAbstractButton>("chooseButton")->click();
    // Waits for the second upload by count, because the first upload is still in the request list.
    ASSERT_TRUE(waitFor([this] { return sent("/subsidiaries/uploadImage.json").size() == 2; }));
    // x 0 of the upload is the photo's x 0, which is red. x 479 maps back to about x 359, still
    // inside the green band.
    EXPECT_EQ(QColor(uploaded().pixel(0, 240)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(uploaded().pixel(479, 240)), QColor(0, 255, 0));
}

// A photo larger than the frame shows at the largest zoom is painted from a copy scaled on a
// worker; the crop still comes from the photo's own pixels.
TEST_F(PictureChange, ALargePhotoIsPaintedFromAScaledCopyAndCroppedAtFullSize) {
    // One flat colour, so any pixel of the scaled copy painted in the view can be checked.
    QImage large(3200, 1800, QImage::Format_ARGB32);
    large.fill(QColor(0, 255, 0));
    photos->photo = large;
    PhotoCropController* crop = pickFromAlbum();
    ASSERT_NE(crop, nullptr);
    // The scaled copy is made on a worker, so the view is only grabbed once the editor reports the
    // photo shown.
    ASSERT_TRUE(waitFor([crop] { return crop->isPhotoShown(); }));
    QWidget* area = crop->outlet<QWidget>("cropView");
    const QImage shown = area->grab().toImage();
    EXPECT_EQ(QColor(shown.pixel(area->rect().center())), QColor(0, 255, 0));
    // The crop square is the photo's full height, 1800, rather than the size of the scaled copy.
    EXPECT_EQ(crop->croppedImage().size(), QSize(1800, 1800));
    // Cancelled so nothing is uploaded from this large photo.
    crop->outlet<QAbstractButton>("cancelButton")->click();
    settle();
}

TEST_F(PictureChange, CancellingSendsNothing) {
    PhotoCropController* crop = pickFromAlbum();
    ASSERT_NE(crop, nullptr);
    crop->outlet<QAbstractButton>("cancelButton")->click();
    settle();
    EXPECT_EQ(editor(), nullptr);

    // A pick given up in the source's own dialog.
    photos->photo = QImage();
    EXPECT_EQ(pickFromAlbum(), nullptr);
    settle();
    EXPECT_TRUE(sent("/subsidiaries/uploadImage.json").isEmpty());
    EXPECT_FALSE(ActivityIndicator::isDisplayingActivityIndicator(settings->view()));
    // Neither cancel leaves a temporary picture on the controller.
    EXPECT_TRUE(settings->tempUserPicture().isNull());
}

// The three cases differ in the reply. With the sandbox's own reply the image URL ends up empty. A
// scripted address becomes the new URL. A reply without one leaves it empty. Every removal sends
// the delete flag and no file part, and shows the bundled no-picture image, centred.
TEST_F(PictureChange, RemovalShowsTheNoPictureImage) {
    struct Case {
        const char* name;
        std::optional<SandboxReply> reply;
        QString url;
    };
    const Case cases[] = {
        {"sandbox", std::nullopt, ""},
        {"address given",
         SandboxReply::json(
             QVariantMap{{"success", "OK"}, {"profileImageUrl", "https://img.example/d.png"}}),
         "https://img.example/d.png"},
        {"no address in the reply", SandboxReply::json(QVariantMap{{"success", "OK"}}), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Requests are cleared so last() belongs to this case.
        sandbox->clearRequests();
        // Only cases with a reply script one. scriptOnce means it answers a single request and the
        // next case starts fresh.
        if (c.reply)
            sandbox->scriptOnce("POST", SandboxServer::apiPath("/subsidiaries/uploadImage.json"),
                                *c.reply);
        // A picture and an address are given first so the sheet offers "Eliminar".
        User::instance().setImage(QImage(8, 8, QImage::Format_RGB32));
        User::instance().setImageURL("https://img.example/old.png");
        SystemAlert* sheet = openSheet();
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(sheet->tapButtonWithTitle("Eliminar"));
        ASSERT_TRUE(waitForReply());
        settle();
        const SandboxRequest request = sent("/subsidiaries/uploadImage.json").last();
        EXPECT_EQ(request.field("deleteProfileImage"), "1");
        EXPECT_EQ(request.file("profileImage"), nullptr);
        EXPECT_TRUE(User::instance().image().isNull());
        EXPECT_EQ(User::instance().imageURL(), c.url);
        EXPECT_EQ(picture()->contentMode(), ImageView::ContentMode::Center);
        EXPECT_EQ(picture()->image(), UIKitSupport::bundleImage("confNoPicture.png"));
    }
}

// A failure reply's message is shown as it is. A reply with only an ERROR status falls back to the
// fixed Spanish message.
TEST_F(PictureChange, RefusedUploadKeepsThePicture) {
    struct Case {
        const char* name;
        SandboxReply reply;
        QString message;
    };
    const Case cases[] = {
        {"with a message", SandboxReply::failure(400, "Formato no admitido", "INVALID_IMAGE"),
         "Formato no admitido"},
        {"without one", SandboxReply::json(QVariantMap{{"success", "ERROR"}}),
         "Hubo un problema con la imagen ingresada. Por favor intentelo nuevamente."},
    };
    // Taken before any attempt: each refused upload must leave the view showing this same image.
    const QImage shown = picture()->image();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sandbox->scriptOnce("POST", SandboxServer::apiPath("/subsidiaries/uploadImage.json"),
                            c.reply);
        PhotoCropController* crop = pickFromAlbum();
        ASSERT_NE(crop, nullptr);
        crop->outlet<QAbstractButton>("chooseButton")->click();
        ASSERT_TRUE(waitForAlert());
        EXPECT_EQ(alertMessage(), c.message);
        alert()->tapButtonWithTitle("OK");
        settle();
        EXPECT_EQ(picture()->image(), shown);
        // The user had no picture when the settings opened, and a refused upload must not give
        // them one.
        EXPECT_TRUE(User::instance().image().isNull());
        EXPECT_EQ(User::instance().imageURL(), "");
    }
}

// The album's photo comes through the landscape-only album picker; the camera's does not.
TEST_F(PictureChange, TheAlbumPickGoesThroughTheAlbumPicker) {
    // A camera is needed so the sheet offers "Tomar fotografía".
    Services::set<CameraDevices>(std::make_shared<FixedCameras>(true));
    SystemAlert* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->tapButtonWithTitle("Tomar fotografía"));
    settle();
    EXPECT_EQ(photos->shots, 1);
    // Taking a photo goes straight to the editor, with no album picker made.
    EXPECT_EQ(settings->findChild<imagePicker*>(), nullptr);
    ASSERT_NE(editor(), nullptr);
    editor()->outlet<QAbstractButton>("cancelButton")->click();
    settle();

    ASSERT_NE(pickFromAlbum(), nullptr);
    EXPECT_EQ(photos->picks, 1);
    // The album pick makes exactly one picker child, locked to the landscape mask.
    const QList<imagePicker*> pickers = settings->findChildren<imagePicker*>();
    ASSERT_EQ(pickers.size(), 1);
    EXPECT_EQ(pickers.first()->supportedInterfaceOrientations(), imagePicker::kLandscapeMask);
    QPointer<imagePicker> first = pickers.first();
    editor()->outlet<QAbstractButton>("cancelButton")->click();
    settle();
    // A new picker for each album choice.
    ASSERT_NE(pickFromAlbum(), nullptr);
    settle();
    EXPECT_EQ(settings->findChildren<imagePicker*>().size(), 1);
    EXPECT_TRUE(first.isNull());
}

// The settings open while the merchant's old picture is still on its way: the back end holds it.
class PictureChangeWhileTheOldOneLoads : public PictureChange {
protected:
    // How long the sandbox holds the old picture. The test waits 500 ms past it for a late
    // arrival.
    static constexpr int kHeldMs = 2500;
    void prepareHost() override {
        // ASSERT_TRUE in a void method only returns from prepareHost(); the test body still runs.
        ASSERT_TRUE(readPlaceholderFrames());
        // Serves the old picture only after kHeldMs, and points the merchant's profile at it so
        // the settings fetch it when they open.
        sandbox->script(
            "GET", "/images/old-logo.png",
            SandboxReply::raw(ImageRoutes::drawnPicture("old-logo.png", "PNG"), "image/png")
                .withDelay(kHeldMs));
        sandbox.state()
            .userForToken(sandbox.merchantToken())
            ->profile.insert("profileImageUrl", sandbox.baseUrl() + "/images/old-logo.png");
    }
    TemporaryDocuments documents;
};

// The picture uploaded stays the user's, shown and in memory, when the old one comes after it.
TEST_F(PictureChangeWhileTheOldOneLoads, TheUploadedPictureStays) {
    // While the old picture is on its way, the picture view is still animating.
    ASSERT_TRUE(picture()->isAnimating()); // the old picture is on its way
    // Waiting for its request makes sure the old picture is pending while the new one is uploaded.
    ASSERT_TRUE(
        waitFor([this] { return sandbox->requestsTo("/images/old-logo.png").size() == 1; }));
    PhotoCropController* crop = pickFromAlbum();
    ASSERT_NE(crop, nullptr);
    crop->outlet<QAbstractButton>("chooseButton")->click();
    ASSERT_TRUE(waitForReply());
    settle();
    EXPECT_EQ(picture()->image().size(), QSize(480, 480));
    // The condition is never true, so this is a plain wait of kHeldMs + 500 ms that lets the held
    // reply arrive.
    waitUntil([] { return false; }, kHeldMs + 500); // the old picture's time to come
    settle();
    EXPECT_EQ(picture()->image().size(), QSize(480, 480));
    // The late picture must change neither the image nor the 84 x 84 view size.
    EXPECT_EQ(picture()->size(), QSize(84, 84));
    EXPECT_EQ(User::instance().image().size(), QSize(480, 480));
    EXPECT_TRUE(User::instance().imageURL().startsWith(sandbox.baseUrl() + "/images/logo-"));
}

// The settings on a pad: the picture sheet is a popover next to the picture button, without
// its cancel button; a tap beside it cancels.
class PictureSheetOnPad : public PictureChange {
protected:
    // Runs before the settings open. The idiom, screen size and host are all switched to a 1024 x
    // 768 pad, and one event-loop turn applies the resize.
    void prepareHost() override {
        Device::current().setIdiom(Device::Idiom::Pad);
        Device::current().setScreenSize(QSize(1024, 768));
        host.resize(1024, 768);
        runEventLoopTurn();
    }
    // Device::current() outlives the test, so the phone idiom and an empty screen size are put
    // back after the base teardown.
    void TearDown() override {
        PictureChange::TearDown();
        Device::current().setIdiom(Device::Idiom::Phone);
        Device::current().setScreenSize(QSize());
    }
    QWidget* popover(SystemAlert* sheet) { return window->presentationContainer(sheet); }
};

TEST_F(PictureSheetOnPad, TheSheetIsAPopoverAtThePictureButton) {
    // Captures console output for the "Canceled" check after the tap beside the popover.
    ConsoleLines console;
    Services::set<CameraDevices>(std::make_shared<FixedCameras>(true));
    SystemAlert* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    QWidget* shown = popover(sheet);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->windowFlags().testFlag(Qt::Popup));
    EXPECT_TRUE(shown->isVisible());

    // Below the button, centred on it, no wider than a popover.
    auto* button = settings->outlet<QWidget>("userPictureButton");
    const QRect anchor(button->mapToGlobal(QPoint(0, 0)), button->size());
    const QRect frame(shown->mapToGlobal(QPoint(0, 0)), shown->size());
    // The popover must start below the button and no more than 20 px under it.
    EXPECT_GT(frame.top(), anchor.bottom());
    EXPECT_LE(frame.top(), anchor.bottom() + 20);
    EXPECT_LE(frame.width(), 320);
    // The popover must span the button's horizontal centre and fit inside the host.
    EXPECT_LE(frame.left(), anchor.center().x());
    EXPECT_GE(frame.right(), anchor.center().x());
    EXPECT_TRUE(QRect(host.mapToGlobal(QPoint(0, 0)), host.size()).contains(frame));

    // Its choices, without "Cancelar".
    QStringList visible;
    // Only visible buttons count, because the popover drops "Cancelar".
    for (QPushButton* choice : shown->findChildren<QPushButton*>())
        if (choice->isVisible())
            visible << choice->text();
    EXPECT_EQ(visible, QStringList({"Seleccionar de mis albums", "Tomar fotografía"}));

    // A tap beside it closes it as "Cancelar" would.
    QTest::mouseClick(shown->windowHandle(), Qt::LeftButton, {}, QPoint(-40, -40));
    settle();
    EXPECT_EQ(alert(), nullptr);
    EXPECT_TRUE(ConsoleLines::contains("Canceled"));
    EXPECT_EQ(photos->picks + photos->shots, 0);

    // A choice in the popover goes on as on a phone.
    sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->tapButtonWithTitle("Seleccionar de mis albums"));
    settle();
    EXPECT_EQ(photos->picks, 1);
    ASSERT_NE(editor(), nullptr);
    editor()->outlet<QAbstractButton>("cancelButton")->click();
    settle();
}

// On a phone the same sheet rises from the bottom, its "Cancelar" last.
TEST_F(PictureChange, OnAPhoneTheSheetRisesFromTheBottom) {
    SystemAlert* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    QWidget* shown = window->presentationContainer(sheet);
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(shown->windowFlags().testFlag(Qt::Popup));
    EXPECT_EQ(shown->size(), host.size());
    QPushButton* cancel = nullptr;
    for (QPushButton* choice : shown->findChildren<QPushButton*>())
        if (choice->text() == "Cancelar")
            cancel = choice;
    ASSERT_NE(cancel, nullptr);
    EXPECT_TRUE(cancel->isVisible());
    EXPECT_GT(cancel->mapTo(shown, QPoint(0, 0)).y(), shown->height() / 2);
    sheet->tapButtonWithTitle("Cancelar");
    settle();
}

namespace {

// The help card is the overlay's child with tag 1000. Its page holds tag 10, and its dots are tags
// 101 to 103.
class HelpCard : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        settings = openSettings();
        ASSERT_NE(settings, nullptr);
    }
    void open(const QString& button) {
        settings->moreInfo(settings->outlet<QAbstractButton>(button));
    }
    // Null while no overlay is open.
    QWidget* card() const {
        return settings->helpOverlay() ? View::viewWithTag(settings->helpOverlay(), 1000) : nullptr;
    }
    QList<QWidget*> pages() const {
        QList<QWidget*> shown;
        for (QWidget* page : card()->findChildren<QWidget*>("helpPage"))
            shown << page;
        return shown;
    }
    // A horizontal drag over the page's text, as a finger would do it.
    void swipe(int dx) {
        QWidget* page = View::viewWithTag(card(), 10);
        QWidget* target = page ? page->findChild<QWidget*>("helpText") : card();
        const QPoint from(130, 10);
        QTest::mousePress(target, Qt::LeftButton, {}, from);
        QTest::mouseRelease(target, Qt::LeftButton, {}, from + QPoint(dx, 6));
    }
    // The first dot marked selected, by tag; 0 when none is.
    int selectedDot() const {
        for (int tag = 101; tag <= 103; ++tag)
            if (QWidget* dot = View::viewWithTag(card(), tag);
                dot && dot->property("selected").toBool())
                return tag;
        return 0;
    }
    QPointer<ConfigurationController> settings;
};

} // namespace

// Each card starts one screen height (667) above its rest place and slides down to y 10. The dots
// sit 18 px above the card's bottom, 20 px apart and centred on x 150: three dots at 126 to 174,
// two at 136 to 164. No dot exists beyond the last page.
TEST_F(HelpCard, OpensPagesAndCloses) {
    struct Case {
        const char* button;
        QString title;
        QList<int> dots;
        QString firstImage;
    };
    const Case cases[] = {
        {"clientsButton", "Base de clientes", {126, 146, 166}, "setupHelp_buyers1.png"},
        {"catalogButton", "Catálogo de productos", {136, 156}, "setupHelp_catalog1.png"},
        {"tipsMoreInfoButton", "Aceptar propinas", {136, 156}, "setupHelp_tips1.png"},
        {"subusersButton", "Staff de ventas", {126, 146, 166}, "setupHelp_subusers1.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        open(c.button);
        ASSERT_NE(card(), nullptr);
        EXPECT_EQ(card()->geometry(), QRect(10, 10 - 667, 300, 647));
        EXPECT_EQ(card()->findChild<QLabel*>("helpTitle")->text(), c.title);
        EXPECT_EQ(settings->helpDic().value("images").toStringList().value(0), c.firstImage);
        for (int i = 0; i < c.dots.size(); ++i)
            EXPECT_EQ(View::viewWithTag(card(), 101 + i)->geometry(),
                      QRect(c.dots[i], 647 - 18, 8, 8));
        EXPECT_EQ(View::viewWithTag(card(), 101 + int(c.dots.size())), nullptr);

        // Swipes during the fade-in and the slide-in do nothing.
        swipe(-150);
        clock->advance(300);
        EXPECT_TRUE(Application::isStatusBarHidden());
        swipe(-150);
        clock->advance(500);
        EXPECT_EQ(settings->helpDicPage(), 0);
        EXPECT_TRUE(settings->moreInfoDisplayed());
        EXPECT_EQ(card()->geometry(), QRect(10, 10, 300, 647));
        EXPECT_EQ(selectedDot(), 101);

        // Forward to the last page and past it, then back past the first.
        const int last = int(c.dots.size()) - 1;
        for (int page = 1; page <= last; ++page) {
            swipe(-150);
            EXPECT_EQ(selectedDot(), 101 + page);
            clock->advance(500);
            // The old page is removed with deleteLater; sending the posted deferred deletes now
            // lets the page count be checked.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ASSERT_EQ(pages().size(), 1);
            EXPECT_EQ(pages().first()->x(), 10);
        }
        // A swipe past the last page and a 20 px swipe must both leave the page where it is.
        swipe(-150);
        EXPECT_EQ(settings->helpDicPage(), last);
        EXPECT_EQ(pages().size(), 1);
        swipe(20); // too short to count
        EXPECT_EQ(settings->helpDicPage(), last);
        for (int page = last - 1; page >= 0; --page) {
            swipe(150);
            clock->advance(500);
        }
        swipe(150);
        EXPECT_EQ(settings->helpDicPage(), 0);
        EXPECT_EQ(selectedDot(), 101);

        // A second card does not open over the first.
        QPointer<QWidget> overlay = settings->helpOverlay();
        open("catalogButton");
        EXPECT_EQ(settings->helpOverlay(), overlay);

        card()->findChild<QAbstractButton*>("helpCloseButton")->click();
        // The status bar comes back at the tap. The overlay itself is deleted only once 200 ms
        // have passed and the deferred deletes have run.
        EXPECT_FALSE(Application::isStatusBarHidden());
        clock->advance(200);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(overlay.isNull());
        EXPECT_FALSE(settings->moreInfoDisplayed());
    }

    // Reopened after paging: page 0, first dot.
    open("clientsButton");
    clock->advance(800);
    swipe(-150);
    clock->advance(500);
    settings->closeMoreInfo(nullptr);
    clock->advance(200);
    open("clientsButton");
    EXPECT_EQ(settings->helpDicPage(), 0);
    EXPECT_EQ(selectedDot(), 101);
}

// An expired session removes the help overlay at once, with the status bar. After settle() the
// settings controller itself is gone.
TEST_F(HelpCard, GoesWithTheScreen) {
    open("clientsButton");
    clock->advance(800);
    ASSERT_TRUE(Application::isStatusBarHidden());
    QPointer<QWidget> overlay = settings->helpOverlay();
    settings->sessionExpired();
    EXPECT_TRUE(overlay.isNull());
    EXPECT_FALSE(Application::isStatusBarHidden());
    settle();
    EXPECT_TRUE(settings.isNull());
}

// Kept bytes belong to one image and its copies, which share its pixels. An equal image made
// separately does not get them, so take() gives nullopt.
TEST(PictureEncoding, BytesEncodedAheadGoOutOnce) {
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QImage other(4, 4, QImage::Format_RGB32);
    other.fill(Qt::red);
    PNGEncoding::keep(picture, "ahead");
    const QImage sameImage = picture; // a copy shares the pixels
    EXPECT_EQ(PNGEncoding::take(other), std::nullopt);
    // The first body carries the kept bytes in the file part, between the part's headers and its
    // closing line break.
    const auto first = APIController::bodyFromDictionary({{"profileImage", sameImage}});
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(first->contains("\r\n\r\nahead\r\n"));
    // Taken once: the next body encodes the image itself.
    const auto second = APIController::bodyFromDictionary({{"profileImage", picture}});
    ASSERT_TRUE(second.has_value());
    EXPECT_FALSE(second->contains("ahead"));
    EXPECT_TRUE(second->contains("\x89PNG"));
}
