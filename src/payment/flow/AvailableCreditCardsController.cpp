/*
 * Shows the institutions that accept the sale's credit card, each with a one-line summary of its
 * installment plans, and routes the chosen one onward. The list comes from the flow's cards
 * holder. When that holder has no list yet, it comes from a getInstallments request whose reply
 * fills the holder; a failure alerts and pops this screen. Selecting a row records the installment
 * id and card issuer on the sale. It then opens the installment picker with the entry, or goes
 * straight to the device screen when one plan or the sale's forced count settles the installments.
 */
#include "payment/flow/AvailableCreditCardsController.h"

#include "api/APIController.h"
#include "model/AvailableCreditCards.h"
#include "model/CreditCard.h"
#include "model/Sale.h"
#include "payment/FlowSale.h"
#include "payment/flow/InstitutionEntry.h"
#include "payment/flow/PaymentMethodCell.h"
#include "platform/core/Fonts.h"
#include "platform/core/Logging.h"
#include "platform/core/Values.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "session/User.h"
#include "texts/Language.h"
#include "texts/TextFormatter.h"
#include "ui_kit/ScreenRoot.h"

#include <TarvelloSDK/TarvelloSDK.h>

#include <QVBoxLayout>

namespace {

// Serves both as the SDK error text when the flow ends and as the alert text when the merchant may
// pick again.
const QString kCountMissing =
    QStringLiteral("La cantidad de cuotas seleccionada no está disponible");

QString cardsText(const char* key) {
    return Language::textForFile(QStringLiteral("AvailableCreditCards"), QString::fromLatin1(key));
}

} // namespace

AvailableCreditCardsController::AvailableCreditCardsController(QObject* parent)
    : ViewController(parent) {}

AvailableCreditCardsController::~AvailableCreditCardsController() = default;

QWidget* AvailableCreditCardsController::loadView() {
    auto* root = new QWidget();
    root->setObjectName(QStringLiteral("AvailableCreditCards"));
    table_ = ScreenRoot::addTable(View::edgeColumn(root), QStringLiteral("tableView"));
    table_->registerCell(QStringLiteral("PaymentMethodCell"),
                         [](QWidget* column) { return new PaymentMethodCell(column); });
    return root;
}

void AvailableCreditCardsController::viewDidLoad() {
    ViewController::viewDidLoad();
    // A sale set before the view loads is kept; only a missing one is read from the flow.
    if (!sale_)
        sale_ = FlowSale::workingSaleFor(this);
    cards_ = FlowSale::cardsFor(this);
    setTitle(cardsText("cardsAvailable"));
    navigationItem()->setTitle(cardsText("cardsAvailable"));
    table_->setDataSource(this);
    table_->setDelegate(this);
    // A list already held for the flow is shown without asking the back end again.
    if (cards_->list()) {
        table_->reloadData();
        return;
    }
    displayLoadingIndicator();
    // The client is a child of this screen, so it goes with it. Its answer arrives in
    // apiDidFinishDownloadingWithDictionary or apiDidFailWithError.
    auto* api = new APIController(this);
    api->setDelegate(this);
    const User& user = User::instance();
    // The total exactly, not through single precision.
    api->getInstallmentsWithUserId(user.userId(), user.token(), sale_->total()->doubleValue());
}

void AvailableCreditCardsController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    setTitle(cardsText("cardsAvailable"));
    navigationItem()->setTitle(cardsText("cardsAvailable"));
    navigationItem()->setBackBarButtonTitle(
        Language::textForFile(QStringLiteral("GlobalTexts"), QStringLiteral("back")));
}

// With no holder, or no list in it yet, the table has no rows.
QVariantList AvailableCreditCardsController::rows() const {
    // Every entry of the flow's list, in its order.
    return cards_ ? cards_->list().value_or(QVariantList()) : QVariantList();
}

// Summarises an entry's plans as the run of plans, in key order from the second key on, that stays
// discounted or stays interest-free. Example: plans 1, 3 and 6 interest-free with 12 at 10 percent
// interest stop at 12, giving the no-interest text with the count of "6". With 3 at a 10 percent
// discount and 6 without one, the loop stops at 6 and gives the discount text for 10 percent with
// the count of "3".
QString AvailableCreditCardsController::planDescription(const QVariantMap& entry) {
    const QVariantMap plans = entry.value(QStringLiteral("installments")).toMap();
    const QStringList keys = InstitutionEntry::sortedPlanKeys(plans);
    bool discounted = false;
    bool withInterest = true;
    float discount = 0;
    int count = 0;
    QString last = QStringLiteral("1");
    // The first plan in numeric order is left to the closing step.
    for (int i = 1; i < keys.size(); ++i) {
        const QVariant plan = plans.value(keys.at(i));
        const float d = InstitutionEntry::fraction(plan, "discountPercentage");
        const float r = InstitutionEntry::fraction(plan, "interestPercentage");
        // Both tests use the state left by earlier plans, so the second key is always accepted.
        if ((discounted && d == 0) || (!withInterest && r > 0))
            break;
        last = keys.at(i);
        count = InstitutionEntry::countOf(keys.at(i));
        discount = d;
        if (d > 0)
            discounted = true;
        if (r == 0)
            withInterest = false;
    }
    // Reached when the loop took no plan, as for an entry with a single key; the summary then
    // reads plan "1" as one installment.
    if (last == QLatin1String("1")) {
        const QVariant plan = plans.value(QStringLiteral("1"));
        const float d = InstitutionEntry::fraction(plan, "discountPercentage");
        const float r = InstitutionEntry::fraction(plan, "interestPercentage");
        count = 1;
        discount = d;
        if (d > 0)
            discounted = true;
        if (r == 0)
            withInterest = false;
    }
    // Discount takes precedence over no interest, which takes precedence over interest. A count of
    // 1 picks the singular texts.
    if (discounted)
        return TextFormatter::format(cardsText("descriptionWithDiscount"),
                                     {InstitutionEntry::truncatedPercent(discount), count});
    if (!withInterest)
        return count > 1 ? TextFormatter::format(cardsText("descriptionWithNoInterest"), {count})
                         : cardsText("OneInstallment");
    return count > 1 ? TextFormatter::format(cardsText("descriptionWithInterest"), {count})
                     : cardsText("OneInstallmentWithInterest");
}

int AvailableCreditCardsController::tableViewNumberOfRowsInSection(TableView*, int) {
    return int(rows().size());
}

QWidget* AvailableCreditCardsController::tableViewCellForRowAtIndexPath(TableView* table,
                                                                        IndexPath indexPath) {
    auto* cell = static_cast<PaymentMethodCell*>(
        table->dequeueReusableCellWithIdentifier(QStringLiteral("PaymentMethodCell")));
    // A row past the end of the list yields an empty map rather than failing.
    const QVariantMap entry = rows().value(indexPath.row).toMap();
    cell->showMethod(entry, InstitutionEntry::displayName(entry));
    cell->creditCardDescription()->setFont(Fonts::named(QStringLiteral("HelveticaNeue"), 13));
    cell->creditCardDescription()->setText(planDescription(entry));
    cell->creditCardDescription()->show();
    return cell;
}

void AvailableCreditCardsController::tableViewDidSelectRowAtIndexPath(TableView* table,
                                                                      IndexPath indexPath) {
    table->selectRowAtIndexPath(std::nullopt);
    // Kept for prepareForSegue, which hands it to the installment picker.
    selectedInstitution_ = rows().value(indexPath.row).toMap();
    const QVariantMap& entry = selectedInstitution_;
    const QVariantMap plans = entry.value(QStringLiteral("installments")).toMap();
    if (sale_) {
        sale_->setInstallmentId(
            QString::number(Values::integerValue(entry.value(QStringLiteral("installmentId")))));
        if (const auto card = sale_->creditCard())
            card->setCardIssuer(CreditCard::getIssuerType(
                card->number(), Values::fieldText(entry.value(QStringLiteral("type")))));
    }
    bool fixed = false;
    int count = 1;
    // An institution with exactly one plan needs no choice, and its key gives the count.
    if (plans.size() == 1) {
        fixed = true;
        count = InstitutionEntry::countOf(plans.firstKey());
    }
    // A forced count overrides this, but only when the institution offers a plan under that key.
    // Forcing 6 against plans 1 and 3 goes to forceInstallmentsFailed.
    if (sale_ && sale_->forceInstallments()) {
        const QString key = QString::number(*sale_->forceInstallments());
        if (!plans.contains(key)) {
            forceInstallmentsFailed();
            return;
        }
        fixed = true;
        count = InstitutionEntry::countOf(key);
    }
    if (!fixed) {
        performSegueWithIdentifier(QStringLiteral("pickInstallmentsSegue"), this);
        return;
    }
    if (sale_ && sale_->creditCard())
        sale_->creditCard()->setInstallments(std::max(1, count));
    performSegueWithIdentifier(QStringLiteral("deviceSegue"), this);
}

void AvailableCreditCardsController::prepareForSegue(StoryboardSegue& segue, QObject* sender) {
    ViewController::prepareForSegue(segue, sender);
    // Only the installment picker gets the chosen entry and the sale here; the device segue is
    // passed nothing by this method.
    if (segue.identifier() != QLatin1String("pickInstallmentsSegue"))
        return;
    ViewController* destination = segue.destinationViewController();
    destination->setProperty("selectedInstitution", selectedInstitution_);
    if (auto* receiver = dynamic_cast<SaleReceiver*>(destination))
        receiver->setSale(sale_);
}

void AvailableCreditCardsController::forceInstallmentsFailed() {
    // Without retries the flow ends as canceled with error 1004. With retries, an OK-only alert
    // leaves the merchant on the list to pick another institution.
    if (!TarvelloSDK::sharedSDK().shouldRetryOnDenied()) {
        if (FlowEndDelegate* end = flowEndDelegate())
            end->canceled(TarvelloError::sdk(1004, kCountMissing));
        return;
    }
    auto* alert = SystemAlert::alertControllerWithTitle(QString(), kCountMissing);
    alert->addAction(QStringLiteral("OK"), SystemAlertAction::Cancel);
    presentViewController(alert, true);
}

bool AvailableCreditCardsController::apiDidFinishDownloadingWithDictionary(
    int functionName, const std::optional<QVariantMap>& dictionary) {
    const QVariantMap reply = dictionary.value_or(QVariantMap());
    Logging::info(tarvelloUi, QStringLiteral("AvailableCreditCards: reply %1, success %2")
                                  .arg(functionName)
                                  .arg(Values::fieldText(reply.value(QStringLiteral("success")))));
    // Only an "OK" is a list; anything else is taken as a failed connection.
    if (Values::fieldText(reply.value(QStringLiteral("success"))).toUpper() !=
        QLatin1String("OK")) {
        // This goes through the same path as a real connection error: the indicator is hidden, an
        // alert is shown and OK pops this screen.
        apiDidFailWithError(TarvelloError(), functionName);
        return true;
    }
    hideLoadingIndicator();
    const QVariant data = reply.value(QStringLiteral("data"));
    // A data field that is not a list is stored as an empty list, so the table shows no rows.
    cards_->setList(data.typeId() == QMetaType::QVariantList ? data.toList() : QVariantList());
    table_->reloadData();
    return true;
}

void AvailableCreditCardsController::apiDidFailWithError(const TarvelloError&, int) {
    hideLoadingIndicator();
    auto* alert = SystemAlert::alertControllerWithTitle(
        QString(),
        Language::textForFile(QStringLiteral("GlobalTexts"), QStringLiteral("connError")));
    QPointer<AvailableCreditCardsController> self(this);
    alert->addAction(QStringLiteral("OK"), SystemAlertAction::Cancel, [self](SystemAlertAction*) {
        // The screen may be gone or out of its navigation stack by the time OK is pressed; then
        // nothing is popped.
        if (self && self->navigationController())
            self->navigationController()->popViewControllerAnimated(true);
    });
    presentViewController(alert, true);
}
