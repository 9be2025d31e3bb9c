/*
 * Shows a screen where the merchant types a CBU or an alias and sends it to the back end to link a
 * bank account. loadView builds the widgets, viewDidLoad sets texts, builds the progress button
 * and subscribes to keyboard notifications, and viewDidLayoutSubviews places everything by hand.
 * The button's distance from the bottom comes from bottomConstraint_. Sending shows a blocker,
 * animates the button and holds the session; success marks the CBU as no longer needed and fills
 * the button, and failure restores the form and shows an alert. close() and the destructor share
 * closed_, so onClose_ runs once.
 */
#include "settings/bank_account/TVLinkCBUViewController.h"

#include "api/APIController.h"
#include "model/values/CBUStatus.h"
#include "platform/core/Fonts.h"
#include "platform/ui/KeyboardNotifications.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/Services.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "session/AccountSettings.h"
#include "texts/Language.h"
#include "ui_kit/AlertAction.h"
#include "ui_kit/UIKitSupport.h"

#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

namespace {

// Sizes in pixels; kHiddenKeyboardBottom is the button's gap from the bottom while no keyboard is
// shown.
constexpr int kBarHeight = 56;
constexpr int kButtonHeight = 50;
constexpr double kHiddenKeyboardBottom = 24;

QString cbuText(const char* key) {
    return Language::textForFile(QStringLiteral("CBUStatus"), QString::fromLatin1(key));
}

} // namespace

TVLinkCBUViewController::TVLinkCBUViewController(QObject* parent)
    : ViewController(parent) {}

// A screen destroyed without passing through close() still reports to onClose_, so
// CBUStatusController's callback is not left waiting.
TVLinkCBUViewController::~TVLinkCBUViewController() {
    if (!closed_ && onClose_) {
        closed_ = true;
        onClose_();
    }
}

QWidget* TVLinkCBUViewController::loadView() {
    auto* root = new QWidget();
    View::setBackgroundColor(root, Qt::white);

    navigationBar_ = new QWidget(root);
    navigationBar_->setObjectName(QStringLiteral("navigationBar"));
    View::setBackgroundColor(navigationBar_, Qt::white);
    auto* bar = new QHBoxLayout(navigationBar_);
    bar->setContentsMargins(8, 0, 8, 0);
    auto* closeButton = new QPushButton(navigationBar_);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    closeButton->setFlat(true);
    closeButton->setFixedSize(40, 40);
    closeButton->setStyleSheet(QStringLiteral("QPushButton { border: none; }"));
    // The bar tints its buttons black; the host may bring its own close picture.
    const QString closeName = QStringLiteral("btn_close_popup.png");
    // Looks in the host's images first and falls back to the bundled picture when that lookup
    // gives a null image.
    QImage closeImage = Services::images()->imageNamed(closeName, true);
    if (closeImage.isNull())
        closeImage = UIKitSupport::bundleImage(closeName);
    closeButton->setIcon(QIcon(QPixmap::fromImage(UIKitSupport::tinted(closeImage, Qt::black))));
    closeButton->setIconSize(QSize(22, 22));
    connect(closeButton, &QPushButton::clicked, this, [this] { close(); });
    bar->addWidget(closeButton);
    navigationTitle_ = new QLabel(navigationBar_);
    navigationTitle_->setObjectName(QStringLiteral("navigationTitle"));
    navigationTitle_->setAlignment(Qt::AlignCenter);
    navigationTitle_->setFont(Fonts::named(QStringLiteral("HelveticaNeue-Bold"), 17));
    bar->addWidget(navigationTitle_, 1);
    // Balances the close button's 40 px width so the title stays centred on the bar.
    bar->addSpacing(40);

    titleLabel_ = new QLabel(root);
    titleLabel_->setObjectName(QStringLiteral("titleLabel"));
    titleLabel_->setWordWrap(true);
    titleLabel_->setAlignment(Qt::AlignCenter);
    titleLabel_->setFont(Fonts::named(QStringLiteral("HelveticaNeue"), 15));
    titleLabel_->setStyleSheet(QStringLiteral("color: #555555;"));

    textField_ = new TextField(root);
    textField_->setObjectName(QStringLiteral("textField"));
    textField_->setFrame(false);
    connect(textField_, &TextField::editingChanged, this, [this] { textFieldDidChange(); });
    textFieldBottomView_ = new QWidget(root);
    textFieldBottomView_->setObjectName(QStringLiteral("textFieldBottomView"));

    progressButtonContainer_ = new QWidget(root);
    progressButtonContainer_->setObjectName(QStringLiteral("progressButtonContainer"));
    // The constraint's constant is read in viewDidLayoutSubviews as the button's bottom gap, and
    // changing it re-runs layout through the changed signal.
    bottomConstraint_ = LayoutConstraint::addTo(
        root,
        new LayoutConstraint(root, LayoutConstraint::Attribute::Bottom, progressButtonContainer_,
                             LayoutConstraint::Attribute::Bottom, 1, kHiddenKeyboardBottom));
    bottomConstraint_->setIdentifier(QStringLiteral("progressButtonBottomConstraint"));
    connect(bottomConstraint_, &LayoutConstraint::changed, this, [this] { layoutIfNeeded(); });

    // Transparent, but raised over everything while a link is in flight, so it takes the taps
    // meant for the form.
    blockerView_ = new QWidget(root);
    blockerView_->setObjectName(QStringLiteral("blockerView"));
    blockerView_->setStyleSheet(QStringLiteral("background: transparent;"));
    return root;
}

void TVLinkCBUViewController::viewDidLoad() {
    navigationTitle_->setText(cbuText("linkCBUAliasNavigationTitle"));

    // Built here rather than in loadView; the container's layout stretches it over the container's
    // 50 px height.
    progressButton_ = new TVProgressButton(QRect(QPoint(0, 0), QSize(300, kButtonHeight)),
                                           progressButtonContainer_);
    progressButton_->setObjectName(QStringLiteral("progressButton"));
    // Stays disabled until textFieldDidChange finds the text sendable.
    progressButton_->setEnabled(false);
    progressButton_->setDelegate(this);
    progressButton_->setText(cbuText("linkCBUAliasButtonTitle"));
    progressButton_->setBackgroundColor(UIKitSupport::mainColor());
    progressButton_->setFillColor(QColor::fromRgbF(0, 0, 0, 0.15));
    // The whole container's height (a push button alone keeps its small natural height), white
    // title.
    progressButton_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    QPalette titleColours = progressButton_->palette();
    titleColours.setColor(QPalette::ButtonText, Qt::white);
    titleColours.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(255, 255, 255, 150));
    progressButton_->setPalette(titleColours);
    progressButton_->setFont(Fonts::named(QStringLiteral("HelveticaNeue"), 17));
    connect(progressButton_, &QPushButton::clicked, this, [this] { buttonTapped(); });
    auto* fill = new QHBoxLayout(progressButtonContainer_);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(progressButton_);

    KeyboardNotifications& keyboard = KeyboardNotifications::instance();
    // Connected with this as context, so both connections end when the screen is destroyed.
    connect(&keyboard, &KeyboardNotifications::keyboardDidShow, this,
            [this](const QRect& begin, const QRect&, int) { keyboardShown(begin); });
    connect(&keyboard, &KeyboardNotifications::keyboardWillHide, this,
            [this](const QRect&, const QRect&, int) { keyboardHidden(); });

    textField_->setText(QString());
    textField_->setPlaceholderText(cbuText("linkCBUAliasPlaceholder"));
    textField_->setFont(Fonts::named(QStringLiteral("HelveticaNeue"), 17));
    textField_->becomeFirstResponder();

    blockerView_->hide();
    titleLabel_->setText(cbuText("linkCBUAliasTitle"));
    View::setBackgroundColor(textFieldBottomView_, UIKitSupport::mainColor());
}

void TVLinkCBUViewController::viewDidLayoutSubviews() {
    QWidget* root = view();
    const int width = root->width();
    const int height = root->height();
    navigationBar_->setGeometry(0, 0, width, kBarHeight);
    // Fixed offsets under the 56 px bar: the title at 80, the field from 156 to 192, and the 1 px
    // underline at 194.
    titleLabel_->setGeometry(24, kBarHeight + 24, width - 48, 60);
    textField_->setGeometry(24, kBarHeight + 100, width - 48, 36);
    textFieldBottomView_->setGeometry(24, kBarHeight + 138, width - 48, 1);
    // E.g. a 640 px tall view with the keyboard hidden has constant 24, so the button container
    // sits at y = 640 − 24 − 50 = 566.
    const int bottom = int(bottomConstraint_->constant());
    progressButtonContainer_->setGeometry(24, height - bottom - kButtonHeight, width - 48,
                                          kButtonHeight);
    blockerView_->setGeometry(0, 0, width, height);
    // Raised last so it stays above the button container even while hidden.
    blockerView_->raise();
}

// ---------------------------------------------------------------- input

bool TVLinkCBUViewController::validateWithRegexText(const QString& pattern, const QString& text) {
    // anchoredPattern makes the whole text match, not just a part of it; ignoring case matters
    // only for the alias letters.
    const QRegularExpression expression(QRegularExpression::anchoredPattern(pattern),
                                        QRegularExpression::CaseInsensitiveOption);
    return expression.match(text).hasMatch();
}

// An empty text counts as a CBU here, but isSendable never asks because it rejects short text
// first.
bool TVLinkCBUViewController::isCBU(const QString& text) {
    for (const QChar c : text)
        if (!c.isDigit())
            return false;
    return true;
}

bool TVLinkCBUViewController::isCBUValid(const QString& text) {
    return validateWithRegexText(QStringLiteral("[0-9]{22}"), text);
}

bool TVLinkCBUViewController::isAliasValid(const QString& text) {
    return validateWithRegexText(QStringLiteral("[0-9A-Za-z.-]{6,20}"), text);
}

bool TVLinkCBUViewController::isSendable(const QString& text) {
    // The kind is chosen by content: all-digit text must be exactly 22 digits, so "1234567" is
    // refused although the alias pattern would accept it, while "mi.alias" (8 characters) is sent
    // as an alias.
    if (text.size() <= 5)
        return false;
    return isCBU(text) ? isCBUValid(text) : isAliasValid(text);
}

QByteArray TVLinkCBUViewController::dataFromCBUOrAlias(const QString& text) {
    // A 22-digit text gives {"bankAccount": {"cbu": text}}, and any other text goes under "alias".
    // The same text is also passed to linkCBUOrAlias on its own.
    const QString key = isCBU(text) ? QStringLiteral("cbu") : QStringLiteral("alias");
    return QJsonDocument(QJsonObject{{QStringLiteral("bankAccount"), QJsonObject{{key, text}}}})
        .toJson(QJsonDocument::Indented);
}

void TVLinkCBUViewController::textFieldDidChange() {
    progressButton_->setEnabled(isSendable(textField_->text()));
}

// ---------------------------------------------------------------- sending

void TVLinkCBUViewController::buttonTapped() {
    // Guards against a tap on text that is not sendable.
    if (!isSendable(textField_->text()))
        return;
    blockerView_->show();
    blockerView_->raise();
    // The fill stops at 0.9 while the request is out; only success takes it to 1.0.
    progressButton_->setFillPercentage(0.9, true);
    progressButton_->setText(cbuText("linkCBUAliasButtonTitleLinking"));
    // Ignoring mouse events keeps a second tap from sending the request again.
    progressButton_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    linking_ = true;
    // The session stays until the merchant has seen how the link went: the screen closing after
    // it filled, or the failure's message answered.
    const std::shared_ptr<Session> session = Session::live();
    // With no live session the hold is an empty Session::Hold.
    outcomeHold_ = session ? session->hold() : Session::Hold();
    putAliasOrCBU();
}

void TVLinkCBUViewController::putAliasOrCBU() {
    // The answer may arrive after the screen is gone, so each use of the screen goes through this
    // guarded pointer.
    QPointer<TVLinkCBUViewController> self(this);
    APIController::linkCBUOrAlias(
        textField_->text(), dataFromCBUOrAlias(textField_->text()),
        [self](const Response&) {
            // The account is linked from now on, until settings say otherwise.
            auto status = AccountSettings::instance().cbuStatus();
            // Runs even when the screen no longer exists.
            if (status)
                status->setCbuNeeded(false);
            if (self)
                self->linking_ = false;
            // Completes the fill; the screen closes after it has filled, through
            // finishedAnimation.
            if (self && self->progressButton_)
                self->progressButton_->setFillPercentage(1.0, false);
        },
        [self](const TarvelloError&) {
            if (self)
                self->linkFailed();
        });
}

// Puts the button's fill, title and taps and the blocker back as they were before buttonTapped, so
// the merchant can edit and resend. The session hold stays until the alert is answered or
// destroyed.
void TVLinkCBUViewController::linkFailed() {
    linking_ = false;
    progressButton_->setFillPercentage(0.0, false);
    progressButton_->setText(cbuText("linkCBUAliasButtonTitle"));
    progressButton_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    blockerView_->hide();
    alertController_ = AlertController::alertControllerWithTitle(
        cbuText("linkCBUAliasAlertTitle"), cbuText("linkCBUAliasAlertMessage"));
    alertController_->setAlertType(1);
    QPointer<TVLinkCBUViewController> self(this);
    alertController_->addAction(AlertAction::actionWithTitle(
        cbuText("linkCBUAliasAlertActionTitle"), 0, [self](AlertAction*) {
            if (self)
                self->outcomeHold_.release();
        }));
    // Closed by other means than its button, the message has been seen too.
    connect(alertController_, &QObject::destroyed, this, [this] { outcomeHold_.release(); });
    presentViewController(alertController_, true);
}

void TVLinkCBUViewController::finishedAnimation() {
    // Drops the keyboard first, then closes the screen.
    textField_->resignFirstResponder();
    close();
}

void TVLinkCBUViewController::close() {
    // closed_ makes repeated calls, and the destructor afterwards, do nothing more.
    if (closed_)
        return;
    closed_ = true;
    QPointer<TVLinkCBUViewController> self(this);
    // onClose_ is copied because the completion runs after dismissal, when this screen may be
    // gone; the hold is moved into a shared_ptr so the completion can carry it.
    auto onClose = onClose_;
    dismissViewControllerAnimated(
        true, [onClose, held = std::make_shared<Session::Hold>(std::move(outcomeHold_))] {
            // The session hold ends only once the dismissal has finished, just before onClose_
            // reports.
            held->release();
            if (onClose)
                onClose();
        });
}

// ---------------------------------------------------------------- keyboard

void TVLinkCBUViewController::keyboardShown(const QRect& beginFrame) {
    // Uses the keyboard's begin frame height plus 16 px; e.g. a 300 px keyboard puts the button's
    // bottom 316 px up.
    bottomConstraint_->setConstant(beginFrame.height() + 16);
}

void TVLinkCBUViewController::keyboardHidden() {
    bottomConstraint_->setConstant(kHiddenKeyboardBottom);
}

bool TVLinkCBUViewController::leaveByOwnWayOut() {
    // Finds the close button by the object name set in loadView, so renaming that object breaks
    // this lookup.
    return tapShownControl(outlet<QPushButton>(QStringLiteral("closeButton")));
}
