#pragma once

#include <QWidget>

#include <memory>

class QComboBox;
class QLabel;
class SimulatedReader;

// The demo's simulated cards, the only ones its reader reads: picks a card profile and presents
// it to the simulated reader for one read (a card-reading screen waiting takes it at once, else
// its next card wait), or takes the card away (presented or in the reader), after which the
// reader waits. A window of its own, with no parent: the sheets over the host's window are
// modal to that window only, so the panel takes clicks while the reader waits under a sheet.
class SimulatedCardPanel : public QWidget {
    Q_OBJECT
public:
    explicit SimulatedCardPanel(std::shared_ptr<SimulatedReader> reader);

    // The simulated reader the demo runs with; null with a real reader.
    static std::shared_ptr<SimulatedReader> simulatedReader();

    // Shows the panel beside the window, where the screen has room; shown already, it is only
    // raised.
    void showBeside(const QWidget* window);

private:
    void present();
    void remove();

    std::shared_ptr<SimulatedReader> reader_;
    QComboBox* profiles_;
    QLabel* state_;
};
