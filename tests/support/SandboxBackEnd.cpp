/*
 * Each way of pointing the client puts a new APIConfiguration into the service registry instead of
 * editing the one in force. The ways are a sandbox's address with its certificate authority, the
 * authority alone, or a loopback port. areaScreenshotPath builds where screenshots go.
 */
#include "support/SandboxBackEnd.h"

#include "api/APIConfiguration.h"
#include "platform/core/ServiceRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <memory>

bool useSandboxBackEnd(const QString& baseUrl, const QString& caFile) {
    auto configuration = std::make_shared<APIConfiguration>();
    configuration->setBaseURL(baseUrl);
    // The configuration is installed even when the authority's file cannot be read; the result
    // only reports that.
    const bool trusted = configuration->addTrustedCAFile(caFile);
    Services::set<APIConfiguration>(configuration);
    return trusted;
}

bool useSandboxBackEnd(const SandboxFixture& sandbox) {
    return useSandboxBackEnd(sandbox.baseUrl(), sandbox.caFile());
}

bool trustSandboxAuthority(const SandboxFixture& sandbox) {
    auto configuration = std::make_shared<APIConfiguration>();
    const bool trusted = configuration->addTrustedCAFile(sandbox.caFile());
    Services::set<APIConfiguration>(configuration);
    return trusted;
}

void leaveSandboxBackEnd() {
    auto nowhere = std::make_shared<APIConfiguration>();
    // A loopback port nothing listens on.
    nowhere->setBaseURL(QStringLiteral("https://127.0.0.1:1"));
    Services::set<APIConfiguration>(nowhere);
}

// cdUp moves from the executable's folder to its parent. An executable in build/tests therefore
// writes to build/screenshots/<area>/<name>.
QString areaScreenshotPath(const QString& area, const QString& name) {
    QDir dir(QCoreApplication::applicationDirPath());
    dir.cdUp();
    dir.mkpath(QStringLiteral("screenshots/") + area);
    return dir.filePath(QStringLiteral("screenshots/%1/%2").arg(area, name));
}
