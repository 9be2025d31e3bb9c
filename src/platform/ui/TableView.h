#pragma once

#include "platform/core/Clock.h"
#include "platform/ui/TapTracker.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QScrollArea>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QSpacerItem;
class QTimer;
class QVBoxLayout;
class TableView;

struct IndexPath {
    int section = 0;
    int row = 0;
    bool operator==(const IndexPath& o) const { return section == o.section && row == o.row; }
};

// Where a table gets its rows. Cells are widgets the data source builds (or takes from
// dequeueReusableCellWithIdentifier); the table owns them once returned.
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSectionsInTableView(TableView* table) {
        (void)table;
        return 1;
    }
    virtual int tableViewNumberOfRowsInSection(TableView* table, int section) = 0;
    virtual QWidget* tableViewCellForRowAtIndexPath(TableView* table, IndexPath indexPath) = 0;
    virtual QString tableViewTitleForHeaderInSection(TableView* table, int section) {
        (void)table;
        (void)section;
        return {};
    }
};

// What a table tells about taps and display. All optional.
class TableViewDelegate {
public:
    virtual ~TableViewDelegate() = default;
    virtual void tableViewDidSelectRowAtIndexPath(TableView* table, IndexPath indexPath) {
        (void)table;
        (void)indexPath;
    }
    // A fixed row height; a negative value keeps the cell's own.
    virtual int tableViewHeightForRowAtIndexPath(TableView* table, IndexPath indexPath) {
        (void)table;
        (void)indexPath;
        return -1;
    }
    virtual void tableViewWillDisplayCell(TableView* table, QWidget* cell, IndexPath indexPath) {
        (void)table;
        (void)cell;
        (void)indexPath;
    }
    // A view of its own for the header of a section that has a title (the table owns it once
    // returned); null shows the title in the plain header.
    virtual QWidget* tableViewViewForHeaderInSection(TableView* table, int section) {
        (void)table;
        (void)section;
        return nullptr;
    }
};

// A scrolling column of cell widgets in sections, filled by its data source. Only the rows in
// and near the viewport are built: those in view at once, those around it (an extent above, two
// below) a few at a time on the following turns of the event loop, so no turn builds many. A cell
// scrolled far away goes back to the reuse queue of its identifier (or is deleted when it has
// none) and the row is asked for again when it comes back.
class TableView : public QScrollArea {
    Q_OBJECT
public:
    // Where scrollToRowAtIndexPath leaves the row: at the top, the middle or the bottom of the
    // viewport, or (None) moved only as far as it takes to be wholly in view.
    enum class ScrollPosition { None, Top, Middle, Bottom };
    static constexpr int kScrollMs = 300;

    explicit TableView(QWidget* parent = nullptr);

    TableViewDataSource* dataSource() const { return dataSource_; }
    void setDataSource(TableViewDataSource* dataSource) { dataSource_ = dataSource; }
    TableViewDelegate* delegate() const { return delegate_; }
    void setDelegate(TableViewDelegate* delegate) { delegate_ = delegate; }

    // Cell prototypes by reuse identifier. A factory given the table's column makes its cells
    // there: styled once, not again when they move in.
    void registerCell(const QString& identifier, std::function<QWidget*()> factory);
    void registerCell(const QString& identifier, std::function<QWidget*(QWidget* column)> factory);
    // A cell of the prototype: one scrolled out of view when there is one, else a new one; null
    // when none is registered. A reused cell keeps what its last row set: configure it fully.
    QWidget* dequeueReusableCellWithIdentifier(const QString& identifier);

    // Asks the data source again for the sections, the row counts and the rows in view.
    void reloadData();
    int numberOfSections() const { return int(sections_.size()); }
    int numberOfRowsInSection(int section) const;
    // The cell built for the row; null for a row out of range or far from the viewport.
    QWidget* cellForRowAtIndexPath(IndexPath indexPath) const;
    std::optional<IndexPath> indexPathForCell(const QWidget* cell) const;

    // Selects as a tap of the user does: the row is selected and the delegate told.
    void tapRowAtIndexPath(IndexPath indexPath);
    void selectRowAtIndexPath(std::optional<IndexPath> indexPath);
    std::optional<IndexPath> indexPathForSelectedRow() const { return selected_; }
    // Height of all rows and headers; rows never built count at an estimated height.
    int contentHeight() const;
    // The row's rectangle in the scrolled content; a row never built counts at an estimated
    // height. Empty for a row out of range.
    QRect rectForRowAtIndexPath(IndexPath indexPath) const;
    // Scrolls the row to the position. Animated, the list slides there on the Clock; a later
    // call measures from where a running slide is going. Asked before the table is shown, the
    // scrolls wait until it is shown and laid out, and then happen in order without animation.
    void scrollToRowAtIndexPath(IndexPath indexPath, ScrollPosition position, bool animated);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Section {
        int firstItem = 0; // index of its header (when it has one) or first row among all items
        int rows = 0;
        QString title;
    };
    // An item is a section header (row -1) or a row, numbered across all sections.
    IndexPath pathOfItem(int item) const;
    int itemOfPath(IndexPath indexPath) const;
    int itemCount() const;
    QWidget* buildItem(int item);
    void releaseItem(QWidget* widget);
    int measuredHeight(const QWidget* widget) const;
    int estimatedHeight() const;
    // Where each item starts in the content, with the content's end after the last; items never
    // built count at the estimated height. Kept until a height changes.
    const std::vector<qint64>& itemOffsets() const;
    qint64 itemTop(int item) const { return itemOffsets()[size_t(item)]; }
    int itemHeight(int item) const {
        return int(itemOffsets()[size_t(item) + 1] - itemOffsets()[size_t(item)]);
    }
    void setItemHeight(int item, int height);
    // Builds the items in view, releases those far from it and lets the ones around it be built
    // ahead; `ahead` builds some of those now, within a short time budget.
    void layoutVisibleItems(bool ahead = false);
    void placeItems(int top, int bottom);
    // Brings the content's size and the scroll range up to the rows' current heights.
    void settleContent();
    // The scroll offset that leaves the row at the position, seen from `from`.
    int offsetForRow(IndexPath indexPath, ScrollPosition position, int from) const;

    TableViewDataSource* dataSource_ = nullptr;
    TableViewDelegate* delegate_ = nullptr;
    QHash<QString, std::function<QWidget*(QWidget*)>> prototypes_;
    QHash<QString, QList<QPointer<QWidget>>> reusable_;
    std::vector<Section> sections_;
    std::vector<int> heights_;            // per item; -1 while unknown
    mutable std::vector<qint64> offsets_; // itemOffsets, while offsetsKnown_
    mutable bool offsetsKnown_ = false;
    int firstBuilt_ = 0;
    QList<QPointer<QWidget>> built_; // items firstBuilt_ .. firstBuilt_ + size - 1
    QWidget* content_;
    QVBoxLayout* column_;
    QSpacerItem* spaceAbove_; // owned by column_, as is spaceBelow_
    QSpacerItem* spaceBelow_;
    std::optional<IndexPath> selected_;
    TapTracker taps_;
    bool laying_ = false;
    bool reloadPending_ = false;
    QTimer* aheadTimer_;      // the next turn of the event loop that builds rows ahead
    Clock::Handle slide_ = 0; // the running animated scroll
    int slideTarget_ = 0;
    QList<std::pair<IndexPath, ScrollPosition>> pendingScrolls_; // asked before it was shown
};
