/*
 * Shows a card's installment plans or a debit card's account types as rows, each an
 * InstallmentOptionTableViewCell built once in viewDidLoad, plus an optional last row that asks
 * for a typed count. The caller either uses presentOnViewController, which wraps the screen in a
 * navigation controller of its own, or calls setSelection before the view loads, since buildRows
 * and setViewStyle read the stored data source, card, mode and custom-row flag only then. A row
 * tap, a typed count and the cancel control all end in finish, which empties the completion,
 * dismisses the screen and then calls the completion with the option, or with none on cancel.
 */
#include "payment/flow/InstallmentsSelectionViewController.h"

#include "model/CreditCard.h"
#include "model/Installment.h"
#include "model/Sale.h"
#include "model/values/Currency.h"
#include "payment/FlowSale.h"
#include "payment/flow/InstallmentOptionTableViewCell.h"
#include "payment/flow/InstallmentsInputViewController.h"
#include "payment/flow/InstitutionEntry.h"
#include "platform/core/Fonts.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/View.h"
#include "texts/Language.h"
#include "texts/TextFormatter.h"
#include "ui_kit/ImageDownloader.h"
#include "ui_kit/ScreenRoot.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// Passed as the limit to the typed-count screen opened from the extra row.
constexpr int kCustomInstallmentLimit = 36;

// Any count of 1 or less, including 0 or a negative one, takes the single-payment text; 6 formats
// the morePayments text with 6.
QString paymentsName(int count) {
    if (count <= 1)
        return Language::textForFile(QStringLiteral("InstallmentsPicker"),
                                     QStringLiteral("onePayment"));
    return TextFormatter::format(
        Language::textForFile(QStringLiteral("InstallmentsPicker"), QStringLiteral("morePayments")),
        {count});
}

// The last digits of a masked number: after the last "*", or, when that is longer than 4,
// after the last "X".
QString maskedNumber(const QString& number) {
    // With "4111********1234" the tail is "1234", giving "****1234". Without any '*', lastIndexOf
    // gives -1, so the tail is the whole number; "4111XXXXXXXX5678" is longer than 4 and falls
    // back to "5678". With neither mark, the whole number follows the "****".
    QString tail = number.mid(number.lastIndexOf(u'*') + 1);
    if (tail.size() > 4)
        tail = number.mid(number.lastIndexOf(u'X') + 1);
    return QStringLiteral("****") + tail;
}

} // namespace

InstallmentsSelectionViewController::InstallmentsSelectionViewController(QObject* parent)
    : ViewController(parent) {}

InstallmentsSelectionViewController::~InstallmentsSelectionViewController() = default;

void InstallmentsSelectionViewController::presentOnViewController(
    ViewController* on, const QVariant& dataSource, std::shared_ptr<CreditCard> card, int mode,
    bool allowCustomInstallment, Completion completion) {
    // A failed cast or a missing presenter returns without presenting anything, and the completion
    // is then never called.
    auto* screen = qobject_cast<InstallmentsSelectionViewController*>(Storyboard::instantiate(
        QStringLiteral("Installments"), QStringLiteral("InstallmentsSelectionViewController")));
    if (!screen || !on)
        return;
    screen->setSelection(dataSource, std::move(card), mode, allowCustomInstallment,
                         std::move(completion));
    // The screen sits in a navigation controller of its own, so that it has a bar for its title
    // and its cancel control.
    auto* navigation = new NavigationController(screen);
    navigation->setModalPresentationStyle(ModalPresentationStyle::OverCurrentContext);
    on->presentViewController(navigation, true);
}

// This only stores the values. They take effect when viewDidLoad builds the rows and the style, so
// a call after the view has loaded changes nothing that is shown.
void InstallmentsSelectionViewController::setSelection(const QVariant& dataSource,
                                                       std::shared_ptr<CreditCard> card, int mode,
                                                       bool allowCustomInstallment,
                                                       Completion completion) {
    dataSource_ = dataSource;
    card_ = std::move(card);
    mode_ = mode;
    allowCustomInstallment_ = allowCustomInstallment;
    completionBlock_ = std::move(completion);
}

// Builds a 64-high header holding the bank picture and the masked number above the table.
// setViewStyle and the table methods use the outlets kept here.
QWidget* InstallmentsSelectionViewController::loadView() {
    auto* root = new QWidget();
    root->setObjectName(QStringLiteral("InstallmentsSelection"));
    auto* column = ScreenRoot::whiteColumn(root);
    auto* header = new QWidget(root);
    header->setObjectName(QStringLiteral("headerView"));
    header->setFixedHeight(64);
    auto* line = new QHBoxLayout(header);
    line->setContentsMargins(16, 8, 16, 8);
    paymentOptionImageView_ = new ImageView(header);
    paymentOptionImageView_->setObjectName(QStringLiteral("paymentOptionImageView"));
    paymentOptionImageView_->setFixedSize(48, 48);
    line->addWidget(paymentOptionImageView_);
    paymentOptionLabel_ = new QLabel(header);
    paymentOptionLabel_->setObjectName(QStringLiteral("paymentOptionLabel"));
    paymentOptionLabel_->setFont(Fonts::named(QStringLiteral("HelveticaNeue"), 17));
    line->addWidget(paymentOptionLabel_, 1);
    column->addWidget(header);
    tableView_ = ScreenRoot::addTable(column, QStringLiteral("tableView"));
    return root;
}

void InstallmentsSelectionViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    BarButtonItem cancel;
    cancel.title = QStringLiteral("Cancelar");
    cancel.objectName = QStringLiteral("cancelButton");
    // The action holds a weak pointer, so a tap after the screen is destroyed does nothing.
    // Otherwise the tap ends the screen as a cancel, with no option.
    cancel.action = [self = QPointer<InstallmentsSelectionViewController>(this)] {
        if (self)
            self->dismissViewController();
    };
    navigationItem()->setLeftBarButtonItem(cancel);
    // The rows must exist before the table gets its data source, and the later reload shows them.
    buildRows();
    tableView_->setDataSource(this);
    tableView_->setDelegate(this);
    setViewStyle();
    tableView_->reloadData();
}

// A list is read as debit account types, and entries that fail to parse are dropped. A map is read
// as plans keyed by count, in the order sortedPlanKeys gives. Rows are appended to rows_, never
// replaced.
void InstallmentsSelectionViewController::buildRows() {
    QList<std::shared_ptr<Installment>> options;
    if (dataSource_.typeId() == QMetaType::QVariantList) {
        for (const QVariant& entry : dataSource_.toList())
            if (auto option = Installment::instanceBankAccountFromDictionary(entry))
                options << option;
    } else if (dataSource_.typeId() == QMetaType::QVariantMap) {
        const QVariantMap plans = dataSource_.toMap();
        for (const QString& key : InstitutionEntry::sortedPlanKeys(plans)) {
            auto option = Installment::instanceFromDictionary(plans.value(key));
            // A plan given as a text or in another form still is a count to choose.
            if (!option)
                option = std::make_shared<Installment>();
            // The key fills in what a plan lacks. An unnamed plan takes the single-payment text
            // when countOf gives 1; otherwise it takes the morePayments text formatted with the
            // key itself, not with the count. A number of 0 or less takes the key's count when
            // that count is positive.
            const int count = InstitutionEntry::countOf(key);
            if (option->name().isEmpty())
                option->setName(
                    count == 1 ? paymentsName(1)
                               : TextFormatter::format(
                                     Language::textForFile(QStringLiteral("InstallmentsPicker"),
                                                           QStringLiteral("morePayments")),
                                     {key}));
            if (option->number() <= 0 && count > 0)
                option->setNumber(count);
            options << option;
        }
    }
    // The sale handed over by setSale wins over the flow's sale. Without either, prices show with
    // no currency.
    const std::shared_ptr<Sale> sale = sale_ ? sale_ : FlowSale::saleFor(this);
    const std::shared_ptr<Currency> currency = sale ? sale->shownCurrency() : nullptr;
    for (const auto& option : options) {
        auto* cell = new InstallmentOptionTableViewCell();
        cell->setInstallment(option, currency);
        rows_ << cell;
    }
    // The extra row carries no installment, and tableViewDidSelectRowAtIndexPath tells it apart by
    // that null.
    if (allowCustomInstallment_) {
        auto* cell = new InstallmentOptionTableViewCell();
        cell->setInstallment(nullptr);
        rows_ << cell;
    }
}

void InstallmentsSelectionViewController::setViewStyle() {
    // Without a bank picture to load the number starts at the margin, in line with the rows.
    const bool hasPicture = card_ && !card_->bankImageURL().isEmpty();
    paymentOptionImageView_->setVisible(hasPicture);
    if (hasPicture) {
        imageDownloader_ = new ImageDownloader(this);
        imageDownloader_->setImageView(paymentOptionImageView_);
        imageDownloader_->setUrlString(card_->bankImageURL());
        imageDownloader_->downloadTheImage();
    }
    paymentOptionLabel_->setText(maskedNumber(card_ ? card_->number() : QString()));
    // Any mode other than 0 or 1 leaves the title as it was.
    if (mode_ == 0) {
        setTitle(QStringLiteral("Selecciona una cuota"));
        navigationItem()->setTitle(QStringLiteral("Selecciona una cuota"));
    } else if (mode_ == 1) {
        setTitle(QStringLiteral("Seleccionar cuenta"));
        navigationItem()->setTitle(QStringLiteral("Seleccionar cuenta"));
    }
}

int InstallmentsSelectionViewController::tableViewNumberOfRowsInSection(TableView*, int) {
    return int(rows_.size());
}

QWidget* InstallmentsSelectionViewController::tableViewCellForRowAtIndexPath(TableView*,
                                                                             IndexPath indexPath) {
    // For a row out of range, or for a cell already destroyed, QList::value and QPointer give a
    // null pointer.
    return rows_.value(indexPath.row).data();
}

int InstallmentsSelectionViewController::tableViewHeightForRowAtIndexPath(TableView*, IndexPath) {
    // Every row has the same fixed height as the header.
    return 64;
}

void InstallmentsSelectionViewController::tableViewDidSelectRowAtIndexPath(TableView* table,
                                                                           IndexPath indexPath) {
    // The highlight is cleared at once, because every path out of here leaves through dismissal.
    table->selectRowAtIndexPath(std::nullopt);
    InstallmentOptionTableViewCell* cell = rows_.value(indexPath.row).data();
    if (!cell)
        return;
    if (cell->installment()) {
        finish(cell->installment());
        return;
    }
    // The typed count borrows the identifier of the first row's plan. It stays empty when the
    // first row is itself the extra row.
    QString firstIdentifier;
    if (!rows_.isEmpty() && rows_.first() && rows_.first()->installment())
        firstIdentifier = rows_.first()->installment()->identifier();
    // The weak pointer makes a count typed after the screen is gone do nothing.
    QPointer<InstallmentsSelectionViewController> self(this);
    InstallmentsInputViewController::willPresent(false, this, kCustomInstallmentLimit,
                                                 [self, firstIdentifier](int count) {
                                                     if (!self)
                                                         return;
                                                     auto option = std::make_shared<Installment>();
                                                     option->setIdentifier(firstIdentifier);
                                                     option->setName(paymentsName(count));
                                                     option->setNumber(count);
                                                     self->finish(option);
                                                 });
}

void InstallmentsSelectionViewController::dismissViewController() {
    // A cancel is a finish with no option.
    finish(nullptr);
}

void InstallmentsSelectionViewController::finish(std::shared_ptr<Installment> installment) {
    // One answer per screen, given once the screen is gone.
    if (!completionBlock_)
        return;
    // Emptying the completion before dismissing makes a second tap, or a cancel during the
    // animation, return at the check above.
    Completion completion = std::exchange(completionBlock_, {});
    QPointer<InstallmentsSelectionViewController> self(this);
    // The completion runs only after the dismissal. It receives the screen pointer, which may be
    // null by then.
    dismissViewControllerAnimated(
        true, [completion, self, installment] { completion(self.data(), installment); });
}

bool InstallmentsSelectionViewController::leaveByOwnWayOut() {
    // This succeeds only while the bar carries the cancel button, and the screen then leaves as a
    // cancel.
    return tapBarButtonItem(QStringLiteral("cancelButton"));
}
