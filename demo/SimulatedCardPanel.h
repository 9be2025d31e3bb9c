#pragma once

#include <QGroupBox>

#include <memory>

class QComboBox;
class QLabel;
class SimulatedReader;

// The demo window's simulated cards, the only ones its reader reads: picks a card profile and
// presents it to the simulated reader for one read (a card-reading screen waiting takes it at
// once, else its next card wait), or takes the card away (presented or in the reader), after
// which the reader waits.
class SimulatedCardPanel : public QGroupBox {
    Q_OBJECT
public:
    SimulatedCardPanel(std::shared_ptr<SimulatedReader> reader, QWidget* parent = nullptr);

    // The simulated reader the demo runs with; null with a real reader.
    static std::shared_ptr<SimulatedReader> simulatedReader();

private:
    void present();
    void remove();

    std::shared_ptr<SimulatedReader> reader_;
    QComboBox* profiles_;
    QLabel* state_;
};
