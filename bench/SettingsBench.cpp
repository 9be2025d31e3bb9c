#include "BenchSandbox.h"
#include "BenchScreens.h"
#include "MainThreadMeter.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Services.h"
#include "platform/ui/Storyboard.h"
#include "session/AccountSettings.h"
#include "session/User.h"
#include "settings/SettingsScreens.h"
#include "settings/configuration/ConfigurationController.h"
#include "settings/configuration/PhotoCropController.h"
#include "texts/Language.h"

#include <QCoreApplication>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// Hands the same photo to every pick; no camera.
class FixedPhoto : public ImageSource {
public:
    explicit FixedPhoto(QImage photo)
        : photo_(std::move(photo)) {}
    void pickImage(QWidget*, std::function<void(const QImage&)> completion) override {
        completion(photo_);
    }

private:
    QImage photo_;
};

QImage twelveMegapixelPhoto() {
    QImage photo(4000, 3000, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x)
            line[x] = qRgb(x % 256, y % 256, (x + y) % 256);
    }
    return photo;
}

SystemAlert* shownAlert(Window& window) {
    const auto stack = window.presentedViewControllers();
    return stack.isEmpty() ? nullptr : qobject_cast<SystemAlert*>(stack.last());
}

PhotoCropController* shownCrop(Window& window) {
    const auto stack = window.presentedViewControllers();
    return stack.isEmpty() ? nullptr : qobject_cast<PhotoCropController*>(stack.last());
}

} // namespace

// The merchant opens the settings (made, loaded and shown for the first time in a window of its
// own), with the rows of a merchant with branches, feedback and bank data. Counters: the main
// thread's own work per opening and its longest event.
static void BM_SettingsLoadAndFirstAppearance(benchmark::State& state) {
    SettingsScreens::registerScreens();
    User::instance().setBranches({QVariantMap{{"id", 1}}, QVariantMap{{"id", 2}}});
    User::instance().setBranchName(QStringLiteral("Centro"));
    AccountSettings::instance().setFeedbackSwitchEnabled(true);
    AccountSettings::instance().setBankInfo({{QStringLiteral("cbu"), QStringLiteral("0170")}});
    MainThreadMeter meter;
    MainThreadFigures figures;
    for (auto _ : state) {
        meter.reset();
        std::unique_ptr<PhoneWindow> window;
        meter.act([&] {
            window = std::make_unique<PhoneWindow>(
                Storyboard::instantiate(SettingsScreens::configurationMain));
        });
        meter.settle();
        figures.add(meter);
        state.PauseTiming();
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    figures.report(state);
    User::instance().reset();
    AccountSettings::instance().reset();
}
BENCHMARK(BM_SettingsLoadAndFirstAppearance)->Unit(benchmark::kMillisecond);

// The picture step for a 12-megapixel photo, as the merchant takes it in the settings: the
// picture button, "select from album", the crop editor on the photo and its "choose"; the
// centred square is redrawn at 480 x 480, encoded as PNG and sent to the sandbox, which
// answers. Counters: the main thread's own work per picture and its longest event.
static void BM_PictureStep12Megapixel(benchmark::State& state) {
    SettingsScreens::registerScreens();
    QTemporaryDir defaults;
    Services::set(std::make_shared<UserDefaults>(defaults.path()));
    Services::set<ImageSource>(std::make_shared<FixedPhoto>(twelveMegapixelPhoto()));
    ThreadedBenchSandbox sandbox(state);
    if (!sandbox.started())
        return;
    ScopedManualClock clock;
    MainThreadMeter meter(&clock.clock());
    MainThreadFigures figures;
    const QString album =
        Language::textForFile(QStringLiteral("GlobalTexts"), QStringLiteral("selectFromAlbum"));
    for (auto _ : state) {
        state.PauseTiming();
        sandbox.logIn();
        AccountSettings::instance().setCanUploadPicture(true);
        auto* settings = qobject_cast<ConfigurationController*>(
            Storyboard::instantiate(SettingsScreens::configurationMain));
        auto window = std::make_unique<PhoneWindow>(settings);
        meter.settle();
        state.ResumeTiming();

        meter.reset();
        meter.act([&] { settings->outlet<QPushButton>("userPictureButton")->click(); });
        const char* failure = nullptr;
        if (!meter.runUntil([&] { return shownAlert(window->window) != nullptr; }))
            failure = "no picture sheet";
        meter.settle();
        if (!failure && !shownAlert(window->window)->tapButtonWithTitle(album))
            failure = "no album choice";
        meter.settle();
        PhotoCropController* crop = failure ? nullptr : shownCrop(window->window);
        if (!failure && !crop)
            failure = "no crop editor";
        if (!failure) {
            meter.act([&] { crop->outlet<QPushButton>("chooseButton")->click(); });
            if (!meter.runUntil([] { return !User::instance().image().isNull(); }))
                failure = "the picture was not sent";
            meter.settle();
        }
        figures.add(meter);

        state.PauseTiming();
        window.reset();
        meter.settle();
        User::instance().reset();
        state.ResumeTiming();
        if (failure) {
            state.SkipWithError(failure);
            break;
        }
    }
    figures.report(state);
    AccountSettings::instance().reset();
    Services::set<ImageSource>(nullptr);
    Services::set<UserDefaults>(nullptr);
}
BENCHMARK(BM_PictureStep12Megapixel)->Unit(benchmark::kMillisecond);
