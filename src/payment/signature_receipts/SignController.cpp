#include "payment/signature_receipts/SignController.h"

#include "model/CreditCard.h"
#include "model/Item.h"
#include "model/Sale.h"
#include "payment/SaleEntryScreens.h"
#include "payment/signature_receipts/FlowSteps.h"
#include "payment/signature_receipts/SendReceiptDataController.h"
#include "payment/signature_receipts/SignatureReceiptScreens.h"
#include "platform/core/Fonts.h"
#include "platform/core/Logging.h"
#include "platform/core/Values.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Services.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/View.h"
#include "session/AccountSettings.h"
#include "session/User.h"
#include "texts/Language.h"
#include "texts/TextFormatter.h"
#include "ui_kit/ImageDownloader.h"
#include "ui_kit/SingleInputViewController.h"
#include "ui_kit/UIKitSupport.h"
#include "ui_kit/ViewAnimation.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QRegularExpression>
#include <QToolButton>
#include <algorithm>
#include <array>

namespace {

QString signText(const char* section, const char* key) {
    return Language::textForFile(QLatin1String(section), QLatin1String(key));
}

QLabel* signLabel(QWidget* parent, const char* name, const QFont& font,
                  const QColor& colour = QColor(51, 51, 51)) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

const QColor kRefundRed = QColor::fromRgbF(0.89f, 0.29f, 0.34f);
const QColor kButtonTint(0, 65, 101);

// The tip as percent text: whole percentages without decimals, others with two.
QString tipPercentText(float tip) {
    const QString text = Values::printfDouble("%f", double(tip));
    const bool whole = text.left(6) == text.left(4) + QStringLiteral("00");
    return QString::number(double(tip) * 100.0, 'f', whole ? 0 : 2) + QLatin1Char('%');
}

// A tip typed on the tip screen: up to seven digits, then "." or "," and up to two decimals.
const QRegularExpression& typedTipPattern() {
    static const QRegularExpression pattern(QStringLiteral("^(\\d{0,7})(?:[.,](\\d{0,2}))?$"));
    return pattern;
}

// The tip screen's field: an edit that would leave no amount is refused. Owned by the field.
class TipAmountField : public QObject, public TextFieldDelegate {
public:
    explicit TipAmountField(TextField* field)
        : QObject(field) {}
    bool textFieldShouldChangeCharactersInRange(TextField* field, int start, int length,
                                                const QString& replacement) override {
        QString next = field->text();
        next.replace(start, length, replacement);
        return typedTipPattern().match(next).hasMatch();
    }
};

// The four tip options and the free-tip button.
std::array<QPushButton*, 5> tipButtons(const SignController& screen) {
    return {screen.tipOption(0), screen.tipOption(1), screen.tipOption(2), screen.tipOption(3),
            screen.tipOptionFree()};
}

} // namespace

SignController::SignController(QObject* parent)
    : ViewController(parent)
    , queue_(&SignatureQueue::sharedQueue()) {}

SignController::~SignController() {
    stopTutorialTimer();
    if (tutorialNavBar_)
        tutorialNavBar_->setDelegate(nullptr);
    SessionTimer::instance().removeDelegate(this);
}

QPushButton* SignController::tipOption(int index) const {
    return index >= 0 && index < 4 ? tipOptions_[index].data() : nullptr;
}

QWidget* SignController::loadView() {
    auto* root = new QWidget();
    root->resize(568, 320);

    navBar_ = new QWidget(root);
    navBar_->setObjectName(QStringLiteral("navBar"));
    View::setBackgroundColor(navBar_, QColor(247, 247, 247));
    navTitle_ =
        signLabel(navBar_, "navTitle", Fonts::named(QStringLiteral("HelveticaNeue-Medium"), 15));
    navTitle_->setAlignment(Qt::AlignCenter);

    cardImage_ = new ImageView(root);
    cardImage_->setObjectName(QStringLiteral("cardImage"));
    cardImage_->setContentMode(ImageView::ContentMode::ScaleAspectFit);
    cardNumber_ = signLabel(root, "cardNumber", Fonts::named(QStringLiteral("HelveticaNeue"), 15));
    cardHolderName_ =
        signLabel(root, "cardHolderName", Fonts::named(QStringLiteral("HelveticaNeue-Medium"), 15));

    tipButton_ = new QPushButton(root);
    tipButton_->setObjectName(QStringLiteral("tipButton"));
    for (int i = 0; i < 4; ++i) {
        tipOptions_[i] = new QPushButton(root);
        tipOptions_[i]->setObjectName(QStringLiteral("tipOption%1").arg(i));
        connect(tipOptions_[i], &QPushButton::clicked, this, [this, i] { selectTip(i); });
    }
    tipOptionFree_ = new QPushButton(root);
    tipOptionFree_->setObjectName(QStringLiteral("tipOptionFree"));
    tipOptionFree_->setText(QStringLiteral("…"));
    connect(tipOptionFree_, &QPushButton::clicked, this, [this] { selectTipFree(tipOptionFree_); });
    connect(tipButton_, &QPushButton::clicked, this, [this] { showAvailableTips(tipButton_); });

    divLine_ = new QWidget(root);
    divLine_->setObjectName(QStringLiteral("divLine"));
    View::setBackgroundColor(divLine_, QColor(216, 216, 216));

    amountToChargeView_ = new QWidget(root);
    amountToChargeView_->setObjectName(QStringLiteral("amountToChargeView"));
    amountToCharge_ = signLabel(amountToChargeView_, "amountToCharge",
                                Fonts::named(QStringLiteral("HelveticaNeue-Medium"), 30));
    tipToCharge_ =
        signLabel(amountToChargeView_, "tipToCharge",
                  Fonts::named(QStringLiteral("HelveticaNeue"), 15), QColor(102, 102, 102));
    tipLine_ = new QWidget(amountToChargeView_);
    tipLine_->setObjectName(QStringLiteral("tipLine"));
    chargeDescription_ =
        signLabel(root, "chargeDescription", Fonts::named(QStringLiteral("HelveticaNeue"), 14),
                  QColor(102, 102, 102));
    chargeDescription_->setWordWrap(true);
    chargeDescription_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    padFrame_ = new QWidget(root);
    padFrame_->setObjectName(QStringLiteral("footerView"));
    padFrame_->setStyleSheet(QStringLiteral(
        "#footerView { background: white; border: 1px solid #dcdcdc; border-radius: 6px; }"));
    signatureView_ = new SignatureView(root);
    signatureView_->setObjectName(QStringLiteral("signatureView"));
    signatureX_ = new ImageView(root);
    signatureX_->setObjectName(QStringLiteral("signatureX"));
    signatureX_->setAttribute(Qt::WA_TransparentForMouseEvents);
    signatureLine_ = new ImageView(root);
    signatureLine_->setObjectName(QStringLiteral("signatureLine"));
    signatureLine_->setAttribute(Qt::WA_TransparentForMouseEvents);
    cleanButton_ = new QPushButton(root);
    cleanButton_->setObjectName(QStringLiteral("cleanButton"));
    cleanButton_->setFlat(true);
    termsLabel_ = signLabel(root, "termsLabel", Fonts::named(QStringLiteral("HelveticaNeue"), 11),
                            QColor(120, 120, 120));
    termsLabel_->setWordWrap(true);
    termsLabel_->setAlignment(Qt::AlignCenter);

    continueButton_ = new QPushButton(root);
    continueButton_->setObjectName(QStringLiteral("continueButton"));
    continueButtonSmall_ = new QPushButton(root);
    continueButtonSmall_->setObjectName(QStringLiteral("continueButtonSmall"));

    for (QPushButton* button : {continueButton_.data(), continueButtonSmall_.data()})
        connect(button, &QPushButton::clicked, this, [this] { acceptSignature(); });
    connect(cleanButton_, &QPushButton::clicked, this, [this] { cleanSignature(); });
    connect(signatureView_, &SignatureView::touchBegan, this, [this] {
        if (tutorialStep_ == 1)
            stopTutorialTimer();
        if (View::alpha(tipOptions_[0]) == 1.0)
            showAvailableTips(nullptr);
        blankSignature_ = false;
    });
    connect(signatureView_, &SignatureView::touchEnded, this, [this] {
        if (tutorialStep_ != 1)
            return;
        stopTutorialTimer();
        tutorialTimer_ = Clock::current().callAfter(kSignPauseMs, this, [this] {
            tutorialTimer_ = 0;
            tutorialNextStep();
        });
    });
    return root;
}

void SignController::viewDidLayoutSubviews() {
    if (!signatureView_ || !navBar_)
        return; // the still after the reset
    QWidget* root = view();
    const int w = root->width();
    const int h = root->height();
    navBar_->setGeometry(0, 0, w, kNavBarHeight);
    navTitle_->setGeometry(0, 0, w, kNavBarHeight);
    const int left = 20;
    // Landscape: the sale's data in a column on the left, the pad on the right. A window taller
    // than wide (the screen does not turn it) puts the pad below the data.
    const bool portrait = h > w;
    const int column = portrait ? w - 2 * left : 270;
    cardImage_->setGeometry(left, 44, 44, 28);
    cardNumber_->setGeometry(left + 52, 44, column - 52, 28);
    cardHolderName_->setGeometry(left, 78, column, 22);
    tipButton_->setGeometry(left, 110, 100, 30);
    // The free tip follows the options on offer.
    int optionX = left;
    for (int i = 0; i < 4; ++i) {
        tipOptions_[i]->setGeometry(optionX, 110, 48, 30);
        if (!tipOptions_[i]->isHidden())
            optionX += 52;
    }
    tipOptionFree_->setGeometry(optionX, 110, 48, 30);
    divLine_->setGeometry(left, 152, column, 1);
    const int amountY = descriptionShown_ ? 166 : kNoDescriptionAmountY;
    amountToChargeView_->setGeometry(left, amountY, column + 10, 50);
    if (!ViewAnimation::isAnimating(amountToCharge_))
        amountToCharge_->setGeometry(amountToCharge_->x(), 0, column + 10, 50);
    const int descriptionHeight = portrait ? 40 : h - 218 - 10;
    chargeDescription_->setGeometry(left, 218, column, descriptionHeight);

    const int padX = portrait ? left : left + column + 20;
    const int padY = portrait ? 218 + descriptionHeight + 8 : 40;
    const int padW = portrait ? column : qMax(120, w - padX - 20);
    const int bottom = h - 44;
    signatureView_->setGeometry(padX, padY, padW, qMax(60, bottom - padY - 34));
    padFrame_->setGeometry(signatureView_->geometry().adjusted(-1, -1, 1, 1));
    signatureX_->setGeometry(padX + 10, signatureView_->geometry().bottom() - 44, 16, 16);
    signatureLine_->setGeometry(padX + 8, signatureView_->geometry().bottom() - 24, padW - 16, 2);
    cleanButton_->setGeometry(padX + padW - 32, padY + 4, 28, 28);
    termsLabel_->setGeometry(padX, bottom - 32, padW, 30);
    // One continue button is left: the small one on the small phone, the large one elsewhere.
    if (continueButton_ == continueButtonSmall_)
        continueButton_->setGeometry(padX, bottom + 6, padW, 30);
    else if (continueButton_)
        continueButton_->setGeometry(padX, bottom + 2, padW, 36);

    // The first bubble stands halfway along the height the screen is laid out at.
    if (tutorialStep_ == 1 && tutorialHint_)
        tutorialHint_->move(hintOrigin((h - TutorialHint::kWidth) / 2, tutorialHint_->y()).x(),
                            tutorialHint_->y());
}

void SignController::viewDidLoad() {
    // The small phone keeps the small continue button, the others the large one.
    const bool smallPhone = Device::current().screenSize().height() == 480;
    if (smallPhone) {
        View::removeFromSuperview(continueButton_);
        continueButton_ = continueButtonSmall_;
    } else {
        View::removeFromSuperview(continueButtonSmall_);
        continueButtonSmall_ = nullptr;
    }
    const QColor theme = UIKitSupport::mainColor();
    for (ImageView* line : {signatureLine_.data(), signatureX_.data()}) {
        line->setTemplate(true);
        line->setTintColor(theme);
    }
    signatureX_->setImageNamed(QStringLiteral("signature_x.png"));
    signatureLine_->setImageNamed(QStringLiteral("signature_line.png"));
    const QString background =
        smallPhone ? QStringLiteral("btn_blue_sm_iphone4.png") : QStringLiteral("btn_blue_sm.png");
    continueButton_->setFont(Fonts::named(QStringLiteral("HelveticaNeue"), 17));
    continueButton_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white;"
                                                  " border: none; border-radius: 4px; }")
                                       .arg(kButtonTint.name()));
    continueButton_->setProperty("backgroundImage", background);
    cleanButton_->setIcon(UIKitSupport::templateIcon(QStringLiteral("close_.png"), theme));
    cleanButton_->setIconSize(QSize(20, 20));
    for (QPushButton* option : tipButtons(*this)) {
        option->setFont(Fonts::named(QStringLiteral("HelveticaNeue"), 13));
        option->setStyleSheet(
            QStringLiteral("QPushButton { border: 1px solid %1; color: %1; border-radius: 4px; }")
                .arg(theme.name()));
    }
    View::setBackgroundColor(tipLine_, QColor(102, 102, 102));

    navigationItem()->setHidesBackButton(true);
    isDone_ = false;
    View::setBackgroundColor(view(), QColor::fromRgbF(0.98f, 0.98f, 0.98f));
    tipButton_->hide();
    setViewInformation();
    setTipOptions();
    if (!AccountSettings::instance().tutorialAmount())
        tutorialStart();
    else
        tutorialStep_ = 0;
    blankSignature_ = true;
    viewDidLayoutSubviews();
}

void SignController::setViewInformation() {
    if (!sale_)
        return;
    const std::shared_ptr<CreditCard> card = sale_->creditCard();
    const AmountPtr total = sale_->total();
    registeredOffset_.reset();
    if (!sale_->realAmount().isEmpty())
        registeredOffset_ =
            DecimalNumber::fromString(sale_->realAmount()).minus(total->amountNumber());
    QString amountText = shownAmount();
    if (sale_->trxType() != TrxType::Sale) {
        QPalette palette = amountToCharge_->palette();
        palette.setColor(QPalette::WindowText, kRefundRed);
        amountToCharge_->setPalette(palette);
        amountText.prepend(QLatin1Char('-'));
    }
    amountToCharge_->setText(amountText);

    if (card) {
        cardNumber_->setText(card->numberLast4());
        if (ImageDownloader* started = FlowSteps::showCardPicture(cardImage_, *card, this, false))
            downloader_ = started;
        cardHolderName_->setText(
            card->name().toUpper().trimmed().replace(QLatin1Char('/'), QLatin1Char(' ')));
    }

    QString description;
    const QString method = sale_->paymentMethodName();
    if (!method.isEmpty()) {
        const int installments = card ? card->installments() : 1;
        if (installments > 1 && !method.contains(QString::number(installments)))
            description = TextFormatter::format(
                QStringLiteral("%@ - %@"),
                {method, TextFormatter::format(signText("Sign", "installments"), {installments})});
        else
            description = method;
    }
    const float tax = float(sale_->totalTaxAmount());
    if (tax > 0) {
        const QString taxLine = TextFormatter::format(signText("Sign", "taxAmount"),
                                                      {sale_->amountOf(double(tax))->getAmount()});
        description = description.isEmpty() ? taxLine
                                            : TextFormatter::format(QStringLiteral("%@. %@."),
                                                                    {description, taxLine});
    }

    const double tipAmount = sale_->tipAmount() ? sale_->tipAmount()->doubleValue() : 0;
    if (tipAmount > 0 || sale_->tipPercentage() > 0) {
        double tip = tipAmount;
        if (sale_->tipPercentage() > 0)
            tip = total->doubleValue() -
                  total->doubleValue() / double(1.0f + float(sale_->tipPercentage()));
        placeTipLine(amountText, TextFormatter::format(signText("Sign", "tipAmount"),
                                                       {sale_->amountOf(tip)->getAmount()}));
    } else {
        placeTipLine(amountText, QString());
        View::setAlpha(tipLine_, 0);
    }

    descriptionShown_ = !description.isEmpty();
    if (!descriptionShown_) {
        chargeDescription_->hide();
        amountToCharge_->setFont(Fonts::named(QStringLiteral("HelveticaNeue-Medium"), 40));
    } else {
        chargeDescription_->setText(description);
    }
}

QString SignController::shownAmount() const {
    const AmountPtr total = sale_->total();
    return registeredOffset_
               ? sale_->amountOf(total->amountNumber().plus(*registeredOffset_))->getAmount()
               : total->getAmount();
}

int SignController::amountTextWidth(const QString& text) const {
    return QFontMetrics(Fonts::named(QStringLiteral("HelveticaNeue-Medium"),
                                     amountToCharge_->font().pixelSize()))
        .horizontalAdvance(text);
}

void SignController::placeTipLine(const QString& amountText, const QString& tipText) {
    const int amountWidth = amountTextWidth(amountText);
    const int tipWidth = qMin(
        QFontMetrics(Fonts::named(QStringLiteral("HelveticaNeue"), 15)).horizontalAdvance(tipText),
        200);
    tipToCharge_->setText(tipText);
    // As wide as its text, so that no empty box reaches past the amount's row.
    tipToCharge_->setGeometry(amountWidth + 3, 14, tipText.isEmpty() ? 0 : tipWidth + 4, 20);
    tipLine_->setGeometry(amountWidth + 3, 34, tipWidth, 1);
}

void SignController::setTipOptions() {
    // Options past the sale's list stay hidden; all are shown when tips are offered.
    const auto list = sale_ ? sale_->tipsList() : nullptr;
    const int listed = list ? int(list->size()) : 0;
    tipOptions_[0]->setText(tipPercentText(0));
    for (int i = 1; i < 4; ++i) {
        tipOptions_[i]->setVisible(i <= listed);
        if (i <= listed)
            tipOptions_[i]->setText(sale_->getStringTip(i - 1));
    }
    const bool offered = AccountSettings::instance().tipsEnabled() && listed > 0;
    setTipsAlpha(offered ? 1 : 0, false);
}

void SignController::setTipsAlpha(double alpha, bool animated) {
    for (QPushButton* option : tipButtons(*this)) {
        // An option out of sight takes no taps.
        option->setAttribute(Qt::WA_TransparentForMouseEvents, alpha == 0);
        if (animated)
            View::animateAlpha(option, alpha, kTipsFadeMs);
        else
            View::setAlpha(option, alpha);
    }
}

void SignController::viewWillAppear(bool) {
    setNeedsStatusBarAppearanceUpdate();
    // The screen has its own bar, over the whole width.
    if (NavigationController* navigation = navigationController(); navigation && !autorotate_)
        navigation->setNavigationBarHidden(true, false);
    if (navBar_ && navTitle_) {
        navBar_->setGeometry(0, 0, view()->width(), kNavBarHeight);
        navTitle_->setText(signText("Sign", "signature"));
    }
    if (tipButton_)
        tipButton_->setText(signText("Sign", "addTip"));
    if (termsLabel_)
        termsLabel_->setText(signText("Sign", "terms"));
    if (continueButton_)
        continueButton_->setText(signText("GlobalTexts", "continue"));
}

void SignController::viewDidAppear(bool) {
    if (!isDone_)
        SessionTimer::instance().setDelegate(this);
}

void SignController::viewWillDisappear(bool) {
    setNeedsStatusBarAppearanceUpdate();
    if (NavigationController* navigation = navigationController())
        navigation->setNavigationBarHidden(false, false);
}

// ---------------------------------------------------------------- signing

void SignController::cleanSignature() {
    blankSignature_ = true;
    signatureView_->cancelDrawing();
}

void SignController::acceptSignature() {
    if (ended_)
        return;
    if (blankSignature_) {
        auto* alert = SystemAlert::alertControllerWithTitle(QString(),
                                                            signText("Sign", "signatureMandatory"));
        alert->addAction(QStringLiteral("OK"), SystemAlertAction::Default);
        presentViewController(alert, true);
        return;
    }
    signatureView_->setBackgroundColor(Qt::white);
    const QImage picture = signatureView_->collectSignature();
    signatureView_->setBackgroundColor(Qt::transparent);
    if (sale_ && sale_->creditCard())
        sale_->creditCard()->setSignatureImage(picture);
    saveSignature();
}

void SignController::saveSignature() {
    // The queue keeps the picture until the back end accepts it, so the operation ends now.
    const std::shared_ptr<CreditCard> card = sale_ ? sale_->creditCard() : nullptr;
    if (card && !card->signatureImage().isNull() && queue_) {
        User& user = User::instance();
        queue_->registerSignatureForSaleId(sale_->saleId(), card->signatureImage(), user.userId(),
                                           user.token());
    }
    goToSendReceipt();
}

void SignController::goToSendReceipt() {
    if (ended_)
        return;
    ended_ = true;
    if (FlowEndDelegate* end = flowEndDelegate()) {
        FlowSteps::endWithSale(end, sale_);
        return;
    }
    // The application goes on to the receipt form with the buyer and the signed sale.
    performSegueWithIdentifier(QStringLiteral("clientIdentifiedSegue"), this);
}

bool SignController::sessionExpired() {
    goToSendReceipt();
    return true;
}

// ---------------------------------------------------------------- tips

void SignController::showAvailableTips(QObject* sender) {
    (void)sender;
    if (tipOptions_[1]->isHidden()) {
        openTipScreen();
        return;
    }
    setTipsAlpha(View::alpha(tipOptions_[0]) == 0 ? 1 : 0, true);
}

void SignController::selectTipFree(QObject*) {
    showAvailableTips(nullptr);
    openTipScreen();
}

void SignController::openTipScreen() {
    // Opened once: a second request while the tip screen shows does nothing.
    if (presentedViewController())
        return;
    // A segue without its screen would end the operation; without a tip screen, no tip.
    Storyboard::SegueTarget target;
    if (!Storyboard::findSegue(this, SignatureReceiptScreens::tipSegue, &target) ||
        !Storyboard::hasViewController(target.storyboard, target.identifier)) {
        Logging::warning(tarvelloUi, QStringLiteral("SignController: no tip screen to open"));
        return;
    }
    performSegueWithIdentifier(SignatureReceiptScreens::tipSegue, this);
}

void SignController::selectTip(int index) {
    if (!sale_)
        return;
    // A choice during the tips step of the tour moves it on to the tip effect.
    if (tutorialStep_ == 2)
        tutorialNextStep();
    float tip = 0;
    const float mandatory = float(AccountSettings::instance().mandatoryTipPercentage());
    if (mandatory > 0)
        tip += mandatory;
    if (index >= 1 && index <= 3)
        tip += float(sale_->getFloatTip(index - 1));
    applyTip(tip, std::nullopt);
    showAvailableTips(nullptr);
}

void SignController::takeTypedTip(const QString& typed) {
    const QRegularExpressionMatch match = typedTipPattern().match(typed.trimmed());
    if (!sale_ || !match.hasMatch())
        return;
    const QString units = match.captured(1).isEmpty() ? QStringLiteral("0") : match.captured(1);
    const DecimalNumber typedAmount = DecimalNumber::fromString(
        match.captured(2).isEmpty() ? units : units + QLatin1Char('.') + match.captured(2));
    if (tutorialStep_ == 2)
        tutorialNextStep();
    if (typedAmount.isZero()) {
        const float mandatory = float(AccountSettings::instance().mandatoryTipPercentage());
        applyTip(mandatory > 0 ? mandatory : 0, std::nullopt);
    } else {
        applyTip(0, typedAmount);
    }
}

void SignController::applyTip(float fraction, const std::optional<DecimalNumber>& amount) {
    sale_->setTipPercentage(0);
    sale_->setTipAmount(nullptr);
    const double base = sale_->total()->doubleValue();
    QString shownTip;
    if (amount) {
        DecimalNumber tip = *amount;
        const float mandatory = float(AccountSettings::instance().mandatoryTipPercentage());
        if (mandatory > 0)
            tip = tip.plus(DecimalNumber::fromDouble(double(mandatory) * base).roundedToCents());
        sale_->setTipAmount(Amount::initWithDecimal(tip));
        shownTip = sale_->amountOf(tip)->getAmount();
    } else if (fraction > 0) {
        sale_->setTipPercentage(double(fraction));
        shownTip = tipPercentText(fraction);
    }
    QString tipText;
    if (!shownTip.isEmpty()) {
        tipButton_->setIcon(QIcon());
        tipButton_->setText(TextFormatter::format(signText("Sign", "tipSelected"), {shownTip}));
        const double tipAmount = sale_->total()->doubleValue() - base;
        tipText = TextFormatter::format(signText("Sign", "tipAmount"),
                                        {sale_->amountOf(tipAmount)->getAmount()});
    } else {
        tipButton_->setIcon(
            QIcon(QPixmap::fromImage(UIKitSupport::bundleImage(QStringLiteral("btn_tip_+.png")))));
        tipButton_->setText(signText("Sign", "addTip"));
    }
    updateFinalAmount(shownAmount(), tipText);
}

void SignController::updateFinalAmount(const QString& amountText, const QString& tipText) {
    const int currentWidth = amountTextWidth(amountToCharge_->text());
    if (tutorialStep_ == 3 && tutorialHint_)
        tutorialHint_->hideHint();
    if (amountText == amountToCharge_->text()) {
        if (tutorialStep_ == 3)
            tutorialNextStep();
        return;
    }
    QRect out = amountToCharge_->geometry();
    out.moveLeft(-20 - currentWidth);
    QPointer<SignController> self(this);
    ViewAnimation()
        .frame(amountToCharge_, out)
        .alpha(tipToCharge_, 0)
        .alpha(tipLine_, 0)
        .start(this, kAmountSlideMs, [self, amountText, tipText](bool) {
            if (!self || !self->amountToCharge_)
                return;
            QRect from = self->amountToCharge_->geometry();
            from.moveLeft(-20 - self->amountTextWidth(amountText));
            self->amountToCharge_->setGeometry(from);
            self->amountToCharge_->setText(amountText);
            // The tip text follows the new amount's width so the two never overlap.
            self->placeTipLine(amountText, tipText);
            QRect in = from;
            in.moveLeft(0);
            ViewAnimation animation;
            animation.frame(self->amountToCharge_, in).alpha(self->tipToCharge_, 1);
            if (!tipText.isEmpty())
                animation.alpha(self->tipLine_, 1);
            animation.start(self, kAmountSlideMs, [self](bool) {
                if (!self || self->tutorialStep_ != 3)
                    return;
                self->stopTutorialTimer();
                self->tutorialTimer_ = Clock::current().callAfter(kTipEffectPauseMs, self, [self] {
                    self->tutorialTimer_ = 0;
                    self->tutorialNextStep();
                });
            });
        });
}

// ---------------------------------------------------------------- tutorial

void SignController::stopTutorialTimer() {
    if (tutorialTimer_)
        Clock::current().cancel(tutorialTimer_);
    tutorialTimer_ = 0;
}

QPoint SignController::hintOrigin(int x, int y) {
    // A bubble is never pushed past the screen's left or right edge.
    return QPoint(std::clamp(x, 0, std::max(0, view()->width() - TutorialHint::kWidth)), y);
}

void SignController::tutorialStart() {
    viewDidLayoutSubviews();
    const int x = (view()->height() - TutorialHint::kWidth) / 2;
    tutorialHint_ =
        TutorialHint::initHint(TutorialHint::ArrowUp, signText("Tutorial", "signTest"),
                               hintOrigin(x, divLine_->y() - 10), view(), {signatureView_.data()});
    tutorialStep_ = 1;
    tutorialNavBar_ =
        TutorialNavBar::initWithStep(4, signText("Tutorial", "signature"), view(), 0, true);
    tutorialNavBar_->setDelegate(this);
}

void SignController::tutorialNextStep() {
    stopTutorialTimer();
    if (tutorialHint_)
        tutorialHint_->hideHint();
    ++tutorialStep_;
    const int height = view()->height();
    if (tutorialStep_ == 2) {
        if (!AccountSettings::instance().tipsEnabled()) {
            tutorialStep_ = 3;
            tutorialNextStep();
            return;
        }
        signatureView_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        tutorialHint_ = TutorialHint::initHint(
            TutorialHint::ArrowRightUp, signText("Tutorial", "addTip"),
            hintOrigin(height - 322, tipButton_->y() + tipButton_->height() + 5), view(),
            {tipButton_.data(), tipOptions_[0].data(), tipOptions_[1].data(), tipOptions_[2].data(),
             tipOptions_[3].data(), tipOptionFree_.data()});
    } else if (tutorialStep_ == 3) {
        tutorialHint_ = TutorialHint::initHint(
            TutorialHint::ArrowRightUp, signText("Tutorial", "confirmTip"),
            hintOrigin(height - 365, tipButton_->y() + tipButton_->height() + 60), view(), {});
    } else if (tutorialStep_ == 4) {
        tutorialHint_ = TutorialHint::initHint(
            TutorialHint::ArrowRightDown, signText("Tutorial", "pressContinue"),
            hintOrigin(height - 310, continueButton_->y()), view(), {continueButton_.data()});
    }
}

void SignController::cancelTutorial() {
    FlowSteps::askToSkipTutorial(this, [this] { removeTutorialViews(); });
}

void SignController::removeTutorialViews() {
    stopTutorialTimer();
    if (signatureView_)
        signatureView_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    if (tutorialHint_)
        tutorialHint_->hideHint();
    if (tutorialNavBar_) {
        tutorialNavBar_->setDelegate(nullptr);
        tutorialNavBar_->close(true);
    }
    setNeedsStatusBarAppearanceUpdate();
    tutorialStep_ = 0;
}

// ---------------------------------------------------------------- hand-over and reset

void SignController::prepareForSegue(StoryboardSegue& segue, QObject*) {
    ViewController* destination = segue.destinationViewController();
    const QString id = segue.identifier();
    if (id == SignatureReceiptScreens::tipSegue) {
        prepareTipScreen(destination);
    } else if (id == QLatin1String("clientIdentifiedSegue")) {
        if (auto* receipt = qobject_cast<SendReceiptDataController*>(destination))
            receipt->setBuyerDic(buyerDic_);
        if (auto* receiver = dynamic_cast<SaleReceiver*>(destination))
            receiver->setSale(sale_);
        isDone_ = true;
    } else if (id == SignatureReceiptScreens::refundReceiptSegue) {
        FlowSteps::handToRefundReceipt(destination, sale_,
                                       sale_ ? sale_->subtotal()->doubleValue() : 0);
        isDone_ = true;
    }
}

void SignController::prepareTipScreen(ViewController* destination) {
    auto* navigation = qobject_cast<NavigationController*>(destination);
    auto* input = qobject_cast<SingleInputViewController*>(
        navigation && !navigation->viewControllers().isEmpty()
            ? navigation->viewControllers().constLast()
            : destination);
    if (!input)
        return;
    const QImage icon =
        UIKitSupport::tinted(UIKitSupport::bundleImage(QStringLiteral("conf_tips.png")), Qt::white);
    input->setConfigurator(SingleInputConfigurator::withImage(
        icon, signText("Sign", "addTip"), std::nullopt, QStringLiteral("tip"), false,
        SingleInputConfigurator::kNumberPad));
    input->setConfigurators({});
    input->setParameters({});
    input->setPresented(true);
    input->setCanBeCanceled(true);
    QPointer<SignController> self(this);
    input->setOnDismiss([self](SingleInputViewController* first, const QVariantMap& answers) {
        if (first)
            first->dismissViewControllerAnimated(true);
        if (self)
            self->takeTypedTip(answers.value(QStringLiteral("tip")).toString());
    });
    // Only an amount can be typed: up to seven digits and two decimals.
    if (TextField* field = input->view() ? input->textField() : nullptr)
        field->setDelegate(new TipAmountField(field));
    input->setTitle(signText("Sign", "addTip"));
    destination->setModalPresentationStyle(ModalPresentationStyle::OverCurrentContext);
    tipScreen_ = destination;
}

void SignController::viewDidDisappear(bool) {
    if (!isDone_ || autorotate_)
        return;
    stopTutorialTimer();
    SessionTimer::instance().removeDelegate(this);
    resetReturnedToScreen();
    autorotate_ = true;
}

void SignController::resetReturnedToScreen() {
    const QList<QWidget*> subviews = view()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* subview : subviews)
        delete subview;

    ViewController* screen = saleEntryScreenFor(this);
    if (!screen)
        return;
    const bool tabBar = resetSaleEntryScreen(screen);
    const QString title =
        tabBar ? signText("Menu", "enterAmount") : screen->navigationItem()->title();
    showStill(screen, title, tabBar);
}

void SignController::showStill(ViewController* screen, const QString& title, bool tabBar) {
    QWidget* root = view();
    auto* still = new QLabel(root);
    still->setObjectName(QStringLiteral("stillImage"));
    const QPixmap picture = screen->isViewLoaded() ? screen->view()->grab() : QPixmap();
    still->setPixmap(picture);
    still->setGeometry(QRect(QPoint(0, 0), picture.deviceIndependentSize().toSize()));
    still->show();

    auto* bar = new QWidget(root);
    bar->setObjectName(QStringLiteral("stillNavBar"));
    const int width = Device::current().screenSize().width();
    bar->setGeometry(0, 0, width > 0 ? width : root->width(), kStillBarHeight);
    View::setBackgroundColor(bar, tabBar ? QColor(245, 245, 245) : QColor(247, 247, 247));
    auto* barTitle =
        signLabel(bar, "stillTitle", Fonts::named(QStringLiteral("HelveticaNeue-Medium"), 17));
    barTitle->setAlignment(Qt::AlignCenter);
    barTitle->setText(title);
    barTitle->setGeometry(0, 20, bar->width(), kStillBarHeight - 20);
    QAbstractButton* menu = AccountSettings::instance().menuButtonImage(bar);
    menu->move(8, 20 + (kStillBarHeight - 20 - menu->height()) / 2);
    if (tabBar) {
        auto* saleIcon = new QToolButton(bar);
        saleIcon->setObjectName(QStringLiteral("saleIcon"));
        saleIcon->setAutoRaise(true);
        const QImage icon = UIKitSupport::tinted(
            UIKitSupport::bundleImage(QStringLiteral("Sale_icon.png")), UIKitSupport::mainColor());
        saleIcon->setIcon(QIcon(QPixmap::fromImage(icon)));
        saleIcon->setIconSize(QSize(28, 28));
        // Image insets: 8 to the right and down.
        saleIcon->setGeometry(bar->width() - 44 + 8, 20 + 8, 36, 36);
        saleIcon->setEnabled(false);
    }
    bar->show();
}
