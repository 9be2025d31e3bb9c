#pragma once

class ViewController;

// The merchant declined an offer or a question of the card flow. The flow's sale is dropped (a
// host's charge its own, the application its sale in progress); an SDK flow ends as the user's
// cancel (1000 "User canceled") through the screen's flow end; the application goes back to its
// sale-entry screen, which shows 0.00 and an empty cart (without one, back to the navigation's
// root).
void cancelCardFlowByUser(ViewController* screen);
