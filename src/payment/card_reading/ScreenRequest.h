#pragma once

#include "api/APIController.h"
#include "api/APIControllerDelegate.h"
#include "model/TrxType.h"
#include "session/SessionTimer.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class Sale;

// One request of a screen: the client answers the screen's delegate once, on the main thread,
// then the request goes. The request is a child of the screen, so it goes with the screen too
// and a late answer reaches nobody. A delegate that watches the session timer gets the timer's
// expiry through the client that took the timer with its answer, and the timer back when the
// request goes.
class ScreenRequest : public QObject, public APIControllerDelegate, public SessionTimerDelegate {
public:
    ScreenRequest(QObject* screen, APIControllerDelegate* delegate);
    ~ScreenRequest() override;
    APIController& client() { return client_; }

    // The operation of the sale by its trxType (refund, void, else registration), or always
    // the registration, as APIController::saleOperationRequest() reads it from the sale here.
    // A synchronous one goes off the main thread and is answered the same way, with the
    // operation's function code.
    enum class Operation { ForTrxType, Registration };
    static void sendOperation(QObject* screen, APIControllerDelegate* delegate, Operation operation,
                              const std::shared_ptr<Sale>& sale, const QString& userId,
                              const QString& token);

    void apiDidFailWithError(const TarvelloError& error, int code) override;
    bool apiDidFinishDownloadingWithDictionary(int code,
                                               const std::optional<QVariantMap>& reply) override;
    // Whether the screen took the expiry; else the client ends the session itself.
    bool sessionExpiredWithMessage(const QString& message) override;
    bool sessionExpired() override;
    // The session timer ran out while the client holds it: told to the delegate that watches it.
    bool sessionExpiredFromTimer() override;

private:
    // The delegate as a watcher of the session timer, while the screen lives; else none.
    SessionTimerDelegate* timerWatcher() const;
    void finish(const std::function<void(APIControllerDelegate*)>& call);

    QPointer<QObject> screen_;
    APIControllerDelegate* delegate_;
    APIController client_;
    bool answered_ = false;
};
