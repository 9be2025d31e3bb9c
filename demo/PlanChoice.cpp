/*
 * Builds the lines the demo's autopilots print about the card plan they take for a sale that names
 * neither institution nor plan. Each one fills a fixed template with the row, plan and amount
 * texts it is given.
 */
#include "PlanChoice.h"

namespace PlanChoice {

QString onlyPlanTaken(const QString& row) {
    return QStringLiteral("takes \"%1\", its only plan (no --institution or --plan given)")
        .arg(row);
}

QString wholePaymentTaken(const QString& plan, const QString& row) {
    return QStringLiteral("takes \"%1\" of \"%2\", one payment of the amount asked (no "
                          "--institution or --plan given)")
        .arg(plan, row);
}

QString passedOver(const QString& row, const QString& amount) {
    return QStringLiteral("\"%1\" offers no one payment of the %2 asked; back to the payment "
                          "methods")
        .arg(row, amount);
}

QString noneChargesWhole(const QString& amount, const QStringList& passedOver) {
    // The skipped rows are joined with quote-comma-quote so that the template's outer quotes close
    // each name: rows A and B print as "A", "B".
    return QStringLiteral("no card row offers one payment of the %1 asked; passed over: \"%2\" "
                          "(name one with --institution NAME [--plan N])")
        .arg(amount, passedOver.join(QStringLiteral("\", \"")));
}

} // namespace PlanChoice
