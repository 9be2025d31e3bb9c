/*
 * Registers the signature-and-receipt area with the Storyboard. It gives factories for the four
 * screens built here, the segues that lead card reading, cardholder check and buyer address to the
 * tip-and-signature screen and the receipt screens on to the payment result, and one modal segue
 * for the tip input. The other screens the segues name come from the "Payment" storyboard.
 */
#include "payment/signature_receipts/SignatureReceiptScreens.h"

#include "payment/signature_receipts/SendReceiptDataController.h"
#include "payment/signature_receipts/SendReceiptListController.h"
#include "payment/signature_receipts/SignController.h"
#include "payment/signature_receipts/SignatureViewController.h"
#include "ui_kit/UIKitScreens.h"

void SignatureReceiptScreens::registerScreens() {
    Storyboard::registerViewControllers({
        {signature, [] { return new SignatureViewController(); }},
        {sign, [] { return new SignController(); }},
        {receiptList, [] { return new SendReceiptListController(); }},
        {receiptData, [] { return new SendReceiptDataController(); }},
    });
    Storyboard::registerSegues({
        {receiptList, buyerDataSegue, receiptData},
        {receiptList, continueSegue, paymentDone},
        {receiptData, continueSegue, paymentDone},
        {cardReading, signatureSegue, sign},
        {cardholderCheck, goSignSegue, sign},
        {buyerAddress, goSignSegue, sign},
        {sign, clientIdentifiedSegue, receiptData},
        {cardReading, gotoPrintReceiptSegue, receiptData},
        {paymentMethod, gotoPrintReceiptSegue, receiptData},
        {receiptData, buyerListSegue, receiptList},
    });
    // Registered on its own so that only the tip segue is presented modally over the
    // tip-and-signature screen; the segues above are registered without a kind.
    Storyboard::registerSegues({{sign, tipSegue, UIKitScreens::singleInputNavigation}},
                               SegueKind::Modal);
}
