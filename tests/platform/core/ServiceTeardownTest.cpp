// The order in which the services go when the program ends: each before those it may use. The
// case runs this test program again as a child that installs a few services and ends; each says
// when it goes.
#include "platform/core/ServiceRegistry.h"
#include "support/ChildScene.h"

#include <QCoreApplication>
#include <QProcess>
#include <cstdio>
#include <gtest/gtest.h>

namespace service_teardown_test {

const char* const kSceneVariable = "TARVELLO_SERVICE_TEARDOWN_SCENE";

// A service that says when it goes.
struct Announced {
    explicit Announced(const char* name)
        : name(name) {}
    virtual ~Announced() {
        std::printf("SERVICE GOES: %s\n", name);
        std::fflush(stdout);
    }
    const char* name;
};

// What a clock is to the card reader: a default made on first need, used by the others.
struct Base : Announced {
    using Announced::Announced;
};
struct BaseDefault : Base {
    BaseDefault()
        : Base("base") {}
};
// A host's or a test's own service (the reader they choose), installed before the base exists.
struct Installed : Announced {
    using Announced::Announced;
};
// A default made after the base, which may use it.
struct Later : Announced {
    using Announced::Announced;
};
struct LaterDefault : Later {
    LaterDefault()
        : Later("later default") {}
};

TEST(ServiceTeardownScene, ServicesInstalledAndMade) {
    if (qEnvironmentVariableIsEmpty(kSceneVariable))
        GTEST_SKIP() << "a scene of ServiceTeardownTest, played in its child process";
    Services::set<Installed>(std::make_shared<Installed>("installed"));
    Services::getOrDefault<Base, BaseDefault>();
    Services::getOrDefault<Later, LaterDefault>();
}

TEST(ServiceTeardownTest, EachServiceGoesBeforeThoseItMayUse) {
    QProcess child;
    ASSERT_TRUE(child_scene::start(child, child_scene::environmentFor(kSceneVariable, {"1"}),
                                   QStringLiteral("ServiceTeardownScene.*")));
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    QStringList gone;
    for (const QString& line : output.split(u'\n'))
        if (line.startsWith(QStringLiteral("SERVICE GOES: ")))
            gone << line.mid(14);
    EXPECT_EQ(gone.join(", ").toStdString(), "installed, later default, base")
        << output.toStdString();
}

} // namespace service_teardown_test
