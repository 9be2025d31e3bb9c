#pragma once

#include <QWidget>

#include <memory>

class QLineEdit;
class QPlainTextEdit;
class SimulatedCardPanel;

// The demo host's window: starts the SDK with an API key and a token, then runs charges,
// refunds, settings and the operations without screens, showing each completion. It is the
// demo's main window: closing it quits the demo, unless a screen writes to the back end.
class DemoWindow : public QWidget {
    Q_OBJECT
public:
    explicit DemoWindow(QWidget* parent = nullptr);
    ~DemoWindow() override;

    void setApiKey(const QString& apiKey);
    void setToken(const QString& token);
    // The simulated reader's card panel, beside the window; null with a real reader.
    SimulatedCardPanel* cardPanel() const { return cardPanel_.get(); }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void start();
    void charge();
    void refund();
    void settings();
    void showCardPanel();
    void showCompletion(const QString& operation, const QVariantMap& result, bool success);
    // Runs an SDK call; a misuse assertion is shown instead of ending the demo.
    void guarded(const QString& operation, const std::function<void()>& call);

    QLineEdit* apiKey_;
    QLineEdit* token_;
    QLineEdit* amount_;
    QLineEdit* currency_;
    QLineEdit* bins_;
    QLineEdit* reference_;
    QLineEdit* operationId_;
    QLineEdit* email_;
    QPlainTextEdit* log_;
    // A window of its own: the SDK's sheets are modal to this window, not to the panel.
    std::unique_ptr<SimulatedCardPanel> cardPanel_;
};
