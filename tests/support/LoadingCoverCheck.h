#pragma once

#include "platform/core/Clock.h"
#include "platform/ui/View.h"
#include "support/SandboxBackEnd.h"
#include "ui_kit/CustomActivityView/ActivityIndicator.h"
#include "ui_kit/CustomActivityView/CustomActivityIndicatorView.h"

#include <QImage>
#include <QLabel>
#include <gtest/gtest.h>

// How far the loading cover over a screen has come, as a person sees it.
enum class CoverStage {
    Starting, // just asked: the caption shows, the spinner has not drawn its arc yet
    Growing,  // drawn about the middle, the screen still showing at its corners
    Whole,    // over the whole screen
};

// The loading cover over the host as its picture shows it now: it takes the host's whole
// rectangle (and the touches) from the start, its spinner and the caption "Cargando" show whole
// in the middle, and its white fills the host (Whole) or not yet its corners.
inline ::testing::AssertionResult loadingCoverShows(QWidget* host, CoverStage stage) {
    QWidget* cover = View::viewWithTag(host, ActivityIndicator::kOverlayTag);
    if (!cover)
        return ::testing::AssertionFailure() << "no loading cover";
    if (cover->geometry() != host->rect())
        return ::testing::AssertionFailure()
               << "the cover takes " << cover->width() << "x" << cover->height() << " at "
               << cover->x() << "," << cover->y() << " of " << host->width() << "x"
               << host->height();
    auto* indicator = cover->findChild<CustomActivityIndicatorView*>();
    QLabel* caption = indicator ? indicator->loadingLabel() : nullptr;
    if (!caption || !caption->isVisibleTo(host) || caption->text() != "Cargando")
        return ::testing::AssertionFailure() << "no \"Cargando\" on the cover";
    const QRect box(indicator->mapTo(host, QPoint(0, 0)), indicator->rect().size());
    const QRect captionArea(caption->mapTo(host, QPoint(0, 0)), caption->size());
    if (!host->rect().contains(box) || !box.contains(captionArea))
        return ::testing::AssertionFailure() << "the spinner or its caption is cut";

    const QImage shown = host->grab().toImage();
    const QColor white(Qt::white);
    int captionInk = 0, spinnerInk = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor pixel = shown.pixelColor(x, y);
            if (pixel == white)
                continue;
            if (captionArea.contains(x, y))
                ++captionInk;
            else
                ++spinnerInk;
        }
    if (captionInk < 20 || (stage != CoverStage::Starting && spinnerInk < 20))
        return ::testing::AssertionFailure()
               << "the caption (" << captionInk << " pixels) or the spinner (" << spinnerInk
               << " pixels) is not drawn";

    // Outside the spinner, the screen's pixels the cover has not reached yet.
    int uncovered = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (!box.contains(x, y) && shown.pixelColor(x, y) != white)
                ++uncovered;
    const QRect inset = host->rect().adjusted(2, 2, -2, -2);
    int cornersShown = 0;
    for (const QPoint corner :
         {inset.topLeft(), inset.topRight(), inset.bottomLeft(), inset.bottomRight()})
        if (shown.pixelColor(corner) != white)
            ++cornersShown;
    if (stage == CoverStage::Whole && uncovered > 0)
        return ::testing::AssertionFailure()
               << uncovered << " pixels of the screen still show around the cover";
    if (stage != CoverStage::Whole && cornersShown == 0)
        return ::testing::AssertionFailure() << "the cover already reaches the corners";
    return ::testing::AssertionSuccess();
}

// The loading cover a screen shows as it asks for its data, on the manual clock: growing from
// the middle right away and half way, its spinner and caption whole, then over the whole
// screen; the last two pictured as <name>_loading_growing.png and <name>_loading.png in the
// area's screenshots.
inline void expectCoverGrows(QWidget* main, ManualClock& clock, const QString& area,
                             const QString& name) {
    EXPECT_TRUE(loadingCoverShows(main, CoverStage::Starting));
    clock.advance(ActivityIndicator::kFadeMs / 2);
    EXPECT_TRUE(loadingCoverShows(main, CoverStage::Growing));
    EXPECT_TRUE(main->grab().save(areaScreenshotPath(area, name + "_loading_growing.png")));
    clock.advance(ActivityIndicator::kFadeMs / 2);
    EXPECT_TRUE(loadingCoverShows(main, CoverStage::Whole));
    EXPECT_TRUE(main->grab().save(areaScreenshotPath(area, name + "_loading.png")));
}
