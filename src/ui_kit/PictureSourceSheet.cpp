#include "ui_kit/PictureSourceSheet.h"

#include "ui_kit/UIKitSupport.h"

#include <QPointer>

namespace PictureSourceSheet {

SystemAlert* offer(ViewController* screen, const std::shared_ptr<ImageSource>& source,
                   bool hasCamera, std::function<void(const QImage&)> chosen) {
    if (!hasCamera) {
        source->pickImage(screen->view(), std::move(chosen));
        return nullptr;
    }
    QPointer<ViewController> self(screen);
    auto* sheet = SystemAlert::alertControllerWithTitle(QString(), QString(),
                                                        SystemAlert::Style::ActionSheet);
    sheet->addAction(
        UIKitSupport::text(QStringLiteral("GlobalTexts"), QStringLiteral("selectFromAlbum")),
        SystemAlertAction::Default, [self, source, chosen](SystemAlertAction*) {
            if (self)
                source->pickImage(self->view(), chosen);
        });
    sheet->addAction(
        UIKitSupport::text(QStringLiteral("GlobalTexts"), QStringLiteral("takePicture")),
        SystemAlertAction::Default, [self, source, chosen](SystemAlertAction*) {
            if (self)
                source->takePicture(self->view(), chosen);
        });
    return sheet;
}

} // namespace PictureSourceSheet
