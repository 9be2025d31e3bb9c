#include "catalog/SaleIpadViewController.h"

#include "catalog/CatalogLook.h"
#include "catalog/CatalogSaleSelectedController.h"
#include "catalog/CatalogScreens.h"
#include "catalog/IndividualSaleCell.h"
#include "catalog/SaleLines.h"
#include "model/Sale.h"
#include "platform/core/Fonts.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "session/AccountSettings.h"
#include "ui_kit/ScreenRoot.h"

#include <QVBoxLayout>
#include <algorithm>

SaleIpadViewController::SaleIpadViewController(QObject* parent)
    : ViewController(parent)
    , sale_(&Sale::sharedSale()) {}

QWidget* SaleIpadViewController::loadView() {
    auto* root = new QWidget();
    auto* column = ScreenRoot::whiteColumn(root, View::RowSpacing::Style);
    table_ = ScreenRoot::addTable(column, QStringLiteral("saleTable"));
    table_->registerCell(QStringLiteral("IndividualSaleCell"),
                         [](QWidget* column) { return new IndividualSaleCell(column); });
    table_->setDataSource(this);
    table_->setDelegate(this);
    subtotal_ = new QLabel(root);
    subtotal_->setObjectName(QStringLiteral("subtotalLabel"));
    subtotal_->setAlignment(Qt::AlignCenter);
    subtotal_->setFixedHeight(50);
    subtotal_->setFont(Fonts::named(QStringLiteral("HelveticaNeue-Medium"), 20));
    column->addWidget(subtotal_);
    navigationItem()->setTitle(CatalogLook::text("SaleDetails", "sale"));
    return root;
}

void SaleIpadViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    refreshSaleView();
}

void SaleIpadViewController::refreshSaleView() {
    sale_ = &Sale::sharedSale();
    view();
    sale_->recalculateTotalAmount();
    table_->reloadData();
    subtotal_->setText(sale_->subtotal()->getAmount());
}

TableView* SaleIpadViewController::tableView() {
    view();
    return table_;
}

int SaleIpadViewController::tableViewNumberOfRowsInSection(TableView*, int) {
    return int(sale_->items().size());
}

QWidget* SaleIpadViewController::tableViewCellForRowAtIndexPath(TableView* table,
                                                                IndexPath indexPath) {
    auto* cell = static_cast<IndividualSaleCell*>(
        table->dequeueReusableCellWithIdentifier(QStringLiteral("IndividualSaleCell")));
    cell->fillForItem(*sale_->items().at(size_t(indexPath.row)));
    return cell;
}

void SaleIpadViewController::tableViewDidSelectRowAtIndexPath(TableView*, IndexPath indexPath) {
    const ItemPtr item = itemAtIndexpath(indexPath);
    if (!item)
        return;
    auto* popover = qobject_cast<CatalogSaleSelectedController*>(
        Storyboard::instantiate(CatalogScreens::catalogSaleSelected));
    if (!popover)
        return;
    if (!item->product()->productId().isEmpty())
        popover->setSelectedItem(item);
    popover->setSale(sale_);
    auto* navigation = new NavigationController(popover);
    navigation->setModalPresentationStyle(ModalPresentationStyle::Popover);
    // The popover finds this view from the top container, as the split layout holds it.
    ViewController* top = this;
    while (top->parentViewController())
        top = top->parentViewController();
    top->presentViewController(navigation, true);
    placePopover(navigation, popover->preferredContentSize(), indexPath);
}

void SaleIpadViewController::placePopover(ViewController* shown, const QSize& content,
                                          IndexPath indexPath) {
    Window* window = shown->window();
    QWidget* box = window ? window->presentationContainer(shown) : nullptr;
    QWidget* row = table_ ? table_->cellForRowAtIndexPath(indexPath) : nullptr;
    if (!box || !row || !window->widget())
        return;
    // The popover's size is its content's under its bar; it stands beside the row, over the
    // column on the row's left, pointing at it, and inside the window.
    auto* navigation = qobject_cast<NavigationController*>(shown);
    const int bar =
        navigation && navigation->navigationBar() ? navigation->navigationBar()->height() : 0;
    const QSize size(content.width(), content.height() + bar);
    box->resize(size);
    QWidget* screen = window->widget();
    const QRect rowRect(row->mapTo(screen, QPoint(0, 0)), row->size());
    const int x = std::max(0, rowRect.left() - kPopoverGap - size.width());
    const int y = std::clamp(rowRect.center().y() - size.height() / 2, 0,
                             std::max(0, screen->height() - size.height()));
    box->move(screen->mapToGlobal(QPoint(x, y)));
}

ItemPtr SaleIpadViewController::itemAtIndexpath(IndexPath indexPath) {
    if (indexPath.section != 0 || indexPath.row < 0 || indexPath.row >= int(sale_->items().size()))
        return nullptr;
    return sale_->items().at(size_t(indexPath.row));
}

void SaleIpadViewController::removeLine(const ItemPtr& item) {
    if (!item)
        return;
    const bool held = std::any_of(sale_->items().begin(), sale_->items().end(),
                                  [&item](const ItemPtr& line) { return line->isEqual(*item); });
    if (held)
        sale_->removeItems({item});
}

void SaleIpadViewController::updateSelectedSaleProductIpad(const ProductPtr& product,
                                                           int quantity) {
    if (!product || product->productId().isEmpty())
        return;
    for (const ItemPtr& line : sale_->items()) {
        if (line->product()->productId() == product->productId()) {
            sale_->updateItemQuantity(line, quantity);
            break;
        }
    }
    refreshSaleView();
}

void SaleIpadViewController::updateManualEntryDescriptionIpad(const QString& description,
                                                              IndexPath indexPath) {
    if (const ItemPtr item = itemAtIndexpath(indexPath);
        item && item->product()->productId().isEmpty())
        item->product()->setName(description);
    refreshSaleView();
}

void SaleIpadViewController::removeSelectedSaleProductIpad(const ProductPtr& product,
                                                           IndexPath indexPath) {
    const ItemPtr item = itemAtIndexpath(indexPath);
    if (item && product && item->product()->productId() == product->productId())
        removeLine(item);
}

void SaleIpadViewController::removeManualEntryIpad(IndexPath) {
    // The entry goes as an item (deleteItem) just before; the row may now show the next line,
    // which stays.
    if (table_)
        table_->selectRowAtIndexPath(std::nullopt);
    refreshSaleView();
}

void SaleIpadViewController::deleteItem(const ItemPtr& item) {
    removeLine(item);
}

void SaleIpadViewController::editUpdateItem(const ItemPtr&) {
    refreshSaleView();
}

void SaleIpadViewController::addManualEntryIpad(const QString& text) {
    const qint64 cents = CatalogLook::centsOfKeypadText(text);
    if (cents <= 0)
        return;
    sale_->addItem(SaleLines::freeAmountItem(cents));
    refreshSaleView();
}

bool SaleIpadViewController::isMainCurrency() {
    const QVariantList currencies = AccountSettings::instance().currencies();
    if (currencies.isEmpty())
        return true;
    const QString main = currencies.first().toMap().value(QStringLiteral("code")).toString();
    return main.isEmpty() || main == sale_->currencyCode();
}
