#pragma once

#include <QString>

// Where the program's log lines go: the SDK's (its tarvello.* categories) and Qt's. Installed
// first thing, they go to standard error, as in any host; once sendTo() names a file they go
// there, and standard error keeps only the warnings. Notices of what the headless platform cannot
// do ("does not support propagateSizeHints()") are no warning of the run's: the file has them,
// the terminal does not.
// It also watches the SDK's back-end client for requests that never got an answer.
namespace DemoLog {

// beforeFatal, when given, runs once a fatal message is written: Qt aborts after it, so no
// destructor runs; it may end the program itself.
void install(void (*beforeFatal)() = nullptr);
// From now on the lines go to `path` (made empty first); false, with *error, when it cannot be
// written.
bool sendTo(const QString& path, QString* error);
// The file the lines go to; empty while they go to standard error.
QString file();
// The back end the last request that got no answer went to, and why, as one line ("could not
// reach the back end at https://127.0.0.1:9: Connection refused", or "the back end at
// https://127.0.0.1:9 did not answer in time" when the client stopped waiting for its answer);
// empty when every request was answered.
QString unreachedBackEnd();
// How many requests got no answer so far.
int unreachedCount();

} // namespace DemoLog
