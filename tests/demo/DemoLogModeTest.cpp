#include "support/DemoChild.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// What --log names.
enum class Target {
    New,      // nothing yet: the run makes the file
    Regular,  // a file of 0644 made before
    Pipe,     // a named pipe of 0644, read meanwhile
    NullNode, // a character device of the null device's numbers, 0666
};

const char* named(Target target) {
    switch (target) {
    case Target::New:
        return "a new file";
    case Target::Regular:
        return "a regular file of 0644";
    case Target::Pipe:
        return "a named pipe of 0644";
    case Target::NullNode:
        return "a node of the null device, 0666";
    }
    return "";
}

std::optional<struct stat> statOf(const QString& path) {
    struct stat found {};
    if (::stat(QFile::encodeName(path).constData(), &found) != 0)
        return std::nullopt;
    return found;
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The demo's --log, run under a umask that takes nothing away: a log file it makes is the user's
// alone (0600), and so is a regular file it writes over; a pipe or a device node it is given is
// written as it is, its mode and kind untouched (the pipe's reader gets the lines).
TEST(DemoLogMode, ALogFileIsTheUsersAloneAndAnythingElseKeepsItsMode) {
    if (!QFileInfo::exists(demo_child::program()))
        GTEST_SKIP() << "tarvello-demo is not built";
    for (const Target target : {Target::New, Target::Regular, Target::Pipe, Target::NullNode}) {
        SCOPED_TRACE(named(target));
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("demo.log"));
        const QByteArray name = QFile::encodeName(path);
        int reader = -1;
        switch (target) {
        case Target::New:
            break;
        case Target::Regular: {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("an earlier run\n");
            file.close();
            ASSERT_EQ(::chmod(name.constData(), 0644), 0);
            break;
        }
        case Target::Pipe:
            ASSERT_EQ(::mkfifo(name.constData(), 0644), 0);
            ASSERT_EQ(::chmod(name.constData(), 0644), 0);
            // Its reader is there before the run opens it, so the run's open does not wait.
            reader = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            ASSERT_GE(reader, 0);
            break;
        case Target::NullNode: {
            const bool made = ::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0 &&
                              ::chmod(name.constData(), 0666) == 0;
            const int tried = made ? ::open(name.constData(), O_WRONLY | O_CLOEXEC) : -1;
            if (tried < 0) {
                // Only where device nodes may be made and opened.
                std::printf("[ SKIPPED  ] %s: no device node may be made or opened here\n",
                            named(target));
                continue;
            }
            ::close(tried);
            break;
        }
        }
        const std::optional<struct stat> before = statOf(path);

        demo_child::Child demo;
        demo.setChildSetup([] { ::umask(0); });
        QByteArray piped;
        auto drain = [&](QProcess&) {
            char chunk[4096];
            for (ssize_t n; reader >= 0 && (n = ::read(reader, chunk, sizeof chunk)) > 0;)
                piped.append(chunk, n);
        };
        // Nothing listens on the back end's port: the run fails at once, after opening its log.
        const demo_child::Run run = demo.run({"--base-url", "https://127.0.0.1:9", "--api-key", "K",
                                              "--token", "T", "--log", path, "batches"},
                                             120000, drain);
        QProcess none;
        drain(none);
        if (reader >= 0)
            ::close(reader);
        EXPECT_EQ(run.exitStatus, QProcess::NormalExit) << run.err.toStdString();
        EXPECT_FALSE(run.err.contains("cannot write the log")) << run.err.toStdString();
        EXPECT_TRUE(run.leftBehind.isEmpty()) << run.leftBehind.join(' ').toStdString();

        const std::optional<struct stat> after = statOf(path);
        ASSERT_TRUE(after.has_value());
        const mode_t mode = after->st_mode & 07777;
        switch (target) {
        case Target::New:
        case Target::Regular:
            EXPECT_TRUE(S_ISREG(after->st_mode));
            EXPECT_EQ(mode, 0600u) << std::oct << mode;
            piped = readAll(path);
            EXPECT_FALSE(piped.contains("an earlier run"));
            break;
        case Target::Pipe:
        case Target::NullNode:
            ASSERT_TRUE(before.has_value());
            EXPECT_EQ(after->st_mode & 07777, before->st_mode & 07777) << std::oct << mode;
            EXPECT_EQ(after->st_mode & S_IFMT, before->st_mode & S_IFMT);
            EXPECT_EQ(after->st_rdev, before->st_rdev);
            break;
        }
        // The lines went there (the null device keeps none).
        if (target != Target::NullNode) {
            EXPECT_TRUE(piped.contains("isValidToken")) << piped.toStdString();
        }
    }
}
