#pragma once

#include "platform/ui/ViewController.h"

#include <QList>

class QPushButton;
class SlidingViewController;

// The side menu of the main view: a row for each of the application's screens, then "Cerrar
// sesión". A row's screen takes the centre of the side-menu container and the menu closes; the
// reader shop is presented over the container instead, as its screens close by dismissal. Rows
// whose screen is not registered are left out.
class MainMenuController : public ViewController {
    Q_OBJECT
public:
    explicit MainMenuController(QObject* parent = nullptr);

    void viewWillAppear(bool animated) override;
    // Opens the screen of the row whose button has the object name ("saleRow", "catalogRow",
    // "settingsRow", "shopRow") and closes the menu; a row whose screen is already in the
    // centre only closes the menu.
    void openRow(const QString& objectName);
    // Asks ("Menu", "closeSessionAlert"); confirmed, it logs out.
    void closeSession();

    // Makes the screen, in a navigation stack of its own with a menu button where the screen
    // has no left button, the container's centre.
    static void placeInCentre(SlidingViewController* container, ViewController* screen);

protected:
    QWidget* loadView() override;

private:
    void markCurrentRow();

    QList<QPushButton*> rowButtons_;
    QPushButton* closeSessionButton_ = nullptr;
};
