/*
 * Drives a CardPresenter through a simulated reader's card waits on the manual clock, checking
 * when it gives a card and what it answers. Each test builds a presenter over the fixture's
 * connected reader, puts the service into a card wait with cardWait, then asks answerCardWait; an
 * empty answer lets the walk go on, and any other text is the reason it stops. The steps must
 * follow the clock: a card is queued at the wait and is read only after the clock moves.
 */
#include "CardPresenter.h"

#include "platform/core/Clock.h"
#include "platform/ui/Dialogs.h"
#include "reader/service/ReaderServiceListener.h"
#include "reader/simulated/SimulatedReader.h"
#include "reader/simulated/SimulatedReaderService.h"
#include "ui_kit/AlertController.h"

#include <gtest/gtest.h>
#include <memory>

namespace card_presenter_test {

// Relies on the listener's own default handlers, so the service's events reach it and are dropped.
class Silent : public ReaderServiceListener {};

// The cardholder of the demo's walks at a connected simulated reader, on the manual clock.
class CardPresenterTest : public ::testing::Test {
protected:
    void SetUp() override {
        service = reader->sharedService();
        service->setListener(&listener);
        service->connect(reader->readers().first().name);
        clock->advance(1000);
    }
    // The listener is a member destroyed before service, so the service is told to drop its
    // pointer first.
    void TearDown() override { service->setListener(nullptr); }
    void cardWait() {
        service->checkCard(10);
        clock->advance(100);
        // An ASSERT here returns only from this helper; the calling test goes on after a failure.
        ASSERT_TRUE(reader->service()->isWaitingForCard());
    }

    ScopedManualClock clock;
    std::shared_ptr<SimulatedReader> reader = SimulatedReader::withDefaultReaders();
    std::shared_ptr<ReaderService> service;
    Silent listener;
};

TEST_F(CardPresenterTest, WithoutACardTheWalkEndsAtTheCardWait) {
    // An empty profile: the presenter has no card to give.
    CardPresenter cardholder(reader, QString());
    EXPECT_EQ(cardholder.answerCardWait(nullptr, {}), QString()) << "no wait yet";
    cardWait();
    EXPECT_EQ(cardholder.answerCardWait(nullptr, {}),
              "the reader waits for a card and none was given (--card PROFILE)");
    EXPECT_EQ(reader->queuedCards(), 0);
}

// Presented at the first wait, read once; a wait after the read names the refusal: the alert in
// front (the system's or the kit's), else the last one answered.
TEST_F(CardPresenterTest, PresentsTheCardOnceAndNamesTheRefusalWhenAskedAgain) {
    SystemAlert systemAlert(QStringLiteral("Error"), QStringLiteral("Fondos insuficientes"));
    AlertController kitAlert;
    kitAlert.setMessage(QStringLiteral("Tarjeta rechazada"));
    const struct {
        ViewController* front;
        const char* lastAlert;
        const char* reason;
    } cases[] = {
        {&systemAlert, "",
         "the card was refused (\"Fondos insuficientes\") and the reader asks "
         "for another"},
        {&kitAlert, "Otro",
         "the card was refused (\"Tarjeta rechazada\") and the reader asks for "
         "another"},
        {nullptr, "Sin saldo",
         "the card was refused (\"Sin saldo\") and the reader asks for another"},
        {nullptr, "", "the reader asks for another card after reading \"swipe\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        CardPresenter cardholder(reader, QStringLiteral("swipe"));
        cardWait();
        EXPECT_EQ(cardholder.answerCardWait(nullptr, {}), QString());
        EXPECT_EQ(reader->queuedCards(), 1);
        EXPECT_FALSE(cardholder.cardRead());
        EXPECT_EQ(cardholder.answerCardWait(nullptr, {}), QString()) << "not presented twice";
        EXPECT_EQ(reader->queuedCards(), 1);
        // The queued card is read only as the clock moves; before this, cardRead stays false.
        clock->advance(1000);
        EXPECT_TRUE(cardholder.cardRead());

        cardWait();
        EXPECT_EQ(cardholder.answerCardWait(c.front, QString::fromUtf8(c.lastAlert)),
                  QString::fromUtf8(c.reason));
        EXPECT_EQ(reader->queuedCards(), 0);
        EXPECT_EQ(reader->countOf(QStringLiteral("world.cardRead")), 1);
        // Reconnecting and clearing the recorded calls gives the next case a fresh wait and a
        // world.cardRead count that starts from zero.
        service->disconnect();
        clock->advance(100);
        reader->clearCalls();
        service->connect(reader->readers().first().name);
        clock->advance(1000);
    }
}

} // namespace card_presenter_test
