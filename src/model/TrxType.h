#pragma once

#include <QtGlobal>

// The kind of operation a sale record is. The numbers are the ones the screens and stored
// records have always used.
enum class TrxType : qint32 {
    Sale = 0,
    Annulment = 1, // a void of an earlier sale
    Refund = 2
};
