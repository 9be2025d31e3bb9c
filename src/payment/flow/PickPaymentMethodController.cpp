/*
 * Runs the first screen of a charge: loadView builds the header rows, the methods table and a
 * title view with the branch name, and viewDidLoad binds the flow's sale and card list, applies
 * the discount preset and tip cap, then asks the back end for installments. The GetInstallments
 * reply fills cards_, and loadPaymentMethods filters it into the rows the table shows. A tapped
 * row goes through chargeWith, which copies the method's tips, plan, terminal and EMV data into
 * the sale and routes it to cash, the payment link, an installments segue or the device segue.
 * Cash passes check_ before registerCash sends the sale, and cashPending_, cashClient_ and
 * sessionClosed_ tie that request to the reply handlers and the session-end hooks.
 */
#include "payment/flow/PickPaymentMethodController.h"

#include "api/APIConfiguration.h"
#include "api/APIController.h"
#include "model/AvailableCreditCards.h"
#include "model/CreditCard.h"
#include "model/Sale.h"
#include "model/values/Amount.h"
#include "model/values/Currency.h"
#include "payment/FlowSale.h"
#include "payment/SaleEntryScreens.h"
#include "payment/card_reading/FailureText.h"
#include "payment/flow/PaymentHeaderView.h"
#include "payment/flow/PaymentMethodCell.h"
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
#include "ui_kit/iPadNumericKeyboard.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QVBoxLayout>
#include <algorithm>

namespace {

using UIKitSupport::text;

// Compared with an entry's "type" text in chargeWith: either value sends the sale away from the
// card path.
const QString kCash = QStringLiteral("CASH");
const QString kPaymentButton = QStringLiteral("PAYMENT_BUTTON");
// Pixels between the branch icon and the branch name in layoutTitleView.
constexpr int kBranchGap = 3;

} // namespace

PickPaymentMethodController::PickPaymentMethodController(QObject* parent)
    : ViewController(parent)
    , check_(*this) {}

// titleView_ is a QPointer: if the bar has already destroyed the view, data() is null and the
// delete does nothing.
PickPaymentMethodController::~PickPaymentMethodController() {
    // The bar takes the title view while this screen is on top and lets it go after.
    delete titleView_.data();
}

// Read from the current API configuration on each call: the base URL followed by "/img-issuer/".
QString PickPaymentMethodController::issuerImageFolderAddress() {
    return APIConfiguration::current()->baseURL() + QStringLiteral("/img-issuer/");
}

// column_ keeps the edge column so viewDidLoad can place the keypad in it; buildRows is called
// before the table is added and buildBars after it.
QWidget* PickPaymentMethodController::loadView() {
    auto* root = new QWidget();
    root->setObjectName(QStringLiteral("PickPaymentMethod"));
    auto* column = View::edgeColumn(root);
    column_ = column;

    header_.buildRows(root, column, this);

    table_ = ScreenRoot::addTable(column, QStringLiteral("paymentMethodsTable"));
    // tableViewCellForRowAtIndexPath dequeues with this identifier and static_casts the result, so
    // this factory must keep returning PaymentMethodCell.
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
    // Fixed size and height; layoutTitleView only changes the icon's x.
    branchIcon_->setGeometry(0, 25, 14, 14);
    branchName_ = new QLabel(titleView_);
    branchName_->setObjectName(QStringLiteral("branchName"));
    // A size under the title's, in grey.
    branchName_->setFont(
        Fonts::named(QStringLiteral("HelveticaNeue"), NavigationBar::kTitleSize - 1));
    QPalette grey = branchName_->palette();
    grey.setColor(QPalette::WindowText, QColor(110, 110, 110));
    branchName_->setPalette(grey);
    // Zero width until layoutTitleView measures the branch text.
    branchName_->setGeometry(0, 24, 0, 16);
    // The centring depends on the title view's width, so it is redone on every resize.
    View::onResize(titleView_, [this] { layoutTitleView(); });
    titleView_->hide();
    return root;
}

// With no branch name the title fills the whole view and the icon and name are hidden; otherwise
// the title takes the top 24 pixels and the icon and name sit centred under it.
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
    // The list is emptied until the GetInstallments reply sets it; paymentMethods_ is filled only
    // from that reply.
    cards_->setList(std::nullopt);
    // The tip field starts at the sale's formatting of zero.
    header_.tip->setText(sale_->amountOf(0.0)->getAmount());
    // A pad types with its keypad, under the bars at the foot of the screen while a field is
    // edited; a phone's keypad gives way to the system number pad.
    numericKeyBoard_ = AutoLayoutUtilities::instanceNumericKeyboardWithDoubleZero();
    iPadNumericKeyboard::placeInColumn(numericKeyBoard_, QStringLiteral("numericKeyBoard"), column_,
                                       view(), [this] { fitKeypad(); });
    // All three header fields type with the same keypad.
    for (TextField* field : {header_.discount.data(), header_.tip.data(), header_.tax.data()})
        AutoLayoutUtilities::useNumericKeyboard(numericKeyBoard_, field);

    const AccountSettings& settings = AccountSettings::instance();
    // Any fixed discount is dropped; only a percentage preset is applied below.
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
        // The preset indexes the fractions; size - 1 excludes the customize row. With three
        // fractions, presets 0 to 2 are taken and 3 falls back to 0%; with none, every preset
        // falls back.
        if (preset >= 0 && preset + 1 < discountsArray_.size() - 1) {
            const double fraction = discountsArray_.at(preset + 1).toDouble();
            header_.discount->setText(PaymentHeaderView::percentText(fraction));
            // The preset's fraction is preset + 1 rows below the "0%" row, which sits at
            // zeroDiscountRow().
            header_.discountPicker->selectRow(zeroDiscountRow() + preset + 1, 0, false);
            // The fraction passes through float first, so the sale holds the single-precision
            // value (0.1 becomes 0.100000001490116…).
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
    // Rows are restacked after the tip, tax and untaxed-total rows are hidden.
    stackHeaderRows();

    const User& user = User::instance();
    // Set before the bar first shows this screen.
    setLocalization();
    navigationItem()->setTitleView(titleView_);
    // The title view is laid out right away, using the user's current branch name.
    layoutTitleView();

    NavigationController* nav = navigationController();
    // The exit button is added only when this screen is the root of its navigation stack; the
    // QPointer keeps a tap after destruction from touching a dead controller.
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
    // Without a positive account setting, maxTip_ stays at 0.
    configureFixedTipButtons();

    // The indicator is hidden by the GetInstallments reply or by apiDidFailWithMessage.
    displayLoadingIndicator();
    // Created with this as parent, so the client is destroyed along with the controller.
    auto* api = new APIController(this);
    api->setDelegate(this);
    // The total exactly, not through single precision.
    api->getInstallmentsWithUserId(user.userId(), user.token(), sale_->total()->doubleValue());
}

void PickPaymentMethodController::stackHeaderRows() {
    header_.stackRows();
}

// Texts, style and totals are refreshed on every appearance, after the sale's total has been
// recalculated.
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
    // Example: subtotal 100, fixed discount 5, percentage 0.1 gives noTax = 100 − (5 + 10) = 85;
    // with a total of 90 the tax field shows 5.
    const double noTax = sub - (fixed + sub * sale_->discountPercentage());
    header_.totalNoTax->setText(sale_->amountOf(noTax)->getAmount());
    // Exact double comparison: when the total equals the untaxed amount, the tax field keeps its
    // previous text.
    if (sale_->total()->doubleValue() != noTax)
        header_.tax->setText(sale_->amountOf(sale_->total()->doubleValue() - noTax)->getAmount());
    // oldTotal shows the subtotal before any discount.
    header_.oldTotal->setText(sale_->amountOf(sub)->getAmount());
}

void PickPaymentMethodController::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    // Only when this screen is popped is the tip cleared; pushing the next screen keeps it.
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
    // The header style takes a single flag: whether the tax mode is "FIXED".
    header_.setStyle(AccountSettings::instance().taxMode() == QLatin1String("FIXED"));
}

// ---------------------------------------------------------------- list

void PickPaymentMethodController::loadPaymentMethods() {
    // Only the methods for the sale's currency code are taken from the flow's list.
    paymentMethods_ = cards_->listForCurrencyCode(sale_->currencyCode());
}

int PickPaymentMethodController::tableViewNumberOfRowsInSection(TableView*, int) {
    return int(paymentMethods_.size());
}

QWidget* PickPaymentMethodController::tableViewCellForRowAtIndexPath(TableView* table,
                                                                     IndexPath indexPath) {
    auto* cell = static_cast<PaymentMethodCell*>(
        table->dequeueReusableCellWithIdentifier(QStringLiteral("PaymentMethodCell")));
    // QList::value gives an empty map for a row past the end.
    const QVariantMap entry = paymentMethods_.value(indexPath.row).toMap();
    const QString type = Values::asText(entry.value(QStringLiteral("type"))).value_or(QString());
    const std::optional<QString> name = Values::asText(entry.value(QStringLiteral("name")));
    cell->showMethod(
        entry,
        name ? *name : Language::textForFile(QStringLiteral("PickPaymentMethod"), type.toLower()));
    // Reused cells may carry an old description, so it is cleared and hidden each time.
    cell->creditCardDescription()->setText(QString());
    cell->creditCardDescription()->hide();
    return cell;
}

// True while any header field that exists has focus; null QPointers are skipped.
bool PickPaymentMethodController::isEditingHeader() const {
    return (header_.tax && header_.tax->isFirstResponder()) ||
           (header_.tip && header_.tip->isFirstResponder()) ||
           (header_.discount && header_.discount->isFirstResponder());
}

void PickPaymentMethodController::tableViewDidSelectRowAtIndexPath(TableView* table,
                                                                   IndexPath indexPath) {
    // Taps are ignored and the row deselected while a field is edited, the row is past the list,
    // or check_ is asking about a sale in doubt.
    if (isEditingHeader() || indexPath.row >= int(paymentMethods_.size()) || check_.asking()) {
        table->selectRowAtIndexPath(std::nullopt);
        return;
    }
    chargeWith(paymentMethods_.at(indexPath.row).toMap());
}

void PickPaymentMethodController::chargeWith(const QVariantMap& method) {
    // Guarded because table_ is a QPointer.
    const auto deselect = [this] {
        if (table_)
            table_->selectRowAtIndexPath(std::nullopt);
    };
    // Kept in the member because prepareForSegue passes it to the installments screens later.
    selectedInstitution_ = method;
    const QVariantMap& entry = selectedInstitution_;
    Sale& sale = *sale_;

    // Set only for a plain number, and rounded through float.
    if (Values::isPlainNumber(entry.value(QStringLiteral("maxTipAmount"))))
        sale.setMaxTipAllowed(double(entry.value(QStringLiteral("maxTipAmount")).toFloat()));
    auto tips = std::make_shared<std::vector<double>>();
    for (const QVariant& v : AccountSettings::instance().tipsList())
        tips->push_back(v.toDouble());
    // The method's tipsToShow replaces the account's tips only when it is a non-empty list.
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
    // Set only when the value is a bool; otherwise the sale's flag is left as it was.
    if (entry.value(QStringLiteral("manualEntryAvailable")).typeId() == QMetaType::Bool)
        sale.setManualEntry(entry.value(QStringLiteral("manualEntryAvailable")).toBool());

    const QString type = Values::asText(entry.value(QStringLiteral("type"))).value_or(QString());
    if (type == kCash) {
        // The method's name is replaced by "cash" before registration.
        sale.setPaymentMethodName(QStringLiteral("cash"));
        deselect();
        payInCash();
        return;
    }
    if (type == kPaymentButton) {
        deselect();
        showPaymentButtonView();
        return;
    }
    // Only card methods are checked here; payInCash does its own check and the payment link has
    // none.
    if (refuseEmptyTotal()) {
        deselect();
        return;
    }
    const QVariant installments = entry.value(QStringLiteral("installments"));
    // An installments list goes to InstallmentsViewControllerSegue before any EMV data is written
    // to the sale.
    if (installments.typeId() == QMetaType::QVariantList) {
        performSegueWithIdentifier(QStringLiteral("InstallmentsViewControllerSegue"), this);
        return;
    }
    if (entry.value(QStringLiteral("emvAIDs")).typeId() == QMetaType::QVariantList)
        sale.setEmvAIDs(entry.value(QStringLiteral("emvAIDs")).toList());
    if (Values::isPlainNumber(entry.value(QStringLiteral("emvConfigurationVersion"))))
        sale.setEmvConfigurationVersion(
            entry.value(QStringLiteral("emvConfigurationVersion")).toInt());
    // A map with more than one plan opens the plan picker; a single plan, or any other value, goes
    // straight to the device segue.
    if (installments.typeId() == QMetaType::QVariantMap && installments.toMap().size() > 1)
        performSegueWithIdentifier(QStringLiteral("pickInstallmentsSegue"), this);
    else
        pickedPaymentMethod();
}

bool PickPaymentMethodController::refuseEmptyTotal() {
    // A total of zero or less is refused.
    if (sale_->total()->doubleValue() > 0)
        return false;
    showMessage(text("Cashout", "amountMustBePositive"), QStringLiteral("OK"));
    return true;
}

void PickPaymentMethodController::payInCash() {
    // Refused while a registration is pending, while check_ is still asking, or when the total is
    // not positive.
    if (cashPending_ || check_.asking() || refuseEmptyTotal())
        return;
    QPointer<PickPaymentMethodController> self(this);
    // Per the class comment, check_ holds a sale in doubt until the back end answers; the QPointer
    // keeps a late callback from reaching a destroyed controller.
    check_.beforeCharging(sale_, [self] {
        if (self)
            self->registerCash();
    });
}

void PickPaymentMethodController::registerCash() {
    // Checked again because the callback can arrive after another registration has started.
    if (cashPending_)
        return;
    cashPending_ = true;
    displayLoadingIndicator();
    auto* api = new APIController(this);
    // Kept so sessionExpired can ask whether this request is still with the back end.
    cashClient_ = api;
    api->setDelegate(this);
    Sale& sale = *sale_;
    sale.setPaidWithCreditCard(false);
    sale.setPaidWithPhoneNumber(std::nullopt);
    // A card read earlier would send the registration synchronously, past this screen: cash
    // carries no entry mode.
    if (sale.creditCard())
        sale.creditCard()->setTransactionType(QString());
    // The reply handlers treat SavePayment as this request's answer and clear cashPending_ there.
    api->sendSaleOperation(APIController::saleOperationRequest(
        sale, TrxType::Sale, User::instance().userId(), User::instance().token()));
}

void PickPaymentMethodController::showPaymentButtonView() {
    // A null result means the application has no Share storyboard.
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
    // The sale is handed over only when Share is a navigation controller whose top screen is a
    // SaleReceiver.
    if (auto* nav = qobject_cast<NavigationController*>(share))
        if (auto* receiver = dynamic_cast<SaleReceiver*>(nav->topViewController()))
            receiver->setSale(sale_);
    presentViewController(share, true);
}

void PickPaymentMethodController::pickedPaymentMethod() {
    performSegueWithIdentifier(QStringLiteral("deviceSegue"), this);
}

// Only three segues receive data here; deviceSegue gets none.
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
    // A missing dictionary reads as an empty map, so it has no "success" and takes the failure
    // path.
    const QVariantMap reply = dictionary.value_or(QVariantMap());
    // The reply itself may carry card and buyer data: only its outline goes to the log.
    Logging::info(tarvelloUi, QStringLiteral("PickPaymentMethod: reply %1, success %2")
                                  .arg(functionName)
                                  .arg(SafeDictionary::safeObjectForKey(reply, "success")));
    // Case-insensitive match: "ok" or "Ok" both count.
    const bool success =
        reply.value(QStringLiteral("success")).toString().toUpper() == QLatin1String("OK");
    if (!success) {
        const QVariant response = reply.value(QStringLiteral("response"));
        std::optional<QString> message;
        if (response.typeId() == QMetaType::QVariantMap)
            message = Values::asText(response.toMap().value(QStringLiteral("message")));
        // Only a failed cash registration clears the pending flag; after the session was closed it
        // ends the flow instead of showing the usual alert.
        if (functionName == FunctionCode::SavePayment) {
            cashPending_ = false;
            if (sessionClosed_) {
                failForClosedSession(message);
                return true;
            }
        }
        apiDidFailWithMessage(message);
        return true;
    }
    if (functionName == FunctionCode::SavePayment) {
        cashPending_ = false;
        hideLoadingIndicator();
        const QVariant saleId = reply.value(QStringLiteral("saleId"));
        // A number or a string is read as an integer; a string that is not numeric, or any other
        // type, gives "0".
        sale_->setSaleId(
            QString::number(Values::isPlainNumber(saleId) || saleId.typeId() == QMetaType::QString
                                ? saleId.toLongLong()
                                : 0));
        // The sale is marked sold before it is passed on.
        sale_->sold();
        if (reply.value(QStringLiteral("sdk")).typeId() == QMetaType::QVariantMap)
            sale_->setCustomResponse(reply.value(QStringLiteral("sdk")).toMap());
        // A flow-end delegate takes the sale first; without one, a closed session shows the
        // result, and otherwise the receipt segue runs.
        if (FlowEndDelegate* end = flowEndDelegate())
            end->paymentDone(sale_);
        else if (sessionClosed_) // the receipt form needs the session: the result shows
            endSaleForClosedSession(this, sale_);
        else // the application goes on to the receipt form
            performSegueWithIdentifier(QStringLiteral("gotoPrintReceiptSegueNoClients"), this);
    } else if (functionName == FunctionCode::GetInstallments) {
        hideLoadingIndicator();
        const QVariant data = reply.value(QStringLiteral("data"));
        // A "data" value that is not a list leaves the table empty.
        cards_->setList(data.typeId() == QMetaType::QVariantList ? data.toList() : QVariantList());
        loadPaymentMethods();
        table_->reloadData();
    }
    return true;
}

void PickPaymentMethodController::apiDidFailWithError(const TarvelloError& error,
                                                      int functionName) {
    // Mirrors the failure-reply path, using the error's merchant text as the message.
    if (functionName == FunctionCode::SavePayment) {
        cashPending_ = false;
        if (sessionClosed_) {
            failForClosedSession(merchantFailureText(error));
            return;
        }
    }
    apiDidFailWithMessage(merchantFailureText(error));
}

void PickPaymentMethodController::failForClosedSession(const std::optional<QString>& message) {
    // An SDK flow ends at once, without showing the message.
    if (flowEndDelegate()) {
        endForClosedSession();
        return;
    }
    // The application's sale was not registered: the merchant reads why, as without the
    // session's end, and then leaves it.
    hideLoadingIndicator();
    QPointer<PickPaymentMethodController> self(this);
    // When the alert is tapped after the controller is gone, leaveSaleOfEndedSession still ends
    // the sale.
    showMessage(message.value_or(text("GlobalTexts", "connError")), QStringLiteral("OK"), [self] {
        if (self)
            self->endForClosedSession();
        else
            leaveSaleOfEndedSession();
    });
}

bool PickPaymentMethodController::sessionExpired() {
    // Clears the pending flag only if the cash request is no longer with the back end; it always
    // returns false, so the session's end takes its usual road.
    if (cashPending_ && cashClient_ && !cashClient_->isWithBackEnd()) {
        cashPending_ = false;
        hideLoadingIndicator();
    }
    return false;
}

// Returns true while a registration or question holds the flow; sessionClosed_ is set only for a
// pending registration.
bool PickPaymentMethodController::endFlowWhenRegistered() {
    const bool asking = check_.holdForClosedSession();
    if (!cashPending_ && !asking)
        return false;
    if (cashPending_)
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
    // An alert with no title and a single cancel-style button; the action is optional.
    auto* alert = SystemAlert::alertControllerWithTitle(QString(), message);
    alert->addAction(button, SystemAlertAction::Cancel,
                     [action = std::move(action)](SystemAlertAction*) {
                         if (action)
                             action();
                     });
    presentViewController(alert, true);
}

bool PickPaymentMethodController::leaveByOwnWayOut() {
    // Returns what tapping the bar item named "exitButton" reports.
    return tapBarButtonItem(QStringLiteral("exitButton"));
}

std::shared_ptr<Sale> PickPaymentMethodController::approvedSaleForClosedSession() {
    // Answered by check_.
    return check_.approvedSaleForClosedSession();
}
