#pragma once

#include "model/Item.h"
#include "session/Session.h"

#include <functional>
#include <memory>

class ImageView;
class QLabel;
class QLineEdit;
class QWidget;
class Sale;
class ViewController;

// The amount keypad as the screens after a card sale reset it for the next sale.
class AmountKeypadScreen {
public:
    virtual ~AmountKeypadScreen() = default;
    virtual std::shared_ptr<Sale> sale() const = 0;
    // The new line becomes the one being typed.
    virtual void setCurrentItem(const ItemPtr& item) = 0;
    virtual QLabel* amount() const = 0;
    virtual QLineEdit* itemDescription() const = 0;
    virtual QWidget* itemPictureBorder() const = 0;
    virtual ImageView* itemPicture() const = 0;
    // Shows the keypad's sale again.
    virtual void updateTotalAmount() = 0;
};

// The manual amount tab of the sale-input tab bar.
class ManualAmountTab {
public:
    virtual ~ManualAmountTab() = default;
    // Starts a new free-amount line (no product id, price 0) on the tab.
    virtual void createDefaultItem() = 0;
};

// The application's sale-entry screen (the amount keypad or the sale-input tab bar) under a
// screen of a sale's flow: the first screen of the side menu's navigation, else of the navigation
// at the bottom of the screen's modal chain. Null when there is none.
ViewController* saleEntryScreenFor(const ViewController* screen);

// Starts the next sale on a sale-entry screen: the sale emptied, a new line being typed, no
// description or picture; on the tab bar the selected manual tab starts its default line too.
// Any other screen is left alone. Returns whether the screen was the tab bar.
bool resetSaleEntryScreen(ViewController* screen);

// Brings the merchant back to the sale-entry screen under a screen of a sale's flow: what is
// presented over the application's main view is dismissed and its navigation goes back to its
// first screen. Nothing when there is no sale-entry screen. Once the session the application's
// screens belong to has ended, the merchant leaves the sale instead (leaveSaleOfEndedSession):
// the login screen comes once nothing else holds that session.
void returnToSaleEntryScreen(const ViewController* screen);

// The application's end of a sale whose merchant session closed under its screens: the receipt
// step needs the session, so a sale the back end registered goes straight to the result screen,
// in place of the sale's screens above the sale-entry screen (the result already on show stays);
// the merchant then leaves it as returnToSaleEntryScreen does. A sale not registered (none)
// leaves at once.
void endSaleForClosedSession(ViewController* screen, std::shared_ptr<Sale> registered);

// The sale screens of the application's main view as their session ends, before the merchant's
// data goes (that end cleans the application's sale). A screen that writes the sale to the back
// end keeps it and holds the sale's screens until the answer (RegistrationInFlight); else a sale
// the back end approved is kept (ApprovedOperation): the step presented over the sale's screens
// that needs no session (StepWithoutSession: the signature) goes on, and the result follows it.
// When a sale holds the merchant, the application keeps the hold until the merchant leaves the
// sale, and what is returned runs once the data has gone (the approved sale's result, unless a
// step leads to it); else the hold goes at once and nothing is returned.
std::function<void()> keepSaleForEndedSession(ViewController* mainView, Session::Hold hold);
// The merchant leaves the sale of an ended session: the application gives back its hold.
void leaveSaleOfEndedSession();

// The application's end of a flow that went nowhere (a hand-over without destination): back to
// the sale-entry screen; a sale that is done (Sale::isDone) is not offered again, so the
// sale-entry screen starts the next one empty. Installed as the screens' start-over.
void startSaleOver(ViewController* screen);
