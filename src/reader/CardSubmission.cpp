// The back end's part of the card transaction: the submission on a worker, the authorisation
// response from its answer, the final status report and the approval.
#include "reader/CardSubmission.h"

#include "api/APIController.h"
#include "api/APIControllerDelegate.h"
#include "model/CreditCard.h"
#include "model/Sale.h"
#include "platform/core/Logging.h"
#include "platform/core/SafeDictionary.h"
#include "platform/core/ShownOutcome.h"
#include "platform/core/Values.h"
#include "reader/CardAttempt.h"
#include "reader/DSpreadTransaction.h"
#include "reader/DSpreadTransactionDelegate.h"
#include "reader/DSpreadViewControllerDelegate.h"
#include "reader/EmvData.h"
#include "reader/ReaderSupport.h"
#include "reader/service/ReaderService.h"
#include "session/Session.h"
#include "session/User.h"

#include <QPointer>

namespace {

// "response" "code" as a 32-bit integer (a number or numeric text); none when missing.
std::optional<int> refusalCode(const QVariantMap& answer) {
    // A missing or non-map "response" becomes an empty map, so the key check below fails and no
    // code is returned.
    const QVariantMap response = answer.value(QStringLiteral("response")).toMap();
    if (!SafeDictionary::hasKey(response, QStringLiteral("code")))
        return std::nullopt;
    bool ok = false;
    // The text is trimmed before parsing, so " 55" gives 55. Text that does not parse, such as
    // "55a" or an empty value, yields no code rather than zero, so it never matches kWrongPinCode
    // or kForceCode.
    const int code = response.value(QStringLiteral("code")).toString().trimmed().toInt(&ok);
    return ok ? std::optional<int>(code) : std::nullopt;
}

// Reads key from inside the answer's nested "response" map. When the map or the key is absent, the
// result is whatever Values::toText makes of an empty variant; messageOr treats an empty result as
// no message.
QString refusalText(const QVariantMap& answer, const QString& key) {
    return Values::toText(answer.value(QStringLiteral("response")).toMap().value(key));
}

// "iccResponseTagsComplete" when present, else "iccTags".
QString issuerDataOf(const QVariantMap& answer) {
    // Only presence decides. An "iccResponseTagsComplete" that is present but empty still wins
    // over "iccTags", and the empty result makes handleEMVAnswer send a fixed response instead of
    // issuer data.
    if (SafeDictionary::hasKey(answer, QStringLiteral("iccResponseTagsComplete")))
        return Values::toText(answer.value(QStringLiteral("iccResponseTagsComplete")));
    return Values::toText(answer.value(QStringLiteral("iccTags")));
}

bool isAccepted(const QVariantMap& answer) {
    // The comparison is exact, so a lower-case "ok" is not acceptance here.
    // sendOperationStatusAuthorized upper-cases the value before comparing.
    return Values::toText(answer.value(QStringLiteral("success"))) == QLatin1String("OK");
}

// Turns the code that handleEMVAnswer chose into a fixed response. Every code other than "00",
// "01" and "Z3", including the "05" used for plain refusals, falls to kDeclined.
QString fixedResponse(const QString& code) {
    if (code == QLatin1String("00"))
        return CardSubmission::kApproved;
    if (code == QLatin1String("01"))
        return CardSubmission::kRefer;
    if (code == QLatin1String("Z3"))
        return CardSubmission::kNoAnswer;
    return CardSubmission::kDeclined;
}

using ReaderSupport::deviceText;
using ReaderSupport::log;

// The refusal's own message, else the ("Device", key) text.
QString messageOr(const std::optional<QVariantMap>& answer, const QString& key) {
    // With no answer (a failed status reply) or an empty "message", the device text for key is
    // shown instead.
    const QString message = answer ? refusalText(*answer, QStringLiteral("message")) : QString();
    return message.isEmpty() ? deviceText(key) : message;
}

// A wrong PIN: the card forgets its PIN block and key serial number.
void forgetPin(const std::shared_ptr<Sale>& sale) {
    // Both the sale and its card may be gone by the time the answer arrives. Clearing the fields
    // means a later submission of the same card carries no PIN block or key serial number.
    if (sale && sale->creditCard()) {
        sale->creditCard()->setPinBlock(std::nullopt);
        sale->creditCard()->setPinKSN(std::nullopt);
    }
}

// An answer saying the session has expired (401 or 403) ends the session it speaks of: the one
// the operation went out under.
bool endsExpiredSession(const QVariantMap& answer) {
    // Returns true only after the session has been ended. Callers then stop handling the answer
    // and pass false for the alert, so the merchant sees only the session's end.
    if (!APIController::isSessionExpiry(answer))
        return false;
    log(QStringLiteral("[DSPREAD] the card's operation was refused: the session has expired"));
    Session::endInQuestion(SessionEnd::Expiry);
    return true;
}

// kAborted and kDeclinedText are keys looked up through deviceText. The two codes are compared
// with refusalCode's result, and an absent code matches neither.
const QString kAborted = QStringLiteral("MESSAGE_CHIP_TRANSACTION_ABORTED");
const QString kDeclinedText = QStringLiteral("MESSAGE_CHIP_TRANSACTION_DECLINED");
constexpr int kWrongPinCode = 55;
constexpr int kForceCode = 723;

} // namespace

// Keeps references only. DSpreadTransaction creates this object in its constructor with *this and
// owns it, so both referents outlive it.
CardSubmission::CardSubmission(DSpreadTransaction& transaction, DSpreadTransactionDelegate& screen)
    : transaction_(transaction)
    , screen_(screen) {}

// Without a sale nothing is sent and no attempt is begun.
void CardSubmission::submit(bool chip) {
    const auto s = transaction_.sale();
    if (!s)
        return;
    // The read normally begins the attempt (nfcTapped, onRequestOnlineProcess). One is started
    // here only when none exists, with its entry taken from chip.
    if (!transaction_.attempt())
        transaction_.beginAttempt(chip ? CardAttempt::Entry::Chip
                                       : CardAttempt::Entry::Contactless);
    const TrxType trxType = s->trxType();
    log(QStringLiteral("[DSPREAD] submitting the %1 %2")
            .arg(chip ? QStringLiteral("chip") : QStringLiteral("contactless"))
            .arg(trxType == TrxType::Refund      ? QStringLiteral("refund")
                 : trxType == TrxType::Annulment ? QStringLiteral("void")
                                                 : QStringLiteral("sale")));
    // Read here: the worker sends it without reading the sale or the session.
    const User& user = User::instance();
    // The request, with the user id and token, is built on the main thread, because the worker
    // never touches User or the sale.
    const SaleOperationRequest request =
        APIController::saleOperationRequest(*s, trxType, user.userId(), user.token());
    std::shared_ptr<CardAttempt> attempt = transaction_.attempt();
    // Both the attempt's sent mark and the host's notice happen before the request leaves, still
    // on the main thread.
    attempt->setSent();
    if (auto* host = screen_.host())
        host->operationSubmitted();
    // The QPointer lets the answer's callback see that this submission was destroyed while the
    // request was out.
    QPointer<CardSubmission> self(this);
    // The operation holds the session it goes out under until its answer has been acted on;
    // the answer speaks of that session alone.
    const std::shared_ptr<Session> session = Session::live();
    // When no session is live, an empty Hold is kept. It sits behind a shared_ptr so that the
    // non-mutable lambda can still move it out below.
    auto held = std::make_shared<Session::Hold>(session ? session->hold() : Session::Hold());
    APIController::sendSaleOperationOnWorker(
        request, [self, attempt, chip, session, held](const std::optional<QByteArray>& reply) {
            // What the answer shows keeps the session until the merchant has left it.
            const ShownOutcome shown(Session::keepsake(std::move(*held)));
            const Session::Scope scope(session);
            // Only the answer to the current attempt is handled normally. If this object died, or
            // the transaction began another attempt for another card, the answer takes the path
            // below.
            if (self && self->transaction_.attempt() == attempt) {
                if (chip)
                    self->handleEMVAnswer(reply, attempt);
                else
                    self->handleNFCAnswer(reply, attempt);
                return;
            }
            // The session is gone or read another card: an accepted answer still gets its one
            // final status.
            const QVariantMap answer = reply ? CardAttempt::answerOf(*reply) : QVariantMap();
            if (isAccepted(answer)) {
                // The stale accepted operation is recorded and then reported with false, which is
                // its one final status "0".
                attempt->accept(CardAttempt::idOfAnswer(answer));
                attempt->report(false);
            }
        });
}

// Each field is copied only when its key is present, so an answer lacking a key leaves the sale's
// earlier value in place. With no sale, nothing is copied.
void CardSubmission::applyAcceptedAnswer(const QVariantMap& answer) {
    const auto s = transaction_.sale();
    auto* host = screen_.host();
    if (!s)
        return;
    // The id is stored as decimal text. settleAttempt compares saleId with QString::number of the
    // accepted id, so both use the same form.
    if (const auto id = CardAttempt::idOfAnswer(answer))
        s->setSaleId(QString::number(*id));
    if (SafeDictionary::hasKey(answer, QStringLiteral("trxId")))
        s->setTrxId(Values::toText(answer.value(QStringLiteral("trxId"))));
    if (SafeDictionary::hasKey(answer, QStringLiteral("referenceNumber")))
        s->setReferenceNumber(Values::toText(answer.value(QStringLiteral("referenceNumber"))));
    // Buyer data goes to the host, so it is skipped when there is no host, while the sale's own
    // fields are still filled.
    if (host && SafeDictionary::hasKey(answer, QStringLiteral("buyer")))
        host->setBuyerDic(answer.value(QStringLiteral("buyer")).toMap());
    if (host && SafeDictionary::hasKey(answer, QStringLiteral("potentialBuyers")))
        host->setPotentialBuyers(answer.value(QStringLiteral("potentialBuyers")).toList());
    if (SafeDictionary::hasKey(answer, QStringLiteral("authenticationType")))
        s->setAuthenticationType(
            Values::toText(answer.value(QStringLiteral("authenticationType"))));
    // The whole answer is stored whichever keys it carries.
    s->setJson(answer);
    if (const auto card = s->creditCard()) {
        // A "payment" map takes precedence. When it is present, the top-level "cardHolderName",
        // "pan" and "issuerImageUrl" are ignored even if they are set.
        if (SafeDictionary::hasKey(answer, QStringLiteral("payment"))) {
            const QVariantMap payment = answer.value(QStringLiteral("payment")).toMap();
            if (SafeDictionary::hasKey(payment, QStringLiteral("cardHolderName")))
                card->setName(Values::toText(payment.value(QStringLiteral("cardHolderName"))));
            if (SafeDictionary::hasKey(payment, QStringLiteral("cardNumber")))
                card->setNumber(Values::toText(payment.value(QStringLiteral("cardNumber"))));
            if (SafeDictionary::hasKey(payment, QStringLiteral("last4Numbers")))
                card->setNumberLast4(Values::toText(payment.value(QStringLiteral("last4Numbers"))));
            if (SafeDictionary::hasKey(payment, QStringLiteral("issuerImageUrl")))
                card->setBankImageURL(
                    Values::toText(payment.value(QStringLiteral("issuerImageUrl"))));
        } else {
            if (SafeDictionary::hasKey(answer, QStringLiteral("cardHolderName")))
                card->setName(Values::toText(answer.value(QStringLiteral("cardHolderName"))));
            if (SafeDictionary::hasKey(answer, QStringLiteral("pan"))) {
                const QString pan = Values::toText(answer.value(QStringLiteral("pan")));
                card->setNumber(pan);
                // right(4) of a shorter text returns all of it, so a pan of "123" gives the
                // last-four value "123".
                card->setNumberLast4(pan.right(4));
            }
            if (SafeDictionary::hasKey(answer, QStringLiteral("issuerImageUrl")))
                card->setBankImageURL(
                    Values::toText(answer.value(QStringLiteral("issuerImageUrl"))));
        }
    }
    // The host's result, whichever way the card was read: without it the host could not refund
    // or void the sale.
    if (SafeDictionary::hasKey(answer, QStringLiteral("sdk")))
        s->setCustomResponse(answer.value(QStringLiteral("sdk")).toMap());
}

// Most endings send the reader one response before chipRefusal. The force question and the case
// where the reader session has ended send none.
void CardSubmission::handleEMVAnswer(const std::optional<QByteArray>& reply,
                                     std::shared_ptr<CardAttempt> a) {
    const QString aborted = deviceText(kAborted);
    // No reply at all (the request failed): the reader gets the no-answer response and the
    // merchant sees the aborted message.
    if (!reply) {
        log(QStringLiteral("[DSPREAD] no answer to the chip submission"));
        transaction_.sendToReader(kNoAnswer);
        transaction_.chipRefusal(aborted);
        return;
    }
    const QVariantMap answer = CardAttempt::answerOf(*reply);
    const auto s = transaction_.sale();
    if (endsExpiredSession(answer)) {
        // The card is refused, and the session takes its one road: the flow ends as the card's
        // processing does, with nothing to tell the merchant but the session's end.
        transaction_.sendToReader(kDeclined);
        transaction_.chipRefusal(aborted, false);
        return;
    }
    if (!isAccepted(answer)) {
        const auto code = refusalCode(answer);
        log(QStringLiteral("[DSPREAD] chip submission refused, code %1")
                .arg(code ? QString::number(*code) : QStringLiteral("none")));
        // The code is an optional<int>; comparing an empty optional with an int is false, so a
        // missing code falls through to the generic refusal.
        if (code == kWrongPinCode) {
            forgetPin(s);
            transaction_.sendToReader(kWrongPin);
            transaction_.chipRefusal(deviceText(QStringLiteral("wrongPin")));
            return;
        }
        if (code == kForceCode) {
            // The reader is left waiting on its online result. DSpreadTransaction::forceAnswered
            // either resubmits with force set or sends the reader a refusal.
            screen_.askToForce(refusalText(answer, QStringLiteral("message")));
            return;
        }
        // Example: customCode "97" maps to "Z3". With no issuer data, fixedResponse then sends
        // kNoAnswer. An unknown customCode keeps "05" and so gives kDeclined.
        const QString customCode = refusalText(answer, QStringLiteral("customCode"));
        QString authCode = QStringLiteral("05");
        if (customCode == QLatin1String("01"))
            authCode = QStringLiteral("01");
        else if (customCode == QLatin1String("Z3") || customCode == QLatin1String("91") ||
                 customCode == QLatin1String("97"))
            authCode = QStringLiteral("Z3");
        // When issuer data is present, the refusal carries it and the chosen code, with refusal
        // set so that EmvData builds a refusing response.
        const QString issuer = issuerDataOf(answer);
        transaction_.sendToReader(issuer.isEmpty()
                                      ? fixedResponse(authCode)
                                      : arrangeOnlineProcessResultTLV(issuer, authCode, true));
        transaction_.chipRefusal(messageOr(answer, kDeclinedText));
        return;
    }
    const auto id = CardAttempt::idOfAnswer(answer);
    const TrxType trxType = a->trxType();
    // A void may be accepted without an id. A sale or refund without one cannot get its final
    // status, so the card is not approved.
    if (!id && trxType != TrxType::Annulment) {
        // Its completion could not be reported: no approval goes to the card.
        Logging::warning(tarvelloReader,
                         QStringLiteral("[DSPREAD] accepted answer without id: aborted"));
        transaction_.sendToReader(kNoAnswer);
        transaction_.chipRefusal(aborted);
        return;
    }
    // The attempt records the id first, so that settleAttempt and the later status report can find
    // it.
    a->accept(id);
    applyAcceptedAnswer(answer);
    if (s)
        s->sold();
    const QString issuer = issuerDataOf(answer);
    // When there is no reader or the host is leaving, settleAttempt reports "0" and drops the
    // operation from the sale, whose id applyAcceptedAnswer has just set to the accepted one.
    if (auto* host = screen_.host(); !screen_.pos() || !host || host->leavingFlow()) {
        // The reader session ended meanwhile: no batch data will come.
        transaction_.settleAttempt();
        return;
    }
    // A sale or refund is not approved here. The reader answers with batch data, which leads
    // through onRequestBatchData to sendOperationStatus(true) and the final status.
    transaction_.sendToReader(
        issuer.isEmpty() ? kApproved : arrangeOnlineProcessResultTLV(issuer, QStringLiteral("00")));
    // A void is approved as soon as its answer is accepted. The reader's listener is detached
    // before approval.
    if (trxType == TrxType::Annulment) {
        if (const auto pos = screen_.pos())
            pos->setListener(nullptr);
        transaction_.paymentApproved();
    }
}

QString CardSubmission::arrangeOnlineProcessResultTLV(const QString& issuerData,
                                                      const QString& authCode, bool refusal) {
    // refusal is passed through to EmvData. The decoded tags of the result are logged for each
    // response built.
    const QString result = EmvData::authorisationResponse(issuerData, authCode, refusal);
    Logging::info(tarvelloReader, QStringLiteral("OnlineProcessResult FORMATTED: %1")
                                      .arg(EmvData::tagSummary(EmvData::decode(result))));
    return result;
}

void CardSubmission::handleNFCAnswer(const std::optional<QByteArray>& reply,
                                     std::shared_ptr<CardAttempt> a) {
    // A contactless read gets no response sent to the reader. Every error ends in nfcErrorMessage,
    // which restarts the trade once the overlay closes.
    if (!reply) {
        transaction_.nfcErrorMessage(deviceText(kAborted));
        return;
    }
    const QVariantMap answer = CardAttempt::answerOf(*reply);
    const auto s = transaction_.sale();
    if (endsExpiredSession(answer)) {
        // The session's end is the only message, so the alert is suppressed.
        transaction_.nfcErrorMessage(deviceText(kAborted), false);
        return;
    }
    if (!isAccepted(answer)) {
        const auto code = refusalCode(answer);
        if (code == kWrongPinCode) {
            forgetPin(s);
            transaction_.nfcErrorMessage(deviceText(QStringLiteral("wrongPin")));
        } else if (code == kForceCode) {
            screen_.askToForce(refusalText(answer, QStringLiteral("message")));
        } else {
            transaction_.nfcErrorMessage(messageOr(answer, kDeclinedText));
        }
        return;
    }
    const auto id = CardAttempt::idOfAnswer(answer);
    if (!id && a->trxType() != TrxType::Annulment) {
        // Its completion could not be reported: nothing is approved.
        Logging::warning(tarvelloReader,
                         QStringLiteral("[DSPREAD] accepted answer without id: aborted"));
        transaction_.nfcErrorMessage(deviceText(kAborted));
        return;
    }
    // The id is accepted before the host check, so that settleAttempt below has an accepted
    // operation to report as "0".
    a->accept(id);
    if (auto* host = screen_.host(); !host || host->leavingFlow()) {
        // The sheet is closing: the operation is not completed.
        transaction_.settleAttempt();
        return;
    }
    applyAcceptedAnswer(answer);
    // A sale or refund is final at the back end once its report is accepted; a void at once.
    if (a->trxType() != TrxType::Annulment) {
        // The QPointer plus the context object `this` keep the callback from touching a destroyed
        // submission.
        QPointer<CardSubmission> self(this);
        a->report(
            true, std::nullopt,
            [self, a](const std::optional<QByteArray>& statusReply) {
                if (!self)
                    return;
                // An unsettled operation is checked before the reply: the card-reading screen must
                // resolve it, whatever the reply says.
                if (const std::optional<qint64> unsettled = a->unsettled())
                    self->endUnsettled(*unsettled);
                else
                    self->handleNFCStatusReply(statusReply);
            },
            this);
        return;
    }
    if (s)
        s->sold();
    transaction_.paymentApproved();
}

void CardSubmission::handleNFCStatusReply(const std::optional<QByteArray>& reply) {
    auto* host = screen_.host();
    if (!host)
        return;
    // A failed reply is kept as no answer, so messageOr falls back to the aborted text.
    const std::optional<QVariantMap> answer =
        reply ? std::optional<QVariantMap>(CardAttempt::answerOf(*reply)) : std::nullopt;
    // A 401 or 403 (CardAttempt ended its session) is a refusal like any other.
    if (APIControllerDelegate* screen = host->operationStatusDelegate()) {
        CardAttempt::answerStatusTo(*screen, reply);
        return;
    }
    if (answer && isAccepted(*answer)) {
        if (const auto s = transaction_.sale())
            s->sold();
        transaction_.paymentApproved();
        return;
    }
    // Anything but acceptance means the back end did not confirm, so the sale drops the operation
    // before the error is shown.
    if (const auto s = transaction_.sale())
        s->dropUnchargedOperation();
    transaction_.nfcErrorMessage(messageOr(answer, kAborted));
}

void CardSubmission::endUnsettled(qint64 operationId) {
    // The operation id is logged so that the operation can be looked up. The host then decides how
    // the screen ends.
    Logging::warning(tarvelloReader,
                     QStringLiteral("[DSPREAD] the back end could not tell whether it took the "
                                    "operation: look up %1")
                         .arg(operationId));
    if (auto* host = screen_.host())
        host->operationStateUnknown(operationId);
}

void CardSubmission::sendOperationStatus(bool completed, const QString& data) {
    (void)data;
    // Called from onRequestBatchData with true, and from the reader's exception and reversal
    // callbacks with false.
    if (completed) {
        sendOperationStatusAuthorized();
        return;
    }
    // settleAttempt reports "0" and clears the operation from the sale. The declined error appears
    // only while the host still processes the card.
    transaction_.settleAttempt();
    auto* host = screen_.host();
    if (host && host->isProcessingCard())
        transaction_.emvErrorMessage(deviceText(kDeclinedText));
}

void CardSubmission::sendOperationStatusAuthorized() {
    const auto attempt = transaction_.attempt();
    // owesReport makes the status go out at most once: a second completion, or one after
    // settleAttempt, returns here.
    if (!attempt || !attempt->owesReport())
        return;
    const auto pos = screen_.pos();
    // Without a reader the report still goes out, with an empty tag map.
    const QVariantMap tags =
        pos ? EmvData::tagDictionary(pos->iccTags(0, 2, QStringLiteral("9F269F06")))
            : QVariantMap();
    log(QStringLiteral("[DSPREAD] completed status with %1")
            .arg(QStringList(tags.keys()).join(' ')));
    QPointer<CardSubmission> self(this);
    attempt->report(
        true, tags,
        [self, attempt](const std::optional<QByteArray>& reply) {
            if (!self)
                return;
            if (const std::optional<qint64> unsettled = attempt->unsettled()) {
                self->endUnsettled(*unsettled);
                return;
            }
            const QVariantMap answer = reply ? CardAttempt::answerOf(*reply) : QVariantMap();
            // Only its acceptance approves: any other answer, a 401 or 403 included (CardAttempt
            // ended its session), leaves the sale unconfirmed at the back end and is a refusal.
            if (Values::toText(answer.value(QStringLiteral("success"))).toUpper() ==
                QLatin1String("OK")) {
                self->transaction_.paymentApproved();
                return;
            }
            // Refused, or unanswered and reversed: the operation charged nothing.
            if (const auto s = self->transaction_.sale())
                s->dropUnchargedOperation();
            self->transaction_.chipRefusal(messageOr(answer, kAborted));
        },
        this);
}
