#include "LayoutFixture.h"

#include "payment/card_reading/DeviceController.h"
#include "payment/card_reading/DeviceSelector.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"
#include "reader/ReaderScreens.h"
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

// The card pictures of the reader's illustration stand whole inside the window and inside the
// illustration (either would cut them) through a whole pass of the card loop, at the phones'
// sizes and the demo's sheet; both cards are seen sliding.
TEST_F(CutOrCovered, TheCardsStayInsideTheWindowThroughTheirSlides) {
    for (const QSize size : {QSize(320, 480), QSize(375, 667), QSize(640, 560)}) {
        const std::string name =
            QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString();
        SCOPED_TRACE(name);
        std::unique_ptr<Window> window;
        openCardReading(window, size);
        QWidget* shown = window->widget();
        auto* pinpad = shown->findChild<QWidget*>(QStringLiteral("DSpreadPinpad"));
        ASSERT_NE(pinpad, nullptr);
        QHash<QString, QSet<int>> placesSeen;
        // A pass: the reader's moves, the chip card in and out, the swipe, the pause; 25 ms frames.
        for (int ms = 0; ms <= 8000; ms += 25) {
            stepClock(clock(), 25);
            const QRect bounds =
                shown->rect() & QRect(pinpad->mapTo(shown, QPoint(0, 0)), pinpad->size());
            for (const char* card : {"cardChip", "cardSwipe"}) {
                auto* picture = pinpad->findChild<QWidget*>(QLatin1String(card));
                ASSERT_NE(picture, nullptr) << card;
                if (!picture->isVisibleTo(shown) || View::alpha(picture) <= 0)
                    continue;
                const QRect frame(picture->mapTo(shown, QPoint(0, 0)), picture->size());
                EXPECT_TRUE(bounds.contains(frame))
                    << card << " at " << ms << " ms: (" << frame.x() << ", " << frame.y() << ", "
                    << frame.width() << ", " << frame.height() << ") in " << bounds.width() << "x"
                    << bounds.height();
                placesSeen[QLatin1String(card)].insert(frame.x());
            }
            if (ms == 2600)
                shown->grab().save(areaScreenshotPath(QStringLiteral("layout"),
                                                      ("card_sliding_" + name + ".png").c_str()));
        }
        EXPECT_GT(placesSeen.value("cardChip").size(), 2);
        EXPECT_GT(placesSeen.value("cardSwipe").size(), 2);
        close(std::move(window));
    }
}

} // namespace
} // namespace layouttest
