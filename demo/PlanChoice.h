#pragma once

#include <QString>
#include <QStringList>

// What the demo's autopilots say of the plan they take for a card sale named by neither
// --institution nor --plan: one that charges the amount asked whole.
namespace PlanChoice {

// A card row that goes to the card reading with its one plan.
QString onlyPlanTaken(const QString& row);
// The plan of a card row that charges the amount whole.
QString wholePaymentTaken(const QString& plan, const QString& row);
// A card row none of whose plans charges the amount whole: the next one is tried.
QString passedOver(const QString& row, const QString& amount);
// Every card row was passed over.
QString noneChargesWhole(const QString& amount, const QStringList& passedOver);

} // namespace PlanChoice
