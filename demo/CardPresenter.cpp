#include "CardPresenter.h"

#include "platform/ui/Dialogs.h"
#include "reader/simulated/CardProfile.h"
#include "reader/simulated/SimulatedReader.h"
#include "reader/simulated/SimulatedReaderService.h"
#include "ui_kit/AlertController.h"

#include <cstdio>
#include <optional>
#include <utility>

namespace {

// Why a walk stops when the reader asks for a card again after reading the one it was given:
// the refusal shown, else that the reader asks for another.
QString cardAskedAgain(const QString& refusal, const QString& card) {
    return refusal.isEmpty()
               ? QStringLiteral("the reader asks for another card after reading \"%1\"").arg(card)
               : QStringLiteral("the card was refused (\"%1\") and the reader asks for another")
                     .arg(refusal);
}

} // namespace

CardPresenter::CardPresenter(std::shared_ptr<SimulatedReader> reader, QString card)
    : reader_(std::move(reader))
    , card_(std::move(card)) {}

QString CardPresenter::answerCardWait(ViewController* front, const QString& lastAlert) {
    if (!reader_ || !reader_->service() || !reader_->service()->isWaitingForCard())
        return QString();
    if (card_.isEmpty())
        return QStringLiteral("the reader waits for a card and none was given (--card PROFILE)");
    if (!presented_) {
        const std::optional<CardProfile> profile = CardProfile::named(card_);
        if (!profile)
            return QStringLiteral("the reader waits for a card and there is no card \"%1\"")
                .arg(card_);
        presented_ = true;
        std::fprintf(stderr, "autopilot: presents the card \"%s\"\n", qPrintable(card_));
        reader_->presentCard(*profile);
        return QString();
    }
    if (!cardRead())
        return QString();
    const QString shown = alertMessage(front);
    return cardAskedAgain(shown.isEmpty() ? lastAlert : shown, card_);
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
