#pragma once

#include "platform/ui/TableView.h"
#include "platform/ui/View.h"

#include <QVBoxLayout>
#include <QWidget>

namespace ScreenRoot {

// Lays a screen's root widget out as one white column from edge to edge, its rows without
// spacing; the column is returned for the rows.
inline QVBoxLayout* whiteColumn(QWidget* root) {
    View::setBackgroundColor(root, Qt::white);
    auto* column = new QVBoxLayout(root);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

// Fills a screen's root with one table view from edge to edge, named "tableView", on the
// background colour; the table is returned.
inline TableView* fullTable(QWidget* root, const QColor& background) {
    View::setBackgroundColor(root, background);
    auto* column = new QVBoxLayout(root);
    column->setContentsMargins(0, 0, 0, 0);
    auto* table = new TableView(root);
    table->setObjectName(QStringLiteral("tableView"));
    column->addWidget(table);
    return table;
}

} // namespace ScreenRoot
