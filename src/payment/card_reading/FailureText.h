#pragma once

#include <TarvelloSDK/TarvelloError.h>

#include <QString>

// What the merchant reads of a failed request. A failure of the connection or of the client
// itself shows the text table's connection message ("GlobalTexts", "connError") and its own
// wording goes to the log; an error that carries the back end's message (a refusal) shows that
// message, and one without any text the connection message.
QString merchantFailureText(const TarvelloError& error);
