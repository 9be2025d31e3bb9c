#pragma once

#include "platform/ui/Dialogs.h"
#include "platform/ui/Services.h"
#include "platform/ui/ViewController.h"

#include <QImage>
#include <functional>
#include <memory>

namespace PictureSourceSheet {

// The choice of a picture for a screen. Without a camera the photo library opens at once and
// nothing is returned. With one, an action sheet offering the library ("selectFromAlbum") and
// the camera ("takePicture") is returned for the screen to finish (its own actions, "cancel")
// and present. The picture, or a null image when the picker closed without one, goes to chosen;
// nothing is opened once the screen is gone.
SystemAlert* offer(ViewController* screen, const std::shared_ptr<ImageSource>& source,
                   bool hasCamera, std::function<void(const QImage&)> chosen);

} // namespace PictureSourceSheet
