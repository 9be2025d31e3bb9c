#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

// The full merchant application: starts the SDK with the API key, hands it the stored
// session's token when there is one, and opens a window on the splash. Its window goes with it,
// or first thing in the application object's teardown when it is still there then (a host may
// make it a child of the application object).
class MerchantApplication : public QObject {
    Q_OBJECT
public:
    explicit MerchantApplication(QObject* parent = nullptr);
    ~MerchantApplication() override;

    // Starts once; the window shows the splash. Called again, it brings the window back as it
    // was left, closed or not: its screens and the flows on them go on untouched.
    void startWithAPIKey(const QString& apiKey);
    Window* window() const { return window_; }

    // The session token kept with the last login, or the empty text.
    static QString storedSessionToken();

private:
    QPointer<Window> window_;
};
