#pragma once

#include "platform/camera/CameraDevices.h"

// A device with or without a camera. The test programs' default has none, so no test loads the
// media back end; a test that wants a camera installs one with Services::set.
class FixedCameras : public CameraDevices {
public:
    explicit FixedCameras(bool camera)
        : camera_(camera) {}
    bool hasCamera() override { return camera_; }

private:
    bool camera_;
};
