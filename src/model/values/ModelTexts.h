#pragma once

#include <QString>
#include <functional>

// Presents the model's plain alerts (title, message, one button). The library installs one
// that shows the toolkit's plain alert over the key window's top screen.
class ModelAlertService {
public:
    virtual ~ModelAlertService() = default;
    virtual void showAlert(const QString& title, const QString& message, const QString& button) = 0;
};

// The texts and plain alerts the model classes show. Texts come from the text table; alerts go
// to the ModelAlertService in force, which tests can replace to read them.
class ModelTexts {
public:
    // The text of a key in a section, in the application language.
    static QString textForFile(const QString& file, const QString& key);

    using AlertPresenter =
        std::function<void(const QString& title, const QString& message, const QString& button)>;
    // Shows a plain alert through the current presenter.
    static void showAlert(const QString& title, const QString& message, const QString& button);
    // Replaces the presenter; an empty one restores the default (the ModelAlertService in force,
    // or a console line when there is none).
    static void setAlertPresenter(AlertPresenter presenter);
};
