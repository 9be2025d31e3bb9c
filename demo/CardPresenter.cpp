/*
 * Presents a simulated card once the reader waits for one, and explains why when the reader asks
 * for a card again. The first wait presents the named card profile and records the time and
 * DemoLog's unreached count. Once no presented card is left queued and the reader still waits,
 * whyAskedAgain builds the explanation from an unreached back end, a logged refusal of the
 * request, or the alert shown.
 */
#include "CardPresenter.h"

#include "DemoLog.h"
#include "LoggedAnswer.h"

#include "platform/ui/Dialogs.h"
#include "reader/simulated/CardProfile.h"
#include "reader/simulated/SimulatedReader.h"
#include "reader/simulated/SimulatedReaderService.h"
#include "ui_kit/AlertController.h"

#include <QDateTime>
#include <cstdio>
#include <optional>
#include <utility>

namespace {

// A refusal of the request as it was sent (an amount it does not take), not of the card.
bool refusedAsSent(const QVariantMap& answer) {
    // A response code of 400 or an INVALID_AMOUNT error marks a refusal of the request itself.
    const QVariantMap response = answer.value(QStringLiteral("response")).toMap();
    return response.value(QStringLiteral("code")).toInt() == 400 ||
           answer.value(QStringLiteral("error")).toString() == QLatin1String("INVALID_AMOUNT");
}

} // namespace

QString CardPresenter::whyAskedAgain(const QString& shown) const {
    // A count above the one taken at presentation means the back end went unreached after the card
    // was presented.
    if (DemoLog::unreachedCount() > unreachedAtPresent_)
        return DemoLog::unreachedBackEnd() +
               QStringLiteral(", and the reader asks for another card");
    // The message as the merchant was shown it: the request log masks runs of digits.
    if (const std::optional<QVariantMap> answer = lastLoggedAnswer(QLatin1String(), presentedAtMs_);
        answer && refusedAsSent(*answer) && !refusalMessage(*answer).isEmpty())
        return QStringLiteral("the back end refused the operation (\"%1\") and the reader asks "
                              "for another card")
            .arg(shown.isEmpty() ? refusalMessage(*answer) : shown);
    // Without any alert text the message names the card; otherwise it quotes the alert.
    return shown.isEmpty()
               ? QStringLiteral("the reader asks for another card after reading \"%1\"").arg(card_)
               : QStringLiteral("the card was refused (\"%1\") and the reader asks for another")
                     .arg(shown);
}

CardPresenter::CardPresenter(std::shared_ptr<SimulatedReader> reader, QString card)
    : reader_(std::move(reader))
    , card_(std::move(card)) {}

QString CardPresenter::answerCardWait(ViewController* front, const QString& lastAlert) {
    // An empty string means there is nothing to report, including when the reader is not waiting.
    if (!reader_ || !reader_->service() || !reader_->service()->isWaitingForCard())
        return QString();
    if (card_.isEmpty())
        return QStringLiteral("the reader waits for a card and none was given (--card PROFILE)");
    if (!presented_) {
        const std::optional<CardProfile> profile = CardProfile::named(card_);
        if (!profile)
            return QStringLiteral("the reader waits for a card and there is no card \"%1\"")
                .arg(card_);
        // presented_ is set only after the profile is found, so an unknown card name gives the
        // same message on each call.
        presented_ = true;
        presentedAtMs_ = QDateTime::currentMSecsSinceEpoch();
        unreachedAtPresent_ = DemoLog::unreachedCount();
        std::fprintf(stderr, "autopilot: presents the card \"%s\"\n", qPrintable(card_));
        reader_->presentCard(*profile);
        return QString();
    }
    // While the presented card is still queued, the wait is not yet a second request.
    if (!cardRead())
        return QString();
    // The alert on the front screen is preferred, and lastAlert is used when none shows.
    const QString shown = alertMessage(front);
    return whyAskedAgain(shown.isEmpty() ? lastAlert : shown);
}

bool CardPresenter::cardRead() const {
    return presented_ && reader_ && reader_->queuedCards() == 0;
}

QString CardPresenter::alertMessage(ViewController* screen) {
    if (auto* alert = qobject_cast<SystemAlert*>(screen))
        return alert->message();
    if (auto* alert = qobject_cast<AlertController*>(screen))
        return alert->message();
    return QString();
}
