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

// Shows a line's product picture in the picture views and owns its download: the picture the
// product holds, else its address loaded (the frame shown with the loaded picture when
// `framed`), else the letter avatar of its name's first character (an empty name gives a bare
// disc) with the avatar radius. A failed load leaves the area as it is: no avatar is drawn.
class PictureLoader : public ImageDownloaderDelegate {
public:
    void show(const Product& product, const Picture& views, bool framed, qreal avatarRadius);
    // The product picture's downloader; null when the picture was not downloaded.
    ImageDownloader* downloader() const { return downloader_.get(); }

    void downloadDidFinishDownloading(ImageDownloader* downloader) override;
    void download(ImageDownloader* downloader, const std::optional<TarvelloError>& error) override;

private:
    Picture views_;
    bool framed_ = false;
    std::unique_ptr<ImageDownloader> downloader_;
};

// The scene's digit buttons in a grid: 1-9, then reset, 0, erase; the keys grow with the room
// the grid is given. A digit button sends its title.
QWidget* makeDigitButtons(QWidget* parent, std::function<void(QPushButton*)> digit,
                          std::function<void()> erase, std::function<void()> reset);

// The editor's column in the screen's root: edge to edge on a phone, kPadColumnWidth wide and
// centred on a pad. The content's margins are the column's.
QVBoxLayout* editorColumn(QWidget* root, bool pad, const QMargins& margins);

} // namespace LineEditorScene
