#pragma once

#include "SDK/presenters/SDKSheetFlow.h"
#include "payment/FlowSale.h"
#include "platform/ui/FlowEnd.h"
#include "platform/ui/NavigationController.h"
#include "session/SessionTimer.h"
#include "ui_kit/UIKitSupport.h"

#include <functional>
#include <memory>
#include <utility>

// What the navigation controllers of the SDK's sheets share, over the navigation controller
// class they stand on and the kind of flow (an SDKSheetFlow) they show. The sheet owns its flow
// while it shows. A screen's report dismisses the sheet first and then reaches the flow; the
// sheet going away for good without a report closes the flow (1000). Either way the sheet lets
// go of the flow first, so the flow hears of its end once. The screens inside work on the
// flow's own sale, never on the merchant application's; a flow that keeps none hands its screens
// theirs.
template <class Navigation, class Flow>
class SDKSheetNavigation : public Navigation, public FlowEndDelegate, public FlowSaleOwner {
public:
    explicit SDKSheetNavigation(ViewController* root = nullptr, QObject* parent = nullptr)
        : Navigation(root, parent) {}

    // The flow this sheet owns; set when the sheet is made, cleared when the flow ends here.
    const std::shared_ptr<Flow>& flow() const { return flow_; }
    void setFlow(std::shared_ptr<Flow> flow) { flow_ = std::move(flow); }
    // The flow's sale, kept for as long as the sheet lives: the screens still find it while the
    // sheet closes after the flow's end.
    std::shared_ptr<Sale> flowSale() const override { return sale_; }
    void setFlowSale(std::shared_ptr<Sale> sale) { sale_ = std::move(sale); }

    void viewDidLoad() override {
        Navigation::viewDidLoad();
        this->navigationBar()->setTintColor(UIKitSupport::mainColor());
    }

    // A close by the window system that finds no way out on the top screen, nothing written and
    // no operation under way closes the sheet, as any other dismissal does.
    bool goesWhenClosedWithoutWayOut() const override { return true; }
    // The sheet writes nothing itself: the screen on top, which shows the loading overlay on the
    // sheet, tells whether it writes or only looks something up.
    bool isWaitingForBackEnd() override { return false; }
    // Until its flow has ended, the sheet stays over a window whose root changes (the merchant
    // application giving way to its login screen).
    bool runsFlowOfItsOwn() const override { return flow_ != nullptr; }

    void viewDidDisappear(bool animated) override {
        Navigation::viewDidDisappear(animated);
        if ((this->isBeingDismissed() || !this->presentingViewController()) && flow_)
            std::exchange(flow_, nullptr)->closedController();
    }

    // Dismissed while a screen presented over it covered it: no disappearance reached it then.
    void presentationDismissed() override {
        Navigation::presentationDismissed();
        if (flow_)
            std::exchange(flow_, nullptr)->closedController();
    }

    void canceled(std::optional<TarvelloError> error) override {
        // Closed before (the window system, the host) and not by a report: the flow ends as
        // closed, whatever failed under the closing sheet since.
        if (flow_ && this->isBeingDismissed())
            return;
        reportAfterDismissal([error](Flow& flow) { flow.canceled(error); });
    }

protected:
    // Lets go of the flow, dismisses the sheet, and then hands the report to the flow.
    void reportAfterDismissal(std::function<void(Flow&)> report) {
        std::shared_ptr<Flow> flow = std::exchange(flow_, nullptr);
        // The session's timer waits for the report: the host hears of its operation under the
        // session it ran in, and the expiry that waited for the card's last step comes after.
        auto expiryHold = std::make_shared<std::shared_ptr<void>>(
            flow ? SessionTimer::instance().holdExpiry() : nullptr);
        auto reportFlow = [flow, report = std::move(report), expiryHold] {
            if (flow)
                report(*flow);
            expiryHold->reset();
        };
        // From below the sheet, so screens presented over it (the signature) go with it.
        if (ViewController* below = this->presentingViewController())
            below->dismissViewControllerAnimated(true, std::move(reportFlow));
        else
            this->dismissViewControllerAnimated(true, std::move(reportFlow));
    }

private:
    std::shared_ptr<Flow> flow_;
    std::shared_ptr<Sale> sale_;
};
