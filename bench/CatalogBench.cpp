#include "BenchSandbox.h"
#include "BenchScreens.h"
#include "MainThreadMeter.h"
#include "catalog/CatalogInputBigController.h"
#include "catalog/CategoryListController.h"
#include "catalog/EditIndividualSaleController.h"
#include "catalog/ItemColor.h"
#include "model/Catalog.h"
#include "model/Sale.h"
#include "platform/core/Clock.h"
#include "platform/ui/TableView.h"
#include "session/User.h"

#include <QJsonDocument>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

QByteArray okAnswer(const QVariantList& data) {
    return QJsonDocument::fromVariant(QVariantMap{{"success", "OK"}, {"data", data}})
        .toJson(QJsonDocument::Compact);
}

// 200 products in ten categories, every third one taxed.
QByteArray productsAnswer() {
    QVariantList products;
    for (int i = 0; i < 200; ++i)
        products << QVariantMap{
            {"productId", i + 1},
            {"productName", QStringLiteral("Producto %1").arg(199 - i, 3, 10, QChar('0'))},
            {"productPrice", 10 + i * 0.5},
            {"currencyCode", 484},
            {"categoryId", 1 + i % 10},
            {"categoryName", QStringLiteral("Categoría %1").arg(1 + i % 10)},
            {"taxes", i % 3 == 0 ? QVariantList{QVariantMap{{"name", "IVA"}, {"amount", 0.16}}}
                                 : QVariantList{}},
            {"backgroundColor", "0A6ECD"}};
    return okAnswer(products);
}

// 200 categories: 40 at the top, each with four below it.
QByteArray categoriesAnswer() {
    QVariantList categories;
    for (int i = 0; i < 200; ++i)
        categories << QVariantMap{
            {"categoryId", i + 1},
            {"categoryName", QStringLiteral("Categoría %1").arg(i + 1, 3, 10, QChar('0'))},
            {"categoryDescription", ""},
            {"parentCategoryId", i < 40 ? QVariant::fromValue(nullptr) : QVariant(1 + i % 40)},
            {"productsQuantity", 3}};
    return okAnswer(categories);
}

} // namespace

// One letter avatar: a view laid out, drawn and stretched.
static void BM_ItemAvatar(benchmark::State& state) {
    const QColor color = *ItemColor::colorWithName(6);
    for (auto _ : state)
        benchmark::DoNotOptimize(ItemColor::itemWithLetter(QStringLiteral("M"), color, 46));
}
BENCHMARK(BM_ItemAvatar);

// The merchant comes back to the cart of 200 lines from a line editor: the sale recomputed and
// the rows filled again. Counters: the main thread's own work and its longest event.
static void BM_CartReload200Lines(benchmark::State& state) {
    ScopedManualClock clock;
    Sale& sale = Sale::sharedSale();
    sale.cleanSale();
    for (int i = 0; i < 200; ++i) {
        auto item = Item::init();
        item->product()->setName(QStringLiteral("Producto %1").arg(i));
        item->product()->setProductId(QString::number(i + 1));
        item->product()->setPrice(Amount::initWithDouble(1.5 * (i + 1)));
        item->setQuantity(1 + i % 4);
        sale.addItem(item);
    }
    auto* cart = new EditIndividualSaleController();
    PhoneWindow shown(cart);
    MainThreadMeter meter(&clock.clock());
    MainThreadFigures figures;
    meter.settle();
    for (auto _ : state) {
        state.PauseTiming();
        shown.navigation->pushViewController(new ViewController(), false); // the line editor
        meter.settle();
        state.ResumeTiming();
        meter.reset();
        meter.act([&] { shown.navigation->popViewControllerAnimated(false); });
        meter.settle();
        figures.add(meter);
    }
    figures.report(state);
    if (cart->salesTable()->numberOfRowsInSection(0) != 200)
        state.SkipWithError("the cart did not show its lines");
    sale.cleanSale();
}
BENCHMARK(BM_CartReload200Lines)->Unit(benchmark::kMillisecond);

// The catalog's product tab opened with 200 products from the sandbox. Counters: the main
// thread's own work per opening and its longest event.
static void BM_CatalogProductsTab200(benchmark::State& state) {
    ThreadedBenchSandbox sandbox(state,
                                 answering("/inventories/getProducts.json", productsAnswer()));
    if (!sandbox.started())
        return;
    sandbox.logIn();
    ScopedManualClock clock;
    measureOpenings(
        state, &clock.clock(),
        [] {
            Catalog::instance().resetProducts();
            return new CatalogInputBigController(0);
        },
        [](CatalogInputBigController* tab) {
            auto* table = tab->outlet<TableView>("catalogTable");
            return table->numberOfRowsInSection(0) == 200 && table->cellForRowAtIndexPath({0, 0});
        },
        "the product tab did not show the catalog");
    Catalog::instance().resetProducts();
    User::instance().reset();
}
BENCHMARK(BM_CatalogProductsTab200)->Unit(benchmark::kMillisecond);

// The catalog's category tab opened with 200 categories from the sandbox. Counters: the main
// thread's own work per opening and its longest event.
static void BM_CatalogCategoriesTab200(benchmark::State& state) {
    ThreadedBenchSandbox sandbox(state,
                                 answering("/inventories/getCategories.json", categoriesAnswer()));
    if (!sandbox.started())
        return;
    sandbox.logIn();
    ScopedManualClock clock;
    measureOpenings(
        state, &clock.clock(),
        [] {
            Catalog::instance().resetCategories();
            return new CategoryListController();
        },
        [](CategoryListController* tab) {
            auto* table = tab->outlet<TableView>("categoriesTable");
            return table->numberOfRowsInSection(0) > 0 && table->cellForRowAtIndexPath({0, 0});
        },
        "the category tab did not show the catalog");
    Catalog::instance().resetCategories();
    User::instance().reset();
}
BENCHMARK(BM_CatalogCategoriesTab200)->Unit(benchmark::kMillisecond);
