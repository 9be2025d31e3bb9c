#pragma once

#include "platform/ui/ViewController.h"
#include "ui_kit/CustomActivityView/CustomActivitySpinnerView.h"
#include "ui_kit/ImageDownloader.h"

class ImageView;
class QLabel;
class QPushButton;

// Congratulates the merchant once signup is complete and shows the user's picture in its
// frame, loading it from its address when it is not in memory yet, with the stamp under it.
// Outlets by objectName: "titleBar", "picture", "pictureBorder", "loading" (the spinner handed
// to the picture's download, stopped and hidden), "stamp", "headerTitle", "headerText",
// "continueButton".
class SignupCompletedController : public ViewController, public ImageDownloaderDelegate {
    Q_OBJECT
public:
    explicit SignupCompletedController(QObject* parent = nullptr);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    int supportedInterfaceOrientations() const override { return 2; }

    // Continue: the first-run setup when a session is loaded, else back to the login screen.
    void continueTapped();

    void downloadDidFinishDownloading(ImageDownloader* downloader) override;

protected:
    QWidget* loadView() override;

private:
    QLabel* titleBar_ = nullptr;
    QLabel* headerTitle_ = nullptr;
    QLabel* headerText_ = nullptr;
    QPushButton* continueButton_ = nullptr;
    ImageView* picture_ = nullptr;
    QLabel* pictureBorder_ = nullptr;
    CustomActivitySpinnerView* loading_ = nullptr;
    ImageView* stamp_ = nullptr;
};
