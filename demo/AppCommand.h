#pragma once

#include <TarvelloSDK/TarvelloSDK.h>

#include <QString>

struct DemoOptions;

// The demo's "app" command: starts the merchant application at its splash with an empty
// store and walks it as a merchant would: the login screen, a wrong password and its refusal,
// a login to the main view, logout, a signup through its three steps to signup completed, an
// inactive merchant's login through activation, steps 2 and 3, completed and the first-run
// setup. Prints one JSON line per screen, {"screen", "screenshot", ...}, and saves a PNG of
// each; --pad plays it on a pad. "app sale AMOUNT --pay cash|card" and "app cart" walk a sale
// instead (AppRoadAutopilot), with the simulated reader for a card and one JSON line at the end.
// The pictures go to --screenshots DIR, else build/screenshots/demo/app (app-pad, app-sale,
// app-cart).
// Whether the command is app; then *error says what is wrong with its arguments and options
// (empty when nothing is). Starts nothing: the run checks them so before it starts.
bool checkAppCommand(const DemoOptions& options, QString* error);
// Answers false, with an empty *error, for another command; false with *error on bad
// arguments.
bool runAppCommand(const DemoOptions& options, const TarvelloSDK::Completion& completion,
                   QString* error);
QString appCommandUsage();

class Window;

// Opens the merchant application in its own window (the demo window's button); opened again,
// the window comes back as it was left.
void openMerchantApplication(const QString& apiKey);
// The window of the application the button opened, or null.
Window* merchantApplicationWindow();
