#pragma once

#include "catalog/CatalogScreens.h"
#include "model/Catalog.h"
#include "model/LocationProvider.h"
#include "model/Sale.h"
#include "model/values/Currency.h"
#include "payment/flow/PaymentFlowScreens.h"
#include "platform/core/Clock.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Services.h"
#include "platform/ui/Window.h"
#include "session/AccountSettings.h"
#include "support/NoLocation.h"
#include "support/SandboxBackEnd.h"
#include "support/TestSession.h"
#include "support/TestSupport.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace catalogtest {

// A catalog source answering at once with the products and categories the test sets.
class ImmediateSource : public CatalogSource {
public:
    void fetchCategories(const QString&, const QString&, Completion completion) override {
        completion(QJsonDocument::fromVariant(QVariantMap{{"success", "OK"}, {"data", categories}})
                       .toJson());
    }
    void fetchProducts(const QString&, const QString&, Completion completion) override {
        completion(QJsonDocument::fromVariant(QVariantMap{{"success", "OK"}, {"data", products}})
                       .toJson());
    }
    QVariantList products;
    QVariantList categories;
};

// A sale line of a catalog product (a typed-in line when the id is empty).
inline ItemPtr line(const QString& name, const QString& id, double price, int quantity = 1) {
    auto item = Item::init();
    item->product()->setName(name);
    item->product()->setProductId(id);
    item->product()->setPrice(Amount::initWithDouble(price));
    item->setQuantity(quantity);
    return item;
}

// Where the area's screenshots go: build/screenshots/catalog/.
inline QString screenshotPath(const QString& name) {
    return areaScreenshotPath(QStringLiteral("catalog"), name);
}

// The shared sale empty, the catalog forgotten, no one logged in, default currency and settings
// (tutorial done), manual clock, phone.
class CatalogTest : public ::testing::Test {
protected:
    void SetUp() override {
        Services::set<LocationProviderFactory>(std::make_shared<NoLocationFactory>());
        Services::set<CatalogSource>(source);
        resetSession({.catalog = true, .sale = true, .currency = true});
        AccountSettings::instance().setTutorialAmount(true);
        Device::current().setIdiom(Device::Idiom::Phone);
        runEventLoopTurn();
    }
    void TearDown() override {
        // Screens a test replaced or removed come back as their areas register them.
        CatalogScreens::registerScreens();
        PaymentFlowScreens::registerScreens();
        resetSession({.catalog = true, .sale = true});
        Services::set<CatalogSource>(nullptr);
        Services::set<LocationProviderFactory>(nullptr);
        Device::current().setIdiom(Device::Idiom::Phone);
    }
    Sale& sale() { return Sale::sharedSale(); }
    // The alert or sheet the screen presents now, if any.
    static SystemAlert* shownAlert(ViewController* screen) {
        ViewController* top = screen;
        while (top->presentedViewController())
            top = top->presentedViewController();
        return qobject_cast<SystemAlert*>(top);
    }

    TemporaryDefaults defaults;
    ScopedManualClock clock;
    std::shared_ptr<ImmediateSource> source = std::make_shared<ImmediateSource>();
};

} // namespace catalogtest
