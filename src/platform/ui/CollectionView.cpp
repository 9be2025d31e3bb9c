/*
 * Lays out widgets from a data source as a wrapping grid inside a scroll area. reloadData throws
 * away the old headers and cells, asks the data source for sections, optional headers and cells,
 * and reparents them all into one content widget. layoutItems then places them from top to bottom.
 * Factories registered under a "kind/identifier" key take the place of reuse queues, and each
 * dequeue builds a fresh widget. Each cell is watched by the event filter, so a press and release
 * that the TapTracker accepts reach the delegate as a selection, as tapItemAtIndexPath does.
 */
#include "platform/ui/CollectionView.h"

#include "platform/ui/ScreenLook.h"

#include <QEvent>
#include <QMouseEvent>

CollectionView::CollectionView(QWidget* parent)
    : QScrollArea(parent)
    , content_(new QWidget()) {
    setWidget(content_);
    ScreenLook::markScreenWidget(this);
    // Not resizable because layoutItems sets the content's size itself from the laid-out height;
    // the grid scrolls vertically once it is taller than the viewport.
    setWidgetResizable(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void CollectionView::setHeaderReferenceSize(const QSize& size) {
    headerSize_ = size;
}

void CollectionView::registerCell(const QString& identifier, std::function<QWidget*()> factory) {
    // Cells and supplementary views share one map. The "cell/" prefix keeps a cell identifier
    // apart from a supplementary kind, and registering the same key again replaces the factory.
    prototypes_.insert(QStringLiteral("cell/") + identifier, std::move(factory));
}

void CollectionView::registerSupplementaryView(const QString& kind, const QString& identifier,
                                               std::function<QWidget*()> factory) {
    prototypes_.insert(kind + u'/' + identifier, std::move(factory));
}

QWidget* CollectionView::dequeueReusableCellWithReuseIdentifier(const QString& identifier) {
    const auto it = prototypes_.constFind(QStringLiteral("cell/") + identifier);
    // An unregistered identifier or an empty factory gives null. Every call builds a new widget;
    // nothing is kept for reuse.
    QWidget* cell = it != prototypes_.constEnd() && *it ? (*it)() : nullptr;
    if (cell)
        cell->setProperty("reuseIdentifier", identifier);
    return cell;
}

QWidget* CollectionView::dequeueReusableSupplementaryViewOfKind(const QString& kind,
                                                                const QString& identifier) {
    const auto it = prototypes_.constFind(kind + u'/' + identifier);
    QWidget* view = it != prototypes_.constEnd() && *it ? (*it)() : nullptr;
    if (view)
        view->setProperty("reuseIdentifier", identifier);
    return view;
}

void CollectionView::reloadData() {
    // Old widgets are hidden at once but deleted only when control returns to the event loop.
    // Entries whose widget is already gone read as null and are skipped.
    for (const auto& header : headers_)
        if (header) {
            header->hide();
            header->deleteLater();
        }
    for (const auto& section : cells_)
        for (const auto& cell : section)
            if (cell) {
                cell->hide();
                cell->deleteLater();
            }
    headers_.clear();
    cells_.clear();
    if (dataSource_) {
        // Negative counts from the data source are treated as zero.
        const int sections = std::max(0, dataSource_->numberOfSectionsInCollectionView(this));
        for (int section = 0; section < sections; ++section) {
            QWidget* header = nullptr;
            // A header is asked for only when the header height is positive. A null header still
            // takes its slot, so headers_ and cells_ stay indexed by section.
            if (headerSize_.height() > 0)
                header = dataSource_->collectionViewViewForSupplementaryElementOfKind(
                    this, sectionHeaderKind, {section, 0});
            if (header) {
                header->setParent(content_);
                header->show();
            }
            headers_.append(header);
            QList<QPointer<QWidget>> items;
            const int count =
                std::max(0, dataSource_->collectionViewNumberOfItemsInSection(this, section));
            for (int item = 0; item < count; ++item) {
                QWidget* cell =
                    dataSource_->collectionViewCellForItemAtIndexPath(this, {section, item});
                // A null cell is replaced by an empty widget, so every item index has a widget in
                // cells_.
                if (!cell)
                    cell = new QWidget();
                cell->setParent(content_);
                // Routes this cell's mouse events through eventFilter, which detects taps.
                cell->installEventFilter(this);
                cell->show();
                items.append(cell);
            }
            cells_.append(items);
        }
    }
    layoutItems();
}

// Flow layout example: width 320, no insets, items 50 wide, spacing 10. Items go at x = 0, 60,
// 120, 180 and 240. The sixth would start at 300 and end at 350, past 320, so it wraps to x = 0
// with y increased by 50 + 10.
void CollectionView::layoutItems() {
    const int width = viewport()->width();
    int y = 0;
    for (int section = 0; section < cells_.size(); ++section) {
        if (QWidget* header = headers_.value(section)) {
            header->setGeometry(0, y, width, headerSize_.height());
            y += headerSize_.height();
        }
        y += inset_.top();
        int x = inset_.left();
        int rowHeight = 0;
        const auto& items = cells_.at(section);
        for (int item = 0; item < items.size(); ++item) {
            QSize size = itemSize_;
            if (delegate_) {
                const QSize asked =
                    delegate_->collectionViewSizeForItemAtIndexPath(this, {section, item});
                // An empty size from the delegate (either side zero or less) keeps itemSize_.
                if (!asked.isEmpty())
                    size = asked;
            }
            // The x > left test keeps at least one item on each row. An item wider than the row
            // stays on its own row instead of leaving an empty row above it.
            if (x > inset_.left() && x + size.width() > width - inset_.right()) {
                x = inset_.left();
                y += rowHeight + line_;
                rowHeight = 0;
            }
            // A cell deleted elsewhere leaves a null QPointer, but its slot still advances x.
            if (QWidget* cell = items.at(item))
                cell->setGeometry(x, y, size.width(), size.height());
            x += size.width() + interitem_;
            rowHeight = std::max(rowHeight, size.height());
        }
        // Adds the last row's height and the bottom inset. A section with no items adds only its
        // header and insets.
        y += rowHeight + inset_.bottom();
    }
    // The content width follows the viewport and its height is the total of all sections.
    content_->resize(width, y);
}

int CollectionView::numberOfItemsInSection(int section) const {
    return section >= 0 && section < cells_.size() ? int(cells_.at(section).size()) : 0;
}

QWidget* CollectionView::cellForItemAtIndexPath(IndexPath indexPath) const {
    if (indexPath.section < 0 || indexPath.section >= cells_.size())
        return nullptr;
    const auto& items = cells_.at(indexPath.section);
    return indexPath.row >= 0 && indexPath.row < items.size() ? items.at(indexPath.row).data()
                                                              : nullptr;
}

QWidget* CollectionView::supplementaryViewForSection(int section) const {
    return section >= 0 && section < headers_.size() ? headers_.at(section).data() : nullptr;
}

void CollectionView::tapItemAtIndexPath(IndexPath indexPath) {
    if (cellForItemAtIndexPath(indexPath) && delegate_)
        delegate_->collectionViewDidSelectItemAtIndexPath(this, indexPath);
}

// Linear search over every cell of every section. A widget that is not a cell gives nullopt.
std::optional<IndexPath> CollectionView::indexPathForCell(const QObject* cell) const {
    for (int section = 0; section < cells_.size(); ++section)
        for (int item = 0; item < cells_.at(section).size(); ++item)
            if (cells_.at(section).at(item) == cell)
                return IndexPath{section, item};
    return std::nullopt;
}

bool CollectionView::eventFilter(QObject* watched, QEvent* event) {
    // Only the cells: the content widget, watched by the scroll area, sees their presses again.
    auto* cell = qobject_cast<QWidget*>(watched);
    const auto path = cell ? indexPathForCell(cell) : std::nullopt;
    // Press and move only feed the tracker. A release is consumed and selects only when
    // taps_.release returns true; every other event passes on to the scroll area.
    if (path && event->type() == QEvent::MouseButtonPress)
        taps_.press(cell, static_cast<QMouseEvent*>(event));
    if (path && event->type() == QEvent::MouseMove)
        taps_.move(static_cast<QMouseEvent*>(event));
    if (path && event->type() == QEvent::MouseButtonRelease &&
        taps_.release(cell, static_cast<QMouseEvent*>(event))) {
        tapItemAtIndexPath(*path);
        return true;
    }
    return QScrollArea::eventFilter(watched, event);
}

void CollectionView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // A new width can change where rows wrap, so the items are placed again.
    layoutItems();
}
