/*
 * Drives the catalog through a scripted source instead of the network. SetUp registers a
 * ScriptedSource in Services and TearDown removes it. Each load leaves a completion with the
 * source, and the test then answers those completions one by one, oldest first, with a JSON reply
 * or a failure, so every test first loads and then answers. This lets it check that loads in
 * flight are shared, that a failure is retried, how categories are sorted, how a session expires,
 * and how a deleted category removes or moves its products, subcategories and picture files. The
 * ProductCategory tests cover tree totals, depth and the archive round trip without any source.
 */
#include "model/Catalog.h"
#include "ModelFixture.h"
#include "platform/core/ServiceRegistry.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <algorithm>

namespace {

// A source whose answers the test gives, one request at a time.
class ScriptedSource : public CatalogSource {
public:
    // Counts the request and keeps its completion until the test answers it, so nothing comes back
    // on its own.
    void fetchCategories(const QString&, const QString&, Completion completion) override {
        ++categoryRequests;
        pending.push_back(std::move(completion));
    }
    void fetchProducts(const QString&, const QString&, Completion completion) override {
        ++productRequests;
        pending.push_back(std::move(completion));
    }
    // Takes the oldest pending completion and calls it with the reply as JSON bytes, or with
    // nullopt to stand for a failed request. The assertion stops the test if there is nothing left
    // to answer.
    void answer(const std::optional<QVariantMap>& reply) {
        ASSERT_FALSE(pending.empty());
        auto completion = pending.front();
        pending.erase(pending.begin());
        completion(reply ? std::optional<QByteArray>(QJsonDocument::fromVariant(*reply).toJson())
                         : std::nullopt);
    }

    int categoryRequests = 0;
    int productRequests = 0;
    // Completions in the order they were requested; answer always takes the front one.
    std::vector<Completion> pending;
};

class CatalogTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        source = std::make_shared<ScriptedSource>();
        Services::set<CatalogSource>(source);
    }
    void TearDown() override {
        Services::set<CatalogSource>(nullptr);
        ModelTest::TearDown();
    }
    // Wraps data in the success envelope, with "success" set to "OK" and the list under "data".
    static QVariantMap ok(const QVariantList& data) { return {{"success", "OK"}, {"data", data}}; }

    Catalog catalog;
    std::shared_ptr<ScriptedSource> source;
    TemporaryDocuments documents;
};

// The second load, made while the first is in flight, joins it, so both callers get the one failed
// answer. After a failure willLoadCategories stays true, and the next load asks again.
TEST_F(CatalogTest, FetchesOnceAndRetriesAfterAFailure) {
    std::vector<std::optional<CategoryList>> got;
    auto record = [&got](const std::optional<CategoryList>& list) { got.push_back(list); };

    catalog.loadCategories(record);
    catalog.loadCategories(record); // joins the request in flight
    EXPECT_EQ(source->categoryRequests, 1);
    EXPECT_TRUE(got.empty()); // nothing until the answer arrives
    source->answer(std::nullopt);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_FALSE(got[0].has_value());
    EXPECT_TRUE(catalog.willLoadCategories());

    catalog.loadCategories(record);
    EXPECT_EQ(source->categoryRequests, 2);
    source->answer(ok({QVariantMap{{"categoryName", "bebidas"}, {"categoryId", 1}},
                       QVariantMap{{"categoryName", "Postres"}, {"categoryId", 2}},
                       QVariantMap{{"categoryName", "Álamo"}, {"categoryId", 3}}}));
    ASSERT_TRUE(got.back().has_value());
    QStringList names;
    for (const auto& c : *got.back())
        names << c->name();
    // Names sort by code point, not by locale: "P" (0x50) comes before "b" (0x62), and "b" comes
    // before "Á" (0xC1).
    EXPECT_EQ(names, (QStringList{"Postres", "bebidas", "Álamo"}));

    // Once categories have loaded, a load uses the list already held and sends no request. Only
    // resetCategories makes the next load ask again.
    catalog.loadCategories(record);
    EXPECT_EQ(source->categoryRequests, 2);
    catalog.resetCategories();
    catalog.loadCategories(record);
    EXPECT_EQ(source->categoryRequests, 3);
}

// A 401 reply marks the session as expired and leaves products still to load. The next load clears
// the flag as soon as it starts, before any answer, and a 403 does not set it again.
TEST_F(CatalogTest, ExpiredSessionIsFlaggedAndClearedByTheNextLoad) {
    catalog.loadProducts({});
    source->answer(
        QVariantMap{{"error", "unauthorized"}, {"response", QVariantMap{{"code", 401}}}});
    EXPECT_TRUE(catalog.sessionExpired());
    EXPECT_TRUE(catalog.willLoadProducts());

    catalog.loadProducts({});
    EXPECT_FALSE(catalog.sessionExpired());
    source->answer(
        QVariantMap{{"error", "unauthorized"}, {"response", QVariantMap{{"code", 403}}}});
    EXPECT_FALSE(catalog.sessionExpired());

    catalog.loadProducts({});
    // An OK reply with empty data gives an empty list, not a missing one, and the
    // products-and-discounts list is empty as well.
    source->answer(ok({}));
    ASSERT_TRUE(catalog.products().has_value());
    EXPECT_TRUE(catalog.products()->empty());
    EXPECT_TRUE(catalog.productsAndDiscounts().empty());
}

// Builds the tree Root → Child → Grandchild, plus Other, with one product and picture in each.
// "Sneaky" sits in the grandchild, and its picture URL ends in "..". Each picture is stored in
// documents under the last part of its URL, so 1.png belongs to P1.
TEST_F(CatalogTest, DeletingACategoryWithContentRemovesThreeLevelsAndTheirPictures) {
    catalog.loadCategories({});
    source->answer(
        ok({QVariantMap{{"categoryName", "Root"}, {"categoryId", 1}},
            QVariantMap{{"categoryName", "Child"}, {"categoryId", 2}, {"parentCategoryId", 1}},
            QVariantMap{{"categoryName", "Grandchild"}, {"categoryId", 3}, {"parentCategoryId", 2}},
            QVariantMap{{"categoryName", "Other"}, {"categoryId", 4}}}));
    catalog.loadProducts({});
    QVariantList products;
    for (int id = 1; id <= 4; ++id)
        products << QVariantMap{
            {"productName", QStringLiteral("P%1").arg(id)},
            {"categoryId", id},
            {"productImageUrl", QStringLiteral("https://img.example/p/%1.png").arg(id)}};
    products << QVariantMap{{"productName", "Sneaky"},
                            {"categoryId", 3},
                            {"productImageUrl", "https://img.example/p/.."}};
    source->answer(ok(products));

    // Link the tree as the catalog screens do.
    std::map<int, ProductCategoryPtr> byId;
    // Links each child to its owner in both directions, by id. byId is ordered, but since the
    // owners already exist, the order of linking does not matter.
    for (const auto& c : *catalog.categories())
        byId[c->categoryId()] = c;
    for (const auto& [id, c] : byId)
        if (c->ownerCategoryId() != 0) {
            c->setOwnerCategory(byId[c->ownerCategoryId()]);
            byId[c->ownerCategoryId()]->addSubcategory(c);
        }
    for (int id = 1; id <= 4; ++id) {
        QFile picture(QDir(documents.path()).filePath(QStringLiteral("%1.png").arg(id)));
        ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    }
    // A file one level above documents. It checks that deleting pictures never reaches outside
    // that directory.
    QFile outside(QDir(documents.path()).filePath("../keep.png"));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));

    // With content included, all three levels go, along with P1 to P3, Sneaky and the pictures
    // 1.png to 3.png. Other, P4, 4.png, the outside file and the documents directory itself all
    // stay.
    catalog.deleteCategory(byId[1], true);
    ASSERT_EQ(catalog.categories()->size(), 1u);
    EXPECT_EQ(catalog.categories()->front()->name(), "Other");
    ASSERT_EQ(catalog.products()->size(), 1u);
    EXPECT_EQ(catalog.products()->front()->name(), "P4");
    for (int id = 1; id <= 3; ++id)
        EXPECT_FALSE(
            QFile::exists(QDir(documents.path()).filePath(QStringLiteral("%1.png").arg(id))));
    EXPECT_TRUE(QFile::exists(QDir(documents.path()).filePath("4.png")));
    EXPECT_TRUE(QFile::exists(outside.fileName()));
    EXPECT_TRUE(QDir(documents.path()).exists());
    // This file lies outside the temporary directory, so the test removes it by hand.
    QFile::remove(outside.fileName());
}

TEST_F(CatalogTest, DeletingARootWithoutContentMovesItsProductsAndChildrenUp) {
    catalog.loadCategories({});
    source->answer(
        ok({QVariantMap{{"categoryName", "Root"}, {"categoryId", 1}, {"productsQuantity", 1}},
            QVariantMap{{"categoryName", "Child"}, {"categoryId", 2}, {"parentCategoryId", 1}}}));
    catalog.loadProducts({});
    source->answer(
        ok({QVariantMap{{"productName", "P"}, {"categoryId", 1}, {"categoryName", "Root"}}}));
    // Categories are sorted by name, so "Child" is at index 0 and "Root" at index 1.
    auto root = catalog.categories()->at(1);
    auto child = catalog.categories()->at(0);
    child->setOwnerCategory(root);
    root->addSubcategory(child);

    // Without content, the root's product moves to category 0 with an empty name. The child loses
    // its owner and becomes a top level at depth 0, and only the child remains.
    catalog.deleteCategory(root, false);
    EXPECT_EQ(catalog.products()->front()->categoryId(), 0);
    EXPECT_EQ(catalog.products()->front()->categoryName(), "");
    EXPECT_EQ(child->ownerCategory(), nullptr);
    EXPECT_EQ(child->level(), 0);
    EXPECT_EQ(catalog.categories()->size(), 1u);

    // Moving a product between categories keeps the counts in step.
    auto other = ProductCategory::init();
    other->setCategoryId(5);
    catalog.addCategory(other);
    auto product = catalog.products()->front();
    // Moving the product into category 5 raises that category's count from 0 to 1.
    catalog.reloadProduct(product, {{"productName", "P"}, {"categoryId", 5}}, 0);
    EXPECT_EQ(other->productsQuantity(), 1);
}

// The total adds the category's own count and all its descendants' counts: 2 + 3 + 4 + 1 = 10.
// Adding first a second time still leaves two entries, and first ends up last. Depth counts
// owners, so grandchild → first → root gives 2.
TEST(ProductCategoryTest, DepthTotalsAndChildren) {
    auto root = ProductCategory::init();
    root->loadWithDictionary({{"categoryId", 1},
                              {"parentCategoryId", QVariant::fromValue(nullptr)},
                              {"productsQuantity", 2}});
    auto first = ProductCategory::init();
    first->loadWithDictionary(
        {{"categoryId", 2}, {"parentCategoryId", 1}, {"productsQuantity", 3}});
    auto second = ProductCategory::init();
    second->setProductsQuantity(4);
    auto grandchild = ProductCategory::init();
    grandchild->setProductsQuantity(1);
    first->setOwnerCategory(root);
    grandchild->setOwnerCategory(first);
    root->addSubcategory(first);
    root->addSubcategory(second);
    root->addSubcategory(first);
    first->addSubcategory(grandchild);
    EXPECT_EQ(root->subcategories().back(), first);
    EXPECT_EQ(root->subcategories().size(), 2u);
    EXPECT_EQ(root->totalProductsInCategory(), 10);
    EXPECT_EQ(grandchild->level(), 2);

    // Reloading with an unknown parent id 9 drops the owner link but keeps that id. The product
    // count stays 3 and does not become 0.
    first->loadWithDictionary(
        {{"categoryId", 2}, {"parentCategoryId", 9}, {"productsQuantity", 0}});
    EXPECT_EQ(first->ownerCategory(), nullptr);
    EXPECT_EQ(first->ownerCategoryId(), 9);
    EXPECT_EQ(first->productsQuantity(), 3);

    // After an encode and decode, the root still totals 10 across its subtree.
    auto back = ProductCategory::initWithCoder(root->encodeWithCoder());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->totalProductsInCategory(), 10);
}

// Any node of a linked tree read back from its archive keeps its place: its depth, its parent
// and its parent's id. The archive holds each node once, however the links point at each other.
TEST(ProductCategoryTest, ArchiveKeepsEveryNodesDepthAndParent) {
    // Each node's count equals its id, so any complete tree of ids 1 to 4 totals 1 + 2 + 3 + 4 =
    // 10.
    auto node = [](int id, const ProductCategoryPtr& parent) {
        auto n = ProductCategory::init();
        n->setCategoryId(id);
        n->setName(QStringLiteral("C%1").arg(id));
        n->setProductsQuantity(id);
        if (parent) {
            n->setOwnerCategoryId(parent->categoryId());
            n->setOwnerCategory(parent);
            parent->addSubcategory(n);
        }
        return n;
    };
    const auto root = node(1, nullptr);
    const auto child = node(2, root);
    const auto sibling = node(3, root);
    const auto grandchild = node(4, child);
    grandchild->setIsOpen(true);

    // Encoding from any node writes all four objects. The decoded node can therefore climb back to
    // the root and find itself among its parent's subcategories.
    for (const ProductCategoryPtr& original : {root, child, sibling, grandchild}) {
        SCOPED_TRACE(original->name().toStdString());
        const QVariantMap archive = original->encodeWithCoder();
        EXPECT_EQ(archive.value("objects").toList().size(), 4);
        const ProductCategoryPtr back = ProductCategory::initWithCoder(archive);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->categoryId(), original->categoryId());
        EXPECT_EQ(back->name(), original->name());
        EXPECT_EQ(back->isOpen(), original->isOpen());
        EXPECT_EQ(back->level(), original->level());
        EXPECT_EQ(back->ownerCategoryId(), original->ownerCategoryId());
        if (const ProductCategoryPtr parent = original->ownerCategory()) {
            ASSERT_TRUE(back->ownerCategory());
            EXPECT_EQ(back->ownerCategory()->categoryId(), parent->categoryId());
            const auto& siblings = back->ownerCategory()->subcategories();
            EXPECT_NE(std::find(siblings.begin(), siblings.end(), back), siblings.end());
        }
        // Climbs to the top of the decoded tree. From any starting node it must find the root,
        // with two children and the grandchild at depth 2.
        ProductCategoryPtr top = back;
        while (top->ownerCategory())
            top = top->ownerCategory();
        EXPECT_EQ(top->totalProductsInCategory(), 10);
        ASSERT_EQ(top->subcategories().size(), 2u);
        EXPECT_EQ(top->subcategories().front()->subcategories().front()->level(), 2);
    }

    // An archive whose children lead back up is read as a tree: the node that closes the circle
    // is left out.
    QVariantMap archive = root->encodeWithCoder();
    QVariantList objects = archive.value("objects").toList();
    QVariantMap last = objects.last().toMap();
    // Gives the last archived object a child that points at the first object, which closes a loop
    // inside the archive.
    last.insert("subcategories", QVariantList{0});
    objects.last() = last;
    archive.insert("objects", objects);
    const ProductCategoryPtr back = ProductCategory::initWithCoder(archive);
    ASSERT_TRUE(back);
    // The total is still 10, so no node in the loop was counted twice.
    EXPECT_EQ(back->totalProductsInCategory(), 10);
    // An empty archive decodes to no category at all.
    EXPECT_FALSE(ProductCategory::initWithCoder(QVariantMap()));
}

} // namespace
