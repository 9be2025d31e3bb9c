#pragma once

#include "platform/ui/TableView.h"
#include "platform/ui/View.h"

#include <QVBoxLayout>
#include <QWidget>

namespace ScreenRoot {

// Lays a screen's root widget out as one white column from edge to edge, its rows without
// spacing unless the style's is asked for; the column is returned for the rows.
inline QVBoxLayout* whiteColumn(QWidget* root, View::RowSpacing spacing = View::RowSpacing::None) {
    View::setBackgroundColor(root, Qt::white);
    return View::edgeColumn(root, spacing);
}

// Adds a table view named `name` as the next row of a screen's column, taking the height the
// other rows leave; the table is returned.
inline TableView* addTable(QVBoxLayout* column, const QString& name) {
    auto* table = new TableView(column->parentWidget());
    table->setObjectName(name);
    column->addWidget(table, 1);
    return table;
}

// Fills a screen's root with one table view from edge to edge, named "tableView", on the
// background colour; the table is returned.
inline TableView* fullTable(QWidget* root, const QColor& background) {
    View::setBackgroundColor(root, background);
    return addTable(View::edgeColumn(root), QStringLiteral("tableView"));
}

} // namespace ScreenRoot
