#pragma once

#include "reader/SaleInDoubt.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class Sale;
class ViewController;

// Where a charge of the merchant application's sale begins (the card-reading screen as it
// starts, the cash registration): a sale in doubt (Sale::unsettledOperation) is charged by
// nothing before the back end has said where its operation stands (SaleInDoubt), the screen's
// loading overlay showing meanwhile. Found not charged, the sale drops that operation and the
// charge goes on once. Found approved, the sale in doubt goes on as a card's approval does, as
// the back end holds it (its signature step where its amount asks for one, its receipt form,
// its result) and nothing is charged; the merchant's sale keeps only what that approved sale
// did not charge, to be charged, and is done when nothing is left (Sale::doubtFoundCharged).
// Still unknown, the merchant reads which operation to look up, and nothing is charged. A host's
// sale is never in doubt: its flow ends with the operation to look up.
// The question is one of the screen's requests (a BackEndExchange child of it): a lookup, a
// write while the reversal is out. Left with the screen (ViewController::leaveLookups), it is
// dropped: the sale stays in doubt, to be asked about at its next charge, and the late answer
// changes nothing.
class ChargeCheck {
public:
    explicit ChargeCheck(ViewController& screen);
    ~ChargeCheck();
    ChargeCheck(const ChargeCheck&) = delete;
    ChargeCheck& operator=(const ChargeCheck&) = delete;

    // Runs `charge` at once when the sale is not in doubt, else once the back end has said
    // nothing was charged. `afterUnknown` runs when the merchant has read that the back end
    // could not tell. Nothing while the back end is being asked already.
    void beforeCharging(const std::shared_ptr<Sale>& sale, std::function<void()> charge,
                        std::function<void()> afterUnknown = {});
    // The back end is being asked about the sale in doubt.
    bool asking() const { return asking_; }

    // The session is being closed while the back end is asked: the check keeps the screen's
    // flow until the answer (true); the answer then touches no sale of the session, and leads to
    // the sale's result or the application's end for a closed session. False when nothing is
    // asked.
    bool holdForClosedSession();
    // The sale found approved, on its signature step: the session's end takes it on to its
    // result.
    std::shared_ptr<Sale> approvedSaleForClosedSession();

private:
    void settled(SaleInDoubt::Standing standing, const QVariantMap& info);
    // The question's child leaves the screen; nothing of it calls back.
    void releaseExchange();
    // The screen left while the back end was asked: the question has been dropped.
    void questionLeft();
    void goOnAsApproved(const QVariantMap& info);
    void showSignatureStep();
    // The approved sale goes on to its receipt form, or to its result once the session closed.
    void handOverApproved();
    void showUnknown();
    void endForClosedSession();

    ViewController& screen_;
    // The merchant's sale; none once the session closed under the question.
    std::shared_ptr<Sale> sale_;
    qint64 operationId_ = 0;
    // The sale as its operation in doubt charged it.
    std::shared_ptr<Sale> inDoubt_;
    std::function<void()> charge_;
    std::function<void()> afterUnknown_;
    bool asking_ = false;
    std::shared_ptr<SaleInDoubt::Question> question_;
    // The question as a request of the screen's, while it is asked.
    QPointer<QObject> exchange_;
    // The session closed while the back end was asked; its merchant (a signature step after it
    // waits for them).
    bool sessionClosed_ = false;
    QString closedSessionUser_;
    // The sale found approved, not yet handed on to its receipt form.
    std::shared_ptr<Sale> approved_;
    bool approvedUnhanded_ = false;
    // Answers that come after the screen has gone are dropped.
    std::shared_ptr<ChargeCheck*> alive_;
};
