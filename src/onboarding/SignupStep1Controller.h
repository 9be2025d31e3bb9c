#pragma once

#include "onboarding/SignupFormController.h"

#include <QImage>
#include <QPointer>

class QLabel;
class QPushButton;
class SystemAlert;

// Signup, first step: names, e-mail, password and its confirmation, an optional picture.
class SignupStep1Controller : public SignupFormController {
    Q_OBJECT
public:
    explicit SignupStep1Controller(QObject* parent = nullptr);

    void viewWillAppear(bool animated) override;
    void nextStep() override;
    // Picks a picture through the image source, first asking album or camera where the device
    // has a camera; the picture is only shown here.
    void addPicture();
    // The album-or-camera sheet while it is up.
    SystemAlert* cameraActionSheet() const { return cameraActionSheet_; }
    // The picked picture as shown, 400 x 400; null before one is picked.
    QImage userPicture() const { return userPicture_; }

protected:
    QWidget* loadView() override;
    int offsetForField(TextField* field) const override;
    bool submitsOnReturn(TextField* field) const override;

private:
    TextField* firstName_ = nullptr;
    TextField* lastName_ = nullptr;
    TextField* emailAddress_ = nullptr;
    TextField* password_ = nullptr;
    TextField* confirmPassword_ = nullptr;
    QLabel* headerLabel_ = nullptr;
    QPushButton* userPictureButton_ = nullptr;
    QLabel* userPictureImageView_ = nullptr;
    QLabel* userPictureFrame_ = nullptr;
    QPointer<SystemAlert> cameraActionSheet_;
    QImage userPicture_;

    // The album at once without a camera, else the sheet of album, camera and cancel.
    void offerPicture(bool hasCamera);
    void pictureChosen(const QImage& image);
    void showPicture(const QImage& scaled);
};
