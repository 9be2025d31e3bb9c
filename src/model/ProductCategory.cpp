#include "model/ProductCategory.h"

#include "platform/core/Values.h"

#include <algorithm>
#include <unordered_map>

void ProductCategory::loadWithDictionary(const QVariantMap& d) {
    name_ = Values::fieldText(d.value(QStringLiteral("categoryName")));
    description_ = Values::fieldText(d.value(QStringLiteral("categoryDescription")));
    categoryId_ = int(Values::integerValue(d.value(QStringLiteral("categoryId"))));
    const QVariant parent = d.value(QStringLiteral("parentCategoryId"));
    if (!Values::isJsonNull(parent))
        ownerCategoryId_ = int(Values::integerValue(parent));
    const qint64 quantity = Values::integerValue(d.value(QStringLiteral("productsQuantity")));
    if (quantity > 0)
        productsQuantity_ = int(std::min<qint64>(quantity, INT32_MAX));
    const ProductCategoryPtr owner = ownerCategory_.lock();
    if (!owner || ownerCategoryId_ == 0 || owner->categoryId_ != ownerCategoryId_)
        ownerCategory_.reset();
}

void ProductCategory::addSubcategory(const ProductCategoryPtr& node) {
    if (!node)
        return;
    removeSubcategory(node);
    subcategories_.push_back(node);
}

void ProductCategory::removeSubcategory(const ProductCategoryPtr& node) {
    subcategories_.erase(std::remove(subcategories_.begin(), subcategories_.end(), node),
                         subcategories_.end());
}

void ProductCategory::addProduct(const ProductPtr& product) {
    if (product)
        products_.push_back(product);
}

void ProductCategory::removeProduct(const ProductPtr& product) {
    products_.erase(std::remove(products_.begin(), products_.end(), product), products_.end());
}

int ProductCategory::internalLevel(const ProductCategory& node) {
    int depth = 0;
    // Follows the parent links; a cycle cannot make this loop forever.
    ProductCategoryPtr parent = node.ownerCategory();
    while (parent && depth < 10000) {
        ++depth;
        parent = parent->ownerCategory();
    }
    return depth;
}

int ProductCategory::totalProductsInCategory() const {
    int total = productsQuantity_;
    for (const ProductCategoryPtr& child : subcategories_)
        total += child->totalProductsInCategory();
    return total;
}

QVariantMap ProductCategory::encodeWithCoder() const {
    // Each node gets an index the first time it is reached; the nodes are written in that order.
    std::vector<const ProductCategory*> nodes;
    std::unordered_map<const ProductCategory*, int> indexOf;
    auto reference = [&](const ProductCategory* node) {
        const auto [it, added] = indexOf.try_emplace(node, int(nodes.size()));
        if (added)
            nodes.push_back(node);
        return it->second;
    };
    reference(this);
    QVariantList objects;
    for (size_t i = 0; i < nodes.size(); ++i) {
        const ProductCategory& node = *nodes[i];
        QVariantList children;
        for (const ProductCategoryPtr& child : node.subcategories_)
            if (child)
                children.append(reference(child.get()));
        QVariantList products;
        for (const ProductPtr& product : node.products_)
            products.append(product->productId());
        QVariantMap entry{{"categoryId", QString::number(node.categoryId_)},
                          {"ownerCategoryId", QString::number(node.ownerCategoryId_)},
                          {"productsQuantity", QString::number(node.productsQuantity_)},
                          {"isOpen", node.isOpen_ ? QStringLiteral("1") : QStringLiteral("0")},
                          {"name", node.name_},
                          {"description", node.description_},
                          {"subcategories", children},
                          {"products", products}};
        if (const ProductCategoryPtr owner = node.ownerCategory_.lock())
            entry.insert(QStringLiteral("ownerCategory"), reference(owner.get()));
        objects.append(entry);
    }
    return {{"root", 0}, {"objects", objects}};
}

ProductCategoryPtr ProductCategory::initWithCoder(const QVariantMap& archive) {
    const QVariantList objects = archive.value(QStringLiteral("objects")).toList();
    const int count = int(objects.size());
    // An index into the table, or -1.
    auto indexIn = [count](const QVariant& value) {
        bool ok = false;
        const int index = value.toInt(&ok);
        return ok && index >= 0 && index < count ? index : -1;
    };
    const int root = indexIn(archive.value(QStringLiteral("root")));
    if (root < 0)
        return nullptr;

    auto nodes = std::make_shared<std::vector<ProductCategoryPtr>>();
    for (const QVariant& object : objects) {
        const QVariantMap entry = object.toMap();
        auto node = init();
        node->categoryId_ =
            Values::lenientInt32(entry.value(QStringLiteral("categoryId")).toString());
        node->ownerCategoryId_ =
            Values::lenientInt32(entry.value(QStringLiteral("ownerCategoryId")).toString());
        node->productsQuantity_ =
            Values::lenientInt32(entry.value(QStringLiteral("productsQuantity")).toString());
        node->isOpen_ = Values::lenientBool(entry.value(QStringLiteral("isOpen")).toString());
        node->name_ = entry.value(QStringLiteral("name")).toString();
        node->description_ = entry.value(QStringLiteral("description")).toString();
        for (const QVariant& id : entry.value(QStringLiteral("products")).toList()) {
            auto product = Product::init();
            product->setProductId(id.toString());
            node->products_.push_back(product);
        }
        nodes->push_back(node);
    }

    // The children own their nodes, so they must form a tree: each node under one parent at
    // most, never under itself or one of its descendants.
    std::vector<int> parentOf(count, -1);
    auto isAncestorOrSelf = [&parentOf](int candidate, int node) {
        for (int k = node; k >= 0; k = parentOf[k])
            if (k == candidate)
                return true;
        return false;
    };
    for (int i = 0; i < count; ++i) {
        const QVariantMap entry = objects[i].toMap();
        for (const QVariant& reference : entry.value(QStringLiteral("subcategories")).toList()) {
            const int child = indexIn(reference);
            if (child < 0 || parentOf[child] >= 0 || isAncestorOrSelf(child, i))
                continue;
            parentOf[child] = i;
            (*nodes)[i]->subcategories_.push_back((*nodes)[child]);
        }
        const int owner = indexIn(entry.value(QStringLiteral("ownerCategory")));
        if (owner >= 0 && owner != i)
            (*nodes)[i]->ownerCategory_ = (*nodes)[owner];
    }
    // Shares the ownership of every node read, so the parents keep the node's depth.
    return ProductCategoryPtr(nodes, (*nodes)[root].get());
}
