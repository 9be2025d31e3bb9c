/*
 * A location provider that never gives a position, and a factory that hands one out for each
 * request.
 */
#pragma once

#include "model/LocationProvider.h"

#include <memory>

// No position source: sales start without a fix.
class NoLocation : public LocationProvider {
public:
    // No authorization is asked and updates never start, so there is never a fix.
    void requestWhenInUseAuthorization() override {}
    void startUpdatingLocation() override {}
    void stopUpdatingLocation() override {}
    std::optional<LocationCoordinate> lastKnownLocation() const override { return std::nullopt; }
};

class NoLocationFactory : public LocationProviderFactory {
public:
    // Each call gives a new, separate provider.
    std::shared_ptr<LocationProvider> create() override { return std::make_shared<NoLocation>(); }
};
