#include "reader/views/DSpreadPinpadContactless.h"

#include "platform/core/Fonts.h"
#include "platform/core/VersionDispatch.h"
#include "platform/ui/View.h"
#include "reader/views/ImageOutlet.h"
#include "ui_kit/ViewAnimation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

DSpreadPinpadContactless::DSpreadPinpadContactless(QObject* parent)
    : ViewController(parent) {}

QWidget* DSpreadPinpadContactless::loadView() {
    auto* root = new QWidget();
    root->setObjectName(QStringLiteral("DSpreadPinpadContactless"));
    View::setBackgroundColor(root, QColor(255, 255, 255, 235));
    auto* column = new QVBoxLayout(root);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    // A bar without background or shadow that carries only the cancel button.
    navBar_ = new QWidget(root);
    navBar_->setObjectName(QStringLiteral("navBar"));
    navBar_->setFixedHeight(44);
    auto* bar = new QHBoxLayout(navBar_);
    bar->setContentsMargins(8, 0, 8, 0);
    cancelButton_ = new QPushButton(QStringLiteral("Cancelar"), navBar_);
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    cancelButton_->setFlat(true);
    const QColor theme = VersionDispatch::mainColor().value_or(QColor(0, 122, 255));
    cancelButton_->setFont(Fonts::named(QStringLiteral("HelveticaNeue"), 17));
    cancelButton_->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; padding: 0 4px; }")
            .arg(theme.name()));
    bar->addWidget(cancelButton_);
    bar->addStretch();
    connect(cancelButton_, &QPushButton::clicked, this, [this] { cancel(); });
    column->addWidget(navBar_);

    titleLabel_ = new QLabel(QStringLiteral("Pago sin contacto"), root);
    titleLabel_->setObjectName(QStringLiteral("titleLabel"));
    titleLabel_->setAlignment(Qt::AlignCenter);
    titleLabel_->setFont(Fonts::named(QStringLiteral("HelveticaNeue-Bold"), 22));
    titleLabel_->setStyleSheet(QStringLiteral("color: #333333;"));
    subTitleLabel_ = new QLabel(QStringLiteral("Acercá la tarjeta al lector"), root);
    subTitleLabel_->setObjectName(QStringLiteral("subTitleLabel"));
    subTitleLabel_->setAlignment(Qt::AlignCenter);
    subTitleLabel_->setWordWrap(true);
    subTitleLabel_->setFont(Fonts::named(QStringLiteral("HelveticaNeue"), 16));
    subTitleLabel_->setStyleSheet(QStringLiteral("color: #555555;"));
    column->addWidget(titleLabel_);
    column->addWidget(subTitleLabel_);

    // The stage: the reader, with the card in its moving frame over it.
    stage_ = new QWidget(root);
    stage_->setObjectName(QStringLiteral("stage"));
    stage_->setMinimumHeight(330);
    column->addWidget(stage_, 1);
    readerView_ =
        ReaderViews::imageOutlet(stage_, QStringLiteral("readerView"), QRect(0, 90, 130, 220));
    readerViewFront_ =
        ReaderViews::imageOutlet(stage_, QStringLiteral("readerViewFront"), QRect(0, 90, 130, 220));
    cardViewContainer_ = new QWidget(stage_);
    cardViewContainer_->setObjectName(QStringLiteral("cardViewContainer"));
    cardViewContainer_->setGeometry(0, 0, 96, 150);
    cardView_ =
        ReaderViews::imageOutlet(cardViewContainer_, QStringLiteral("cardView"),
                                 QRect(0, 0, 96, 150), QStringLiteral("contactlessCard.png"));
    return root;
}

namespace {

// Where the card rests on the reader, from the reader's corner; and how far away it starts
// when the stage has room for it.
constexpr QPoint kOnReader(30, -74);
constexpr QPoint kAway(200, 80);
constexpr int kMargin = 16;

} // namespace

void DSpreadPinpadContactless::viewDidLayoutSubviews() {
    placeOnStage();
}

void DSpreadPinpadContactless::placeOnStage() {
    if (!stage_ || !readerView_ || !cardViewContainer_)
        return;
    const QSize stage = stage_->size();
    const QSize reader = readerView_->size();
    const QSize card = cardViewContainer_->size();
    // The card's way in shrinks with the room beside the reader: the reader, the card on it and
    // the card at its start side by side stay on the stage.
    const int onReaderRight = kOnReader.x() + card.width();
    const int awayX = std::clamp(stage.width() - 2 * kMargin - onReaderRight, 0, int(kAway.x()));
    const QPoint away(awayX, kAway.y() * awayX / kAway.x());
    const int groupWidth = std::max(reader.width(), onReaderRight + away.x());
    // The reader a little left of the middle; where the card's start would then leave the
    // stage, the reader and the card's way centred together.
    int x = (stage.width() - reader.width()) / 2 - kOnReader.x();
    if (x + groupWidth > stage.width() - kMargin)
        x = std::max(0, (stage.width() - groupWidth) / 2);
    // The card above the reader and the reader below it, together in the middle.
    const int above = -kOnReader.y();
    const int groupHeight = std::max(above + reader.height(), above + away.y() + card.height());
    const int y = std::max(0, (stage.height() - groupHeight) / 2) + above;
    const QRect placed(QPoint(x, y), reader);
    View::setFrame(readerView_, placed);
    View::setFrame(readerViewFront_, placed);

    const QRect in(placed.topLeft() + kOnReader, card);
    const QRect out = in.translated(away);
    if (active_ && in != inFrame_) {
        // The room changed mid-cycle: the card and its running slide move with the reader.
        ViewAnimation::translate(cardViewContainer_, in.topLeft() - inFrame_.topLeft());
    }
    inFrame_ = in;
    outFrame_ = out;
}

void DSpreadPinpadContactless::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (navBar_)
        navBar_->setAutoFillBackground(false);
    readerView_->setImageNamed(QStringLiteral("tq-qposMini.png"));
    readerViewFront_->setImageNamed(QStringLiteral("tq-qposMini-Top.png"));
    View::setHidden(cardView_, true);
}

void DSpreadPinpadContactless::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    layoutIfNeeded();
    placeOnStage();
    View::setFrame(cardViewContainer_, outFrame_);
    View::setHidden(cardView_, false);
    active_ = true;
    animateNow();
}

void DSpreadPinpadContactless::viewDidDisappear(bool animated) {
    ViewController::viewDidDisappear(animated);
    active_ = false;
    ViewAnimation::removeAllAnimations(cardView_);
    ViewAnimation::removeAllAnimations(cardViewContainer_);
}

void DSpreadPinpadContactless::animateNow() {
    if (!active_)
        return;
    ++cycles_;
    View::setAlpha(cardView_, 1.0);
    // The card slides up and left onto the reader, stays, fades, jumps back and fades in.
    ViewAnimation()
        .frame(cardViewContainer_, inFrame_)
        .start(this, kSlideMs, [this, alive = QPointer<QObject>(this)](bool finished) {
            if (!alive)
                return; // the view is gone: its animations end without it
            if (!finished || !active_)
                return;
            ViewAnimation()
                .alpha(cardView_, 0)
                .start(
                    this, kFadeMs,
                    [this, alive = QPointer<QObject>(this)](bool finished) {
                        if (!alive)
                            return; // the view is gone: its animations end without it
                        if (!finished || !active_)
                            return;
                        View::setFrame(cardViewContainer_, outFrame_);
                        ViewAnimation()
                            .alpha(cardView_, 1.0)
                            .start(
                                this, kFadeMs,
                                [this, alive = QPointer<QObject>(this)](bool finished) {
                                    if (!alive)
                                        return; // the view is gone: its animations end without it
                                    if (finished && active_)
                                        animateNow();
                                },
                                kAwayMs);
                    },
                    kHoldMs);
        });
}

void DSpreadPinpadContactless::cancel() {
    if (ContactlessPromptDelegate* delegate = delegate_.get())
        delegate->disableNFC();
}

bool DSpreadPinpadContactless::leaveByOwnWayOut() {
    return tapShownControl(cancelButton_);
}
