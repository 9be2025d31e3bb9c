#pragma once

// The merchant's installment plans, as the payment methods offer them and as a sale is
// registered under one.

#include "sandbox/SandboxRequest.h"

#include <QtGlobal>
#include <optional>

namespace InstallmentRoutes {

// What a sale of so many cents comes to under the plan its registration names
// ("installmentId"): the plan's discount and interest applied to the total, rounded to the cent,
// as the plan's row showed it. The cents as they are for no plan or a plan of neither; none
// when the result is beyond what the sandbox keeps.
std::optional<qint64> chargedCents(const SandboxRequest& request, qint64 cents);

} // namespace InstallmentRoutes
