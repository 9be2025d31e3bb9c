#pragma once

#include "platform/core/Clock.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QVariantMap>

#include <optional>

class QWidget;
class ViewController;

// The paged help card that the settings' "more information" buttons open over the screen's
// window ("helpOverlay", card tag 1000, page scroller tag 10, dots tags 101 to 103,
// "helpCloseButton"): the button's entry of the text table, one page at a time. It fades in,
// slides down, turns its pages on a horizontal drag once shown, and fades out when closed.
class ConfigurationHelpCard : public QObject {
    Q_OBJECT
public:
    // The card goes over the window of the screen's view.
    explicit ConfigurationHelpCard(ViewController& screen);

    // Opens the card of the sender's button, unless a card is open.
    void open(QObject* sender);
    // The next or previous page, while the card is shown.
    void turnPage(bool forward);
    // Slides the page in force in from the side it comes from and sets the dots.
    void redraw(bool forward);
    // Gives back the status bar and fades the card out.
    void close();
    // Removes the card at once, giving back the status bar it hid.
    void remove();

    // From the end of the slide-in until the card is closed.
    bool moreInfoDisplayed() const { return moreInfoDisplayed_; }
    int helpDicPage() const { return helpDicPage_; }
    // The entry shown: "texts" and "images", a page each.
    QVariantMap helpDic() const { return helpDic_; }
    // The card's container over the window while the card is open or closing.
    QWidget* overlay() const { return container_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildPage(QWidget* card, int x);
    void setDots();
    void watchSwipes(QWidget* view);

    ViewController& screen_;
    QVariantMap helpDic_;
    int helpDicPage_ = 0;
    bool moreInfoDisplayed_ = false;
    QPointer<QWidget> container_;
    bool hidStatusBar_ = false;
    bool swipesOn_ = false;
    Clock::Handle pageAnimation_ = 0;
    std::optional<QPointF> swipeStart_;
};
