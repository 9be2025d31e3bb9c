#include "payment/card_reading/CardFlowCancel.h"

#include "payment/FlowSale.h"
#include "payment/SaleEntryScreens.h"
#include "platform/ui/FlowEnd.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"

void cancelCardFlowByUser(ViewController* screen) {
    FlowSale::cleanSaleFor(screen);
    if (FlowEndDelegate* end = screen->flowEndDelegate()) {
        end->canceled(
            TarvelloError::sdk(TarvelloErrorCode::UserCanceled, QStringLiteral("User canceled")));
        return;
    }
    // No screen of the flow is left priced from the emptied sale.
    if (ViewController* entry = saleEntryScreenFor(screen)) {
        resetSaleEntryScreen(entry);
        returnToSaleEntryScreen(screen);
        return;
    }
    if (NavigationController* navigation = screen->navigationController())
        navigation->popToRootViewControllerAnimated(true);
}
