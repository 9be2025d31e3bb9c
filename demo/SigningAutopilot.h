#pragma once

#include <QString>

class QWidget;
class ViewController;

// A wavy stroke across a signature pad, one sample every 12 ms.
void drawSignature(QWidget* pad);

// The cardholder and the merchant at the end of a charge: on a signature screen it draws a
// stroke on the pad and taps continue; on the buyer-data form it types the receipt address and
// taps send; on the result screen after it, it taps continue. True when it acted on the screen.
bool signOrSendReceipt(ViewController* screen, const QString& receiptEmail);

// Why the buyer-data form did not send the receipt to the address it was given, when it refused
// the address (its invalid-address tip, shown as send is tapped, quoted): it sends nothing then,
// and nothing else comes. Empty otherwise.
QString receiptAddressRefusal(ViewController* screen, const QString& address);
