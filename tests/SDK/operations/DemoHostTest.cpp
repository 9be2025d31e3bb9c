#include "support/DemoChild.h"
#include "support/SandboxFixture.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

struct DemoRun {
    int exitCode = -1;
    QByteArray out, err;
    QStringList picturesInTemp; // PNGs the run left in the temporary folder
};

// Runs the demo host headless against the sandbox, with a temporary folder and a home of its
// own, until it ends.
DemoRun runDemo(SandboxFixture& sandbox, const QStringList& arguments, int timeoutMs) {
    demo_child::Child child;
    const demo_child::Run done = child.runOn(sandbox, arguments, timeoutMs);
    // However it ends, a run leaves nothing in its temporary folder or its home.
    EXPECT_TRUE(done.leftBehind.isEmpty()) << done.leftBehind.join(' ').toStdString();
    DemoRun run;
    run.exitCode = done.exitCode;
    run.out = done.out.toUtf8();
    run.err = done.err.toUtf8();
    QDirIterator pictures(child.temp(), {QStringLiteral("*.png")}, QDir::Files,
                          QDirIterator::Subdirectories);
    while (pictures.hasNext())
        run.picturesInTemp << pictures.next();
    return run;
}

QStringList picturesIn(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files);
}

} // namespace

// The demo host names its version as a real host does, so the SDK's delegate-style POSTs carry
// "Client-Version".
TEST(DemoHost, ItsPostsCarryItsVersion) {
    if (!QFileInfo::exists(demo_child::program()))
        GTEST_SKIP() << "tarvello-demo is not built";
    SandboxFixture sandbox;
    const DemoRun run = runDemo(sandbox, {"--token", sandbox.merchantToken(), "batches"}, 60000);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();

    int posts = 0;
    for (const SandboxRequest& request : sandbox->requests()) {
        if (request.method != QLatin1String("POST"))
            continue;
        ++posts;
        EXPECT_EQ(request.header("Client-Version").toStdString(), "1.0")
            << request.path.toStdString();
    }
    EXPECT_GT(posts, 0);
}

// The merchant application's cart road as the demo walks it: two catalog products and a
// typed-in line, a quantity, a discount and the typed-in line changed in the cart, paid cash,
// and the keypad back at zero. One JSON line tells the sale the back end recorded; a picture of
// each screen is left.
TEST(DemoHost, AppCartWalksASaleToTheNextOne) {
    if (!QFileInfo::exists(demo_child::program()))
        GTEST_SKIP() << "tarvello-demo is not built";
    SandboxFixture sandbox;
    QTemporaryDir pictures;
    const DemoRun run = runDemo(sandbox, {"app", "cart", "--screenshots", pictures.path()}, 240000);
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    const QList<QByteArray> lines = run.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 1) << run.out.toStdString();
    const QJsonObject line = QJsonDocument::fromJson(lines.first()).object();
    EXPECT_TRUE(line.value("success").toBool());
    const QJsonObject result = line.value("result").toObject();

    QStringList screens;
    for (const QJsonValue& screen : result.value("screens").toArray())
        screens << screen.toString();
    const QStringList road{"login",          "catalog",  "keypad", "cart",          "quantity",
                           "cart",           "discount", "cart",   "typed-in line", "cart",
                           "payment method", "result",   "keypad"};
    qsizetype at = 0;
    for (const QString& screen : road) {
        at = screens.indexOf(screen, at);
        ASSERT_GE(at, 0) << screen.toStdString()
                         << " not passed in order: " << screens.join(", ").toStdString();
        ++at;
    }
    // 3 x 15.00, 38.50 less 10 % and the typed-in line changed to 15.00.
    EXPECT_EQ(result.value("cartTotal").toString(), "$ 94.65");
    EXPECT_EQ(result.value("keypadAfter").toString(), "$ 0.00");

    ASSERT_FALSE(sandbox.state().sales().isEmpty());
    const SandboxSale& sale = sandbox.state().sales().last();
    EXPECT_EQ(sale.paymentMethod, "cash");
    EXPECT_DOUBLE_EQ(sale.amount, 94.65);
    EXPECT_EQ(result.value("saleId").toVariant().toLongLong(), sale.id);
    EXPECT_TRUE(result.value("approved").toBool());

    const QFileInfoList files = QDir(pictures.path()).entryInfoList({"*.png"}, QDir::Files);
    EXPECT_GE(files.size(), screens.size());
    for (const QFileInfo& file : files)
        EXPECT_FALSE(QImage(file.filePath()).isNull()) << file.fileName().toStdString();
}

// A walk that cannot go on ends by itself, failing, and tells where it stopped: with a key the
// back end refuses, the merchant never gets past the login screen.
TEST(DemoHost, AppSaleThatCannotGoOnSaysWhereItStopped) {
    if (!QFileInfo::exists(demo_child::program()))
        GTEST_SKIP() << "tarvello-demo is not built";
    SandboxFixture sandbox;
    QTemporaryDir pictures;
    const DemoRun run = runDemo(sandbox,
                                {"--api-key", "refused-key", "app", "sale", "45", "--pay", "cash",
                                 "--screenshots", pictures.path()},
                                120000);
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    const QJsonObject line = QJsonDocument::fromJson(run.out.trimmed()).object();
    EXPECT_FALSE(line.value("success").toBool()) << run.out.toStdString();
    const QJsonObject result = line.value("result").toObject();
    EXPECT_FALSE(result.value("autopilot").toString().isEmpty());
    EXPECT_EQ(result.value("stoppedAt").toString(), "login");
    EXPECT_EQ(result.value("nextStep").toString(), "type 45 on the keypad");
    EXPECT_FALSE(QDir(pictures.path()).entryList({"*stuck-login.png"}).isEmpty());
}

// The runs that picture the SDK's screens save them in the folder they are given, each its own,
// and none in the temporary folder. The folder and the pictures are their owner's alone, also
// when an earlier run left them open to others.
TEST(DemoHost, ScreenRunsSaveTheirPicturesWhereTold) {
    if (!QFileInfo::exists(demo_child::program()))
        GTEST_SKIP() << "tarvello-demo is not built";
    SandboxFixture sandbox;
    QTemporaryDir pictures;
    const struct {
        QString folder;
        QStringList arguments;
        QString picture;
    } runs[] = {
        {"settings", {"settings"}, "settings.png"},
        {"bank-link", {"bank-link", "2850590940090418135201"}, "bank-link.png"},
        {"shop", {"shop"}, "01-offer.png"},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.folder.toStdString());
        const QString folder = pictures.filePath(run.folder);
        const QString earlier = QDir(folder).filePath(run.picture);
        QFile stale(earlier);
        ASSERT_TRUE(QDir().mkdir(folder) && stale.open(QIODevice::WriteOnly));
        stale.close();
        constexpr auto readable =
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
        ASSERT_TRUE(QFile::setPermissions(folder, readable | QFile::ExeOwner | QFile::ExeGroup |
                                                      QFile::ExeOther) &&
                    QFile::setPermissions(earlier, readable));
        const DemoRun demo = runDemo(sandbox,
                                     QStringList{"--token", sandbox.merchantToken()} +
                                         run.arguments + QStringList{"--screenshots", folder},
                                     120000);
        const QJsonObject line = QJsonDocument::fromJson(demo.out.trimmed()).object();
        ASSERT_FALSE(line.isEmpty()) << demo.out.toStdString() << demo.err.toStdString();
        EXPECT_TRUE(picturesIn(folder).contains(run.picture))
            << picturesIn(folder).join(", ").toStdString();
        for (const QJsonValue& file :
             line.value("result").toObject().value("screenshots").toArray())
            EXPECT_TRUE(file.toString().startsWith(folder)) << file.toString().toStdString();
        EXPECT_TRUE(demo.picturesInTemp.isEmpty()) << demo.picturesInTemp.join(", ").toStdString();
        EXPECT_EQ(permissionBits(folder), 0700u);
        for (const QString& picture : picturesIn(folder))
            EXPECT_EQ(permissionBits(QDir(folder).filePath(picture)), 0600u)
                << picture.toStdString();
    }
}
