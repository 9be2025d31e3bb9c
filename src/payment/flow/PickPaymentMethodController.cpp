#include "payment/flow/PickPaymentMethodController.h"
#include "payment/flow/TypedAmount.h"

#include "api/APIConfiguration.h"
#include "api/APIController.h"
#include "model/AvailableCreditCards.h"
#include "model/CreditCard.h"
#include "model/Sale.h"
#include "model/values/Amount.h"
#include "model/values/Currency.h"
#include "model/values/DecimalNumber.h"
#include "model/values/Limits.h"
#include "model/values/Tax.h"
#include "payment/FlowSale.h"
#include "payment/SaleEntryScreens.h"
#include "payment/card_reading/FailureText.h"
#include "payment/flow/PaymentHeaderView.h"
#include "payment/flow/PaymentMethodCell.h"
#include "platform/core/Clock.h"
#include "platform/core/Fonts.h"
#include "platform/core/Logging.h"
#include "platform/core/SafeDictionary.h"
#include "platform/core/Values.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FlowEnd.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/View.h"
#include "session/AccountSettings.h"
#include "session/User.h"
#include "texts/Language.h"
#include "ui_kit/AlertController.h"
#include "ui_kit/AutoLayoutUtilities.h"
#include "ui_kit/ScreenRoot.h"
#include "ui_kit/UIKitSupport.h"
#include "ui_kit/crossTotal.h"
#include "ui_kit/iPadNumericKeyboard.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using UIKitSupport::text;

const QString kCash = QStringLiteral("CASH");
const QString kPaymentButton = QStringLiteral("PAYMENT_BUTTON");
constexpr int kDiscountRepeats = 200;
constexpr int kTotalFadeMs = 500;
constexpr int kBranchGap = 3;

// A whole number of currency units, halves away from zero.
qint64 wholeUnits(const DecimalNumber& value) {
    return qint64(value.roundedToPlaces(0).toDouble());
}

} // namespace

PickPaymentMethodController::PickPaymentMethodController(QObject* parent)
    : ViewController(parent) {}

PickPaymentMethodController::~PickPaymentMethodController() {
    // The bar takes the title view while this screen is on top and lets it go after.
    delete titleView_.data();
}

QString PickPaymentMethodController::issuerImageFolderAddress() {
    return APIConfiguration::current()->baseURL() + QStringLiteral("/img-issuer/");
}

QWidget* PickPaymentMethodController::loadView() {
    auto* root = new QWidget();
    root->setObjectName(QStringLiteral("PickPaymentMethod"));
    auto* column = View::edgeColumn(root);
    column_ = column;

    header_.buildRows(root, column, this);

    table_ = ScreenRoot::addTable(column, QStringLiteral("paymentMethodsTable"));
    table_->registerCell(QStringLiteral("PaymentMethodCell"),
                         [](QWidget* column) { return new PaymentMethodCell(column); });
    table_->setDataSource(this);
    table_->setDelegate(this);

    header_.buildBars(root, column, this);

    // The title, and under it the branch name after its icon.
    titleView_ = new QWidget();
    titleView_->setObjectName(QStringLiteral("titleView"));
    navTitle_ = new QLabel(titleView_);
    navTitle_->setObjectName(QStringLiteral("navTitle"));
    navTitle_->setAlignment(Qt::AlignCenter);
    navTitle_->setFont(
        Fonts::named(QStringLiteral("HelveticaNeue-Bold"), NavigationBar::kTitleSize));
    branchIcon_ = new ImageView(titleView_);
    branchIcon_->setObjectName(QStringLiteral("branchIcon"));
    branchIcon_->setImageNamed(QStringLiteral("conf_branch.png"));
    branchIcon_->setContentMode(ImageView::ContentMode::ScaleAspectFit);
    branchIcon_->setGeometry(0, 25, 14, 14);
    branchName_ = new QLabel(titleView_);
    branchName_->setObjectName(QStringLiteral("branchName"));
    // A size under the title's, in grey.
    branchName_->setFont(
        Fonts::named(QStringLiteral("HelveticaNeue"), NavigationBar::kTitleSize - 1));
    QPalette grey = branchName_->palette();
    grey.setColor(QPalette::WindowText, QColor(110, 110, 110));
    branchName_->setPalette(grey);
    branchName_->setGeometry(0, 24, 0, 16);
    View::onResize(titleView_, [this] { layoutTitleView(); });
    titleView_->hide();
    return root;
}

void PickPaymentMethodController::layoutTitleView() {
    const int width = titleView_->width();
    const QString branch = User::instance().branchName();
    if (branch.isEmpty()) {
        navTitle_->setGeometry(0, 0, width, titleView_->height());
        branchName_->hide();
        branchIcon_->hide();
        return;
    }
    navTitle_->setGeometry(0, 0, width, 24);
    branchName_->setText(branch);
    const double textWidth =
        QFontMetricsF(branchName_->font())
            .boundingRect(QRectF(0, 0, width, titleView_->height()), Qt::AlignLeft, branch)
            .width();
    const int iconWidth = branchIcon_->width();
    // The icon and the name centred together.
    const int x = int((width - (textWidth + kBranchGap + iconWidth)) / 2);
    branchIcon_->move(x, branchIcon_->y());
    branchName_->setGeometry(x + kBranchGap + iconWidth, branchName_->y(),
                             std::max(0, width - (x + kBranchGap + iconWidth)),
                             branchName_->height());
    branchName_->show();
    branchIcon_->show();
}

void PickPaymentMethodController::viewDidLoad() {
    ViewController::viewDidLoad();
    // A host's charge works on its own sale and list, the application on its sale in progress
    // and its list.
    sale_ = FlowSale::workingSaleFor(this);
    cards_ = FlowSale::cardsFor(this);
    cards_->setList(std::nullopt);
    header_.tip->setText(sale_->amountOf(0.0)->getAmount());
    // A pad types with its keypad, under the bars at the foot of the screen while a field is
    // edited; a phone's keypad gives way to the system number pad.
    numericKeyBoard_ = AutoLayoutUtilities::instanceNumericKeyboardWithDoubleZero();
    iPadNumericKeyboard::placeInColumn(numericKeyBoard_, QStringLiteral("numericKeyBoard"), column_,
                                       view(), [this] { fitKeypad(); });
    for (TextField* field : {header_.discount.data(), header_.tip.data(), header_.tax.data()})
        AutoLayoutUtilities::useNumericKeyboard(numericKeyBoard_, field);

    const AccountSettings& settings = AccountSettings::instance();
    sale_->setDiscountAmount(nullptr);

    if (settings.discountsEnabled()) {
        // The settings' fractions that are there, at most three.
        discountsArray_ = {QStringLiteral("0%")};
        const QVariantList fractions = settings.discountsList();
        for (int i = 0; i < std::min<qsizetype>(3, fractions.size()); ++i)
            discountsArray_ << fractions.at(i).toDouble();
        discountsArray_ << text("ReadCard", "customize");
        header_.discountPicker->reloadAllComponents();
        const int preset = settings.defaultDiscountIndex();
        if (preset >= 0 && preset + 1 < discountsArray_.size() - 1) {
            const double fraction = discountsArray_.at(preset + 1).toDouble();
            header_.discount->setText(PaymentHeaderView::percentText(fraction));
            header_.discountPicker->selectRow(zeroDiscountRow() + preset + 1, 0, false);
            sale_->setDiscountPercentage(double(float(fraction)));
        } else {
            header_.discount->setText(QStringLiteral("0%"));
            header_.discountPicker->selectRow(zeroDiscountRow(), 0, false);
            sale_->setDiscountPercentage(0);
        }
    } else {
        header_.discountView->hide();
    }
    header_.tipView->hide();
    header_.taxView->hide();
    header_.totalNoTaxView->hide();
    stackHeaderRows();

    const User& user = User::instance();
    // Set before the bar first shows this screen.
    setLocalization();
    navigationItem()->setTitleView(titleView_);
    layoutTitleView();

    NavigationController* nav = navigationController();
    if (nav && nav->viewControllers().size() == 1 && nav->viewControllers().first() == this) {
        BarButtonItem exit;
        exit.title = text("GlobalTexts", "exit");
        exit.objectName = QStringLiteral("exitButton");
        exit.action = [self = QPointer<PickPaymentMethodController>(this)] {
            if (self)
                self->dismiss();
        };
        navigationItem()->setLeftBarButtonItem(exit);
    }

    // A percentage of the subtotal: 20 for 20 %, 1 for 1 %.
    if (settings.globalMaxTipPercentage() > 0)
        maxTip_ = settings.globalMaxTipPercentage();
    configureFixedTipButtons();

    displayLoadingIndicator();
    auto* api = new APIController(this);
    api->setDelegate(this);
    // The total exactly, not through single precision.
    api->getInstallmentsWithUserId(user.userId(), user.token(), sale_->total()->doubleValue());
}

void PickPaymentMethodController::stackHeaderRows() {
    header_.stackRows();
}

void PickPaymentMethodController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    setLocalization();
    setViewStyle();
    header_.percentageSegment->setText(text("PickPaymentMethod", "percentage"));
    header_.amountSegment->setText(text("PickPaymentMethod", "amount"));
    View::setAlpha(header_.discountViewBackground, 0);
    View::setAlpha(header_.totalViewBackground, 0);
    table_->reloadData();
    sale_->recalculateTotalAmount();
    header_.total->setText(sale_->total()->getAmount());
    const double sub = subtotal();
    const double fixed = sale_->discountAmount() ? sale_->discountAmount()->doubleValue() : 0;
    const double noTax = sub - (fixed + sub * sale_->discountPercentage());
    header_.totalNoTax->setText(sale_->amountOf(noTax)->getAmount());
    if (sale_->total()->doubleValue() != noTax)
        header_.tax->setText(sale_->amountOf(sale_->total()->doubleValue() - noTax)->getAmount());
    header_.oldTotal->setText(sale_->amountOf(sub)->getAmount());
}

void PickPaymentMethodController::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    if (isMovingFromParentViewController())
        sale_->cleanTip();
}

void PickPaymentMethodController::setLocalization() {
    setTitle(text("PickPaymentMethod", "paymentMethod"));
    navigationItem()->setTitle(text("PickPaymentMethod", "paymentMethod"));
    navTitle_->setText(text("PickPaymentMethod", "paymentMethod"));
    navigationItem()->setBackBarButtonTitle(text("GlobalTexts", "back"));
    header_.setCaptions();
}

void PickPaymentMethodController::setViewStyle() {
    header_.setStyle(AccountSettings::instance().taxMode() == QLatin1String("FIXED"));
}

// ---------------------------------------------------------------- list

void PickPaymentMethodController::loadPaymentMethods() {
    paymentMethods_ = cards_->listForCurrencyCode(sale_->currencyCode());
}

int PickPaymentMethodController::tableViewNumberOfRowsInSection(TableView*, int) {
    return int(paymentMethods_.size());
}

QWidget* PickPaymentMethodController::tableViewCellForRowAtIndexPath(TableView* table,
                                                                     IndexPath indexPath) {
    auto* cell = static_cast<PaymentMethodCell*>(
        table->dequeueReusableCellWithIdentifier(QStringLiteral("PaymentMethodCell")));
    const QVariantMap entry = paymentMethods_.value(indexPath.row).toMap();
    const QString type = Values::asText(entry.value(QStringLiteral("type"))).value_or(QString());
    const std::optional<QString> name = Values::asText(entry.value(QStringLiteral("name")));
    cell->showMethod(
        entry,
        name ? *name : Language::textForFile(QStringLiteral("PickPaymentMethod"), type.toLower()));
    cell->creditCardDescription()->setText(QString());
    cell->creditCardDescription()->hide();
    return cell;
}

bool PickPaymentMethodController::isEditingHeader() const {
    return (header_.tax && header_.tax->isFirstResponder()) ||
           (header_.tip && header_.tip->isFirstResponder()) ||
           (header_.discount && header_.discount->isFirstResponder());
}

void PickPaymentMethodController::tableViewDidSelectRowAtIndexPath(TableView* table,
                                                                   IndexPath indexPath) {
    if (isEditingHeader() || indexPath.row >= int(paymentMethods_.size())) {
        table->selectRowAtIndexPath(std::nullopt);
        return;
    }
    selectedInstitution_ = paymentMethods_.at(indexPath.row).toMap();
    const QVariantMap& entry = selectedInstitution_;
    Sale& sale = *sale_;

    if (Values::isPlainNumber(entry.value(QStringLiteral("maxTipAmount"))))
        sale.setMaxTipAllowed(double(entry.value(QStringLiteral("maxTipAmount")).toFloat()));
    auto tips = std::make_shared<std::vector<double>>();
    for (const QVariant& v : AccountSettings::instance().tipsList())
        tips->push_back(v.toDouble());
    const QVariant shown = entry.value(QStringLiteral("tipsToShow"));
    if (shown.typeId() == QMetaType::QVariantList && !shown.toList().isEmpty()) {
        tips->clear();
        for (const QVariant& v : shown.toList())
            tips->push_back(double(v.toFloat()));
    }
    sale.setTipsList(tips);

    sale.setPaymentMethodName(
        Values::asText(entry.value(QStringLiteral("name"))).value_or(QString()));
    const QVariant installmentId = entry.value(QStringLiteral("installmentId"));
    sale.setInstallmentId(
        QString::number(Values::isPlainNumber(installmentId) ? installmentId.toLongLong() : 0));
    sale.setTerminalId(
        Values::asText(entry.value(QStringLiteral("terminalID"))).value_or(QString()));
    if (entry.value(QStringLiteral("manualEntryAvailable")).typeId() == QMetaType::Bool)
        sale.setManualEntry(entry.value(QStringLiteral("manualEntryAvailable")).toBool());

    const QString type = Values::asText(entry.value(QStringLiteral("type"))).value_or(QString());
    if (type == kCash) {
        sale.setPaymentMethodName(QStringLiteral("cash"));
        table->selectRowAtIndexPath(std::nullopt);
        payInCash();
        return;
    }
    if (type == kPaymentButton) {
        table->selectRowAtIndexPath(std::nullopt);
        showPaymentButtonView();
        return;
    }
    if (refuseEmptyTotal()) {
        table->selectRowAtIndexPath(std::nullopt);
        return;
    }
    const QVariant installments = entry.value(QStringLiteral("installments"));
    if (installments.typeId() == QMetaType::QVariantList) {
        performSegueWithIdentifier(QStringLiteral("InstallmentsViewControllerSegue"), this);
        return;
    }
    if (entry.value(QStringLiteral("emvAIDs")).typeId() == QMetaType::QVariantList)
        sale.setEmvAIDs(entry.value(QStringLiteral("emvAIDs")).toList());
    if (Values::isPlainNumber(entry.value(QStringLiteral("emvConfigurationVersion"))))
        sale.setEmvConfigurationVersion(
            entry.value(QStringLiteral("emvConfigurationVersion")).toInt());
    if (installments.typeId() == QMetaType::QVariantMap && installments.toMap().size() > 1)
        performSegueWithIdentifier(QStringLiteral("pickInstallmentsSegue"), this);
    else
        pickedPaymentMethod();
}

bool PickPaymentMethodController::refuseEmptyTotal() {
    if (sale_->total()->doubleValue() > 0)
        return false;
    showMessage(text("Cashout", "amountMustBePositive"), QStringLiteral("OK"));
    return true;
}

void PickPaymentMethodController::payInCash() {
    if (cashPending_ || refuseEmptyTotal())
        return;
    cashPending_ = true;
    displayLoadingIndicator();
    auto* api = new APIController(this);
    cashClient_ = api;
    api->setDelegate(this);
    Sale& sale = *sale_;
    sale.setPaidWithCreditCard(false);
    sale.setPaidWithPhoneNumber(std::nullopt);
    // A card read earlier would send the registration synchronously, past this screen: cash
    // carries no entry mode.
    if (sale.creditCard())
        sale.creditCard()->setTransactionType(QString());
    api->sendSaleOperation(APIController::saleOperationRequest(
        sale, TrxType::Sale, User::instance().userId(), User::instance().token()));
}

void PickPaymentMethodController::showPaymentButtonView() {
    ViewController* share = Storyboard::instantiateInitial(QStringLiteral("Share"));
    if (!share) {
        // The application has no payment-link screen: the merchant is told the link is not here.
        auto* alert = AlertController::alertControllerWithTitle(
            text("PaymentLink", "paymentLink"),
            text("PickPaymentMethod", "paymentLinkUnavailable"));
        alert->addAction(AlertAction::actionWithTitle(QStringLiteral("OK"), 0));
        presentViewController(alert, true);
        return;
    }
    if (auto* nav = qobject_cast<NavigationController*>(share))
        if (auto* receiver = dynamic_cast<SaleReceiver*>(nav->topViewController()))
            receiver->setSale(sale_);
    presentViewController(share, true);
}

void PickPaymentMethodController::pickedPaymentMethod() {
    performSegueWithIdentifier(QStringLiteral("deviceSegue"), this);
}

void PickPaymentMethodController::prepareForSegue(StoryboardSegue& segue, QObject* sender) {
    ViewController::prepareForSegue(segue, sender);
    ViewController* destination = segue.destinationViewController();
    if (segue.identifier() == QLatin1String("pickInstallmentsSegue"))
        destination->setProperty("selectedInstitution", selectedInstitution_);
    else if (segue.identifier() == QLatin1String("InstallmentsViewControllerSegue"))
        QMetaObject::invokeMethod(
            destination, "setupDataSourceFromArray",
            Q_ARG(QVariantList,
                  selectedInstitution_.value(QStringLiteral("installments")).toList()));
    else if (segue.identifier() == QLatin1String("gotoPrintReceiptSegueNoClients"))
        if (auto* receiver = dynamic_cast<SaleReceiver*>(destination))
            receiver->setSale(Sale::initWithSale(*sale_));
}

void PickPaymentMethodController::dismiss() {
    dismissViewControllerAnimated(true);
}

// ---------------------------------------------------------------- replies

bool PickPaymentMethodController::apiDidFinishDownloadingWithDictionary(
    int functionName, const std::optional<QVariantMap>& dictionary) {
    const QVariantMap reply = dictionary.value_or(QVariantMap());
    // The reply itself may carry card and buyer data: only its outline goes to the log.
    Logging::info(tarvelloUi, QStringLiteral("PickPaymentMethod: reply %1, success %2")
                                  .arg(functionName)
                                  .arg(SafeDictionary::safeObjectForKey(reply, "success")));
    const bool success =
        reply.value(QStringLiteral("success")).toString().toUpper() == QLatin1String("OK");
    if (!success) {
        if (functionName == FunctionCode::SavePayment) {
            cashPending_ = false;
            if (sessionClosed_) {
                endForClosedSession();
                return true;
            }
        }
        const QVariant response = reply.value(QStringLiteral("response"));
        std::optional<QString> message;
        if (response.typeId() == QMetaType::QVariantMap)
            message = Values::asText(response.toMap().value(QStringLiteral("message")));
        apiDidFailWithMessage(message);
        return true;
    }
    if (functionName == FunctionCode::SavePayment) {
        cashPending_ = false;
        hideLoadingIndicator();
        const QVariant saleId = reply.value(QStringLiteral("saleId"));
        sale_->setSaleId(
            QString::number(Values::isPlainNumber(saleId) || saleId.typeId() == QMetaType::QString
                                ? saleId.toLongLong()
                                : 0));
        sale_->sold();
        if (reply.value(QStringLiteral("sdk")).typeId() == QMetaType::QVariantMap)
            sale_->setCustomResponse(reply.value(QStringLiteral("sdk")).toMap());
        if (FlowEndDelegate* end = flowEndDelegate())
            end->paymentDone(sale_);
        else if (sessionClosed_) // the receipt form needs the session: the result shows
            endSaleForClosedSession(this, sale_);
        else // the application goes on to the receipt form
            performSegueWithIdentifier(QStringLiteral("gotoPrintReceiptSegueNoClients"), this);
    } else if (functionName == FunctionCode::GetInstallments) {
        hideLoadingIndicator();
        const QVariant data = reply.value(QStringLiteral("data"));
        cards_->setList(data.typeId() == QMetaType::QVariantList ? data.toList() : QVariantList());
        loadPaymentMethods();
        table_->reloadData();
    }
    return true;
}

void PickPaymentMethodController::apiDidFailWithError(const TarvelloError& error,
                                                      int functionName) {
    if (functionName == FunctionCode::SavePayment) {
        cashPending_ = false;
        if (sessionClosed_) {
            endForClosedSession();
            return;
        }
    }
    apiDidFailWithMessage(merchantFailureText(error));
}

bool PickPaymentMethodController::sessionExpired() {
    if (cashPending_ && cashClient_ && !cashClient_->isWithBackEnd()) {
        cashPending_ = false;
        hideLoadingIndicator();
    }
    return false;
}

bool PickPaymentMethodController::endFlowWhenRegistered() {
    if (!cashPending_)
        return false;
    sessionClosed_ = true;
    // The session's end cleans the application's sale: the registration keeps its own.
    if (sale_.get() == &Sale::sharedSale())
        sale_ = Sale::keptCopy(*sale_);
    return true;
}

void PickPaymentMethodController::endForClosedSession() {
    hideLoadingIndicator();
    if (FlowEndDelegate* end = flowEndDelegate())
        end->canceled(TarvelloError::invalidUserToken());
    else
        endSaleForClosedSession(this, nullptr);
}

void PickPaymentMethodController::apiDidFailWithMessage(const std::optional<QString>& message) {
    hideLoadingIndicator();
    showMessage(message.value_or(text("GlobalTexts", "connError")), QStringLiteral("OK"));
}

void PickPaymentMethodController::showMessage(const QString& message, const QString& button,
                                              std::function<void()> action) {
    auto* alert = SystemAlert::alertControllerWithTitle(QString(), message);
    alert->addAction(button, SystemAlertAction::Cancel,
                     [action = std::move(action)](SystemAlertAction*) {
                         if (action)
                             action();
                     });
    presentViewController(alert, true);
}

// ---------------------------------------------------------------- header

double PickPaymentMethodController::subtotal() const {
    return sale_->subtotal()->doubleValue();
}

double PickPaymentMethodController::maxTipAmount() const {
    return QString::asprintf("%.02f", maxTip_ / 100 * subtotal()).toDouble();
}

int PickPaymentMethodController::zeroDiscountRow() const {
    return int(discountsArray_.size()) * kDiscountRepeats / 2;
}

QString PickPaymentMethodController::symbol() const {
    // The sale's own currency: a host's charge shows and sends the one it asked for.
    return sale_->shownCurrency()->format();
}

int PickPaymentMethodController::pickerViewNumberOfRowsInComponent(PickerView*, int) {
    return int(discountsArray_.size()) * kDiscountRepeats;
}

QString PickPaymentMethodController::pickerViewTitleForRow(PickerView*, int row, int) {
    if (discountsArray_.isEmpty())
        return {};
    const QVariant choice = discountsArray_.at(row % discountsArray_.size());
    if (choice.typeId() == QMetaType::QString)
        return choice.toString();
    if (Values::isPlainNumber(choice))
        return PaymentHeaderView::percentText(choice.toDouble());
    return {};
}

void PickPaymentMethodController::textFieldDidBeginEditing(TextField* field) {
    if (iPadNumericKeyboard::beginEditing(numericKeyBoard_, field))
        fitKeypad();
}

void PickPaymentMethodController::fitKeypad() {
    const int header = header_.view->isHidden() ? 0 : header_.view->sizeHint().height();
    const int room = view()->height() - header - PaymentHeaderView::kTipBarHeight -
                     table_->minimumSizeHint().height();
    if (auto* pad = qobject_cast<iPadNumericKeyboard*>(numericKeyBoard_))
        pad->fitInto(room);
}

void PickPaymentMethodController::textFieldDidEndEditing(TextField* field) {
    if (!numericKeyBoard_ || field->inputView() != numericKeyBoard_)
        return;
    // The bars go with the keypad they stand on; a row opened next shows its own.
    numericKeyBoard_->hide();
    header_.numberToolbar->hide();
    header_.tipToolBar->hide();
}

bool PickPaymentMethodController::textFieldShouldChangeCharactersInRange(
    TextField* field, int start, int length, const QString& replacement) {
    edit_.note(field, start, length, replacement);
    return true;
}

bool PickPaymentMethodController::erasesLastDigit(const TextField* field) {
    return edit_.takeErasesLastDigit(field, segment_ == 0 ? QStringLiteral("%") : symbol());
}

double PickPaymentMethodController::stringAmountToFloat(const QString& text,
                                                        bool isCurrency) const {
    return typedAmount(text, symbol(), isCurrency);
}

void PickPaymentMethodController::makeDiscount() {
    if (!header_.tipView->isHidden())
        headerCellUntouch(header_.tipButton);
    if (!header_.taxView->isHidden())
        headerCellUntouch(header_.taxButton);
    if (header_.discount->isEnabled()) {
        header_.discount->becomeFirstResponder();
        header_.numberToolbar->show();
        return;
    }
    header_.openDiscountPicker();
}

void PickPaymentMethodController::addTip() {
    if (!header_.taxView->isHidden())
        headerCellUntouch(header_.taxButton);
    if (!header_.discountView->isHidden())
        headerCellUntouch(header_.discountButton);
    segment_ = header_.tip->text().endsWith(u'%') ? 0 : 1;
    header_.selectSegment(segment_);
    header_.tip->setEnabled(true);
    header_.tip->becomeFirstResponder();
    header_.tipToolBar->show();
}

void PickPaymentMethodController::addTaxes() {
    if (!header_.tipView->isHidden())
        headerCellUntouch(header_.tipButton);
    if (!header_.discountView->isHidden())
        headerCellUntouch(header_.discountButton);
    segment_ = header_.tax->text().endsWith(u'%') ? 0 : 1;
    header_.selectSegment(segment_);
    header_.tax->setEnabled(true);
    header_.tax->becomeFirstResponder();
    header_.numberToolbar->show();
}

void PickPaymentMethodController::headerCellTouch(QObject* sender) {
    header_.highlightRow(sender, true);
}

void PickPaymentMethodController::headerCellUntouch(QObject* sender) {
    header_.highlightRow(sender, false);
}

void PickPaymentMethodController::changeNumberType(int segment) {
    segment_ = segment;
    header_.selectSegment(segment);
    const double sub = subtotal();
    const double total = sale_->total()->doubleValue();
    if (segment == 1) {
        if (header_.discount->isFirstResponder()) {
            const qint64 n = wholeUnits(
                DecimalNumber::fromDouble(PaymentHeaderView::percentValue(header_.discount->text()))
                    .times(sale_->subtotal()->amountNumber()));
            header_.discount->setText(QStringLiteral("%1%2").arg(symbol()).arg(n));
        } else if (header_.tax->isFirstResponder()) {
            header_.tax->setText(
                Amount::initWithDouble(
                    double(float(PaymentHeaderView::percentValue(header_.tax->text()) * sub)))
                    ->getAmountwithCurrencyFormat(symbol()));
        } else if (header_.tip->isFirstResponder()) {
            header_.tip->setText(
                Amount::initWithDouble(PaymentHeaderView::percentValue(header_.tip->text()) * total)
                    ->getAmountwithCurrencyFormat(symbol()));
        }
        return;
    }
    // A zero base gives 0%, not a division by zero.
    auto ratio = [](double part, double whole) { return whole > 0 ? part / whole : 0.0; };
    if (header_.discount->isFirstResponder()) {
        QString digits = header_.discount->text();
        digits.remove(symbol());
        header_.discount->setText(
            PaymentHeaderView::percentText(ratio(digits.trimmed().toInt(), sub)));
    } else if (header_.tax->isFirstResponder()) {
        header_.tax->setText(
            PaymentHeaderView::taxText(ratio(stringAmountToFloat(header_.tax->text(), true), sub)));
    } else if (header_.tip->isFirstResponder()) {
        header_.tip->setText(PaymentHeaderView::percentText(
            ratio(stringAmountToFloat(header_.tip->text(), true), total)));
    }
}

void PickPaymentMethodController::setDiscountFormat() {
    const QString current = header_.discount->text();
    const bool erased = erasesLastDigit(header_.discount);
    if (segment_ == 0) {
        header_.discount->setText(
            QStringLiteral("%1%").arg(PaymentHeaderView::typedWholePercent(current, erased)));
        return;
    }
    // The whole number the text leads with once the symbol is gone ("15." and "20.50" read 15
    // and 20); a sign typed before it never makes the discount raise the total. Too many digits
    // to count are above the subtotal.
    QString rest = current;
    rest.remove(symbol());
    qsizetype from = 0;
    while (from < rest.size() &&
           (rest.at(from).isSpace() || rest.at(from) == u'-' || rest.at(from) == u'+'))
        ++from;
    qsizetype to = from;
    while (to < rest.size() && rest.at(to) >= u'0' && rest.at(to) <= u'9')
        ++to;
    const QString digits = rest.mid(from, to - from);
    qint64 n = digits.isEmpty()
                   ? 0
                   : Values::digitsValue(digits).value_or(std::numeric_limits<qint64>::max());
    // Above the subtotal it is the subtotal to the nearest unit.
    if (double(n) > subtotal())
        n = wholeUnits(sale_->subtotal()->amountNumber());
    header_.discount->setText(QStringLiteral("%1%2").arg(symbol()).arg(n));
}

void PickPaymentMethodController::setTipFormat() {
    const QString current = header_.tip->text();
    const bool erased = erasesLastDigit(header_.tip);
    if (segment_ == 0) {
        header_.tip->setText(
            QStringLiteral("%1%").arg(PaymentHeaderView::typedWholePercent(current, erased)));
        return;
    }
    double a = double(float(stringAmountToFloat(current, erased)));
    const double max = maxTipAmount();
    if (a > max)
        a = max;
    header_.tip->setText(Amount::initWithDouble(a)->getAmountwithCurrencyFormat(symbol()));
}

void PickPaymentMethodController::setTaxFormat() {
    const QString current = header_.tax->text();
    const bool erased = erasesLastDigit(header_.tax);
    if (segment_ == 0) {
        QString t = current;
        if (erased)
            t.chop(1);
        else
            t.remove(u'%');
        const float v = float(stringAmountToFloat(t, false) / 100);
        if (v <= 1) {
            header_.tax->setText(PaymentHeaderView::taxText(double(v)));
            oldTax_ = header_.tax->text();
        } else {
            header_.tax->setText(oldTax_);
        }
        return;
    }
    QString t = current;
    t.remove(u'%');
    header_.tax->setText(Amount::initWithDouble(stringAmountToFloat(t, erased))
                             ->getAmountwithCurrencyFormat(symbol()));
}

void PickPaymentMethodController::doneWithNumericTextField() {
    confirmEditedField();
}

bool PickPaymentMethodController::confirmEditedField() {
    const bool taken = checkNumericTextFields();
    header_.discount->resignFirstResponder();
    headerCellUntouch(header_.discountButton);
    header_.tip->resignFirstResponder();
    headerCellUntouch(header_.tipButton);
    header_.tip->setEnabled(false);
    header_.tax->resignFirstResponder();
    headerCellUntouch(header_.taxButton);
    header_.tax->setEnabled(false);
    header_.numberToolbar->hide();
    header_.tipToolBar->hide();
    return taken;
}

void PickPaymentMethodController::reopenTaxRow() {
    headerCellTouch(header_.taxButton);
    header_.tax->setEnabled(true);
    header_.tax->becomeFirstResponder();
    header_.numberToolbar->show();
}

bool PickPaymentMethodController::checkNumericTextFields() {
    Sale& sale = *sale_;
    const double sub = subtotal();
    bool taken = false;
    if (!header_.discountView->isHidden() && header_.discount->isFirstResponder()) {
        const QString t = header_.discount->text();
        if (t.endsWith(u'%')) {
            sale.setDiscountAmount(nullptr);
            // A percentage holds 0 to 100 %.
            sale.setDiscountPercentage(std::clamp(PaymentHeaderView::percentValue(t), 0.0, 1.0));
        } else {
            QString digits = t;
            digits.remove(symbol());
            sale.setDiscountPercentage(0);
            // A whole amount rounded up past the subtotal takes off the subtotal, so what is
            // sent adds up.
            const DecimalNumber typed = DecimalNumber::fromString(digits.trimmed());
            const DecimalNumber whole = sale.subtotal()->amountNumber();
            sale.setDiscountAmount(Amount::initWithDecimal(whole < typed ? whole : typed));
        }
        taken = true;
        const double fixed = sale.discountAmount() ? sale.discountAmount()->doubleValue() : 0;
        if (fixed == 0 && sale.discountPercentage() == 0) {
            header_.discount->setEnabled(false);
            header_.discountPicker->selectRow(zeroDiscountRow(), 0, false);
        }
    }
    if (!header_.taxView->isHidden() && header_.tax->isFirstResponder()) {
        const QString t = header_.tax->text();
        float rate = 0;
        float amount = 0;
        if (t.endsWith(u'%')) {
            rate = float(PaymentHeaderView::percentValue(t));
            amount = float(rate * sub);
        } else {
            amount = float(stringAmountToFloat(t, true));
            rate = sub > 0 ? float(amount / sub) : (amount > 0 ? 2.0f : 0.0f);
        }
        if (rate == 0) {
            auto* alert = SystemAlert::alertControllerWithTitle(
                QString(), text("PickPaymentMethod", "zeroTaxConfirmation"));
            QPointer<PickPaymentMethodController> self(this);
            alert->addAction(text("GlobalTexts", "cancel"), SystemAlertAction::Cancel,
                             [self](SystemAlertAction*) {
                                 if (self)
                                     self->reopenTaxRow();
                             });
            alert->addAction(text("GlobalTexts", "continue"), SystemAlertAction::Default);
            presentViewController(alert, true);
        } else if (double(rate) > AccountSettings::instance().taxPercentage()) {
            QPointer<PickPaymentMethodController> self(this);
            showMessage(text("PickPaymentMethod", "taxNotAllowed"), QStringLiteral("OK"), [self] {
                if (self)
                    self->reopenTaxRow();
            });
        } else {
            sale.addOrRemoveTax(
                Tax::initWithAmount(double(amount), Limits::init(), std::nullopt, QString()));
            taken = true;
        }
    }
    if (!header_.tipView->isHidden() && header_.tip->isFirstResponder()) {
        const QString t = header_.tip->text();
        // A refused tip leaves the sale's tip, both its forms, as it was.
        bool refused = false;
        if (t.endsWith(u'%')) {
            const double p = PaymentHeaderView::percentValue(t);
            refused = p > 1.0 || p < 0;
            if (!refused) {
                sale.setTipAmount(Amount::initWithDouble(0));
                sale.setTipPercentage(p);
            }
        } else {
            const float a = float(stringAmountToFloat(t, true));
            const float max = float(maxTipAmount());
            refused = a > max;
            if (!refused) {
                sale.setTipPercentage(0);
                sale.setTipAmount(Amount::initWithDouble(double(a)));
            }
        }
        taken = !refused;
        if (refused) {
            QPointer<PickPaymentMethodController> self(this);
            // The field then shows the tip the sale kept.
            showMessage(text("PickPaymentMethod", "tipNotAllowed"), QStringLiteral("OK"), [self] {
                if (self)
                    self->header_.tip->setText(
                        self->sale_->amountOf(self->sale_->chargedTip())->getAmount());
            });
        }
    }
    updateFinalAmount(sale.total()->getAmount());
    return taken;
}

void PickPaymentMethodController::doneWithDiscountPicker() {
    const int count = int(discountsArray_.size());
    if (count == 0)
        return;
    const int c = header_.discountPicker->selectedRowInComponent(0) % count;
    if (c == count - 1) {
        segment_ = 0;
        header_.selectSegment(0);
        header_.discount->setEnabled(true);
        header_.discount->becomeFirstResponder();
        header_.numberToolbar->show();
    } else {
        headerCellUntouch(nullptr);
        const double fraction = c == 0 ? 0.0 : double(discountsArray_.at(c).toFloat());
        header_.discount->setText(c == 0 ? QStringLiteral("0%")
                                         : PaymentHeaderView::percentText(fraction));
        sale_->setDiscountPercentage(fraction);
        updateFinalAmount(sale_->total()->getAmount());
        const auto card = sale_->creditCard();
        if (card && !card->bankName().isEmpty() && card->installments() > 0)
            card->setInstallmentsPrice(
                float(sale_->total()->doubleValue() * (1 - double(card->discount())) *
                      (1 + double(card->interest())) / card->installments()));
    }
    header_.closeDiscountPicker();
}

void PickPaymentMethodController::configureFixedTipButtons() {
    header_.configureFixedTipButtons(maxTip_);
}

void PickPaymentMethodController::fixedTipButtonTapped(QPushButton* button) {
    QString title = button->text();
    title.remove(u'%');
    const double p = title.toDouble() / 100;
    const double a = p * subtotal();
    header_.tip->setText(sale_->amountOf(a)->getAmount());
    segment_ = 1;
    setTipFormat();
    sale_->setTipAmount(Amount::initWithDouble(a));
    doneWithNumericTextField();
}

void PickPaymentMethodController::tipDoneBarButtonTapped() {
    const QString t = header_.tip->text();
    const bool tipEdited = !header_.tipView->isHidden() && header_.tip->isFirstResponder();
    // Only a tip the check took is set, to the exact amount typed.
    if (confirmEditedField() && tipEdited && !t.endsWith(u'%'))
        sale_->setTipAmount(Amount::initWithDouble(stringAmountToFloat(t, true)));
}

void PickPaymentMethodController::updateFinalAmount(const QString& amount) {
    const bool discounted =
        (sale_->discountAmount() && sale_->discountAmount()->doubleValue() > 0) ||
        sale_->discountPercentage() > 0;
    QPointer<QLabel> total = header_.total;
    QPointer<QLabel> oldTotal = header_.oldTotal;
    // The new amount fades in where the old one faded out.
    auto showAmount = [total, amount](bool) {
        if (!total)
            return;
        total->setText(amount);
        View::animateAlpha(total, 1, kTotalFadeMs);
    };
    if (!discounted) {
        QPointer<QWidget> cross = crossView_;
        View::animateAlpha(oldTotal, 0, kTotalFadeMs);
        if (cross)
            View::animateAlpha(cross, 0, kTotalFadeMs);
        View::animateAlpha(total, 0, kTotalFadeMs, [showAmount, cross](bool finished) {
            View::removeFromSuperview(cross);
            showAmount(finished);
        });
        return;
    }
    if (View::alpha(oldTotal) == 1.0) {
        View::animateAlpha(total, 0, kTotalFadeMs, showAmount);
        return;
    }
    // The old total moves out from under the total, left of where the new amount begins, and
    // is struck out once the new amount shows.
    oldTotal->setText(total->text());
    const QRect under = header_.totalFrame();
    const PaymentHeaderView::Fit fresh =
        PaymentHeaderView::fitText(amount, QStringLiteral("HelveticaNeue-Medium"), under.width());
    oldTotal->setFont(Fonts::named(QStringLiteral("HelveticaNeue-Light"), fresh.size));
    header_.placeOldTotalAtRest();
    const QRect from = oldTotal->geometry();
    const QRect target(int(under.x() + under.width() - fresh.width - 105), from.y() - 1,
                       from.width(), from.height());
    const PaymentHeaderView::Fit old = PaymentHeaderView::fitText(
        oldTotal->text(), QStringLiteral("HelveticaNeue-Light"), under.width());
    const QSize crossSize(int(std::ceil(old.width)) + 2, int(std::ceil(old.height)) + 2);
    View::removeFromSuperview(crossView_);
    crossView_ = new crossTotal(header_.totalView);
    crossView_->setObjectName(QStringLiteral("crossView"));
    crossView_->setGeometry(target.x() + target.width() - crossSize.width(),
                            (target.y() + target.height()) / 2 - crossSize.height() / 2,
                            crossSize.width(), crossSize.height());
    View::setAlpha(crossView_, 0);
    crossView_->show();
    crossView_->raise();
    QPointer<QWidget> cross = crossView_;

    View::animateAlpha(oldTotal, 1, kTotalFadeMs);
    Clock::current().animate(
        kTotalFadeMs, oldTotal,
        [oldTotal, from, target](double t) {
            if (oldTotal)
                oldTotal->setGeometry(
                    QRect(int(std::lround(from.x() + (target.x() - from.x()) * t)),
                          int(std::lround(from.y() + (target.y() - from.y()) * t)), target.width(),
                          target.height()));
        },
        [total, cross, showAmount](bool) {
            if (!total)
                return;
            View::animateAlpha(total, 0, kTotalFadeMs, [showAmount, cross](bool finished) {
                showAmount(finished);
                if (cross)
                    View::animateAlpha(cross, 1, kTotalFadeMs);
            });
        });
}

bool PickPaymentMethodController::leaveByOwnWayOut() {
    return tapBarButtonItem(QStringLiteral("exitButton"));
}
