#include "SDK/presenters/SDKSheetFlow.h"

#include "SDK/presenters/SessionCheckScreen.h"
#include "model/Sale.h"
#include "platform/ui/FlowEnd.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "session/User.h"
#include "ui_kit/CustomActivityView/ActivityIndicator.h"

namespace {

// The flow that started last and has not ended; expired once it has gone.
std::weak_ptr<SDKSheetFlow>& flowOnScreen() {
    static std::weak_ptr<SDKSheetFlow> flow;
    return flow;
}

QVariantMap canceledResult() {
    return TarvelloError::sdk(TarvelloErrorCode::UserCanceled, QStringLiteral("User canceled"))
        .toResult();
}

} // namespace

SDKSheetFlow::SDKSheetFlow()
    : sessionCheck_(this) {}

SDKSheetFlow::~SDKSheetFlow() = default;

bool SDKSheetFlow::isFlowOnScreen() {
    const std::shared_ptr<SDKSheetFlow> flow = flowOnScreen().lock();
    return flow && !flow->ended_;
}

std::shared_ptr<SDKSheetFlow> SDKSheetFlow::flowOnScreenOf(const Session* session) {
    const std::shared_ptr<SDKSheetFlow> flow = flowOnScreen().lock();
    if (!flow || flow->ended_ || flow->session_.get() != session)
        return nullptr;
    return flow;
}

void SDKSheetFlow::takeSession(const std::shared_ptr<Session>& session) {
    if (!session || session_ == session)
        return;
    session_ = session;
    sessionHold_ = session->hold();
}

void SDKSheetFlow::keepForEndedSession(const Session* session) {
    const std::shared_ptr<SDKSheetFlow> flow = flowOnScreenOf(session);
    if (!flow)
        return;
    // A closed sheet's flow waiting for its card's report ends by the report's answer.
    flow->leftToOutcome_ = flow->awaitingReport_ || flow->endsWhenRegistered();
    // One whose approved operation has a step nobody reaches ends with it once the step has.
    if (!flow->leftToOutcome_ && flow->keepApprovedOperation())
        flow->leftToOutcome_ = flow->keepStepOutOfReach();
}

void SDKSheetFlow::leaveForEndedSession(const Session* session) {
    const std::shared_ptr<SDKSheetFlow> flow = flowOnScreenOf(session);
    if (flow && !flow->leftToOutcome_)
        flow->endForClosedSession();
}

NavigationController* SDKSheetFlow::startSheet() {
    if (const std::optional<TarvelloError> refused = refusedAtStart()) {
        finish(refused->toResult(), false);
        return nullptr;
    }
    if (!SessionCheck::needed()) {
        FirstScreen first = firstScreen();
        if (ended_) {
            delete first.screen;
            return nullptr;
        }
        if (!first.screen) {
            finish(first.error ? first.error->toResult() : QVariantMap(), false);
            return nullptr;
        }
        sheet_ = newSheet(first.screen);
        return sheet_;
    }
    auto* empty = new SessionCheckScreen();
    NavigationController* sheet = newSheet(empty);
    sheet_ = sheet;
    loadingSheet_ = sheet;
    ActivityIndicator::displayLoadingIndicator(empty->view());
    sessionCheck_.start();
    return sheet;
}

void SDKSheetFlow::startInViewController(QWidget* host) {
    // The sheet owns this flow; keep it alive while starting.
    std::shared_ptr<SDKSheetFlow> self = shared_from_this();
    flowOnScreen() = self;
    takeSession(Session::openSession());
    // No widget: the application's key window.
    QPointer<Window> window = Window::forWidget(host);
    if (!window && !refusedAtStart()) {
        // Nothing to show the sheet on: no session check, screen or request.
        endWithoutWindow();
        return;
    }
    NavigationController* sheet = startSheet();
    if (!sheet)
        return;
    if (ended_) {
        // The session check answered before the sheet could show.
        delete sheet;
        return;
    }
    if (!window) {
        // The window went while the flow started.
        delete sheet;
        endWithoutWindow();
        return;
    }
    prepareSheet(sheet);
    // A flow started while another's sheet still leaves (from that flow's completion) shows
    // once it has gone, as it would started later: over the host's widget's window, or over the
    // key window it was started on.
    QPointer<QWidget> from(host);
    QPointer<NavigationController> waiting(sheet);
    window->whenNoPresentationLeaves([self, from, byWidget = host != nullptr, window, waiting] {
        if (waiting)
            self->presentSheet(waiting, byWidget ? (from ? Window::forWidget(from) : nullptr)
                                                 : window.data());
    });
}

void SDKSheetFlow::presentSheet(NavigationController* sheet, Window* window) {
    if (ended_) {
        // The flow ended before its sheet could show (its session check failed, a logout).
        delete sheet;
        return;
    }
    if (window && window->topViewController())
        window->topViewController()->presentViewController(sheet, true);
    if (!sheet->presentingViewController()) {
        // Nothing to present over: the flow cannot run.
        delete sheet;
        endWithoutWindow();
    }
}

void SDKSheetFlow::endWithoutWindow() {
    finish(TarvelloError::sdk(TarvelloErrorCode::NoWindow,
                              QStringLiteral("No window to show the screens on"))
               .toResult(),
           false);
}

void SDKSheetFlow::prepareSheet(NavigationController* sheet) {
    sheet->setModalPresentationStyle(ViewController::ModalPresentationStyle::FormSheet);
}

void SDKSheetFlow::loginHelperDidFinishLogin(LoginHelper*) {
    loginSuccessful();
}

void SDKSheetFlow::loginSuccessful() {
    // The session the check opened is the flow's.
    if (!ended_)
        takeSession(Session::openSession());
    // A sheet on its way out (closed while the check ran) ends the flow as closed: the answer
    // opens nothing in it.
    if (loadingSheet_ && !ended_ && !loadingSheet_->isBeingDismissed()) {
        // The placeholder's overlay goes at once: the sheet holds one overlay, and the first
        // screen shows its own while it loads.
        for (ViewController* placeholder : loadingSheet_->viewControllers())
            ActivityIndicator::hideLoadingIndicatorAnimated(placeholder->view(), false);
        FirstScreen first = firstScreen();
        if (first.screen)
            loadingSheet_->setViewControllers({first.screen}, false);
        else
            cancelLoadingSheet(first.error);
    }
    sessionCheck_.drop();
    loadingSheet_ = nullptr;
}

void SDKSheetFlow::loginHelperShouldDisplayLoginUI(LoginHelper*) {
    cancelLoadingSheet(TarvelloError::invalidUserToken());
}

bool SDKSheetFlow::mustUpdateApp(const QString&, const QString& message) {
    cancelLoadingSheet(TarvelloError::sdk(TarvelloErrorCode::UpdateRequired, message));
    loadingSheet_ = nullptr;
    sessionCheck_.drop();
    return true;
}

void SDKSheetFlow::cancelLoadingSheet(const std::optional<TarvelloError>& error) {
    // A sheet already on its way out ends the flow as closed.
    if (loadingSheet_ && loadingSheet_->isBeingDismissed())
        return;
    // The sheet closes first, then reports to this flow.
    if (auto* ends = dynamic_cast<FlowEndDelegate*>(loadingSheet_.data()))
        ends->canceled(error);
}

bool SDKSheetFlow::keepApprovedOperation() {
    if (!sheet_)
        return false;
    const QList<ViewController*> screens = sheet_->viewControllers();
    for (auto it = screens.crbegin(); it != screens.crend(); ++it) {
        auto* approved = dynamic_cast<ApprovedOperation*>(*it);
        if (const std::shared_ptr<Sale> sale =
                approved ? approved->approvedSaleForClosedSession() : nullptr) {
            // The screen's sale may be the shared one, which the session's end cleans.
            approved_ = Sale::keptCopy(*sale);
            return true;
        }
    }
    return false;
}

bool SDKSheetFlow::keepStepOutOfReach() {
    for (ViewController* over = sheet_ ? sheet_->presentedViewController() : nullptr; over;
         over = over->presentedViewController()) {
        ViewController* screen = over;
        if (auto* navigation = qobject_cast<NavigationController*>(over))
            screen = navigation->topViewController();
        auto* step = dynamic_cast<StepWithoutSession*>(screen);
        Window* window = over->window();
        if (!step || !window || !window->isOutOfReach(screen))
            continue;
        const std::weak_ptr<SDKSheetFlow> self = weak_from_this();
        if (!step->goOnWithoutSession(User::instance().userId(), [self] {
                if (const std::shared_ptr<SDKSheetFlow> flow = self.lock())
                    flow->endForClosedSession();
            }))
            return false;
        // The kept step needs no session: the ended one closes without waiting for it.
        sessionHold_.release();
        return true;
    }
    return false;
}

void SDKSheetFlow::endForClosedSession() {
    // A session check still running would open the first screen in the closing sheet.
    sessionCheck_.drop();
    loadingSheet_ = nullptr;
    // A sheet that already let go of this flow has its end on the way; it closes once.
    auto* ends = dynamic_cast<FlowEndDelegate*>(sheet_.data());
    if (const std::shared_ptr<Sale> sale = std::exchange(approved_, nullptr)) {
        // The back end has the operation: the flow ends with it, not as failed.
        if (!ends)
            finish(sale->customResponse().value_or(QVariantMap()), true);
        else if (sale->trxType() == TrxType::Sale)
            ends->paymentDone(sale);
        else
            ends->operationDone(sale);
        return;
    }
    const TarvelloError error = TarvelloError::invalidUserToken();
    if (ends)
        ends->canceled(error);
    else
        canceled(error);
}

bool SDKSheetFlow::endsWhenRegistered() {
    if (!sheet_)
        return false;
    for (ViewController* screen : sheet_->viewControllers())
        if (auto* registering = dynamic_cast<RegistrationInFlight*>(screen);
            registering && registering->endFlowWhenRegistered())
            return true;
    return false;
}

void SDKSheetFlow::closedController() {
    // Closed over an operation the back end approved (kept already when a step of it outlived
    // the session): the flow ends with it, not as cancelled.
    if (!ended_ && (approved_ || keepApprovedOperation())) {
        const std::shared_ptr<Sale> sale = std::exchange(approved_, nullptr);
        finish(sale->customResponse().value_or(QVariantMap()), true);
        return;
    }
    // Closed while the back end has yet to confirm the card's operation: the flow ends by its
    // answer, so the host never hears a cancel of what the back end charged.
    if (!ended_ && sheet_) {
        const QList<ViewController*> screens = sheet_->viewControllers();
        const std::shared_ptr<SDKSheetFlow> self = shared_from_this();
        // Whatever ends the session meanwhile, the flow ends by that answer: the operation when
        // the back end confirmed it; else the error naming it when the back end could not tell,
        // 1003 when the session has ended, 1000 otherwise.
        for (auto it = screens.crbegin(); it != screens.crend(); ++it)
            if (auto* approved = dynamic_cast<ApprovedOperation*>(*it);
                approved && approved->whenConfirmed([self](std::shared_ptr<Sale> confirmed,
                                                           std::optional<TarvelloError> unknown) {
                    self->awaitingReport_ = false;
                    if (confirmed)
                        self->finish(confirmed->customResponse().value_or(QVariantMap()), true);
                    else if (unknown)
                        self->finish(unknown->toResult(), false);
                    else if (self->session_ && !self->session_->isOpen())
                        self->finish(TarvelloError::invalidUserToken().toResult(), false);
                    else
                        self->finish(canceledResult(), false);
                })) {
                awaitingReport_ = true;
                return;
            }
    }
    finish(canceledResult(), false);
}

void SDKSheetFlow::canceled(std::optional<TarvelloError> error) {
    finish(error ? error->toResult() : QVariantMap(), false);
}

void SDKSheetFlow::finish(const QVariantMap& result, bool success) {
    if (ended_)
        return;
    ended_ = true;
    // Given back once the completion has returned (it may start the next flow first, or drop the
    // last owner of this one).
    const Session::Hold held = std::move(sessionHold_);
    // From its completion on, the host may start the next flow.
    if (flowOnScreen().lock().get() == this)
        flowOnScreen().reset();
    if (completion_) {
        // The completion may drop the last owner of this flow.
        const TarvelloSDK::Completion completion = completion_;
        completion(result, success);
    }
}
