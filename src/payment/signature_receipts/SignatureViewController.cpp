/*
 * The screen where the cardholder signs for an approved sale, annulment or refund. It shows the
 * amount (the registered one when there is one, else the total), the card, the payment method and
 * tax, and a text that depends on the operation type. On continue the drawing goes either to the
 * SignatureQueue for upload with the current user's id and token, with a wait for the matching
 * signatureFinished, or, after goOnWithoutSession, it is kept for the closed session's user.
 * done() ends the step at most once. The screen also holds off session expiry only while its
 * window is within reach.
 */
#include "payment/signature_receipts/SignatureViewController.h"

#include "model/Client.h"
#include "model/CreditCard.h"
#include "model/Sale.h"
#include "payment/signature_receipts/FlowSteps.h"
#include "payment/signature_receipts/SignatureReceiptScreens.h"
#include "payment/signature_receipts/SignatureView.h"
#include "platform/core/Fonts.h"
#include "platform/core/VersionDispatch.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FlowEnd.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "session/SessionTimer.h"
#include "session/User.h"
#include "texts/Language.h"
#include "texts/TextFormatter.h"
#include "ui_kit/ImageDownloader.h"
#include "ui_kit/UIKitSupport.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

using UIKitSupport::text;
// Colour of the amount for annulments and refunds.
const QColor kOperationRed(227, 75, 86);
// The continue button's least width, and the authorisation text's in a row beside the buttons.
constexpr int kContinueWidth = 160;
constexpr int kDisclaimerWidth = 160;
// Colour of the authorisation text.
const QColor kBlackText(51, 51, 51);

// Labels wrap by default; the card number label turns this off so its one-line size hint can feed
// the row test in viewDidLayoutSubviews.
QLabel* makeLabel(QWidget* parent, const char* name, const QFont& font, const QString& style = {}) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setFont(font);
    label->setStyleSheet(style);
    label->setWordWrap(true);
    return label;
}
} // namespace

// Starts on the shared queue; viewDidLoad connects to whatever queue is set by then, and to none
// if it is null.
SignatureViewController::SignatureViewController(QObject* parent)
    : ViewController(parent)
    , queue_(&SignatureQueue::sharedQueue()) {}

// Drops the signatureFinished link made in viewDidLoad before the screen is torn down.
SignatureViewController::~SignatureViewController() {
    disconnect(queueConnection_);
}

// Falls back to building the screen directly when the storyboard returns nothing or another class;
// the fallback carries the same storyboard name and identifier so it is addressed like one from
// the storyboard.
SignatureViewController* SignatureViewController::instanceFromStoryboard() {
    ViewController* screen = Storyboard::instantiate(SignatureReceiptScreens::signature);
    if (auto* signature = qobject_cast<SignatureViewController*>(screen))
        return signature;
    delete screen;
    auto* signature = new SignatureViewController();
    signature->setStoryboardInfo(SignatureReceiptScreens::signature.storyboard,
                                 SignatureReceiptScreens::signature.identifier);
    return signature;
}

// setSale runs first, so the sale's client fills an empty client before setClient is called with
// the given one.
SignatureViewController* SignatureViewController::instanceWithSale(std::shared_ptr<Sale> sale,
                                                                   std::shared_ptr<Client> client) {
    SignatureViewController* screen = instanceFromStoryboard();
    screen->setSale(std::move(sale));
    screen->setClient(std::move(client));
    screen->setModalPresentationStyle(ModalPresentationStyle::FullScreen);
    return screen;
}

// The sale's client is taken only while no client is set; a later sale does not replace an
// existing one.
void SignatureViewController::setSale(std::shared_ptr<Sale> sale) {
    sale_ = std::move(sale);
    if (!client_ && sale_)
        client_ = sale_->client();
}

QWidget* SignatureViewController::loadView() {
    auto* root = new QWidget();
    View::setBackgroundColor(root, Qt::white);
    auto* column = new QVBoxLayout(root);
    column->setContentsMargins(24, 16, 24, 16);
    column->setSpacing(8);

    auto* header = new QHBoxLayout();
    auto* names = new QVBoxLayout();
    clientNameLabel_ =
        makeLabel(root, "clientNameLabel", Fonts::named(QStringLiteral("HelveticaNeue-Bold"), 17));
    paymentMethodLabel_ =
        makeLabel(root, "paymentMethodLabel", Fonts::named(QStringLiteral("HelveticaNeue"), 14),
                  QStringLiteral("color: #666;"));
    names->addWidget(clientNameLabel_);
    names->addWidget(paymentMethodLabel_);
    header->addLayout(names, 1);
    amountLabel_ =
        makeLabel(root, "amountLabel", Fonts::named(QStringLiteral("HelveticaNeue-Bold"), 28));
    amountLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    header->addWidget(amountLabel_);
    column->addLayout(header);

    signatureBackgroundView_ = new QWidget(root);
    signatureBackgroundView_->setObjectName(QStringLiteral("signatureBackgroundView"));
    signatureBackgroundView_->setStyleSheet(
        QStringLiteral("#signatureBackgroundView { background: #f4f4f4; border: 1px solid #d0d0d0;"
                       " border-radius: 6px; }"));
    auto* padLayout = new QVBoxLayout(signatureBackgroundView_);
    padLayout->setContentsMargins(1, 1, 1, 1);
    signatureView_ = new SignatureView(signatureBackgroundView_);
    signatureView_->setObjectName(QStringLiteral("signatureContainerView"));
    padLayout->addWidget(signatureView_);
    // Stretch 1 gives the signature pad all height the header, placeholder and footer leave.
    column->addWidget(signatureBackgroundView_, 1);
    signaturePlaceholderLabel_ = makeLabel(root, "signaturePlaceholderLabel",
                                           Fonts::named(QStringLiteral("HelveticaNeue"), 13),
                                           QStringLiteral("color: #999;"));
    signaturePlaceholderLabel_->setAlignment(Qt::AlignCenter);
    column->addWidget(signaturePlaceholderLabel_);

    // The card and the authorisation, then the buttons: one row where the screen is wide
    // enough (landscape, as the screen is meant), the buttons under the text on a narrower
    // one (a phone held upright, which the window cannot turn).
    footer_ = new QBoxLayout(QBoxLayout::LeftToRight);
    auto* cardLine = new QHBoxLayout();
    cardIssuerImageView_ = new ImageView(root);
    cardIssuerImageView_->setObjectName(QStringLiteral("cardIssuerImageView"));
    cardIssuerImageView_->setContentMode(ImageView::ContentMode::ScaleAspectFit);
    cardIssuerImageView_->setFixedSize(44, 28);
    cardLine->addWidget(cardIssuerImageView_);
    cardNumberLabel_ =
        makeLabel(root, "cardNumberLabel", Fonts::named(QStringLiteral("HelveticaNeue"), 15));
    cardNumberLabel_->setWordWrap(false);
    cardLine->addWidget(cardNumberLabel_);
    disclaimerLabel_ =
        makeLabel(root, "disclaimerLabel", Fonts::named(QStringLiteral("HelveticaNeue"), 12));
    // The authorisation text takes the card line's slack width.
    cardLine->addWidget(disclaimerLabel_, 1);
    footer_->addLayout(cardLine, 1);
    auto* buttons = new QHBoxLayout();
    eraseButton_ = new QPushButton(root);
    eraseButton_->setObjectName(QStringLiteral("eraseButton"));
    eraseButton_->setFixedSize(44, 44);
    buttons->addWidget(eraseButton_);
    continueButton_ = new QPushButton(root);
    continueButton_->setObjectName(QStringLiteral("continueButton"));
    // The same kContinueWidth is the least width counted for this button when
    // viewDidLayoutSubviews decides between one row and two.
    continueButton_->setMinimumSize(kContinueWidth, 44);
    buttons->addWidget(continueButton_, 1);
    footer_->addLayout(buttons);
    column->addLayout(footer_);

    connect(continueButton_, &QPushButton::clicked, this, [this] { continueButtonTapped(); });
    connect(eraseButton_, &QPushButton::clicked, this, [this] { eraseButtonTapped(); });
    // The first stroke reveals the erase button and clears emptySign_; eraseButtonTapped and
    // viewDidLoad set it back.
    connect(signatureView_, &SignatureView::touchBegan, this, [this] {
        eraseButton_->setVisible(true);
        emptySign_ = false;
    });
    return root;
}

// Information is filled before the style, and setViewStyle hides the erase button until the first
// touch.
void SignatureViewController::viewDidLoad() {
    if (isIpad())
        view()->setContentsMargins(130, 75, 130, 75);
    emptySign_ = true;
    setViewInformation();
    setViewStyle();
    autorotate_ = false;
    isDone_ = false;
    // The connection is kept in queueConnection_ so the destructor can undo it.
    if (queue_)
        queueConnection_ = connect(queue_, &SignatureQueue::signatureFinished, this,
                                   &SignatureViewController::signatureFinished);
}

void SignatureViewController::setViewInformation() {
    const std::shared_ptr<Sale> sale = sale_ ? sale_ : std::shared_ptr<Sale>();
    std::shared_ptr<CreditCard> card = sale ? sale->creditCard() : nullptr;
    // What the back end registered, when it said so (plan discounts and interest included).
    QString amount;
    if (sale)
        amount = sale->realAmount().isEmpty()
                     ? sale->total()->getAmount()
                     : sale->amountOf(sale->realAmount().toDouble())->getAmount();
    amountLabel_->setText(amount);
    // The name line shows the card's holder name, not the client's.
    clientNameLabel_->setText(card ? card->name() : QString());
    signaturePlaceholderLabel_->setText(text("Profile", "signaturePlaceholder"));
    disclaimerLabel_->setStyleSheet(QStringLiteral("color: %1;").arg(kBlackText.name()));

    QString method;
    if (sale) {
        if (!sale->paymentMethodName().isEmpty())
            method = sale->paymentMethodName();
        // Tax appears only when positive; with a method name the two join as "method. tax line.",
        // without one the tax line stands alone.
        const float tax = static_cast<float>(sale->totalTaxAmount());
        if (tax > 0) {
            const QString taxLine = TextFormatter::format(
                text("Sign", "taxAmount"), {sale->amountOf(double(tax))->getAmount()});
            method = method.isEmpty()
                         ? taxLine
                         : TextFormatter::format(QStringLiteral("%@. %@."), {method, taxLine});
        }
    }
    paymentMethodLabel_->setText(method);

    const QString red = QStringLiteral("color: %1;").arg(kOperationRed.name());
    // Without a sale the texts of a sale are used; annulments and refunds overwrite the method
    // line with fixed texts and paint the amount red, and refunds also prefix "- ".
    switch (sale ? sale->trxType() : TrxType::Sale) {
    case TrxType::Sale:
        disclaimerLabel_->setText(text("Profile", "signatureDisclaimer"));
        break;
    case TrxType::Annulment:
        paymentMethodLabel_->setText(QStringLiteral("Monto a anular"));
        amountLabel_->setStyleSheet(red);
        disclaimerLabel_->setText(QStringLiteral("Autorizo a realizar la siguiente anulación."));
        break;
    case TrxType::Refund:
        paymentMethodLabel_->setText(QStringLiteral("Monto a devolver"));
        amountLabel_->setText(QStringLiteral("- ") + amount);
        amountLabel_->setStyleSheet(red);
        disclaimerLabel_->setText(QStringLiteral("Autorizo a realizar la siguiente devolución."));
        break;
    }

    // Without a card the number is blank and no card picture is asked for.
    cardNumberLabel_->setText(card ? card->numberLast4() : QString());
    if (!card)
        return;
    // A downloader is kept only when showCardPicture returns one.
    if (ImageDownloader* started =
            FlowSteps::showCardPicture(cardIssuerImageView_, *card, this, true))
        downloader_ = started;
}

void SignatureViewController::setViewStyle() {
    const QColor theme = UIKitSupport::mainColor();
    continueButton_->setText(text("GlobalTexts", "continue"));
    continueButton_->setFont(Fonts::named(QStringLiteral("HelveticaNeue"), 17));
    // The disabled style shows while setUploading has the button off.
    continueButton_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white;"
                                                  " border: none; border-radius: 4px; }"
                                                  "QPushButton:disabled { background: #9aa; }")
                                       .arg(theme.name()));
    eraseButton_->setIcon(UIKitSupport::templateIcon(QStringLiteral("close_.png"),
                                                     VersionDispatch::blackTextColor()));
    eraseButton_->setIconSize(QSize(24, 24));
    eraseButton_->setStyleSheet(
        QStringLiteral("QPushButton { border: 1px solid #ccc; border-radius: 22px; }"));
    eraseButton_->setVisible(false);
}

void SignatureViewController::showAlert(const QString& message) {
    auto* alert = SystemAlert::alertControllerWithTitle(QString(), message);
    alert->addAction(QStringLiteral("OK"), SystemAlertAction::Default);
    presentViewController(alert, true);
}

// While an upload waits, both buttons are off; continueButtonTapped and eraseButtonTapped also
// check uploading_, so a second upload or an erase mid-upload is refused.
void SignatureViewController::setUploading(bool uploading) {
    uploading_ = uploading;
    // The buttons are gone once the view has been emptied.
    if (continueButton_)
        continueButton_->setEnabled(!uploading);
    if (eraseButton_)
        eraseButton_->setEnabled(!uploading);
}

// Refused while uploading or after the step is done; an empty pad gets an alert and no capture.
void SignatureViewController::continueButtonTapped() {
    if (uploading_ || isDone_)
        return;
    if (emptySignature()) {
        showAlert(text("Sign", "signatureMandatory"));
        return;
    }
    // The pad turns white only for the capture so the picture has a white background, then goes
    // back to transparent over the grey frame.
    signatureView_->setBackgroundColor(Qt::white);
    const QImage picture = signatureView_->collectSignature();
    signatureView_->setBackgroundColor(Qt::transparent);
    // Without a queue or sale the picture is dropped and the buttons stay enabled.
    if (!queue_ || !sale_)
        return;
    // Set by goOnWithoutSession: no upload is made; whether the keep succeeds or not, the step
    // ends through done(), after the alert's OK on failure.
    if (closedSessionUser_) {
        // No session to upload with: the signature waits for the merchant's next one.
        if (!queue_->keepSignatureForSaleId(sale_->saleId(), picture, *closedSessionUser_)) {
            // Not kept: the merchant hears so, and the step leads on all the same.
            auto* alert =
                SystemAlert::alertControllerWithTitle(QString(), text("Sign", "signatureNotSaved"));
            // The alert may outlive the screen, so the OK action calls done() only while the
            // screen still exists.
            QPointer<SignatureViewController> self(this);
            alert->addAction(QStringLiteral("OK"), SystemAlertAction::Default,
                             [self](SystemAlertAction*) {
                                 if (self)
                                     self->done();
                             });
            presentViewController(alert, true);
            return;
        }
        done();
        return;
    }
    // Upload path: the buttons stay off until signatureFinished reports on this sale's id.
    setUploading(true);
    User& user = User::instance();
    queue_->registerSignatureForSaleId(sale_->saleId(), picture, user.userId(), user.token());
}

void SignatureViewController::eraseButtonTapped() {
    if (uploading_ || !signatureView_)
        return;
    eraseButton_->setVisible(false);
    emptySign_ = true;
    signatureView_->cancelDrawing();
}

void SignatureViewController::signatureFinished(const QString& saleId,
                                                SignatureQueue::Outcome outcome,
                                                const QString& message) {
    // Answers for other sales, or with no upload pending, are ignored; a result for this sale
    // re-enables the buttons first.
    if (!uploading_ || !sale_ || saleId != sale_->saleId())
        return;
    setUploading(false);
    // Any outcome other than Accepted leaves the screen open with an alert, so the cardholder can
    // continue again to retry.
    if (outcome == SignatureQueue::Outcome::Accepted) {
        done();
        return;
    }
    // The back end's message when it gave one, else the connection text.
    showAlert(message.isEmpty() ? text("GlobalTexts", "connError") : message);
}

// isDone_ is set on every call, but the rest runs only on the first: ended_ guards it.
void SignatureViewController::done() {
    isDone_ = true;
    if (ended_)
        return;
    ended_ = true;
    // Given back once the step has ended: an expiry held meanwhile takes place after it.
    const std::shared_ptr<void> expiryHold = std::exchange(expiryHold_, nullptr);
    // The callback is cleared before it runs, so it runs only once, and it replaces ending the
    // flow with the sale.
    if (afterClosedSession_) {
        std::exchange(afterClosedSession_, nullptr)();
        return;
    }
    FlowSteps::endWithSale(flowEndDelegate(), sale_);
}

// Refused once the step is done or ended, or with no sale. The user id switches
// continueButtonTapped to keeping the signature, and the callback takes the place of endWithSale
// in done().
bool SignatureViewController::goOnWithoutSession(const QString& userId,
                                                 std::function<void()> then) {
    if (isDone_ || ended_ || !sale_)
        return false;
    closedSessionUser_ = userId;
    afterClosedSession_ = std::move(then);
    // The session's end cleans the application's sale: the step keeps its own.
    sale_ = Sale::keptCopy(*sale_);
    return true;
}

// The reach is checked at once, so a hold handed over while the window is already out of reach is
// released straight away and marked to be taken again.
void SignatureViewController::holdSessionExpiry(std::shared_ptr<void> hold) {
    expiryHold_ = std::move(hold);
    holdWhenShown_ = false;
    followWindow();
}

// Links only to the window the screen is in now; moving to another window drops the old window's
// signals. Reach is checked on every call.
void SignatureViewController::followWindow() {
    Window* shownIn = window();
    if (shownIn && shownIn != followedWindow_) {
        if (followedWindow_)
            disconnect(followedWindow_, nullptr, this, nullptr);
        followedWindow_ = shownIn;
        connect(shownIn, &Window::closedChanged, this, &SignatureViewController::followReach);
        connect(shownIn, &Window::presentationHiddenChanged, this,
                &SignatureViewController::followReach);
    }
    followReach();
}

void SignatureViewController::followReach() {
    if (followedWindow_ && followedWindow_->isOutOfReach(this)) {
        // Nobody reaches the step: an expiry that waited for it takes place now, one to come when
        // the timer runs out, and the session's end keeps the step for its return.
        if (expiryHold_) {
            holdWhenShown_ = true;
            expiryHold_.reset();
        }
        return;
    }
    // Back in reach under the session it held: the cardholder signs before the timer ends it.
    if (std::exchange(holdWhenShown_, false) && !isDone_ && !ended_ && !closedSessionUser_)
        expiryHold_ = SessionTimer::instance().holdExpiry();
}

void SignatureViewController::viewDidLayoutSubviews() {
    ViewController::viewDidLayoutSubviews();
    if (!footer_ || !continueButton_ || !cardNumberLabel_)
        return;
    // The row needs the card, its number, a readable text and both buttons side by side.
    if (!view()->layout())
        return;
    // Room is the view's width less its own margins and the layout's margins.
    const QMargins margins = view()->layout()->contentsMargins();
    const int room = view()->width() - view()->contentsMargins().left() -
                     view()->contentsMargins().right() - margins.left() - margins.right();
    // Box layout spacing reads negative when none is set, so it counts as zero.
    const int spacing = std::max(0, footer_->spacing());
    // Five items give four gaps. Example: picture 44, number 80, text 160, erase 44, continue 160
    // and spacing 6 give 512, which fits one row in 600 of room and takes two in 500.
    const int row = cardIssuerImageView_->width() + cardNumberLabel_->sizeHint().width() +
                    kDisclaimerWidth + eraseButton_->width() +
                    std::max(kContinueWidth, continueButton_->sizeHint().width()) + 4 * spacing;
    const auto direction = row <= room ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    // The layout is activated only when the direction changes, not on every layout pass.
    if (footer_->direction() != direction) {
        footer_->setDirection(direction);
        view()->layout()->activate();
    }
}

// True only when the footer exists and runs left to right.
bool SignatureViewController::footerInOneRow() const {
    return footer_ && footer_->direction() == QBoxLayout::LeftToRight;
}

// After the first appearance traitCollection returns the cached traits; appearing also links the
// screen to its window for the expiry hold.
void SignatureViewController::viewDidAppear(bool) {
    // The first appearance's traits stay for good.
    if (!cachedTraits_)
        cachedTraits_ = traitCollection();
    followWindow();
}

TraitCollection SignatureViewController::traitCollection() const {
    return cachedTraits_ ? *cachedTraits_ : ViewController::traitCollection();
}

// Only after the step is done: the direct children are deleted, which is why setUploading checks
// the buttons, and the screen may then rotate.
void SignatureViewController::viewDidDisappear(bool) {
    if (!isDone_)
        return;
    const QList<QWidget*> subviews = view()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* subview : subviews)
        delete subview;
    autorotate_ = true;
}

// Only the refund receipt segue is handled; the destination gets the sale and its total, or 0 with
// no sale.
void SignatureViewController::prepareForSegue(StoryboardSegue& segue, QObject*) {
    if (segue.identifier() != SignatureReceiptScreens::refundReceiptSegue)
        return;
    FlowSteps::handToRefundReceipt(segue.destinationViewController(), sale_,
                                   sale_ ? sale_->total()->doubleValue() : 0);
    // Marks the step done without setting ended_: continue is refused from now on and the view is
    // emptied when it disappears.
    isDone_ = true;
}
