/*
 * Lists the options set through setupDataSourceFromArray. On a tap it writes the chosen count onto
 * the credit card of the flow's working sale, then moves on through DeviceControllerSegue. The
 * options must be in place before the table loads. The sale is read once in viewDidLoad and passed
 * on to the next screen in prepareForSegue.
 */
#include "payment/flow/InstallmentsViewController.h"

#include "model/CreditCard.h"
#include "model/Installment.h"
#include "model/Sale.h"
#include "payment/FlowSale.h"
#include "payment/flow/InstallmentTableViewCell.h"
#include "platform/ui/FlowEnd.h"
#include "platform/ui/Storyboard.h"
#include "ui_kit/ScreenRoot.h"

InstallmentsViewController::InstallmentsViewController(QObject* parent)
    : ViewController(parent) {}

InstallmentsViewController::~InstallmentsViewController() = default;

void InstallmentsViewController::setupDataSourceFromArray(const QVariantList& options) {
    // This replaces any earlier options rather than adding to them.
    dataSource_.clear();
    for (const QVariant& option : options)
        // An entry that is no option still is a row, with nothing to show.
        dataSource_ << Installment::instanceFromDictionary(option);
}

QWidget* InstallmentsViewController::loadView() {
    auto* root = new QWidget();
    root->setObjectName(QStringLiteral("Installments"));
    tableView_ = ScreenRoot::fullTable(root, Qt::white);
    return root;
}

void InstallmentsViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    setTitle(QStringLiteral("Cuotas"));
    navigationItem()->setTitle(QStringLiteral("Cuotas"));
    // The sale is taken once here, and both the selection and the segue use it.
    sale_ = FlowSale::workingSaleFor(this);
    tableView_->registerCell(QStringLiteral("InstallmentTableViewCell"),
                             [](QWidget* column) { return new InstallmentTableViewCell(column); });
    tableView_->setDataSource(this);
    tableView_->setDelegate(this);
    tableView_->reloadData();
}

int InstallmentsViewController::tableViewNumberOfRowsInSection(TableView*, int) {
    return int(dataSource_.size());
}

QWidget* InstallmentsViewController::tableViewCellForRowAtIndexPath(TableView* table,
                                                                    IndexPath indexPath) {
    auto* cell = static_cast<InstallmentTableViewCell*>(
        table->dequeueReusableCellWithIdentifier(QStringLiteral("InstallmentTableViewCell")));
    cell->prepareCellForInstallment(dataSource_.value(indexPath.row));
    return cell;
}

int InstallmentsViewController::tableViewHeightForRowAtIndexPath(TableView*, IndexPath) {
    return 56;
}

void InstallmentsViewController::tableViewDidSelectRowAtIndexPath(TableView* table,
                                                                  IndexPath indexPath) {
    table->selectRowAtIndexPath(std::nullopt);
    const std::shared_ptr<Installment> option = dataSource_.value(indexPath.row);
    // The option's count as given; one without a count records none.
    const int count = option ? option->number() : 0;
    // Without a sale or card the count is dropped, but the segue still runs.
    if (sale_ && sale_->creditCard())
        sale_->creditCard()->setInstallments(count);
    performSegueWithIdentifier(QStringLiteral("DeviceControllerSegue"), this);
}

void InstallmentsViewController::prepareForSegue(StoryboardSegue& segue, QObject* sender) {
    ViewController::prepareForSegue(segue, sender);
    // Only a destination that is a SaleReceiver gets the sale.
    if (auto* receiver = dynamic_cast<SaleReceiver*>(segue.destinationViewController()))
        receiver->setSale(sale_);
}
