#pragma once

#include "model/Product.h"
#include "platform/ui/ImageView.h"
#include "ui_kit/CustomActivityView/CustomActivitySpinnerView.h"
#include "ui_kit/ImageDownloader.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <memory>

// The parts both line editors' scenes share: the line's picture or letter avatar, and the
// scene's digit buttons ("digit0" to "digit9", "eraseButton", "resetButton").
namespace LineEditorScene {

// Width of the editors' column on a pad; a phone's column is the screen's width.
inline constexpr int kPadColumnWidth = 540;

// A picture view clipped to a rounded rectangle, with an optional line around it. The picture
// fills the view keeping its proportions.
class RoundPictureView : public ImageView {
public:
    explicit RoundPictureView(QWidget* parent = nullptr);
    qreal cornerRadius() const { return radius_; }
    void setCornerRadius(qreal radius);
    QColor borderColor() const { return borderColor_; }
    qreal borderWidth() const { return borderWidth_; }
    void setBorder(const QColor& colour, qreal width);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal radius_ = 0;
    QColor borderColor_;
    qreal borderWidth_ = 0;
};

// The picture views, stacked in a holder of the frame's size: the frame, and inside it the
// picture and the avatar (side points square); the spinner over their centre.
struct Picture {
    QWidget* holder = nullptr;
    RoundPictureView* itemPicture = nullptr;
    QLabel* itemPictureBorder = nullptr;
    QLabel* itemNoPicture = nullptr;
    CustomActivitySpinnerView* loading = nullptr;
};

// Makes the picture views (side points square) in the parent.
Picture makePicture(QWidget* parent, int side);
// The same, added to the column as a horizontally centred row.
Picture addCentredPicture(QVBoxLayout* column, QWidget* parent, int side);

// Shows the product's picture held in memory: the spinner stopped, the avatar hidden, the frame
// shown or hidden. False when the product holds none.
bool showHeldPicture(const Product& product, const Picture& views, bool showBorder);
// Starts loading the product's picture address into the picture view, the delegate told of the
// outcome; the frame is handed over when given. The avatar is hidden and the picture view shown
// while it loads. Null when the product has no address.
std::unique_ptr<ImageDownloader> downloadPicture(const Product& product, const Picture& views,
                                                 ImageDownloaderDelegate* delegate,
                                                 bool withBorder);
// Shows the letter avatar of the name's first character (an empty name gives a bare disc) with
// the corner radius; the picture and its frame are hidden.
void showAvatar(const Product& product, const Picture& views, qreal radius);

// The scene's digit buttons in a grid: 1-9, then reset, 0, erase; the keys grow with the room
// the grid is given. A digit button sends its title.
QWidget* makeDigitButtons(QWidget* parent, std::function<void(QPushButton*)> digit,
                          std::function<void()> erase, std::function<void()> reset);

// The editor's column in the screen's root: edge to edge on a phone, kPadColumnWidth wide and
// centred on a pad. The content's margins are the column's.
QVBoxLayout* editorColumn(QWidget* root, bool pad, const QMargins& margins);

} // namespace LineEditorScene
