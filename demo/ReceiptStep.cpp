/*
 * Shows the receipt form for a charged sale over the host window and turns the form's end into a
 * single completion. openReceiptStep builds a Sale from the charge map, hands it to the form, and
 * presents a ReceiptSheet above whatever is already shown. The sheet, as flow-end delegate, calls
 * done once with whether the sale's receipt was sent. receiptNotSentReason reads the last
 * saveBuyer answer logged since the sheet opened. receiptNotSentLine combines that reason with the
 * back end's standing of the sale.
 */
#include "ReceiptStep.h"
#include "LoggedAnswer.h"

#include "model/Sale.h"
#include "model/values/Amount.h"
#include "payment/signature_receipts/SignatureReceiptScreens.h"
#include "platform/ui/FlowEnd.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"

#include <QDateTime>
#include <QWidget>
#include <utility>

namespace {

// The sheet of the step: takes the end of the form and of the result screen after it, once.
class ReceiptSheet : public NavigationController, public FlowEndDelegate {
public:
    ReceiptSheet(ViewController* root, QString saleId, TarvelloSDK::Completion done)
        : NavigationController(root)
        , saleId_(std::move(saleId))
        , openedAtMs_(QDateTime::currentMSecsSinceEpoch())
        , done_(std::move(done)) {}

    void paymentDone(std::shared_ptr<Sale> sale) override { finish(sale); }
    void operationDone(std::shared_ptr<Sale> sale) override { finish(sale); }
    void canceled(std::optional<TarvelloError>) override { finish(nullptr); }

private:
    void finish(const std::shared_ptr<Sale>& sale) {
        // done_ is emptied by std::exchange on the first call, so a second end from the form or
        // from the result screen does nothing.
        if (!done_)
            return;
        // A cancel passes no sale, which counts as not sent.
        const bool sent = sale && sale->receiptSent();
        QVariantMap result{{"saleId", saleId_}, {"receiptSent", sent}};
        if (!sent)
            result.insert("reason", receiptNotSentReason(openedAtMs_));
        std::exchange(done_, nullptr)(result, sent);
    }

    const QString saleId_;
    // Only answers logged after this moment are read when explaining a receipt that was not sent.
    const qint64 openedAtMs_;
    TarvelloSDK::Completion done_;
};

} // namespace

// The form goes on to the result screen whatever the back end answered.
QString receiptNotSentReason(qint64 sinceMs) {
    const std::optional<QVariantMap> answer =
        lastLoggedAnswer(QLatin1String("/buyers/saveBuyer.json"), sinceMs);
    if (!answer)
        return QStringLiteral("the receipt form was left without sending it");
    if (answer->isEmpty())
        return QStringLiteral("no readable answer came from the back end");
    const QString message = refusalMessage(*answer);
    return message.isEmpty() ? QStringLiteral("the back end did not take it")
                             : QStringLiteral("the back end refused it (\"%1\")").arg(message);
}

QString receiptNotSentLine(const QVariantMap& result) {
    const QString saleId = result.value(QStringLiteral("saleId")).toString();
    const QString reason = result.value(QStringLiteral("reason")).toString();
    if (!result.contains(QStringLiteral("receiptSent")) ||
        result.value(QStringLiteral("receiptSent")).toBool() || saleId.isEmpty() ||
        reason.isEmpty())
        return QString();
    // The sale as the back end holds it: pending while its card's completion is not confirmed.
    const std::optional<TakenOperation> sale = takenOperation(saleId);
    // A sale that the lookup finds in a standing other than registered, such as pending, is
    // described by heldText. When the lookup fails or says registered, the line names the
    // operation id.
    if (sale && sale->standing != TakenOperation::Standing::Registered)
        return QStringLiteral("%1; its receipt was not sent: %2").arg(heldText(*sale), reason);
    return QStringLiteral("the back end registered the sale with operationId %1, but its receipt "
                          "was not sent: %2")
        .arg(saleId, reason);
}

void openReceiptStep(QWidget* host, const QVariantMap& charge, TarvelloSDK::Completion done) {
    Window* window = host ? Window::forWidget(host) : nullptr;
    ViewController* below = window ? window->rootViewController() : nullptr;
    ViewController* form = Storyboard::instantiate(SignatureReceiptScreens::receiptData);
    auto* receiver = dynamic_cast<SaleReceiver*>(form);
    // Without a window under the host, or a form that takes a sale, the form is deleted and done
    // is called at once with success false.
    if (!below || !receiver) {
        delete form;
        done({{"reason", QStringLiteral("no receipt form to open")}}, false);
        return;
    }
    const QString saleId = charge.value(QStringLiteral("operationId")).toString();
    auto sale = Sale::init();
    sale->setSaleId(saleId);
    sale->setSubtotal(Amount::initWithDouble(charge.value(QStringLiteral("amount")).toDouble()));
    sale->setPaidWithCreditCard(true);
    receiver->setSale(sale);
    auto* sheet = new ReceiptSheet(form, saleId, std::move(done));
    sheet->setModalPresentationStyle(ViewController::ModalPresentationStyle::FullScreen);
    // Walks up to the topmost presented controller so the sheet goes above any sheet already
    // shown.
    while (below->presentedViewController())
        below = below->presentedViewController();
    below->presentViewController(sheet, true);
}
