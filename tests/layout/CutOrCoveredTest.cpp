#include "LayoutFixture.h"

#include "payment/card_reading/DeviceController.h"
#include "payment/card_reading/DeviceSelector.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"
#include "reader/ReaderScreens.h"
#include "reader/views/DSpreadPinpad.h"
#include "support/SandboxBackEnd.h"

#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSet>

namespace layouttest {
namespace {

// The screen sizes of these checks: the phones and the demo host's window.
const QList<QSize> kSizes{QSize(320, 568), QSize(375, 667), QSize(640, 560)};

// Where a centred label's text stands in the label's parent, as wide as the text.
QRect textInParent(const QLabel* label) {
    const int width = QFontMetrics(label->font()).horizontalAdvance(label->text());
    const QRect frame = label->geometry();
    return QRect(frame.x() + (frame.width() - width) / 2, frame.y(), width, frame.height());
}

// How much of the label's text its parent shows, in points across.
int shownWidth(const QLabel* label) {
    return (textInParent(label) & label->parentWidget()->rect()).width();
}

// Pixels of `a` and `b` inside `rect` that differ by more than a rounding.
int differingPixels(const QImage& a, const QImage& b, const QRect& rect) {
    int differing = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            if (std::abs(p.red() - q.red()) > 2 || std::abs(p.green() - q.green()) > 2 ||
                std::abs(p.blue() - q.blue()) > 2)
                ++differing;
        }
    return differing;
}

class CutOrCovered : public LayoutTest {
protected:
    // The card-reading screen in a window of the size, its reader connected.
    DeviceController* openCardReading(std::unique_ptr<Window>& window, QSize size) {
        // The reader's illustration, as the SDK's screens have it, whichever test runs first.
        ReaderScreens::registerScreens();
        Device::current().setScreenSize(size);
        window = std::make_unique<Window>();
        window->widget()->resize(size);
        window->makeKeyAndVisible();
        auto* screen = new DeviceController();
        screen->setSale(LayoutWorld::newSale());
        show(*window, screen, false);
        for (int i = 0; i < 20 && screen->currentDeviceName().isEmpty(); ++i) {
            world->reader->flushFinders();
            settle(1);
            stepClock(clock(), 200);
        }
        EXPECT_FALSE(screen->currentDeviceName().isEmpty());
        return screen;
    }
    void TearDown() override {
        Device::current().setScreenSize(QSize());
        LayoutTest::TearDown();
    }
};

// The reader picker's header, "Lectores" and its spinner, shows nothing of the card-reading
// screen below the sheet (the reader's picture, the card going in and out of it): the header
// looks the same with that screen's own views hidden.
TEST_F(CutOrCovered, ReaderPickerHeaderShowsNothingOfTheScreenBelow) {
    for (const QSize size : kSizes) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        std::unique_ptr<Window> window;
        DeviceController* screen = openCardReading(window, size);
        screen->outlet<QPushButton>("selectedDeviceView")->click();
        // The sheet slides up while the reader's picture goes on moving.
        for (int i = 0; i < 20; ++i) {
            settle(1);
            stepClock(clock(), 200);
        }
        DeviceSelector* sheet = screen->selectorSheet();
        ASSERT_NE(sheet, nullptr);
        QWidget* container = sheet->view()->findChild<QWidget*>(QStringLiteral("containerView"));
        auto* table = sheet->outlet<TableView>("tableView");
        ASSERT_TRUE(container && table);
        QWidget* shown = window->widget();
        const QRect header(container->mapTo(shown, QPoint(0, 0)),
                           QSize(container->width(), table->y()));
        const QImage seen = shown->grab().toImage();
        const auto views =
            screen->view()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        for (QWidget* view : views)
            if (view != sheet->view())
                view->hide();
        const QImage alone = shown->grab().toImage();
        if (size == QSize(640, 560))
            seen.save(areaScreenshotPath(QStringLiteral("layout"), "reader_picker_640x560.png"));
        EXPECT_EQ(differingPixels(seen, alone, header), 0);
        close(std::move(window));
    }
}

// The approval text slides in from beyond the left edge: nothing of it shows before it slides,
// then it comes in a step at a time and stands whole in the middle. The text it replaces has
// left beyond the right edge by then.
TEST_F(CutOrCovered, ApprovalTextSlidesInFromBeyondTheEdge) {
    for (const QSize size : kSizes) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        std::unique_ptr<Window> window;
        DeviceController* screen = openCardReading(window, size);
        screen->processingCard();
        // The overlay fades in before the approval shows on it.
        stepClock(clock(), 2000);
        settle();
        auto* caption =
            qobject_cast<QLabel*>(View::viewWithTag(screen->view(), DeviceController::kCaptionTag));
        ASSERT_NE(caption, nullptr);
        const QString processing = caption->text();
        screen->paymentApproved();
        // 25 ms frames: the caption leaves in 175 ms, and comes back in 175 ms more.
        int before = -1;
        for (int ms = 25; ms <= 350; ms += 25) {
            clock().advance(25);
            SCOPED_TRACE(ms);
            if (caption->text() == processing) // still leaving
                continue;
            const int shown = shownWidth(caption);
            if (before < 0) {
                EXPECT_EQ(shown, 0) << caption->text().toStdString();
            }
            EXPECT_GE(shown, before);
            before = shown;
        }
        EXPECT_EQ(textInParent(caption) & caption->parentWidget()->rect(), textInParent(caption))
            << caption->text().toStdString();
        EXPECT_EQ(caption->x(), 0);
        close(std::move(window));
    }
}

// The cards of the reader's illustration come from beyond the picture's edges and pass out
// beyond them: the picture cuts them there, so nothing of them shows over the screen around it,
// at the phones' sizes, the demo's sheet and a window narrower than the picture, which shows the
// picture scaled down to its width (the reader stands inside it). Both cards are seen sliding.
TEST_F(CutOrCovered, TheCardsShowOnlyInsideTheReaderPicture) {
    for (const QSize size : {QSize(320, 480), QSize(375, 667), QSize(640, 560), QSize(240, 427)}) {
        const std::string name =
            QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString();
        SCOPED_TRACE(name);
        std::unique_ptr<Window> window;
        openCardReading(window, size);
        QWidget* shown = window->widget();
        auto* pinpad = shown->findChild<DSpreadPinpad*>();
        ASSERT_NE(pinpad, nullptr);
        const QRect picture(pinpad->mapTo(shown, QPoint(0, 0)), pinpad->size());
        EXPECT_TRUE(shown->rect().contains(picture));
        EXPECT_EQ(pinpad->reader()->width(), qRound(130 * std::min(1.0, size.width() / 320.0)));
        // The screen around the picture.
        const QList<QRect> around{
            QRect(0, 0, shown->width(), picture.top()),
            QRect(0, picture.bottom() + 1, shown->width(), shown->height() - picture.bottom() - 1),
            QRect(0, picture.top(), picture.left(), picture.height()),
            QRect(picture.right() + 1, picture.top(), shown->width() - picture.right() - 1,
                  picture.height())};
        QHash<QString, QSet<int>> placesSeen;
        QSet<QString> cameFromBeyond, seenAcrossTheEdge, halfInShot;
        // A pass: the reader's moves, the chip card in and out, the swipe, the pause; 25 ms frames.
        for (int ms = 0; ms <= 8000; ms += 25) {
            stepClock(clock(), 25);
            const QRect reader = pinpad->reader()->geometry();
            EXPECT_TRUE(reader.left() >= 0 && reader.right() < pinpad->width())
                << ms << " ms: reader " << reader.x() << " to " << reader.right();
            for (ImageView* card : {pinpad->cardChip(), pinpad->cardSwipe()}) {
                const QString which = card->objectName();
                if (!card->isVisibleTo(shown) || View::alpha(card) <= 0)
                    continue;
                const QRect frame = card->geometry();
                placesSeen[which].insert(frame.x());
                if (!frame.intersects(pinpad->rect()))
                    cameFromBeyond << which;
                if (!halfInShot.contains(which) && !pinpad->rect().contains(frame) &&
                    pinpad->rect().contains(frame.center())) {
                    halfInShot << which;
                    shown->grab().save(areaScreenshotPath(
                        QStringLiteral("layout"),
                        QStringLiteral("%1_half_in_%2.png").arg(which, name.c_str())));
                }
                if (seenAcrossTheEdge.contains(which) || pinpad->rect().contains(frame) ||
                    !frame.intersects(pinpad->rect()))
                    continue;
                // Standing across the picture's edge: what shows of it is inside the picture.
                seenAcrossTheEdge << which;
                const QImage seen = shown->grab().toImage();
                card->hide();
                const QImage alone = shown->grab().toImage();
                card->show();
                for (const QRect& rect : around)
                    EXPECT_EQ(differingPixels(seen, alone, rect), 0) << which.toStdString();
                EXPECT_GT(differingPixels(seen, alone, picture), 0) << which.toStdString();
            }
        }
        EXPECT_EQ(cameFromBeyond, (QSet<QString>{"cardChip", "cardSwipe"}));
        EXPECT_EQ(seenAcrossTheEdge, (QSet<QString>{"cardChip", "cardSwipe"}));
        EXPECT_GT(placesSeen.value("cardChip").size(), 2);
        EXPECT_GT(placesSeen.value("cardSwipe").size(), 2);
        close(std::move(window));
    }
}

} // namespace
} // namespace layouttest
