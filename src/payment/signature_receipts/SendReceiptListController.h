#pragma once

#include "api/APIControllerDelegate.h"
#include "platform/ui/FlowEnd.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVariantList>
#include <memory>
#include <optional>
#include <vector>

class SendReceiptDataController;

// The receipt step's list of the merchant's buyers: a new-customer row, then the buyers sorted
// by full name, filtered by the words of the search bar. A tap opens the buyer-data form
// ("buyerDataSegue") with the chosen record, none for a new customer, or, when a receipt form
// opened the list, hands the record back to that form and returns to it; the skip button moves
// on without a receipt ("continueSegue").
//
// Outlets by objectName: "searchBar", "header", "tableView". Cells: "NewBuyerCell" (label
// "newCustomerLabel"), "NoResultsCell" (label "noResultsLabel"), "BuyerCell" (labels "name",
// "lastAccess"; pictures "userPicture", "noPicture").
class SendReceiptListController : public ViewController,
                                  public SaleReceiver,
                                  public APIControllerDelegate,
                                  public TableViewDataSource,
                                  public TableViewDelegate,
                                  public ApprovedOperation {
    Q_OBJECT
public:
    explicit SendReceiptListController(QObject* parent = nullptr);

    void setSale(std::shared_ptr<Sale> sale) override { sale_ = std::move(sale); }
    // The list follows an operation the back end registered.
    std::shared_ptr<Sale> approvedSaleForClosedSession() override { return sale_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void prepareForSegue(StoryboardSegue& segue, QObject* sender) override;
    int supportedInterfaceOrientations() const override { return 2; }

    static constexpr int kKeyboardAwayMs = 100;

    // The search as typed into the search bar. Cleared, it lists every buyer again and the
    // keyboard goes away a moment later.
    void searchBarTextDidChange(const QString& text);
    // The search bar's return key: the keyboard goes away.
    void searchBarSearchButtonClicked();
    void skip();

    const std::optional<QVariantList>& buyersList() const { return buyersList_; }
    QVariantList filteredTableData() const { return filteredTableData_; }
    bool isFiltered() const { return isFiltered_; }
    std::optional<QVariantMap> selectedBuyer() const { return selectedBuyer_; }
    TableView* tableView() const { return tableView_; }
    QLineEdit* searchBar() const { return searchBar_; }

    int tableViewNumberOfRowsInSection(TableView* table, int section) override;
    QWidget* tableViewCellForRowAtIndexPath(TableView* table, IndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(TableView* table, IndexPath indexPath) override;

    void apiDidFailWithError(const TarvelloError& error, int functionName) override;
    bool
    apiDidFinishDownloadingWithDictionary(int functionName,
                                          const std::optional<QVariantMap>& dictionary) override;

    // Whether a buyer record matches the search text: every word in its first name, last name
    // or e-mail (case-insensitive), or as many name hits as the name has parts.
    static bool recordMatches(const QVariantMap& record, const QString& text);

    // What the search compares of a buyer, case-folded once, so a keystroke only compares.
    struct SearchKey {
        QString first;
        QString last;
        QString email;
        qsizetype nameParts = 0;
    };
    static SearchKey searchKey(const QVariantMap& record);
    // The search text's words, case-folded; blanks are no word.
    static QStringList searchWords(const QString& text);
    static bool keyMatches(const SearchKey& key, const QStringList& words);

protected:
    QWidget* loadView() override;

private:
    // The sorted buyers on the list (filtered as the search bar says), the overlay gone.
    void showBuyers(const QVariantList& sorted, std::vector<SearchKey> keys);
    bool noMatches() const { return isFiltered_ && filteredTableData_.isEmpty(); }
    // The receipt form right below this screen in its navigation, which opened it.
    SendReceiptDataController* openingForm() const;
    QVariantMap recordAtRow(int row) const;

    std::shared_ptr<Sale> sale_;
    std::optional<QVariantList> buyersList_;
    std::vector<SearchKey> searchKeys_; // one per buyer, in the list's order
    QVariantList filteredTableData_;
    bool isFiltered_ = false;
    std::optional<QVariantMap> selectedBuyer_;
    QPointer<QLineEdit> searchBar_;
    QPointer<QLabel> header_;
    QPointer<TableView> tableView_;
};
