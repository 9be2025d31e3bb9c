#pragma once

#include "model/Item.h"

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
// first screen. Nothing when there is no sale-entry screen. Once the merchant's session has
// closed under the sale's screens (no merchant is logged in), the application's end for a closed
// session takes the merchant on instead, when it does (setClosedSessionEnd).
void returnToSaleEntryScreen(const ViewController* screen);

// The application's end of a sale whose merchant session closed under its screens (a host's
// logout, or an expiry a host's request found): the signature and receipt steps need the session,
// so a sale the back end registered goes straight to the result screen, in place of the sale's
// screens above the sale-entry screen (the result already on show stays); its new sale then
// leaves as returnToSaleEntryScreen does. A sale not registered (none) leaves at once.
void endSaleForClosedSession(ViewController* screen, std::shared_ptr<Sale> registered);

// Closes the merchant's session with close under the sale screens of the application's main view
// (none: close alone runs). Before the session goes (its end cleans the application's sale), a
// screen that writes the sale to the back end keeps it and holds the sale's screens until the
// answer (RegistrationInFlight); else a sale the back end approved is kept
// (ApprovedOperation), and goes to its result screen once the session is closed
// (endSaleForClosedSession), after the step presented over the sale's screens that needs no
// session (StepWithoutSession: the signature) when one is under way. False when neither: nothing
// of a sale holds the merchant.
bool closeSessionUnderSale(ViewController* mainView, const std::function<void()>& close);

// What takes the merchant on once the screens of a sale let go of it with the session closed
// under them: true when it did (the application's login screen replaced its main view). Set once
// by the application; none by default.
void setClosedSessionEnd(std::function<bool()> end);

// The application's end of a flow that went nowhere (a hand-over without destination): back to
// the sale-entry screen; a sale the back end already registered is not offered again, so the
// sale-entry screen starts the next one empty. Installed as the screens' start-over.
void startSaleOver(ViewController* screen);
