#include "SimulatedCardPanel.h"

#include "platform/core/ServiceRegistry.h"
#include "reader/simulated/CardProfile.h"
#include "reader/simulated/SimulatedReader.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <optional>

namespace {
constexpr int kGap = 8; // between the panel and the window it stands beside
} // namespace

SimulatedCardPanel::SimulatedCardPanel(std::shared_ptr<SimulatedReader> reader)
    : reader_(std::move(reader))
    , profiles_(new QComboBox)
    , state_(new QLabel) {
    setObjectName(QStringLiteral("simulatedCardPanel"));
    setWindowTitle(QStringLiteral("Simulated card"));
    // A tool window that window managers keep above the others: a sheet over the host's window
    // raised by a click does not cover it.
    setWindowFlags(windowFlags() | Qt::Tool | Qt::WindowStaysOnTopHint);
    // The host's window ends the demo; the panel alone does not keep it running.
    setAttribute(Qt::WA_QuitOnClose, false);
    profiles_->setObjectName(QStringLiteral("cardProfile"));
    profiles_->addItems(CardProfile::names());
    // A card the back end approves.
    profiles_->setCurrentText(QStringLiteral("chip-pin"));
    auto* present = new QPushButton(QStringLiteral("Present card"));
    present->setObjectName(QStringLiteral("presentCard"));
    auto* remove = new QPushButton(QStringLiteral("Remove card"));
    remove->setObjectName(QStringLiteral("removeCard"));
    state_->setObjectName(QStringLiteral("cardState"));
    state_->setWordWrap(true);
    connect(present, &QPushButton::clicked, this, &SimulatedCardPanel::present);
    connect(remove, &QPushButton::clicked, this, &SimulatedCardPanel::remove);

    auto* column = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(profiles_, 1);
    row->addWidget(present);
    row->addWidget(remove);
    column->addLayout(row);
    column->addWidget(state_);
    column->addStretch(1);
    resize(420, 120);
    reader_->watchCardState(this, [this] { showReaderState(); });
    showReaderState();
}

std::shared_ptr<SimulatedReader> SimulatedCardPanel::simulatedReader() {
    // The reader in force, installed or named by TARVELLO_READER.
    return std::dynamic_pointer_cast<SimulatedReader>(ReaderFactory::current());
}

void SimulatedCardPanel::showBeside(const QWidget* window) {
    if (!isVisible()) {
        // On the window's right, or on its left when only that side has room on the screen.
        const QRect host = window->frameGeometry();
        const int width = frameGeometry().width();
        QPoint at(host.right() + 1 + kGap, host.top());
        if (const QScreen* screen = window->screen()) {
            const QRect room = screen->availableGeometry();
            const int left = host.left() - kGap - width;
            if (at.x() + width > room.right() + 1 && left >= room.left())
                at.setX(left);
        }
        move(at);
        show();
    } else if (isMinimized()) {
        showNormal();
    }
    raise();
}

void SimulatedCardPanel::present() {
    presented_ = profiles_->currentText();
    std::optional<CardProfile> card = CardProfile::named(presented_);
    if (!card) {
        state_->setText(QStringLiteral("no card profile named \"%1\"").arg(presented_));
        return;
    }
    // The merchant holds the card: a chip card stays in the reader, once read, until "Remove
    // card", as a cardholder's does.
    card->removeAfterMs = -1;
    reader_->presentCard(*card);
}

void SimulatedCardPanel::remove() {
    reader_->removeCard();
}

void SimulatedCardPanel::showReaderState() {
    using State = SimulatedReader::CardState;
    const State state = reader_->cardState();
    QString held = reader_->cardInReaderName();
    if (held.isEmpty())
        held = QStringLiteral("a card");
    const QString presented = presented_ + QStringLiteral(" presented");
    const bool coming = reader_->queuedCards() > 0;
    switch (state) {
    case State::Idle:
        state_->setText(coming ? presented : QStringLiteral("no card in the reader"));
        break;
    case State::Waiting:
        state_->setText(coming ? presented : QStringLiteral("waiting for a card"));
        break;
    case State::CardIn:
        state_->setText(held + QStringLiteral(" in the reader"));
        break;
    case State::RemoveCard:
        state_->setText(held + QStringLiteral(" in the reader: remove it"));
        break;
    }
    const bool waitStarted = state == State::Waiting && shownState_ != State::Waiting;
    shownState_ = state;
    if (waitStarted)
        emit cardWaitStarted();
}
