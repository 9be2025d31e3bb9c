// The reader controller's side of the card transaction: what the transaction shows (alerts,
// the illustration, the host's buttons and overlay) and the answers it gets back; the tip on the
// reader, the reader's errors, and the steps after approval.
#include "reader/DSpreadViewController.h"

#include "model/Client.h"
#include "model/Sale.h"
#include "platform/core/Logging.h"
#include "platform/core/VersionDispatch.h"
#include "platform/ui/FlowEnd.h"
#include "platform/ui/Storyboard.h"
#include "reader/EmvData.h"
#include "reader/ReaderSupport.h"
#include "ui_kit/AlertController.h"

#include <QLabel>
#include <QPixmap>
#include <QRegularExpression>
#include <iterator>

namespace {

using ReaderSupport::log;
using ReaderSupport::text;

constexpr int kTipTimeoutSeconds = 5;

// A message alert of the reader flow, without buttons yet.
SystemAlert* readerAlert(const QString& message) {
    auto* alert = SystemAlert::alertControllerWithTitle(QString(), message);
    alert->setObjectName(QStringLiteral("readerAlert"));
    return alert;
}

} // namespace

// ---------------------------------------------------------------- the transaction's screen

void DSpreadViewController::presentAlert(ViewController* alert) {
    auto* host = delegate();
    ViewController* screen = host ? host->hostViewController() : nullptr;
    if (screen)
        screen->presentViewController(alert, true);
    // A screenless host shows nothing: the alert is dropped.
    if (!alert->presentingViewController() && !alert->parent())
        alert->deleteLater();
}

void DSpreadViewController::showAlert(const QString& message) {
    auto* alert = readerAlert(message);
    alert->addAction(QStringLiteral("OK"), SystemAlertAction::Cancel);
    presentAlert(alert);
}

void DSpreadViewController::showSwipeHelp() {
    auto* alert = AlertController::alertControllerWithTitle(
        text(QStringLiteral("ReadCard"), QStringLiteral("swipePopupTitle")), QString());
    const QString first = text(QStringLiteral("ReadCard"), QStringLiteral("swipePopupMessage1"));
    const QString second = text(QStringLiteral("ReadCard"), QStringLiteral("swipePopupMessage2"));
    const QImage swipe = device() ? device()->swipeIcon() : QImage();
    alert->addDetailWithConfigurationHandler([first](QLabel* label, QLabel* image) {
        label->setText(first);
        image->setPixmap(QPixmap::fromImage(Bundle::load("brokenCard40.png")));
    });
    alert->addDetailWithConfigurationHandler([second, swipe](QLabel* label, QLabel* image) {
        label->setText(second);
        image->setPixmap(QPixmap::fromImage(swipe));
    });
    alert->addAction(AlertAction::actionWithTitle(
        text(QStringLiteral("ReadCard"), QStringLiteral("swipePopupOK")), 0));
    presentAlert(alert);
}

void DSpreadViewController::showChipError(const QString& message) {
    auto* alert = readerAlert(message);
    QPointer<DSpreadViewController> self(this);
    alert->addAction(QStringLiteral("OK"), SystemAlertAction::Cancel, [self](auto*) {
        if (self)
            self->transaction_->cancelAndRetryTransaction();
    });
    emvError_ = alert;
    presentAlert(alert);
}

void DSpreadViewController::chooseApplication(const QStringList& applications) {
    auto* alert = SystemAlert::alertControllerWithTitle(
        text(QStringLiteral("Device"), QStringLiteral("selectApplication")),
        text(QStringLiteral("Device"), QStringLiteral("selectApplicationMessage")));
    alert->setObjectName(QStringLiteral("selectApplication"));
    QPointer<DSpreadViewController> self(this);
    for (int i = 0; i < applications.size(); ++i)
        alert->addAction(applications.at(i), SystemAlertAction::Default, [self, i](auto*) {
            if (self)
                self->transaction_->applicationChosen(i);
        });
    emvSelectApp_ = alert;
    presentAlert(alert);
}

void DSpreadViewController::askToForce(const QString& message) {
    auto* alert = SystemAlert::alertControllerWithTitle(QString(), message);
    alert->setObjectName(QStringLiteral("forceTransaction"));
    QPointer<DSpreadViewController> self(this);
    // Index 0 declines, index 1 forces.
    alert->addAction(text(QStringLiteral("GlobalTexts"), QStringLiteral("cancel")),
                     SystemAlertAction::Default, [self](auto*) {
                         if (self)
                             self->transaction_->forceAnswered(false);
                     });
    alert->addAction(text(QStringLiteral("GlobalTexts"), QStringLiteral("forceTransaction")),
                     SystemAlertAction::Default, [self](auto*) {
                         if (self)
                             self->transaction_->forceAnswered(true);
                     });
    forceTransaction_ = alert;
    presentAlert(alert);
}

void DSpreadViewController::setRightButtonEnabled(bool enabled) {
    auto* host = delegate();
    ViewController* screen = host ? host->hostViewController() : nullptr;
    if (!screen)
        return;
    QList<BarButtonItem> items = screen->navigationItem()->rightBarButtonItems();
    if (items.isEmpty())
        return;
    items[0].enabled = enabled;
    screen->navigationItem()->setRightBarButtonItems(items);
}

void DSpreadViewController::cardPresented(bool contactless) {
    setRightButtonEnabled(false);
    if (contactless) {
        if (nfcController_)
            nfcController_->dismissViewControllerAnimated(true);
        nfcController_ = nullptr;
    }
    if (auto* d = device())
        d->cardPresented(true);
}

void DSpreadViewController::closeProcessingOverlay(std::function<void()> then) {
    auto* host = delegate();
    if (!host) {
        then();
        return;
    }
    QPointer<DSpreadViewController> self(this);
    host->cancelProcessing([self, then] {
        if (self)
            then();
    });
}

void DSpreadViewController::cancelFlow(const TarvelloError& error) {
    auto* host = delegate();
    ViewController* screen = host ? host->hostViewController() : nullptr;
    if (FlowEndDelegate* end = screen ? screen->flowEndDelegate() : nullptr)
        end->canceled(error);
}

void DSpreadViewController::failedTransaction() {
    transaction_->retriesAbort();
    resetPos();
}

bool DSpreadViewController::isDebitCard(const QString& label, const QString& aid,
                                        const QString& pan) {
    (void)aid;
    (void)pan;
    return EmvData::isDebitLabel(label);
}

// ---------------------------------------------------------------- tip on the reader

void DSpreadViewController::enterTip() {
    if (!pos_) {
        // No reader to type on: the tip overlay comes down and the sale keeps its tip.
        log(QStringLiteral("[DSPREAD] enterTip without a reader"));
        if (auto* host = delegate())
            host->cancelProcessing({});
        return;
    }
    QPointer<DSpreadViewController> self(this);
    pos_->inputAmount(
        QStringLiteral("$"), 6, QStringLiteral("INGRESE PROPINA"), kTipTimeoutSeconds,
        [self](bool reported, const QString& typed) {
            auto* host = self ? self->delegate() : nullptr;
            if (!host)
                return;
            // An amount that is not digits in cents counts as no entry.
            static const QRegularExpression cents(QStringLiteral("^[0-9]{1,12}$"));
            const bool entered = reported && cents.match(typed).hasMatch();
            if (reported && !entered)
                Logging::warning(tarvelloReader,
                                 QStringLiteral("[DSPREAD] tip entry is not an amount: no tip"));
            const QString amount = entered ? typed : QString();
            log(QStringLiteral("[DSPREAD] tip entry (%1): %2").arg(int(entered)).arg(amount));
            const float tip = amount.toFloat() / 100.0f;
            host->processingTipWithBlock(tip, [self, entered, amount](bool allowed) {
                auto* h = self ? self->delegate() : nullptr;
                const auto s = self ? self->sale() : nullptr;
                if (!h || !s)
                    return;
                if (allowed) {
                    s->setTipAmount(entered ? Amount::initWithDouble(amount.toDouble() / 100.0)
                                            : nullptr);
                    self->askedForTip_ = true;
                    h->updateTotal();
                    h->cancelProcessing([self] {
                        if (self)
                            self->startDSpreadTrade();
                    });
                    return;
                }
                self->askedForTip_ = false;
                const double total = s->total() ? s->total()->doubleValue() : 0.0;
                const QString largest = s->amountOf(total * s->maxTipAllowed())->getAmount();
                h->cancelProcessing([self, largest] {
                    if (!self)
                        return;
                    auto* alert = readerAlert(
                        QStringLiteral("El máximo de propina permitido es %1").arg(largest));
                    alert->addAction(QStringLiteral("OK"), SystemAlertAction::Default,
                                     [self](auto*) {
                                         if (self)
                                             self->startDSpreadTrade();
                                     });
                    self->presentAlert(alert);
                });
            });
        });
}

// ---------------------------------------------------------------- reader errors

QString DSpreadViewController::errorStateToString(int error) {
    static const char* const names[] = {"Error_TIMEOUT",
                                        "Error_MAC_ERROR",
                                        "Error_CMD_NOT_AVAILABLE",
                                        "Error_DEVICE_RESET",
                                        "Error_UNKNOWN",
                                        "Error_DEVICE_BUSY",
                                        "Error_INPUT_OUT_OF_RANGE",
                                        "Error_INPUT_INVALID_FORMAT",
                                        "Error_INPUT_ZERO_VALUES",
                                        "Error_INPUT_INVALID",
                                        "Error_CASHBACK_NOT_SUPPORTED",
                                        "Error_CRC_ERROR",
                                        "Error_COMM_ERROR",
                                        "Error_CMD_TIMEOUT",
                                        "Error_WR_DATA_ERROR",
                                        "Error_EMV_APP_CFG_ERROR",
                                        "Error_EMV_CAPK_CFG_ERROR",
                                        "Error_APDU_ERROR",
                                        "Error_ICC_ONLINE_TIMEOUT",
                                        "Error_AMOUNT_OUT_OF_LIMIT"};
    if (error < 0 || error >= int(std::size(names)))
        return QStringLiteral("Unknown Error");
    return QString::fromLatin1(names[error]);
}

void DSpreadViewController::onDHError(int error) {
    log(QStringLiteral("[DSPREAD] ErrorState %1: %2").arg(error).arg(errorStateToString(error)));
    if (!switchingToDevice_.isEmpty() || asyncReseting_)
        return;
    if (!enablingNFC_ && nfcController_ && error != 0 && error != 13) {
        nfcController_->dismissViewControllerAnimated(true);
        nfcController_ = nullptr;
    }
    auto* host = delegate();
    switch (error) {
    case 0: {
        QPointer<DSpreadViewController> self(this);
        auto lost = [self] {
            if (!self)
                return;
            self->showNoReader();
            self->checkCardAndRestart();
        };
        if (host && host->isProcessingCard()) {
            host->setIsProcessingCard(false);
            closeProcessingOverlay(lost);
        } else {
            lost();
        }
        break;
    }
    case 2:
        changeUserMessage(text(QStringLiteral("Device"), QStringLiteral("MESSAGE_SWIPE_ERROR")));
        if (pos_)
            pos_->resetAsync();
        break;
    case 3:
        if (finishContactlessSwitch())
            break;
        cancelRestarts();
        performAfterDelay(&DSpreadViewController::checkCardAndRestart, kRestartMs);
        break;
    case 5:
        if (waitingForRemoval_) {
            replaceDelayedCall(&DSpreadViewController::waitUntilCardIsRemoved,
                               DSpreadTransaction::kRemovalWaitMs);
            break;
        }
        cancelRestarts();
        performAfterDelay(&DSpreadViewController::startDSpreadTrade, kRestartMs);
        break;
    case 6:
        scheduleDismiss();
        break;
    default:
        startDSpreadTrade();
        break;
    }
}

// ---------------------------------------------------------------- after approval

void DSpreadViewController::DSpread_CardAccepted() {
    log(QStringLiteral("[DSPREAD] card accepted, entry type \"%1\"")
            .arg(transaction_->cardEntryType()));
    const bool required = signatureRequired();
    log(QStringLiteral("DSpread_CardAccepted. Signature required: %1").arg(int(required)));
    if (required) {
        goSign();
        return;
    }
    auto* host = delegate();
    const auto s = sale();
    if (!host || !s)
        return;
    if (s->trxType() != TrxType::Sale)
        host->refundDone();
    else
        host->goSendReceipt();
}

void DSpreadViewController::goSign() {
    auto* host = delegate();
    const auto s = sale();
    if (!host || !s)
        return;
    std::shared_ptr<Client> client = Client::instanceWithDictionary(host->buyerDic());
    ViewController* signature = host->signatureScreen(s, std::move(client));
    if (!signature) {
        signature = Storyboard::instantiate(QStringLiteral("Signature"),
                                            QStringLiteral("SignatureViewController"));
        if (auto* receiver = dynamic_cast<SaleReceiver*>(signature))
            receiver->setSale(s);
    }
    if (!signature) {
        // No signature screen in this build: go on as without signature.
        log(QStringLiteral("[DSPREAD] no signature screen: receipt"));
        host->goSendReceipt();
        return;
    }
    signature->setModalPresentationStyle(ViewController::ModalPresentationStyle::FullScreen);
    presentAlert(signature);
}
