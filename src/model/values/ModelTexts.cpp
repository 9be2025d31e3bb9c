#include "model/values/ModelTexts.h"

#include "platform/core/Logging.h"
#include "platform/core/ServiceRegistry.h"
#include "texts/Language.h"

namespace {
ModelTexts::AlertPresenter& presenter() {
    static ModelTexts::AlertPresenter current;
    return current;
}
} // namespace

QString ModelTexts::textForFile(const QString& file, const QString& key) {
    return Language::textForFile(file, key);
}

void ModelTexts::showAlert(const QString& title, const QString& message, const QString& button) {
    if (presenter()) {
        presenter()(title, message, button);
        return;
    }
    if (auto service = Services::get<ModelAlertService>()) {
        service->showAlert(title, message, button);
        return;
    }
    Logging::info(tarvelloModel, QStringLiteral("Alert: %1 %2").arg(title, message));
}

void ModelTexts::setAlertPresenter(AlertPresenter presenter_) {
    presenter() = std::move(presenter_);
}
