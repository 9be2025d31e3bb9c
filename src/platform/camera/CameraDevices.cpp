#include "platform/camera/CameraDevices.h"

#include "platform/core/ServiceRegistry.h"
#include "platform/core/Worker.h"

#include <QCameraDevice>
#include <QMediaDevices>
#include <QPointer>
#include <optional>
#include <utility>
#include <vector>

namespace {

// The video inputs Qt Multimedia lists; the first query loads the media back end.
class MediaCameraDevices : public CameraDevices {
public:
    bool hasCamera() override { return !QMediaDevices::videoInputs().isEmpty(); }
};

struct Waiting {
    QPointer<QObject> context;
    bool watched = false;
    std::function<void(bool)> answer;
};

// The answer and who waits for it; main thread only. The services are held, so a new one is
// never taken for an old one at the same address.
struct QueryState {
    std::shared_ptr<CameraDevices> answeredFor; // the service `known` is the answer of
    std::optional<bool> known;
    std::shared_ptr<CameraDevices> askedOf; // the service a query is running for
    std::vector<Waiting> waiting;
};

QueryState& queryState() {
    static QueryState state;
    return state;
}

void ask(std::shared_ptr<CameraDevices> service) {
    QueryState& state = queryState();
    state.askedOf = service;
    Worker::run([service] { return service->hasCamera(); },
                [asked = service](bool hasCamera) {
                    QueryState& state = queryState();
                    if (state.askedOf != asked)
                        return; // a query of another service is on its way
                    state.askedOf.reset();
                    std::shared_ptr<CameraDevices> current = Services::cameraDevices();
                    if (current != asked) {
                        ask(std::move(current)); // installed meanwhile: its answer is wanted
                        return;
                    }
                    state.answeredFor = asked;
                    state.known = hasCamera;
                    const std::vector<Waiting> waiting = std::exchange(state.waiting, {});
                    for (const Waiting& entry : waiting)
                        if (!entry.watched || entry.context)
                            entry.answer(hasCamera);
                });
}

// The answer for the service in force when it is known; else starts its query if none runs.
std::optional<bool> knownOrAsk() {
    QueryState& state = queryState();
    std::shared_ptr<CameraDevices> current = Services::cameraDevices();
    if (state.known && state.answeredFor == current)
        return state.known;
    if (state.askedOf != current)
        ask(std::move(current));
    return std::nullopt;
}

} // namespace

namespace Services {

std::shared_ptr<CameraDevices> cameraDevices() {
    return getOrDefault<CameraDevices, MediaCameraDevices>();
}

} // namespace Services

namespace CameraQuery {

void whenKnown(QObject* context, std::function<void(bool hasCamera)> answer) {
    if (const std::optional<bool> known = knownOrAsk()) {
        answer(*known);
        return;
    }
    queryState().waiting.push_back({context, context != nullptr, std::move(answer)});
}

} // namespace CameraQuery
