#pragma once

#include "DemoOptions.h"

class QWidget;

// What keeps the command line from running, found as a run finds it but starting nothing (no
// application object, SDK, back end, folder or log): a mistake among the options, no command
// without a display, an unknown reader, --card without the simulated reader, an unknown command
// or a mistake in its arguments. Empty when the line runs.
QString commandLineProblem(const DemoOptions& options);

// Runs the one operation of a command line commandLineProblem() passed over the host widget,
// prints its completion as one JSON line and returns the exit status (0 success, 1 failure,
// 2 a refusal, 3 misuse).
int runDemoCommand(const DemoOptions& options, QWidget* host);
