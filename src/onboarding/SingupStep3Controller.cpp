/*
 * Third signup step: a bank account key, the holder's name and a personal id, with the bank's name
 * looked up from the key's first three digits. Each edit of the key runs getBankName, which
 * remembers the last asked prefix in tempBankNumber_, drops any lookup still out through lookup_,
 * and starts a new APIController request. Its answer in apiDidFinishDownloadingWithDictionary
 * either fills the bank row and slides the holder block down, or clears the row and colours the
 * key as an error. nextStep goes on to the completed screen only when all four checks pass, bank
 * name included, so a key whose lookup has not answered is refused.
 */
#include "onboarding/SingupStep3Controller.h"

#include "api/APIController.h"
#include "catalog/CatalogLook.h"
#include "model/BankAccount.h"
#include "onboarding/LoginTransitionCoordinator.h"
#include "onboarding/OnboardingLook.h"
#include "onboarding/OnboardingScreens.h"
#include "platform/core/Clock.h"
#include "platform/ui/View.h"
#include "session/User.h"
#include "ui_kit/AutoLayoutUtilities.h"

#include <QLabel>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

// Normal colour of the key field, set again whenever a lookup is cleared or succeeds, which
// replaces the error colour.
const QColor kStep3Grey = QColor::fromRgbF(0.2f, 0.2f, 0.2f);

} // namespace

SingupStep3Controller::SingupStep3Controller(QObject* parent)
    : SignupFormController(Constants{Form::Frame, 64, false, kStep3Grey, true}, parent) {}

QWidget* SingupStep3Controller::loadView() {
    QWidget* root = buildForm(QStringLiteral("finishButton"));
    formLayout()->setContentsMargins(0, 0, 0, 0);
    // Fixed places: the holder's block sits at y 121 while the bank row is hidden, 166 shown.
    auto* top = new QWidget(itemsView_);
    top->setGeometry(0, 0, itemsView_->width(), 121);
    headerText_ = new QLabel(top);
    headerText_->setObjectName(QStringLiteral("headerText"));
    headerText_->setWordWrap(true);
    headerText_->setAlignment(Qt::AlignCenter);
    headerText_->setGeometry(20, 8, itemsView_->width() - 40, 56);
    // The key field lives in the top block, above the bank row.
    accountUniqueNumber_ = addField(QStringLiteral("accountUniqueNumber"), top);
    accountUniqueNumber_->setGeometry(20, 74, itemsView_->width() - 40, 38);
    bankNameHolder_ = new QWidget(itemsView_);
    bankNameHolder_->setObjectName(QStringLiteral("bankNameHolder"));
    bankNameHolder_->setGeometry(0, 121, itemsView_->width(), 45);
    bankName_ = new QLabel(bankNameHolder_);
    bankName_->setObjectName(QStringLiteral("bankName"));
    bankName_->setGeometry(20, 6, itemsView_->width() - 40, 32);
    // The bank row starts invisible; moveHolder fades it to 1 when a name arrives and back to 0
    // when the name is cleared.
    View::setAlpha(bankNameHolder_, 0);
    personalDataHolder_ = new QWidget(itemsView_);
    personalDataHolder_->setObjectName(QStringLiteral("personalDataHolder"));
    // Starts at 121, covering the hidden bank row, and moves to 166 (121 plus the row's 45) to
    // uncover it.
    personalDataHolder_->setGeometry(0, 121, itemsView_->width(), 110);
    accountName_ = addField(QStringLiteral("accountName"), personalDataHolder_);
    accountName_->setGeometry(20, 8, itemsView_->width() - 40, 38);
    accountPersonalID_ = addField(QStringLiteral("accountPersonalID"), personalDataHolder_);
    accountPersonalID_->setGeometry(20, 56, itemsView_->width() - 40, 38);
    // Chain order: key, holder, tax id.
    return root;
}

void SingupStep3Controller::viewDidLoad() {
    OnboardingLook::setPatternBackground(personalDataHolder_);
    // Every edit of the key goes through the lookup check, and every edit of the id goes through
    // the length clamp.
    connect(accountUniqueNumber_, &TextField::editingChanged, this, [this] { getBankName(); });
    connect(accountPersonalID_, &TextField::editingChanged, this,
            [this] { checkPersonalIdLength(); });
    for (TextField* field : {accountPersonalID_, accountUniqueNumber_})
        AutoLayoutUtilities::useNumericKeyboard(AutoLayoutUtilities::instanceNumericKeyboard(),
                                                field);
}

void SingupStep3Controller::viewWillAppear(bool animated) {
    SignupFormController::viewWillAppear(animated);
    setTexts(CatalogLook::text("SignupStep3", "titleBar"),
             CatalogLook::text("SignupStep3", "finish"));
    headerText_->setText(CatalogLook::text("SignupStep3", "headerText"));
    accountUniqueNumber_->setPlaceholderText(CatalogLook::text("SignupStep3", "cbu"));
    accountName_->setPlaceholderText(CatalogLook::text("SignupStep3", "beneficiary"));
    accountPersonalID_->setPlaceholderText(CatalogLook::text("SignupStep3", "personalNumber"));
}

void SingupStep3Controller::viewDidAppear(bool animated) {
    SignupFormController::viewDidAppear(animated);
    User& user = User::instance();
    // The holder name is refilled from the user's first and last names, joined by a space, on
    // every appearance, which overwrites any edit.
    accountName_->setText(user.firstName() + QLatin1Char(' ') + user.lastName());
    // With the remembered prefix cleared, the next key edit asks again even for the same three
    // digits.
    tempBankNumber_ = QString("");
}

int SingupStep3Controller::offsetForField(TextField* field) const {
    if (field == accountUniqueNumber_)
        return 64;
    // Other fields get -24 without a bank name and -68 with one: 44 more while the bank row is
    // shown.
    return bankName_->text().isEmpty() ? -24 : -68;
}

bool SingupStep3Controller::submitsOnReturn(TextField* field) const {
    // Return submits only from the personal id field.
    return field == accountPersonalID_;
}

void SingupStep3Controller::checkPersonalIdLength() {
    // A 12-character paste keeps only its first 11 characters.
    if (accountPersonalID_->text().size() > 11)
        accountPersonalID_->setText(accountPersonalID_->text().left(11));
}

void SingupStep3Controller::moveHolder(int y, double alpha) {
    const QRect from = View::frame(personalDataHolder_);
    const double fromAlpha = View::alpha(bankNameHolder_);
    QPointer<QWidget> holder = personalDataHolder_;
    QPointer<QWidget> row = bankNameHolder_;
    Clock::current().animate(kRowMs, personalDataHolder_,
                             [holder, row, from, y, fromAlpha, alpha](double p) {
                                 if (holder)
                                     holder->move(0, int(from.y() + (y - from.y()) * p));
                                 if (row)
                                     View::setAlpha(row, fromAlpha + (alpha - fromAlpha) * p);
                             });
}

// lookup_ is a guarded pointer, so deleting the client also nulls it; with no lookup out, this
// deletes null and does nothing.
void SingupStep3Controller::dropLookup() {
    // A lookup for a prefix that is no longer current must not answer.
    delete lookup_.data();
}

// Under three characters everything is reset and the prefix stays empty. From three characters on,
// the first three are the prefix and the key is cut to 22. Example: typing 0170 asks about 017
// once, and changing a later digit asks nothing new.
void SingupStep3Controller::getBankName() {
    const QString text = accountUniqueNumber_->text();
    QString prefix;
    if (text.size() < 3) {
        dropLookup();
        tempBankNumber_ = QString("");
        bankName_->setText(QString(""));
        setFieldColor(accountUniqueNumber_, kStep3Grey);
        // Slides back only if the block is down, so repeated short edits start no animation.
        if (View::frame(personalDataHolder_).y() > 121)
            moveHolder(121, 0);
    } else {
        prefix = text.left(3);
        if (text.size() > 22)
            accountUniqueNumber_->setText(text.left(22));
    }
    // For a short key, the reset above left both prefix and tempBankNumber_ empty, so this
    // returns.
    if (prefix == tempBankNumber_)
        return;
    tempBankNumber_ = prefix;
    dropLookup();
    // A prefix with a non-digit, such as 01a, sends no request; it is still remembered, so
    // repeating it returns early.
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (digits.match(prefix).hasMatch()) {
        // The client is a child of this controller and answers through the two delegate methods
        // below.
        auto* client = new APIController(this);
        client->setDelegate(this);
        lookup_ = client;
        client->getBankNameWithCBU(prefix, User::instance().userId(), User::instance().token());
    } else {
        bankName_->setText(QString(""));
    }
}

bool SingupStep3Controller::apiDidFinishDownloadingWithDictionary(
    int functionName, const std::optional<QVariantMap>& dictionary) {
    // Answers to any other function are ignored.
    if (functionName != FunctionCode::GetBankName)
        return true;
    // Cleared first, so a later dropLookup does not delete a client that has already answered.
    lookup_ = nullptr;
    const QVariant name = dictionary.value_or(QVariantMap()).value(QStringLiteral("name"));
    const int y = View::frame(personalDataHolder_).y();
    // A missing dictionary, a missing or non-string name, or an empty one all count as an unknown
    // bank.
    if (name.typeId() == QMetaType::QString && !name.toString().isEmpty()) {
        bankName_->setText(name.toString());
        setFieldColor(accountUniqueNumber_, kStep3Grey);
        if (y < 166)
            moveHolder(166, 1);
    } else {
        bankName_->setText(QString(""));
        setFieldColor(accountUniqueNumber_, kErrorColor);
        if (y > 121)
            moveHolder(121, 0);
    }
    // Runs the begin-editing handling again for the id field, now that the bank row has been shown
    // or hidden.
    if (accountPersonalID_->isFirstResponder())
        textFieldDidBeginEditing(accountPersonalID_);
    return true;
}

void SingupStep3Controller::apiDidFailWithError(const TarvelloError& error, int functionName) {
    Q_UNUSED(error);
    Q_UNUSED(functionName);
    // The failed client is no longer awaited, so dropLookup leaves it alone.
    lookup_ = nullptr;
    // Forget the prefix, so the next change asks again.
    tempBankNumber_ = QString("");
    showAlertMessage(CatalogLook::text("GlobalTexts", "connError"));
}

void SingupStep3Controller::nextStep() {
    backgroundTouched();
    // Both validators check against the country code AR.
    const QString country = QStringLiteral("AR");
    const bool nameOk = !accountName_->text().isEmpty();
    const bool idOk =
        BankAccount::isValidAccountNameAssociatedNumber(accountPersonalID_->text(), country);
    const bool keyOk =
        BankAccount::isValidAccountUniqueNumber(accountUniqueNumber_->text(), country);
    // Needs a lookup that succeeded, so an unknown or still-pending bank fails the key field.
    const bool bankOk = !bankName_->text().isEmpty();
    if (nameOk && idOk && keyOk && bankOk) {
        performSegueWithIdentifier(OnboardingScreens::signupCompletedSegue, this);
        return;
    }
    // Only failing fields are coloured; fields that pass keep their current colour.
    if (!nameOk)
        setFieldColor(accountName_, kErrorColor);
    if (!keyOk || !bankOk)
        setFieldColor(accountUniqueNumber_, kErrorColor);
    if (!idOk)
        setFieldColor(accountPersonalID_, kErrorColor);
    showAlertMessage(CatalogLook::text("SignupStep3", "errorInFields"));
}

// The cancel segue never runs: it goes to the login screen when there is no token and to the main
// view when there is one, then returns false. Every other segue proceeds.
bool SingupStep3Controller::shouldPerformSegueWithIdentifier(const QString& identifier,
                                                             QObject* sender) {
    Q_UNUSED(sender);
    if (identifier != OnboardingScreens::cancelSignup3Segue)
        return true;
    if (User::instance().token().isEmpty())
        LoginTransitionCoordinator().transitionToLoginScreen();
    else
        LoginTransitionCoordinator().transitionToMainView();
    return false;
}
