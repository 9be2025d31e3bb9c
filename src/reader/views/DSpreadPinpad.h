#pragma once

#include "reader/views/DSpreadView.h"
#include "ui_kit/DelayedCalls.h"

#include <QLabel>
#include <QPointer>
#include <QRect>
#include <QWidget>

class ViewAnimation;
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"

// The animated picture of the pinpad reader on the card-reading screen: searching, Bluetooth
// off, not connected, or connected and waiting for a card (a chip card slides into the reader
// and a magnetic card swipes past it, over and over, until a card is presented).
//
// The subviews are found by objectName: "reader", "readerFront", "cardChip", "cardSwipe",
// "noConnection" (the status badge), "lowBatteryView", "lowBatteryTitle",
// "lowBatteryDescription". Every animation and delayed start runs on the Clock; a loop step
// that checks the window goes on only while the view is shown. All of them wait, where they
// stand, while the window is hidden, minimised or covered (OutOfSight).
//
// The cards wait and pass beyond the view's edges; the view cuts what lies outside it. The
// picture is laid out for a view kPictureWidth wide or wider: a narrower view shows it scaled
// down to its width, the pictures smaller and every place the same in the picture.
class DSpreadPinpad : public QWidget, public DSpreadView {
    Q_OBJECT
public:
    // Durations of the picture's steps, in milliseconds.
    static constexpr int kBadgeMs = 350;
    static constexpr int kBadgeHoldMs = 1000;
    static constexpr int kLoopPauseMs = 500;
    // The picture moves a step at most every kFrameMs: 30 steps a second.
    static constexpr int kFrameMs = 33;
    // The narrowest view the picture is shown in at its own size.
    static constexpr int kPictureWidth = 320;

    explicit DSpreadPinpad(QWidget* parent = nullptr);
    ~DSpreadPinpad() override;

    QWidget* widget() override { return this; }
    void connectDevice() override;
    void startSearching() override;
    void bluetoothTurnedOn() override;
    void bluetoothOff() override;
    void deviceDisconnected() override;
    void deviceConnected() override;
    void startAnimations() override;
    void stopAnimations() override;
    void cardPresented(bool chip) override;
    void restartAnimations() override;
    QImage swipeIcon() override;
    AlertController*
    connectionErrorAlertControllerWithActionHandler(AlertAction::Handler handler) override;

    // Ends the searching loop after its current pass.
    void searchComplete();
    // Fills the low-battery panel and returns it; the host places and shows it.
    QWidget* lowBatteryWithTitle(const QString& title, const QString& description);
    // The image turned a quarter turn, clockwise or not.
    static QImage rotateImage(const QImage& image, bool clockwise);

    // Places the reader, the cards and the badge for the view's size.
    virtual void initialReaderPosition();
    void searchingAnimation();
    void bluetoothOffAnimation();
    void animateReader();
    virtual void animateCard();

    // Geometry helpers (single precision, as laid out for a 320-point-wide view).
    float getScreenXCenterForFrame(const QRect& frame) const;
    // W - 320 + value in the picture: a value laid out for a 320-point-wide view, kept at the
    // same distance from the right edge.
    virtual float XPositionForFrame(const QRect& frame, float value) const;
    virtual float YPositionForFrame(const QRect& frame, float value) const;

    QRect connectedReaderFrame() const { return connectedReaderFrame_; }
    QRect disconnectedReaderFrame() const { return disconnectedReaderFrame_; }

    bool deviceIsConnected() const { return deviceIsConnected_; }
    void setDeviceIsConnected(bool value) { deviceIsConnected_ = value; }
    bool chipCardWasPresented() const { return chipCardWasPresented_; }
    void setChipCardWasPresented(bool value) { chipCardWasPresented_ = value; }
    bool swipeCardWasPresented() const { return swipeCardWasPresented_; }
    void setSwipeCardWasPresented(bool value) { swipeCardWasPresented_ = value; }
    bool isChipCard() const { return isChipCard_; }
    void setIsChipCard(bool value) { isChipCard_ = value; }
    bool readerAnimated() const { return readerAnimated_; }
    void setReaderAnimated(bool value) { readerAnimated_ = value; }
    bool cardAnimated() const { return cardAnimated_; }
    void setCardAnimated(bool value) { cardAnimated_ = value; }
    bool bluetoothEnabled() const { return bluetoothEnabled_; }
    void setBluetoothEnabled(bool value) { bluetoothEnabled_ = value; }
    bool searchingDevice() const { return searchingDevice_; }
    void setSearchingDevice(bool value) { searchingDevice_ = value; }
    // A connection-error screen whose view stopAnimations() takes away; nothing sets it today.
    ViewController* connectionErrorViewController() const { return connectionErrorViewController_; }
    void setConnectionErrorViewController(ViewController* controller);

    ImageView* cardChip() const { return cardChip_; }
    ImageView* cardSwipe() const { return cardSwipe_; }
    ImageView* reader() const { return reader_; }
    ImageView* noConnection() const { return noConnection_; }
    ImageView* readerFront() const { return readerFront_; }
    QWidget* lowBatteryView() const { return lowBatteryView_; }
    QLabel* lowBatteryTitle() const { return lowBatteryTitle_; }
    QLabel* lowBatteryDescription() const { return lowBatteryDescription_; }

    // Delayed starts of the loops still pending ("animateCard", "animateReader").
    int pendingDelayedCalls(const QString& name) const { return delayed_.pending(name); }

    // The support number the help alert gives.
    static QString supportPhoneNumber();

protected:
    // The pictures the view is built with: the reader, its top part and the two cards.
    struct Pictures {
        QString reader;
        QString readerFront;
        QString cardChip;
        QString cardSwipe;
        QSize readerSize;
        QSize chipSize;
        QSize swipeSize;
    };
    DSpreadPinpad(QWidget* parent, const Pictures& pictures);

    enum class BadgeLoop { Searching, BluetoothOff, Reader };
    void badgeLoop(BadgeLoop loop);
    // What phase 1 of a badge pass changes besides the badge's alpha.
    virtual void badgeAppearChanges(ViewAnimation& animation);
    // The end of a card pass's swipe phase: the next pass, or back to the reader loop.
    void cardPassEnded();
    // After the chip phase: the chip card reset; true when the loop returns to the reader loop.
    bool chipPhaseEndsLoop();
    // The fade-out, reset and fade-in of restartAnimations(): which views fade.
    virtual QList<QWidget*> restartFadeOutViews() const;
    virtual QList<QWidget*> restartFadeInViews() const;
    virtual QString helpActionTitle() const;
    virtual QString swipeIconName() const;
    void performAfterDelay(const QString& name, void (DSpreadPinpad::*call)(), int delayMs);
    // An animation of the picture, at its own frame rate.
    static ViewAnimation pictureAnimation();
    bool inWindow() const;
    void setBadgeImage(const QString& name);
    // The view left its window: everything stops.
    bool event(QEvent* event) override;
    // The pictures keep their places relative to the view's new size, running animations too.
    void resizeEvent(QResizeEvent* event) override;

    QPointer<ImageView> cardChip_;
    QPointer<ImageView> cardSwipe_;
    QPointer<ImageView> reader_;
    QPointer<ImageView> noConnection_;
    QPointer<ImageView> readerFront_;
    QPointer<QWidget> lowBatteryView_;
    QPointer<QLabel> lowBatteryTitle_;
    QPointer<QLabel> lowBatteryDescription_;
    QRect connectedReaderFrame_;
    QRect disconnectedReaderFrame_;
    // The size the pictures were last placed for, and the picture's scale then.
    QSize placedSize_;
    float placedScale_ = 1.0f;
    // Where the reader is (or is on its way to): centred, connected, or connected and moved
    // sideways for the chip card.
    enum class ReaderPlace { Centred, Connected, Shifted };
    ReaderPlace readerPlace_ = ReaderPlace::Centred;

private:
    void buildSubviews(const Pictures& pictures);
    // The view's points to one point of the picture: 1 in a view kPictureWidth wide or wider,
    // less in a narrower one.
    float pictureScale() const;
    // A length of the picture in the view's points.
    float scaled(float length) const { return length * pictureScale(); }
    // The pictures at their sizes for the picture's scale, each where it stands.
    void fitPictures();
    // The picture placed for the size it was last placed at comes to the view's scale: every
    // picture, and the frames its animations run between, scaled to it.
    void rescalePlacedPicture();
    // The reader's connected and disconnected frames for the view's size.
    void placeReaderFrames();
    // Where the chip card stops: W - chip width - 10, its left edge on the centre line of the
    // reader moved sideways.
    float chipStopX() const;
    // The reader moved sideways from its connected place, its centre line on the chip card's
    // stop.
    QRect shiftedReaderFrame() const;
    // The swipe card's height in the view as it passes.
    float swipeCardY() const;
    // Where the chip card waits to slide into the reader: just beyond the right edge (W + 10).
    float chipStartX() const;
    // Where the swipe card's pass starts and ends: just beyond the left edge and the right one.
    float swipeStartX() const;
    float swipeEndX() const;

    bool deviceIsConnected_ = false;
    bool chipCardWasPresented_ = false;
    bool swipeCardWasPresented_ = false;
    bool isChipCard_ = false;
    bool readerAnimated_ = false;
    bool cardAnimated_ = false;
    bool bluetoothEnabled_ = false;
    bool searchingDevice_ = false;
    QPointer<ViewController> connectionErrorViewController_;
    // The pictures' own sizes, shown at them in a view kPictureWidth wide or wider.
    Pictures pictures_;
    DelayedCalls delayed_{this};
};
