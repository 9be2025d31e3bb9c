#pragma once

#include "reader/simulated/SimulatedReader.h"

#include <QWidget>

#include <memory>

class QComboBox;
class QLabel;

// The demo's simulated cards, the only ones its reader reads: picks a card profile and presents
// it to the simulated reader for one read (a card-reading screen waiting takes it at once, else
// its next card wait), or takes the card away (presented or in the reader), after which the
// reader waits. A chip card read stays in the reader until it is taken away. Its line says what
// the reader holds at every step: a card wait, the card presented, the card in the reader, or
// the card to take out once the reader is done with it.
// A tool window of its own, with no parent, kept above the other windows: the sheets over the
// host's window are modal to that window only, so the panel takes clicks while the reader waits
// under a sheet, and a sheet does not cover it.
class SimulatedCardPanel : public QWidget {
    Q_OBJECT
public:
    explicit SimulatedCardPanel(std::shared_ptr<SimulatedReader> reader);

    // The simulated reader the demo runs with; null with a real reader.
    static std::shared_ptr<SimulatedReader> simulatedReader();

    // Shows the panel beside the window, where the screen has room; shown already, it is only
    // brought to the front.
    void showBeside(const QWidget* window);

signals:
    // The reader began waiting for a card.
    void cardWaitStarted();

private:
    void present();
    void remove();
    // Says what the reader holds now.
    void showReaderState();

    std::shared_ptr<SimulatedReader> reader_;
    QComboBox* profiles_;
    QLabel* state_;
    // The profile last presented: the card on its way to the reader.
    QString presented_;
    SimulatedReader::CardState shownState_ = SimulatedReader::CardState::Idle;
};
