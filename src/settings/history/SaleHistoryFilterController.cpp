/*
 * Lets the merchant pick the sales history period from a table of four period rows, plus a from
 * and a to date row that exist only while the custom row is selected. viewWillAppear rebuilds the
 * period entries from the present moment and takes the selection and dates from the entry handed
 * in. Taps go through willSelectRow, which loads a period's dates or opens a date cell, and then
 * selectRow, which reloads the table only when the date rows appear or vanish. The date cells'
 * callbacks keep from_ and to_ in order, and done hands the delegate a period entry as is, or the
 * custom entry completed with those dates.
 */
#include "settings/history/SaleHistoryFilterController.h"

#include "platform/ui/NavigationItem.h"
#include "settings/history/SaleHistoryDateCell.h"
#include "settings/history/WallClock.h"
#include "texts/Language.h"
#include "texts/TextFormatter.h"
#include "ui_kit/GenericListTableViewCell.h"
#include "ui_kit/ScreenRoot.h"

#include <QLabel>
#include <QTimeZone>

namespace {

const QString kIndex = QStringLiteral("index");
const QString kName = QStringLiteral("name");
const QString kFrom = QStringLiteral("from");
const QString kTo = QStringLiteral("to");
// Rows 0 to 3 are the period entries and the date rows follow at 4 and 5, so the table has 4 rows,
// or 6 while the custom row is selected.
constexpr int kPeriodCount = 4;
constexpr int kFromRow = 4;
constexpr int kToRow = 5;

QString searchText(const char* key) {
    return Language::textForFile(QStringLiteral("SearchSales"), QString::fromLatin1(key));
}

bool hasDates(const QVariantMap& entry) {
    return entry.value(kFrom).toDateTime().isValid() && entry.value(kTo).toDateTime().isValid();
}

// The index of an entry handed in: one the screen cannot show counts as today.
int usableIndex(const QVariantMap& filter) {
    // E.g. an index of "7", or 3 with only "from", gives 0; a non-numeric index fails toInt and
    // gives 0 too.
    bool ok = false;
    const int index = filter.value(kIndex).toInt(&ok);
    if (!ok || index < 0 || index > SaleHistoryFilterController::kCustomRow)
        return 0;
    if (index == SaleHistoryFilterController::kCustomRow && !hasDates(filter))
        return 0;
    return index;
}

} // namespace

SaleHistoryFilterController::SaleHistoryFilterController(QObject* parent)
    : ViewController(parent) {}

QVariantList SaleHistoryFilterController::filters() {
    const QDateTime now = WallClock::currentMoment();
    const QTimeZone zone = now.timeZone();
    // The calendar's own start of day: on a day the clocks go forward at midnight it is 01:00.
    const QDateTime today = now.date().startOfDay(zone);
    // Both ends are start-of-day moments, so "to" is the start of today rather than the present
    // moment.
    const QDateTime sevenDaysBack = now.date().addDays(-7).startOfDay(zone);
    const QDateTime thirtyDaysBack = now.date().addDays(-30).startOfDay(zone);
    const QString days = searchText("filterDays");
    return {
        QVariantMap{{kIndex, 0}, {kName, searchText("filterToday")}, {kFrom, today}, {kTo, today}},
        QVariantMap{{kIndex, 1},
                    {kName, TextFormatter::format(days, {7})},
                    {kFrom, sevenDaysBack},
                    {kTo, today}},
        QVariantMap{{kIndex, 2},
                    {kName, TextFormatter::format(days, {30})},
                    {kFrom, thirtyDaysBack},
                    {kTo, today}},
        QVariantMap{{kIndex, kCustomRow}, {kName, searchText("filterCustom")}},
    };
}

QWidget* SaleHistoryFilterController::loadView() {
    auto* root = new QWidget();
    tableView_ = ScreenRoot::fullTable(root, QColor(239, 239, 244));
    return root;
}

void SaleHistoryFilterController::viewDidLoad() {
    ViewController::viewDidLoad();
    tableView_->registerCell(QString::fromLatin1(GenericListTableViewCell::kReuseIdentifier),
                             [] { return new GenericListTableViewCell(); });
    tableView_->registerCell(QString::fromLatin1(SaleHistoryDateCell::kReuseIdentifier),
                             [] { return new SaleHistoryDateCell(); });
    tableView_->setDataSource(this);
    tableView_->setDelegate(this);
    setTitle(searchText("filterTitle"));
    navigationItem()->setTitle(title());
    BarButtonItem cancel;
    cancel.title = Language::textForFile(QStringLiteral("GlobalTexts"), QStringLiteral("cancel"));
    cancel.objectName = QStringLiteral("backButton");
    cancel.action = [this] { back(); };
    navigationItem()->setLeftBarButtonItem(cancel);
    BarButtonItem filter;
    filter.title = searchText("filterAction");
    filter.objectName = QStringLiteral("doneButton");
    filter.action = [this] { done(); };
    navigationItem()->setRightBarButtonItem(filter);
}

void SaleHistoryFilterController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    options_ = filters();
    const int index = usableIndex(selectedFilter_);
    // A custom entry's own dates are kept; for any other index the freshly built entry is used, so
    // a saved "last 7 days" moves with the current day.
    const QVariantMap source = index == kCustomRow ? selectedFilter_ : options_.at(index).toMap();
    from_ = source.value(kFrom).toDateTime();
    to_ = source.value(kTo).toDateTime();
    selectedRow_ = index;
    tableView_->reloadData();
    showSelection();
    willSelectRow(index);
}

std::optional<int> SaleHistoryFilterController::selectedRow() const {
    return selectedRow_ >= 0 ? std::optional<int>(selectedRow_) : std::nullopt;
}

int SaleHistoryFilterController::tableViewNumberOfRowsInSection(TableView* table, int section) {
    Q_UNUSED(table);
    Q_UNUSED(section);
    return kPeriodCount + (selectedRow_ == kCustomRow ? 2 : 0);
}

QWidget* SaleHistoryFilterController::tableViewCellForRowAtIndexPath(TableView* table,
                                                                     IndexPath indexPath) {
    if (indexPath.row < kPeriodCount) {
        auto* cell =
            static_cast<GenericListTableViewCell*>(table->dequeueReusableCellWithIdentifier(
                QString::fromLatin1(GenericListTableViewCell::kReuseIdentifier)));
        cell->label()->setText(options_.value(indexPath.row).toMap().value(kName).toString());
        return cell;
    }
    auto* cell = static_cast<SaleHistoryDateCell*>(table->dequeueReusableCellWithIdentifier(
        QString::fromLatin1(SaleHistoryDateCell::kReuseIdentifier)));
    // Cells are reused, so every field is reset: a date cell always comes back closed, and its
    // calendar cannot go past the present moment.
    cell->setOpened(false);
    cell->setDelegate(this);
    cell->setMaximumDate(WallClock::currentMoment());
    const bool isFrom = indexPath.row == kFromRow;
    cell->setObjectName(isFrom ? QStringLiteral("fromCell") : QStringLiteral("toCell"));
    cell->titleLabel()->setText(searchText(isFrom ? "filterFrom" : "filterTo"));
    cell->setIsFrom(isFrom);
    // setDate blocks the calendar's signals, so filling the cell does not call back into
    // changedFromDate or changedToDate.
    cell->setDate(isFrom ? from_ : to_);
    return cell;
}

int SaleHistoryFilterController::tableViewHeightForRowAtIndexPath(TableView* table,
                                                                  IndexPath indexPath) {
    Q_UNUSED(table);
    // Date cells are made closed; a tap resizes them.
    return indexPath.row < kPeriodCount ? kListRowHeight : SaleHistoryDateCell::kClosedHeight;
}

void SaleHistoryFilterController::tableViewDidSelectRowAtIndexPath(TableView* table,
                                                                   IndexPath indexPath) {
    Q_UNUSED(table);
    const std::optional<int> target = willSelectRow(indexPath.row);
    // Tapping a date row returns none once the custom row is selected, so the highlight goes back
    // to row 3 instead of staying on the tapped date row.
    if (!target || *target == selectedRow_) {
        // The tap selects nothing: the selection stays where it was.
        showSelection();
        return;
    }
    selectRow(*target);
}

std::optional<int> SaleHistoryFilterController::willSelectRow(int row) {
    if (row < kPeriodCount) {
        // The custom row is below kPeriodCount too; its entry has no dates, so tapping it keeps
        // from_ and to_ as they were.
        const QVariantMap entry = options_.value(row).toMap();
        if (hasDates(entry)) {
            from_ = entry.value(kFrom).toDateTime();
            to_ = entry.value(kTo).toDateTime();
        }
        return row == selectedRow_ ? std::nullopt : std::optional<int>(row);
    }
    // Date rows are only shown while the custom row is selected, so reaching this branch returns
    // none.
    SaleHistoryDateCell* tapped = row == kFromRow ? fromCell() : toCell();
    SaleHistoryDateCell* other = row == kFromRow ? toCell() : fromCell();
    if (tapped)
        toggleDateCell(tapped, other);
    return selectedRow_ == kCustomRow ? std::nullopt : std::optional<int>(kCustomRow);
}

void SaleHistoryFilterController::toggleDateCell(SaleHistoryDateCell* tapped,
                                                 SaleHistoryDateCell* other) {
    tapped->toogleOpenClose();
    if (other)
        other->close();
    // Heights are set directly and the table's content resized rather than reloading, which would
    // recreate the cells closed; opening one date cell closes the other.
    for (SaleHistoryDateCell* cell : {tapped, other})
        if (cell)
            cell->setFixedHeight(cell->opened() ? SaleHistoryDateCell::kOpenedHeight
                                                : SaleHistoryDateCell::kClosedHeight);
    tableView_->widget()->adjustSize();
    // Scrolls so that an opened calendar comes into view.
    tableView_->ensureWidgetVisible(tapped, 0, 0);
}

void SaleHistoryFilterController::selectRow(int row) {
    // E.g. going from row 1 to 3 adds the date rows and reloads, while going from 0 to 2 only
    // moves the highlight.
    const bool rowsChange = (selectedRow_ == kCustomRow) != (row == kCustomRow);
    selectedRow_ = row;
    // Selecting the custom row adds the two date rows; leaving it takes them away.
    if (rowsChange)
        tableView_->reloadData();
    showSelection();
}

void SaleHistoryFilterController::showSelection() {
    tableView_->selectRowAtIndexPath(
        selectedRow_ >= 0 ? std::optional<IndexPath>(IndexPath{0, selectedRow_}) : std::nullopt);
}

SaleHistoryDateCell* SaleHistoryFilterController::fromCell() const {
    return qobject_cast<SaleHistoryDateCell*>(tableView_->cellForRowAtIndexPath({0, kFromRow}));
}

SaleHistoryDateCell* SaleHistoryFilterController::toCell() const {
    return qobject_cast<SaleHistoryDateCell*>(tableView_->cellForRowAtIndexPath({0, kToRow}));
}

void SaleHistoryFilterController::changedFromDate(const QDateTime& date) {
    from_ = date;
    // E.g. with to_ on day 10, a from of day 12 moves to_ to day 12 and shows it in the to cell;
    // if that cell is absent, only the value changes.
    if (to_ < from_) {
        to_ = from_;
        if (SaleHistoryDateCell* cell = toCell())
            cell->setDate(to_);
    }
}

void SaleHistoryFilterController::changedToDate(const QDateTime& date) {
    to_ = date;
    if (to_ < from_) {
        from_ = to_;
        if (SaleHistoryDateCell* cell = fromCell())
            cell->setDate(from_);
    }
}

void SaleHistoryFilterController::back() {
    dismissViewControllerAnimated(true);
}

void SaleHistoryFilterController::done() {
    // With no row selected, today's entry is used.
    QVariantMap entry = options_.value(selectedRow_ >= 0 ? selectedRow_ : 0).toMap();
    // Only the custom entry lacks "from"; period entries go out as built, with their list name.
    if (!entry.contains(kFrom)) {
        // The year is shown on both ends whenever from_ falls in another year than now, e.g. a
        // range running from December into January.
        const bool showYear = from_.date().year() != WallClock::currentMoment().date().year();
        entry.insert(kName,
                     TextFormatter::format(QStringLiteral("%@ - %@"),
                                           {Language::verboseDateShowYear(from_.date(), showYear),
                                            Language::verboseDateShowYear(to_.date(), showYear)}));
        entry.insert(kFrom, from_);
        entry.insert(kTo, to_);
    }
    // Without a delegate the screen still closes, handing nothing over.
    if (delegate_)
        delegate_->changeFilter(entry);
    dismissViewControllerAnimated(true);
}

bool SaleHistoryFilterController::leaveByOwnWayOut() {
    return tapBarButtonItem(QStringLiteral("backButton"));
}
