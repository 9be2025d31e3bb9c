#pragma once

#include "payment/flow/PaymentMethodCell.h"
#include "payment/flow/PickPaymentMethodController.h"
#include "platform/ui/TableView.h"

#include <QString>
#include <QStringList>

// The payment-method screen's list as a person reads it.

// The titles of a table of method rows (the payment methods, the issuers), in their order.
inline QStringList methodRowTitles(TableView* table) {
    QStringList titles;
    for (int row = 0; table && row < table->numberOfRowsInSection(0); ++row)
        if (auto* cell = qobject_cast<PaymentMethodCell*>(table->cellForRowAtIndexPath({0, row})))
            titles << cell->creditCardTitle()->text();
    return titles;
}

// The row whose title is title; -1 when no row shows it.
inline int paymentMethodRow(PickPaymentMethodController* screen, const QString& title) {
    TableView* table = screen ? screen->outlet<TableView>("paymentMethodsTable") : nullptr;
    for (int row = 0; table && row < table->numberOfRowsInSection(0); ++row)
        if (auto* cell = qobject_cast<PaymentMethodCell*>(table->cellForRowAtIndexPath({0, row}));
            cell && cell->creditCardTitle()->text() == title)
            return row;
    return -1;
}

// Taps the row whose title is title; false when no row shows it.
inline bool tapPaymentMethod(PickPaymentMethodController* screen, const QString& title) {
    const int row = paymentMethodRow(screen, title);
    if (row < 0)
        return false;
    screen->outlet<TableView>("paymentMethodsTable")->tapRowAtIndexPath({0, row});
    return true;
}
