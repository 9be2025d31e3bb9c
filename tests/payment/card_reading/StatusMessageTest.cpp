#include "DeviceFixture.h"

#include <QHash>

namespace {

// The fixture's manual clock, counting the animations started for each object.
class CountingClock : public Clock {
public:
    explicit CountingClock(ManualClock& clock)
        : clock_(clock) {}
    int animationsOf(const QObject* context) const { return started_.value(context); }

    qint64 now() const override { return clock_.now(); }
    Handle callAfter(int delayMs, QObject* context, std::function<void()> work) override {
        return clock_.callAfter(delayMs, context, std::move(work));
    }
    Handle repeatEvery(int intervalMs, QObject* context, std::function<void()> work) override {
        return clock_.repeatEvery(intervalMs, context, std::move(work));
    }
    Handle animate(int durationMs, QObject* context, std::function<void(double)> step,
                   std::function<void(bool)> completion, AnimationOptions options) override {
        ++started_[context];
        return clock_.animate(durationMs, context, std::move(step), std::move(completion),
                              std::move(options));
    }
    void cancel(Handle handle) override { clock_.cancel(handle); }
    bool isActive(Handle handle) const override { return clock_.isActive(handle); }
    void hold(QObject* context) override { clock_.hold(context); }
    void release(QObject* context) override { clock_.release(context); }
    bool isHeld(const QObject* context) const override { return clock_.isHeld(context); }

private:
    ManualClock& clock_;
    QHash<const QObject*, int> started_;
};

// The counting clock in force for a scope; the manual clock again afterwards.
class CountingScope {
public:
    explicit CountingScope(ManualClock& manual)
        : manual_(manual)
        , counting_(manual) {
        Services::set<Clock>(std::shared_ptr<Clock>(std::shared_ptr<Clock>(), &counting_));
    }
    ~CountingScope() {
        Services::set<Clock>(std::shared_ptr<Clock>(std::shared_ptr<Clock>(), &manual_));
    }
    const CountingClock* operator->() const { return &counting_; }

private:
    ManualClock& manual_;
    CountingClock counting_;
};

struct StatusText {
    QString text;
    bool rich = false;
};

void show(DeviceController* screen, const StatusText& message) {
    if (message.rich)
        screen->changeUserAttributedMessage(message.text);
    else
        screen->changeUserMessage(message.text);
}

const StatusText kShort{QStringLiteral("Inserte o deslice la tarjeta en el lector")};
const StatusText kShortRich{QStringLiteral("Inserte o deslice la <b>tarjeta</b>")};
const StatusText kLong{QStringLiteral("Por favor, enciende el lector y aguarda unos instantes. "
                                      "Si no enciende, conecta el cargador y prueba otra vez. "
                                      "Luego vuelve a esta pantalla.")};
const StatusText kLongRich{
    QStringLiteral("<p>Por favor, <b>enciende el lector</b></p><p>y aguarda "
                   "unos instantes.</p><p>Luego vuelve a esta pantalla.</p>")};

} // namespace

// A status text that comes while the one before still fades (the reader's card wait timing out
// and starting again) takes its place: the label fades out once and in once, with the latest
// text, and the panel heads from where it stands to the latest text's height, without first
// jumping to the superseded one's.
TEST_F(DeviceFixture, AStatusTextWhileTheLastStillFadesTakesItsPlace) {
    struct Case {
        const char* name;
        StatusText first;
        StatusText latest;
    };
    const Case cases[] = {
        {"plain then plain", kLong, kShort},
        {"plain then rich", kLong, kShortRich},
        {"rich then plain", kLongRich, kShort},
        {"rich then rich", kLongRich, kShortRich},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceController* screen = open(swipedSale(9));
        QLabel* message = screen->userMessage();
        QWidget* panel = screen->translucent();
        // The latest text alone first: the height the panel is to end at.
        show(screen, c.latest);
        settle(5);
        const double latestHeight = screen->translucentHeight();
        ASSERT_EQ(panel->maximumHeight(), int(latestHeight));
        ASSERT_EQ(View::alpha(message), 1.0);

        CountingScope counting(clock.clock());
        show(screen, c.first);
        ASSERT_GT(screen->translucentHeight(), latestHeight);
        stepClock(clock.clock(), 50);
        const int standing = panel->maximumHeight();
        show(screen, c.latest);
        int tallest = standing;
        QStringList shown;
        for (int ms = 0; ms < 1500; ms += 10) {
            stepClock(clock.clock(), 10);
            tallest = std::max(tallest, panel->maximumHeight());
            if (View::alpha(message) > 0 && (shown.isEmpty() || shown.last() != message->text()))
                shown << message->text();
        }
        EXPECT_EQ(counting->animationsOf(message), 2) << "one fade-out, one fade-in";
        EXPECT_EQ(shown.last(), c.latest.text);
        EXPECT_FALSE(shown.contains(c.first.text));
        EXPECT_EQ(message->textFormat(), c.latest.rich ? Qt::RichText : Qt::PlainText);
        EXPECT_EQ(View::alpha(message), 1.0);
        EXPECT_EQ(screen->translucentHeight(), latestHeight);
        EXPECT_EQ(panel->maximumHeight(), int(latestHeight));
        EXPECT_LE(tallest, std::max(standing, int(latestHeight)));
        closeWindow();
    }
}

// The same text again while it fades, or at the height the panel already has, starts nothing
// more: one fade of the label, no change of the panel's height.
TEST_F(DeviceFixture, TheSameStatusTextAgainStartsNothingMore) {
    DeviceController* screen = open(swipedSale(9));
    QLabel* message = screen->userMessage();
    QWidget* panel = screen->translucent();
    show(screen, kShort);
    settle(5);
    const int height = panel->maximumHeight();
    {
        CountingScope counting(clock.clock());
        show(screen, kLong);
        stepClock(clock.clock(), 50);
        show(screen, kLong);
        settle(5);
        EXPECT_EQ(counting->animationsOf(message), 2);
        EXPECT_EQ(counting->animationsOf(panel), 1);
        EXPECT_EQ(message->text(), kLong.text);
    }
    {
        CountingScope counting(clock.clock());
        show(screen, kShort);
        settle(5);
        EXPECT_EQ(panel->maximumHeight(), height);
        show(screen, kShort);
        settle(5);
        EXPECT_EQ(counting->animationsOf(panel), 1);
        EXPECT_EQ(message->text(), kShort.text);
        EXPECT_EQ(panel->maximumHeight(), height);
    }
}
