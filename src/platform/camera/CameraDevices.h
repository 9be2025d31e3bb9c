#pragma once

#include <QObject>
#include <functional>
#include <memory>

// Whether the device has a camera to take a picture with.
class CameraDevices {
public:
    virtual ~CameraDevices() = default;
    // May take long (the first query loads the media back end): CameraQuery asks it on a worker.
    virtual bool hasCamera() = 0;
};

namespace Services {

// The camera query in force: the platform's video inputs unless one is installed.
std::shared_ptr<CameraDevices> cameraDevices();

} // namespace Services

// The picture screens' one way to know whether there is a camera: the service in force is asked
// on a worker, once, and its answer kept (asked again when another service is installed). Main
// thread only; it never waits.
namespace CameraQuery {

// Hands whether there is a camera to `answer` on the main thread: at once when it is known,
// else when the query ends, unless `context` is gone by then.
void whenKnown(QObject* context, std::function<void(bool hasCamera)> answer);

} // namespace CameraQuery
