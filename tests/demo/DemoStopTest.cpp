#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

// A stop that comes while the demo starts, once it has made its temporary folder and before the
// application object exists, ends it as any stop does: with the signal's status, and its folder
// gone with it.
TEST(DemoStop, AStopWhileItStartsLeavesNothing) {
    const QString program =
        QCoreApplication::applicationDirPath() + QStringLiteral("/tarvello-demo");
    if (!QFileInfo::exists(program))
        GTEST_SKIP() << "tarvello-demo is not built";
    // A back end that takes the connection and never answers: the run waits on it until stopped.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const QString baseUrl = QStringLiteral("https://127.0.0.1:%1").arg(silent.serverPort());
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        QTemporaryDir temporary;
        ASSERT_TRUE(temporary.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), temporary.path());
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        // A sanitizer's report must not pass for the stop's status; leaks are the suite's
        // business.
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           QStringLiteral("exitcode=99:detect_leaks=0"));
        QProcess demo;
        demo.setProcessEnvironment(environment);
        demo.start(program, {"--base-url", baseUrl, "--api-key", "K", "--token", "T", "batches"});
        ASSERT_TRUE(demo.waitForStarted());
        // The signal goes as soon as the run's folder shows, however long a loaded machine takes
        // to start the program: one sent before it would meet no handling at all.
        const QDir folder(temporary.path());
        QElapsedTimer waited;
        waited.start();
        while (folder.isEmpty() && demo.state() == QProcess::Running && waited.elapsed() < 120000)
            QThread::usleep(200);
        if (folder.isEmpty()) {
            demo.kill();
            demo.waitForFinished();
            FAIL() << "the demo made no folder: " << demo.readAllStandardError().toStdString();
        }
        ::kill(pid_t(demo.processId()), signal);
        ASSERT_TRUE(demo.waitForFinished(60000));
        EXPECT_EQ(demo.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(demo.exitCode(), 128 + signal) << demo.readAllStandardError().toStdString();
        EXPECT_TRUE(folder.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            << folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(' ').toStdString();
    }
}
