/*
 * Finds the sale-entry screen beneath any screen of a sale's flow, resets it for the next sale,
 * and brings the merchant back to it. It also decides how a sale outlives the merchant session
 * that ended under it. keepSaleForEndedSession inspects the main view's screens and stores the
 * session hold in a file-local static. returnToSaleEntryScreen and leaveSaleOfEndedSession release
 * that hold. endSaleForClosedSession replaces the sale's screens with the registered sale's
 * result.
 */
#include "payment/SaleEntryScreens.h"

#include "catalog/InputTabBarProtocol.h"
#include "model/Sale.h"
#include "model/values/Amount.h"
#include "payment/flow/PaymentDoneController.h"
#include "payment/signature_receipts/SignatureReceiptScreens.h"
#include "platform/ui/FlowEnd.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SlidingViewController.h"
#include "platform/ui/TabBarController.h"
#include "session/User.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <algorithm>

ViewController* saleEntryScreenFor(const ViewController* screen) {
    if (!screen)
        return nullptr;
    const ViewController* level = screen;
    // Inside the side menu the menu's top screen is taken as the navigation; otherwise the walk
    // goes down to the root, preferring a parent over a presenter at each step.
    if (SlidingViewController* container = SlidingViewController::slidingViewControllerFor(screen))
        level = container->topViewController();
    else
        while (ViewController* below = level->parentViewController()
                                           ? level->parentViewController()
                                           : level->presentingViewController())
            level = below;
    // The const_cast is only for the type check; a root that is not a navigation means there is no
    // sale-entry screen.
    auto* navigation = qobject_cast<NavigationController*>(const_cast<ViewController*>(level));
    if (!navigation)
        return nullptr;
    const QList<ViewController*> stack = navigation->viewControllers();
    return stack.isEmpty() ? nullptr : stack.first();
}

bool resetSaleEntryScreen(ViewController* screen) {
    if (auto* keypad = dynamic_cast<AmountKeypadScreen*>(screen)) {
        if (keypad->sale())
            keypad->sale()->cleanSale();
        keypad->setCurrentItem(Item::init());
        if (keypad->amount())
            keypad->amount()->setText(Amount::init()->resetAmount());
        if (keypad->itemDescription())
            keypad->itemDescription()->setText(QString());
        if (keypad->itemPictureBorder())
            keypad->itemPictureBorder()->hide();
        if (keypad->itemPicture())
            keypad->itemPicture()->setImage(QImage());
        keypad->updateTotalAmount();
        // The keypad path returns false even though it reset the screen: only the tab-bar path
        // returns true.
        return false;
    }
    auto* input = dynamic_cast<InputTabBarProtocol*>(screen);
    if (!input)
        return false;
    input->cleanSale();
    input->updateSaleComponent();
    if (auto* tabs = qobject_cast<TabBarController*>(screen)) {
        const QList<ViewController*> children = tabs->viewControllers();
        const int selected = input->selectedIndex();
        // Only the selected tab starts its default line, and only when the selected index lies
        // within the children, so a negative or stale index does nothing.
        if (selected >= 0 && selected < children.size())
            if (auto* manual = dynamic_cast<ManualAmountTab*>(children[selected]))
                manual->createDefaultItem();
    }
    return true;
}

namespace {

// Dismisses what the navigation presents, unless a host's sheet whose flow still runs stands in
// that chain: the application's screens never take it away.
void dismissApplicationScreens(NavigationController* navigation) {
    // The whole presented chain is checked: a single flow-owning sheet anywhere in it cancels the
    // dismissal, so the screens below it stay too.
    for (ViewController* over = navigation->presentedViewController(); over;
         over = over->presentedViewController())
        if (over->runsFlowOfItsOwn())
            return;
    if (navigation->presentedViewController())
        navigation->dismissViewControllerAnimated(true);
}

// The application's hold on its ended session while a sale of it is under way.
Session::Hold& saleHold() {
    // Never destroyed: no session is given back as the process exits.
    static auto* hold = new Session::Hold();
    return *hold;
}

} // namespace

void returnToSaleEntryScreen(const ViewController* screen) {
    if (Session::application() && !Session::applicationIsOpen()) {
        // Never back to a sale under a session that has ended: the login screen comes, once
        // what the sale showed has been left.
        if (ViewController* entry = saleEntryScreenFor(screen))
            if (NavigationController* navigation = entry->navigationController())
                for (ViewController* shown : navigation->viewControllers())
                    shown->leaveShownOutcome();
        // The hold is released even when no sale-entry screen was found, so nothing keeps the
        // ended session back; no navigation is popped on this path.
        saleHold().release();
        return;
    }
    ViewController* entry = saleEntryScreenFor(screen);
    NavigationController* navigation = entry ? entry->navigationController() : nullptr;
    if (!navigation)
        return;
    dismissApplicationScreens(navigation);
    // The pop happens only when something sits above the root, so a navigation already at its
    // first screen is left alone.
    if (navigation->viewControllers().size() > 1)
        navigation->popToRootViewControllerAnimated(true);
}

void endSaleForClosedSession(ViewController* screen, std::shared_ptr<Sale> registered) {
    ViewController* entry = saleEntryScreenFor(screen);
    NavigationController* navigation = entry ? entry->navigationController() : nullptr;
    // Without a registered sale or a navigation the merchant returns as usual; once the session
    // has ended, that return means leaving the sale and releasing the hold.
    if (!registered || !navigation) {
        returnToSaleEntryScreen(screen);
        return;
    }
    // A result screen already on top makes this a no-op, so a second end never stacks another
    // result.
    if (qobject_cast<PaymentDoneController*>(navigation->topViewController()))
        return;
    ViewController* result = Storyboard::instantiate(SignatureReceiptScreens::paymentDone);
    auto* receiver = dynamic_cast<SaleReceiver*>(result);
    if (!receiver) {
        // The instantiated screen has no other owner, so it is deleted when it cannot take a sale,
        // and the merchant returns instead.
        delete result;
        returnToSaleEntryScreen(screen);
        return;
    }
    receiver->setSale(std::move(registered));
    // The signature step over the card-reading screen goes with the sale's other screens.
    dismissApplicationScreens(navigation);
    // The stack becomes exactly the entry screen followed by the result, dropping every sale
    // screen that was between them.
    navigation->setViewControllers({entry, result}, true);
}

std::function<void()> keepSaleForEndedSession(ViewController* mainView, Session::Hold hold) {
    // The main view's screens, each after those it holds: a navigation's top comes first.
    QList<ViewController*> screens;
    // Because each screen is prepended before its children are, children land ahead of their
    // parents. For example, M holding N, which holds T, gives the order T, N, M.
    const std::function<void(ViewController*)> add = [&](ViewController* screen) {
        screens.prepend(screen);
        for (ViewController* child : screen->childViewControllers())
            add(child);
    };
    if (mainView)
        add(mainView);
    // A screen still writing the sale that agreed to end the flow once registered takes
    // precedence, and no approved sale is then looked for.
    const bool written = std::any_of(screens.begin(), screens.end(), [](ViewController* screen) {
        auto* registering = dynamic_cast<RegistrationInFlight*>(screen);
        return registering && registering->endFlowWhenRegistered();
    });
    ViewController* approvedOn = nullptr;
    std::shared_ptr<Sale> approved;
    // The search stops at the first screen in that order that hands back an approved sale; the
    // result is later shown from the form Sale::keptCopy gives.
    for (auto it = screens.begin(); !written && !approved && it != screens.end(); ++it)
        if (auto* operation = dynamic_cast<ApprovedOperation*>(*it))
            if (const std::shared_ptr<Sale> sale = operation->approvedSaleForClosedSession()) {
                approved = Sale::keptCopy(*sale);
                approvedOn = *it;
            }
    // When neither case applies, an empty function tells the caller nothing holds the merchant,
    // and the by-value hold ends with this call.
    if (!written && !approvedOn)
        return {};
    // Storing the hold replaces any earlier stored hold.
    saleHold() = std::move(hold);
    if (!approvedOn)
        return [] {};
    // A step presented over the sale's screens that needs no session (the signature) goes on;
    // the result follows it.
    ViewController* entry = saleEntryScreenFor(approvedOn);
    NavigationController* navigation = entry ? entry->navigationController() : nullptr;
    ViewController* presented = navigation ? navigation->presentedViewController() : nullptr;
    if (auto* wrapper = qobject_cast<NavigationController*>(presented))
        presented = wrapper->topViewController();
    auto* step = dynamic_cast<StepWithoutSession*>(presented);
    // If the approved screen is gone by the time the result is due, the merchant just leaves the
    // sale, which releases the hold.
    QPointer<ViewController> on(approvedOn);
    const auto showResult = [on, approved] {
        if (on)
            endSaleForClosedSession(on, approved);
        else
            leaveSaleOfEndedSession();
    };
    // Told before the session's data goes, so the step keeps its sale and the merchant's user.
    if (step && step->goOnWithoutSession(User::instance().userId(), showResult))
        return [] {};
    return showResult;
}

void leaveSaleOfEndedSession() {
    saleHold().release();
}

void startSaleOver(ViewController* screen) {
    ViewController* entry = saleEntryScreenFor(screen);
    if (!entry)
        return;
    // Only a sale that is done is emptied, so an unfinished sale is offered again on return.
    if (Sale::sharedSale().isDone()) {
        Sale::sharedSale().cleanSale();
        resetSaleEntryScreen(entry);
    }
    returnToSaleEntryScreen(screen);
}
