#include "onboarding/camera/CameraDevices.h"

#include "platform/core/ServiceRegistry.h"

#include <QCameraDevice>
#include <QMediaDevices>

namespace {

// The video inputs Qt Multimedia lists; the first query loads the media back end.
class MediaCameraDevices : public CameraDevices {
public:
    bool hasCamera() override { return !QMediaDevices::videoInputs().isEmpty(); }
};

} // namespace

namespace Services {

std::shared_ptr<CameraDevices> cameraDevices() {
    return getOrDefault<CameraDevices, MediaCameraDevices>();
}

} // namespace Services
