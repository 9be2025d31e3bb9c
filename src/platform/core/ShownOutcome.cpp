#include "platform/core/ShownOutcome.h"

#include <utility>

namespace {

std::shared_ptr<void>& innermost() {
    static std::shared_ptr<void> keepsake;
    return keepsake;
}

} // namespace

ShownOutcome::ShownOutcome(std::shared_ptr<void> keepsake)
    : previous_(std::exchange(innermost(), std::move(keepsake))) {}

ShownOutcome::~ShownOutcome() {
    innermost() = std::move(previous_);
}

std::shared_ptr<void> ShownOutcome::current() {
    return innermost();
}
