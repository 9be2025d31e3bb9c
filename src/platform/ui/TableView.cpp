/*
 * Shows a scrolling column of section headers and rows in which only the items in and near the
 * viewport exist as widgets. Headers and rows are numbered together as items; heights_ records
 * each measured height, and itemOffsets turns those heights, with an estimate for unmeasured
 * items, into tops from which layoutVisibleItems picks the items to build and release. placeItems
 * then puts the built widgets between two spacers that stand in for everything above and below
 * them. Cells leave through releaseItem into reuse queues that dequeueReusableCellWithIdentifier
 * draws from. The event filter turns presses on cells into taps, and scrolls wait in
 * pendingScrolls_ until the table is shown.
 */
#include "platform/ui/TableView.h"

#include "platform/ui/ScreenLook.h"

#include "platform/ui/TableViewCell.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSet>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidgetItem>
#include <algorithm>
#include <utility>

namespace {
// Cells that are not TableViewCell carry their selection as this dynamic property.
const char* const kSelectedProperty = "selected";
// The identifier a cell was made under; releaseItem queues only cells whose identifier is still
// registered and deletes the rest.
const char* const kReuseIdentifierProperty = "reuseIdentifier";
// The cell's own minimum and maximum height, kept while the table holds it at a fixed one.
const char* const kOwnHeightsProperty = "tableOwnHeights";
// Rows are built from one extent above the viewport to two below it; the extent is at least
// this, so a table not yet laid out still builds its first screens of rows.
constexpr int kMinimumExtent = 1000;
// Counted for every unmeasured item until at least one item has been measured.
constexpr int kEstimatedRowHeight = 44;
// The time one turn of the event loop spends on rows out of view (at least one row).
constexpr qint64 kAheadBudgetNs = 1000 * 1000;

// A TableViewCell is told through setSelected; any other widget gets the dynamic property instead.
void markSelected(QWidget* cell, bool selected) {
    if (auto* tableCell = qobject_cast<TableViewCell*>(cell))
        tableCell->setSelected(selected, false);
    else
        cell->setProperty(kSelectedProperty, selected);
}

// Only a TableViewCell shows a highlight; other widgets are left as they are.
void markHighlighted(QWidget* cell, bool highlighted) {
    if (auto* tableCell = qobject_cast<TableViewCell*>(cell))
        tableCell->setHighlighted(highlighted, false);
}
} // namespace

// content_ starts without a parent; setWidget below hands it to the scroll area.
TableView::TableView(QWidget* parent)
    : QScrollArea(parent)
    , content_(new QWidget())
    , column_(new QVBoxLayout(content_))
    , aheadTimer_(new QTimer(this)) {
    // A zero timer: one batch per turn of the event loop, with the frame drawn between them.
    aheadTimer_->setSingleShot(true);
    aheadTimer_->setInterval(0);
    // Each batch ends by starting the timer again while wanted rows are still missing, so batches
    // go on until the wanted range is built.
    connect(aheadTimer_, &QTimer::timeout, this, [this] { layoutVisibleItems(true); });
    column_->setContentsMargins(0, 0, 0, 0);
    ScreenLook::markScreenWidget(this);
    column_->setSpacing(0);
    // The spacers stand for the unbuilt items above and below the built run; placeItems sets their
    // heights and puts the rows between them, from layout index 1.
    spaceAbove_ = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    spaceBelow_ = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    column_->addItem(spaceAbove_);
    column_->addItem(spaceBelow_);
    // The stretch keeps the rows at the top when they are shorter than the viewport.
    column_->addStretch(1);
    setWidget(content_);
    // The content follows the viewport's width, which measuredHeight uses for wrapped rows.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// A null factory still registers the identifier, but dequeue then returns null for it.
void TableView::registerCell(const QString& identifier, std::function<QWidget*()> factory) {
    if (!factory) {
        prototypes_.insert(identifier, nullptr);
        return;
    }
    // The parameterless factory is wrapped into the column-taking form, and the column is ignored.
    registerCell(identifier, [factory = std::move(factory)](QWidget*) { return factory(); });
}

void TableView::registerCell(const QString& identifier,
                             std::function<QWidget*(QWidget* column)> factory) {
    prototypes_.insert(identifier, std::move(factory));
}

// Returns null both for an unknown identifier and for one registered without a factory.
QWidget* TableView::dequeueReusableCellWithIdentifier(const QString& identifier) {
    const auto it = prototypes_.constFind(identifier);
    if (it == prototypes_.constEnd() || !*it)
        return nullptr;
    auto& queue = reusable_[identifier];
    while (!queue.isEmpty()) {
        // Last in, first out. Entries whose widget was deleted are null and are skipped.
        QWidget* cell = queue.takeLast();
        if (!cell)
            continue;
        // buildItem saved the cell's own bounds before fixing its height, with the minimum in the
        // width and the maximum in the height. For example, (0, QWIDGETSIZE_MAX) restores an
        // unbounded cell, so a row without a fixed height can use it again.
        const QVariant own = cell->property(kOwnHeightsProperty);
        if (own.isValid()) {
            cell->setMinimumHeight(own.toSize().width());
            cell->setMaximumHeight(own.toSize().height());
            cell->setProperty(kOwnHeightsProperty, QVariant());
        }
        return cell;
    }
    // A new cell is made with the content widget as its parent and tagged so it can go back to
    // this queue.
    QWidget* cell = (*it)(content_);
    if (cell)
        cell->setProperty(kReuseIdentifierProperty, identifier);
    return cell;
}

void TableView::reloadData() {
    // A data source or delegate call made while rows are being built lands here.
    // layoutVisibleItems replays the reload when it finishes.
    if (laying_) {
        // Asked from a data source or delegate call while rows are built: once they are.
        reloadPending_ = true;
        return;
    }
    // The cells go back to their reuse queues: the rows asked for again take them.
    for (const QPointer<QWidget>& widget : std::as_const(built_))
        releaseItem(widget);
    built_.clear();
    firstBuilt_ = 0;
    sections_.clear();
    heights_.clear();
    offsetsKnown_ = false;
    selected_.reset();
    pendingScrolls_.clear();
    if (dataSource_) {
        // Negative counts from the data source count as zero.
        const int count = std::max(0, dataSource_->numberOfSectionsInTableView(this));
        int item = 0;
        for (int section = 0; section < count; ++section) {
            Section entry;
            entry.firstItem = item;
            entry.title = dataSource_->tableViewTitleForHeaderInSection(this, section);
            entry.rows = std::max(0, dataSource_->tableViewNumberOfRowsInSection(this, section));
            // A header takes an item only when its title is non-empty. Example: a section titled
            // with 2 rows, then an untitled one with 3 rows, gives firstItem 0 and 3, with items 0
            // (header), 1–2 and 3–5, six in all.
            item += (entry.title.isEmpty() ? 0 : 1) + entry.rows;
            sections_.push_back(entry);
        }
        // Every item starts unknown (-1).
        heights_.assign(size_t(item), -1);
        offsetsKnown_ = false;
        // Fixed heights are recorded up front, so offsets are exact for those rows before they are
        // ever built.
        if (delegate_)
            for (int section = 0; section < count; ++section)
                for (int row = 0; row < sections_[size_t(section)].rows; ++row) {
                    const int height =
                        delegate_->tableViewHeightForRowAtIndexPath(this, {section, row});
                    if (height >= 0)
                        setItemHeight(itemOfPath({section, row}), height);
                }
    }
    layoutVisibleItems();
}

int TableView::numberOfRowsInSection(int section) const {
    // A section out of range has no rows.
    return section >= 0 && section < int(sections_.size()) ? sections_[size_t(section)].rows : 0;
}

int TableView::itemCount() const {
    // With no sections there are no items.
    if (sections_.empty())
        return 0;
    const Section& last = sections_.back();
    return last.firstItem + (last.title.isEmpty() ? 0 : 1) + last.rows;
}

// Precondition: sections_ is non-empty and item lies in [0, itemCount()). With the sections above,
// item 4 finds no firstItem above 4, so it falls back to section 1 and gives row 1. Item 0 gives
// section 0, row -1, which is the header.
IndexPath TableView::pathOfItem(int item) const {
    const auto after =
        std::upper_bound(sections_.begin(), sections_.end(), item,
                         [](int value, const Section& s) { return value < s.firstItem; });
    const auto section = int(after - sections_.begin()) - 1;
    const Section& entry = sections_[size_t(section)];
    const int offset = item - entry.firstItem;
    return {section, entry.title.isEmpty() ? offset : offset - 1};
}

int TableView::itemOfPath(IndexPath indexPath) const {
    // Not range-checked; callers check the path first.
    const Section& entry = sections_[size_t(indexPath.section)];
    return entry.firstItem + (entry.title.isEmpty() ? 0 : 1) + indexPath.row;
}

QWidget* TableView::cellForRowAtIndexPath(IndexPath indexPath) const {
    if (indexPath.section < 0 || indexPath.section >= int(sections_.size()) || indexPath.row < 0 ||
        indexPath.row >= sections_[size_t(indexPath.section)].rows)
        return nullptr;
    // Relative to the built run: an item outside it gives null.
    const int index = itemOfPath(indexPath) - firstBuilt_;
    return index >= 0 && index < built_.size() ? built_.at(index).data() : nullptr;
}

// A linear scan over the built run. A widget inside a cell maps to that cell's row, and headers
// (row -1) never match.
std::optional<IndexPath> TableView::indexPathForCell(const QWidget* cell) const {
    for (int index = 0; index < built_.size(); ++index) {
        const QWidget* candidate = built_.at(index);
        if (candidate && (candidate == cell || candidate->isAncestorOf(cell))) {
            const IndexPath path = pathOfItem(firstBuilt_ + index);
            if (path.row >= 0)
                return path;
        }
    }
    return std::nullopt;
}

QWidget* TableView::buildItem(int item) {
    const IndexPath path = pathOfItem(item);
    if (path.row < 0) {
        // Reached only for titled sections, since untitled ones have no header item.
        if (QWidget* header = delegate_
                                  ? delegate_->tableViewViewForHeaderInSection(this, path.section)
                                  : nullptr) {
            header->setParent(content_);
            header->show();
            return header;
        }
        // The plain header is a label carrying the title. Like any widget without a reuse
        // identifier, it is deleted when released.
        auto* label = new QLabel(sections_[size_t(path.section)].title, content_);
        label->setObjectName(QStringLiteral("sectionHeader%1").arg(path.section));
        label->setContentsMargins(16, 8, 16, 4);
        label->show();
        return label;
    }
    QWidget* cell = dataSource_ ? dataSource_->tableViewCellForRowAtIndexPath(this, path) : nullptr;
    // An empty widget keeps the row in place when the data source gives none.
    if (!cell)
        cell = new QWidget();
    cell->setParent(content_);
    if (delegate_) {
        const int height = delegate_->tableViewHeightForRowAtIndexPath(this, path);
        if (height >= 0) {
            // Saved only when no saved bounds are present, so fixing the height of a cell that
            // already holds saved bounds keeps its real bounds and not the earlier fixed ones.
            if (!cell->property(kOwnHeightsProperty).isValid())
                cell->setProperty(kOwnHeightsProperty,
                                  QSize(cell->minimumHeight(), cell->maximumHeight()));
            cell->setFixedHeight(height);
        }
    }
    // Only rows are filtered, so presses on headers never become taps.
    cell->installEventFilter(this);
    cell->show();
    // A row built after it was selected gets its mark here.
    if (selected_ && *selected_ == path)
        markSelected(cell, true);
    // Called last, after parenting, height and selection are in place.
    if (delegate_)
        delegate_->tableViewWillDisplayCell(this, cell, path);
    return cell;
}

void TableView::releaseItem(QWidget* widget) {
    if (!widget)
        return;
    // A queued cell stays a hidden child of the content widget until dequeued.
    widget->hide();
    markHighlighted(widget, false);
    const QString identifier = widget->property(kReuseIdentifierProperty).toString();
    if (!identifier.isEmpty() && prototypes_.contains(identifier)) {
        // Only queued cells are unmarked, since the next row that takes one may not be selected.
        markSelected(widget, false);
        reusable_[identifier].append(widget);
    } else {
        widget->deleteLater();
    }
}

int TableView::measuredHeight(const QWidget* widget) const {
    // QWidgetItem applies the layout's own sizing rules. A hidden widget counts as 0, and a
    // wrapping widget is measured at the viewport's width.
    QWidgetItem item(const_cast<QWidget*>(widget));
    if (item.isEmpty())
        return 0;
    return item.hasHeightForWidth() ? item.heightForWidth(viewport()->width())
                                    : item.sizeHint().height();
}

// Example: known heights 40 and 60 make every unknown item count as 50. The division truncates,
// and the sum is 64-bit so a long list cannot overflow it.
int TableView::estimatedHeight() const {
    // Items never built count at the mean height of those that were.
    qint64 known = 0;
    int knownCount = 0;
    for (const int height : heights_)
        if (height >= 0) {
            known += height;
            ++knownCount;
        }
    return knownCount > 0 ? int(known / knownCount) : kEstimatedRowHeight;
}

// offsets[i] is the top of item i, and back() is the total. Heights [40, -1, 60] give an estimate
// of 50 and offsets [0, 40, 90, 150].
const std::vector<qint64>& TableView::itemOffsets() const {
    if (offsetsKnown_)
        return offsets_;
    const int estimate = estimatedHeight();
    offsets_.assign(heights_.size() + 1, 0);
    for (size_t item = 0; item < heights_.size(); ++item) {
        const int height = heights_[item];
        offsets_[item + 1] = offsets_[item] + (height >= 0 ? height : estimate);
    }
    offsetsKnown_ = true;
    return offsets_;
}

void TableView::setItemHeight(int item, int height) {
    int& known = heights_[size_t(item)];
    // An unchanged height keeps the cached offsets.
    if (known == height)
        return;
    known = height;
    offsetsKnown_ = false; // the estimate of the others moves with it too
}

void TableView::layoutVisibleItems(bool ahead) {
    // buildItem calls out to the data source and delegate, so a nested call returns at once.
    if (laying_)
        return;
    laying_ = true;
    // Built items are measured again first, since their width or content may have changed since
    // the last pass.
    for (int index = 0; index < built_.size(); ++index)
        if (built_.at(index))
            setItemHeight(firstBuilt_ + index, measuredHeight(built_.at(index)));

    // Read only before the rows below are built, which changes it.
    const std::vector<qint64>& offsets = itemOffsets();
    // The first item ending below `top`; the first item starting at or below `bottom`.
    auto firstEndingBelow = [&offsets](qint64 top) {
        // The search runs over item ends, offsets[1..]. With offsets [0, 40, 90, 150], top 45
        // finds end 90, which is item 1.
        return int(std::upper_bound(offsets.begin() + 1, offsets.end(), top) -
                   (offsets.begin() + 1));
    };
    auto firstStartingAtOrBelow = [&offsets](qint64 bottom) {
        // The search runs over item starts, which gives an exclusive end. With offsets [0, 40, 90,
        // 150], bottom 90 gives 2, so range 45–90 is items [1, 2). With no items, both searches
        // give 0.
        return int(std::lower_bound(offsets.begin(), offsets.end() - 1, bottom) - offsets.begin());
    };

    const int extent = std::max(viewport()->height(), kMinimumExtent);
    const qint64 lastTop = std::max<qint64>(0, offsets.back() - viewport()->height());
    // Clamped against the estimated total, since the scroll bar may still hold a range from older
    // heights.
    const qint64 scrolled = std::clamp<qint64>(verticalScrollBar()->value(), 0, lastTop);
    // Wanted: the items around the viewport. Shown: those a window's height down from its top
    // (no more can show, whatever size the table has while it is laid out), built at once; the
    // whole extent for a table in no sized window.
    const int firstWanted = firstEndingBelow(scrolled - extent);
    const int lastWanted =
        std::max(firstWanted, firstStartingAtOrBelow(scrolled + 2 * qint64(extent)));
    int shownHeight = viewport()->height();
    // Inside a window that has been sized, the window's height bounds what can show. A table never
    // resized itself has no real height yet.
    if (window() != this && window()->testAttribute(Qt::WA_Resized))
        shownHeight = std::max(shownHeight, window()->height());
    else if (!testAttribute(Qt::WA_Resized))
        shownHeight = extent;
    // At least one pixel, so the item at the scroll position is always shown.
    const qint64 shownBottom = scrolled + std::max(shownHeight, 1);
    const int firstShown = std::min(firstEndingBelow(scrolled), lastWanted);

    // One run of items: what is already built and still wanted, when it reaches the viewport,
    // from the first item shown on.
    const int keptFirst = std::max(firstBuilt_, firstWanted);
    const int keptLast = std::min(firstBuilt_ + int(built_.size()), lastWanted);
    // The old run is kept only if it overlaps the wanted range, reaches the first shown item and
    // starts above the shown bottom, so first..last stays gap-free. Example: built 10–30, wanted
    // 5–40 and first shown 12 keep 10–30. Built 50–60 with the same wanted range starts empty at
    // 12.
    const bool keep =
        keptFirst < keptLast && keptLast >= firstShown && offsets[size_t(keptFirst)] < shownBottom;
    int first = keep ? std::min(firstShown, keptFirst) : firstShown;
    int last = keep ? std::max(firstShown, keptLast) : firstShown;

    // Kept widgets move to their slots; everything outside first..last goes back to the queues.
    QList<QPointer<QWidget>> next(last - first);
    for (int index = 0; index < built_.size(); ++index) {
        const int item = firstBuilt_ + index;
        if (item >= first && item < last)
            next[item - first] = built_.at(index);
        else
            releaseItem(built_.at(index));
    }
    // Only empty slots are built, and each is measured at once so later sums use its real height.
    auto build = [&](int item) {
        QPointer<QWidget>& slot = next[item - first];
        if (!slot) {
            slot = buildItem(item);
            setItemHeight(item, measuredHeight(slot));
        }
    };
    // The items in view, at their real heights, are built at once.
    qint64 builtBottom = offsets[size_t(first)];
    for (int item = first; item < last; ++item) {
        build(item);
        builtBottom += heights_[size_t(item)];
    }
    // Extends downward by real heights, not estimates, until the shown area is filled or the
    // wanted range ends.
    while (last < lastWanted && builtBottom < shownBottom) {
        next.append(QPointer<QWidget>());
        ++last;
        build(last - 1);
        builtBottom += heights_[size_t(last - 1)];
    }
    if (ahead) {
        // Below the viewport first, where the list is usually going.
        QElapsedTimer spent;
        spent.start();
        // The budget is checked before each build, so every batch builds at least one item.
        while ((last < lastWanted || first > firstWanted) &&
               (spent.nsecsElapsed() < kAheadBudgetNs)) {
            if (last < lastWanted) {
                next.append(QPointer<QWidget>());
                ++last;
                build(last - 1);
            } else {
                next.prepend(QPointer<QWidget>());
                --first;
                build(first);
            }
        }
    }
    built_ = next;
    firstBuilt_ = first;
    // Placed before laying_ is cleared; the timer and any deferred reload come after.
    placeItems(first, last);
    laying_ = false;
    // While wanted items are still missing, the next turn builds more ahead.
    if (first > firstWanted || last < lastWanted)
        aheadTimer_->start();
    else
        aheadTimer_->stop();
    if (reloadPending_) {
        reloadPending_ = false;
        // Runs after laying_ is cleared, so this reload is not deferred again.
        reloadData();
    }
}

void TableView::placeItems(int first, int last) {
    // The offsets are recomputed here with the heights just measured. Example: total 5000, first
    // top 1000 and last top 2500 give spacers of 1000 and 2500.
    const qint64 above = itemTop(first);
    const qint64 below = itemOffsets().back() - itemTop(last);

    // The column is [space above][rows][space below][stretch]. Rows that stay keep their layout
    // items, and the sizes those hold: only the rows that came or went change.
    QSet<QWidget*> rows;
    for (const QPointer<QWidget>& widget : std::as_const(built_))
        if (widget)
            rows.insert(widget);
    QList<QWidget*> gone;
    // Spacers and the stretch have no widget and are skipped. Released widgets leave the layout.
    for (int index = 0; index < column_->count(); ++index)
        if (QWidget* widget = column_->itemAt(index)->widget(); widget && !rows.contains(widget))
            gone << widget;
    for (QWidget* widget : std::as_const(gone))
        column_->removeWidget(widget);
    // Index 0 is the space above, so the rows start at 1.
    int index = 1;
    for (const QPointer<QWidget>& widget : std::as_const(built_)) {
        if (!widget)
            continue;
        // A row already in its slot is left alone, keeping its layout item.
        if (column_->itemAt(index)->widget() != widget) {
            column_->removeWidget(widget);
            column_->insertWidget(index, widget);
        }
        ++index;
    }
    // Clamped because spacer sizes are ints and widget sizes top out at QWIDGETSIZE_MAX.
    spaceAbove_->changeSize(0, int(std::min<qint64>(above, QWIDGETSIZE_MAX)), QSizePolicy::Minimum,
                            QSizePolicy::Fixed);
    spaceBelow_->changeSize(0, int(std::min<qint64>(below, QWIDGETSIZE_MAX)), QSizePolicy::Minimum,
                            QSizePolicy::Fixed);
    column_->invalidate();
}

void TableView::scrollContentsBy(int dx, int dy) {
    QScrollArea::scrollContentsBy(dx, dy);
    // Horizontal scrolling does not change which rows are wanted.
    if (dy != 0)
        layoutVisibleItems();
}

void TableView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // A new width changes wrapped rows' heights, and a new height changes the wanted range.
    layoutVisibleItems();
}

void TableView::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    if (pendingScrolls_.isEmpty())
        return;
    // The layouts of a screen just shown settle on the requests its showing posted: after them.
    QTimer::singleShot(0, this, [this] {
        // If the table was hidden again, the requests stay queued for the next show.
        if (!isVisible())
            return;
        // The list is emptied before replaying, and the requests run in the order they were asked.
        for (const auto& [indexPath, position] : std::exchange(pendingScrolls_, {}))
            scrollToRowAtIndexPath(indexPath, position, false);
    });
}

void TableView::selectRowAtIndexPath(std::optional<IndexPath> indexPath) {
    // Only built cells are marked now; buildItem marks the others when they come into view. There
    // is no range check, and the delegate is not told.
    if (selected_)
        if (QWidget* old = cellForRowAtIndexPath(*selected_))
            markSelected(old, false);
    selected_ = indexPath;
    if (selected_)
        if (QWidget* cell = cellForRowAtIndexPath(*selected_))
            markSelected(cell, true);
}

void TableView::tapRowAtIndexPath(IndexPath indexPath) {
    // A section out of range has no rows, so it is refused here as well.
    if (indexPath.row < 0 || indexPath.row >= numberOfRowsInSection(indexPath.section))
        return;
    selectRowAtIndexPath(indexPath);
    if (delegate_)
        delegate_->tableViewDidSelectRowAtIndexPath(this, indexPath);
}

QRect TableView::rectForRowAtIndexPath(IndexPath indexPath) const {
    if (indexPath.section < 0 || indexPath.section >= int(sections_.size()) || indexPath.row < 0 ||
        indexPath.row >= sections_[size_t(indexPath.section)].rows)
        return {};
    const int item = itemOfPath(indexPath);
    // Unbuilt items before the row count at the estimate, so the top can move as they are built.
    return QRect(0, int(std::min<qint64>(itemTop(item), QWIDGETSIZE_MAX)), viewport()->width(),
                 itemHeight(item));
}

void TableView::settleContent() {
    layoutVisibleItems();
    // activate lays out the column now, before the scroll area sizes it.
    column_->activate();
    // The scroll area sizes its content and its range on a layout request: now, not later.
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(this, &request);
}

// Clamped to the current scroll range, so callers settle the content first.
int TableView::offsetForRow(IndexPath indexPath, ScrollPosition position, int from) const {
    const QRect row = rectForRowAtIndexPath(indexPath);
    const int shown = viewport()->height();
    int offset = from;
    switch (position) {
    case ScrollPosition::Top:
        offset = row.top();
        break;
    case ScrollPosition::Middle:
        // Example: viewport 400, row top 1000 and height 100 give 1000 - 150 = 850.
        offset = row.top() - (shown - row.height()) / 2;
        break;
    case ScrollPosition::Bottom:
        offset = row.top() + row.height() - shown;
        break;
    case ScrollPosition::None:
        // A row taller than the viewport shows its top.
        if (row.top() < from || row.height() > shown)
            offset = row.top();
        else if (row.top() + row.height() > from + shown)
            offset = row.top() + row.height() - shown;
        break;
    }
    return std::clamp(offset, 0, verticalScrollBar()->maximum());
}

void TableView::scrollToRowAtIndexPath(IndexPath indexPath, ScrollPosition position,
                                       bool animated) {
    // A row out of range has an empty rect and is ignored.
    if (rectForRowAtIndexPath(indexPath).isEmpty())
        return;
    if (!isVisible()) {
        pendingScrolls_.append({indexPath, position});
        return;
    }
    settleContent();
    QScrollBar* bar = verticalScrollBar();
    Clock& clock = Clock::current();
    const bool sliding = slide_ && clock.isActive(slide_);
    const int from = sliding ? slideTarget_ : bar->value();
    const int target = offsetForRow(indexPath, position, from);
    // A slide already heading to the target is left running.
    if (target == from)
        return;
    if (sliding)
        clock.cancel(std::exchange(slide_, 0));
    if (!animated) {
        // Rows built on the way replace estimated heights: aim again until the row stands still.
        for (int attempt = 0; attempt < 4; ++attempt) {
            const int aim = offsetForRow(indexPath, position, bar->value());
            if (aim == bar->value())
                break;
            bar->setValue(aim);
            settleContent();
        }
        return;
    }
    const int start = bar->value();
    slideTarget_ = target;
    // The guard stops the callbacks from using a deleted table.
    QPointer<TableView> self(this);
    slide_ = clock.animate(
        kScrollMs, this,
        [self, start, target](double progress) {
            if (self)
                self->verticalScrollBar()->setValue(start + qRound((target - start) * progress));
        },
        [self, indexPath, position](bool finished) {
            // A slide cancelled for another leaves that one alone.
            if (!self || !finished)
                return;
            // Cleared before re-aiming, so the re-aim does not treat this finished slide as still
            // running.
            self->slide_ = 0;
            // Landed: rows measured on the way may have moved the row a little.
            self->scrollToRowAtIndexPath(indexPath, position, false);
        },
        {.easing = QEasingCurve::OutCubic});
}

int TableView::contentHeight() const {
    // Forces the content widget to its size hint before measuring.
    content_->adjustSize();
    // Rows of wrapped text are as tall as the width they are shown at needs.
    const int width = viewport()->width() > 0 ? viewport()->width() : this->width();
    if (column_->hasHeightForWidth() && width > 0)
        return column_->totalHeightForWidth(width);
    return column_->sizeHint().height();
}

bool TableView::eventFilter(QObject* watched, QEvent* event) {
    // The content widget is watched too (by the scroll area), and sees the rows' presses again.
    if (watched == content_)
        return QScrollArea::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            if (auto* cell = qobject_cast<QWidget*>(watched)) {
                // Only the left button highlights and starts tracking.
                markHighlighted(cell, true);
                taps_.press(cell, mouse);
            }
    }
    if (event->type() == QEvent::MouseMove)
        taps_.move(static_cast<QMouseEvent*>(event));
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        auto* cell = qobject_cast<QWidget*>(watched);
        if (mouse->button() == Qt::LeftButton && cell) {
            markHighlighted(cell, false);
            // The highlight goes off on every left release. A row is tapped only when the tracker
            // accepts the press and release as a tap and the cell still maps to a row.
            if (taps_.release(cell, mouse))
                if (const auto path = indexPathForCell(cell))
                    tapRowAtIndexPath(*path);
        }
    }
    // Events are never consumed here, so the cells still handle their own presses.
    return QScrollArea::eventFilter(watched, event);
}
