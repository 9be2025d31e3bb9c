#pragma once

#include <memory>

// Whether the device has a camera to take a picture with.
class CameraDevices {
public:
    virtual ~CameraDevices() = default;
    virtual bool hasCamera() = 0;
};

namespace Services {

// The camera query in force: the platform's video inputs unless one is installed.
std::shared_ptr<CameraDevices> cameraDevices();

} // namespace Services
