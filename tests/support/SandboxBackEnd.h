#pragma once

#include "support/SandboxFixture.h"

#include <QString>

// Points the SDK's API client at the back end at baseUrl, trusting the certificate authority in
// caFile; false when that file cannot be read.
bool useSandboxBackEnd(const QString& baseUrl, const QString& caFile);

// The same for a running sandbox.
bool useSandboxBackEnd(const SandboxFixture& sandbox);

// Trusts the sandbox's certificate authority, the base address left at the build's (for pictures
// fetched by their full address); false when the authority's file cannot be read.
bool trustSandboxAuthority(const SandboxFixture& sandbox);

// Leaves the sandbox for a back end that is not there: a request a test leaves behind, sent after
// it, is refused at once on loopback instead of looking up the build's host.
void leaveSandboxBackEnd();

// Where an area's screenshots go: build/screenshots/<area>/<name>, the folder made on demand.
QString areaScreenshotPath(const QString& area, const QString& name);
