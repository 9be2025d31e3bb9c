/*
 * Checks VersionDispatch's fixed grey colours, its main colour against the SDK facade, the info
 * bundle's folder and version keys, and image loading through Bundle::load. The last test points
 * the info bundle at an empty temporary folder, then copies the shipped resource archive into it
 * and expects the next lookup to find the archive. Finally it sets the path to an empty QString
 * and expects a bundle to be available again.
 */
#include "FacadeSupport.h"

#include "platform/core/VersionDispatch.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

TEST(VersionDispatch, FixedColoursHaveTheirComponents) {
    // Each case pairs a colour with the one grey level expected in its red, green and blue
    // components. 180.0 / 255.0 is a byte component written as a fraction, so the 1e-4 tolerance
    // covers rounding in either form.
    const struct {
        QColor colour;
        double grey;
    } cases[] = {
        {VersionDispatch::secondaryColor(), 180.0 / 255.0},
        {VersionDispatch::blackTextColor(), 0.2},
        {VersionDispatch::veryLightGray(), 0.79},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(c.colour.redF(), c.grey, 1e-4);
        EXPECT_NEAR(c.colour.greenF(), c.grey, 1e-4);
        EXPECT_NEAR(c.colour.blueF(), c.grey, 1e-4);
        // All three colours are expected to be fully opaque.
        EXPECT_NEAR(c.colour.alphaF(), 1.0, 1e-4);
    }
}

TEST_F(FacadeTest, MainColourFollowsTheFacade) {
    // No main colour is expected until the SDK is started with a key.
    EXPECT_FALSE(VersionDispatch::mainColor());
    TarvelloSDK::sharedSDK().startWithAPIKey(QString("k"));
    EXPECT_EQ(VersionDispatch::mainColor(), TarvelloSDK::sharedSDK().mainColor());
    TarvelloSDK::sharedSDK().setMainColor(QColor(Qt::green));
    EXPECT_EQ(VersionDispatch::mainColor(), QColor(Qt::green));
}

TEST(VersionDispatch, InfoBundleGivesTheLibraryFolderAndVersions) {
    const VersionDispatch::InfoBundle& info = VersionDispatch::infoBundle();
    // bundlePath must be the folder that holds Files/TarvelloSDKResources.rcc. The path is printed
    // if the check fails.
    EXPECT_TRUE(QFile::exists(info.bundlePath + "/Files/TarvelloSDKResources.rcc"))
        << info.bundlePath.toStdString();
    EXPECT_FALSE(info.infoDictionary.value("CFBundleShortVersionString").toString().isEmpty());
    EXPECT_FALSE(info.infoDictionary.value("CFBundleVersion").toString().isEmpty());
}

TEST(VersionDispatch, ImagesComeFromTheResourceBundle) {
    ASSERT_TRUE(VersionDispatch::currentBundle());
    for (const char* name : {"menu.png", "btn_menu_badge_1.png", "btn_menu_badge_2.png"})
        EXPECT_FALSE(Bundle::load(name).isNull()) << name;
    // An unknown name and an empty name both give a null image rather than an error.
    EXPECT_TRUE(Bundle::load("missing.png").isNull());
    EXPECT_TRUE(Bundle::load("").isNull());
}

TEST(VersionDispatch, WithoutTheBundleEveryImageIsNullUntilItAppears) {
    const QString shipped =
        VersionDispatch::infoBundle().bundlePath + "/Files/TarvelloSDKResources.rcc";
    QTemporaryDir folder;
    VersionDispatch::setInfoBundlePath(folder.path());
    // Two rounds show that asking again while the archive is absent still finds nothing.
    for (int call = 0; call < 2; ++call) {
        EXPECT_FALSE(VersionDispatch::currentBundle());
        EXPECT_TRUE(Bundle::load("menu.png").isNull());
    }
    // A bundle put in place later is found by the next call.
    QDir(folder.path()).mkpath("Files");
    // shipped was computed before the path was redirected, so it still names the real archive.
    ASSERT_TRUE(QFile::copy(shipped, folder.path() + "/Files/TarvelloSDKResources.rcc"));
    EXPECT_TRUE(VersionDispatch::currentBundle());
    EXPECT_FALSE(Bundle::load("menu.png").isNull());

    // The temporary folder goes away when the test ends. After the reset, the test expects a
    // bundle to be found again.
    VersionDispatch::setInfoBundlePath(QString());
    EXPECT_TRUE(VersionDispatch::currentBundle());
}

} // namespace
