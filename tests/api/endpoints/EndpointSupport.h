/*
 * Shared support for endpoint tests: a delegate that records whichever callback arrives, a
 * location factory that yields no provider, a gtest fixture that starts the sandbox and logs its
 * merchant into the User singleton, and builders for a sample sale and a card-paid variant. Tests
 * derive from EndpointTest, whose SetUp installs the factory and session before any request and
 * whose TearDown undoes them in reverse order. cardSale starts from sampleSale, so any change to
 * the sample reaches every card sale too.
 */
#pragma once

#include "api/APIController.h"
#include "api/APIControllerDelegate.h"
#include "model/CreditCard.h"
#include "model/LocationProvider.h"
#include "model/Sale.h"
#include "platform/core/ServiceRegistry.h"
#include "session/AccountSettings.h"
#include "session/User.h"
#include "support/SandboxFixture.h"
#include "support/TestSession.h"
#include "support/TestSupport.h"

#include <TarvelloSDK/TarvelloSDK.h>

#include <QJsonDocument>
#include <QLoggingCategory>
#include <gtest/gtest.h>
#include <optional>

// Records what a delegate-style request delivered.
class RecordingDelegate : public APIControllerDelegate {
public:
    // Each of the three callbacks sets done, so a test can wait on done alone; the other fields
    // show which callback fired.
    void apiDidFailWithError(const TarvelloError& error, int functionName) override {
        failure = error;
        code = functionName;
        done = true;
    }
    bool apiDidFinishDownloadingWithDictionary(int functionName,
                                               const std::optional<QVariantMap>& answer) override {
        code = functionName;
        dictionary = answer;
        done = true;
        // Returns true whatever the answer holds, even an empty optional.
        return true;
    }
    bool sessionExpiredWithMessage(const QString& message) override {
        expiredMessage = message;
        done = true;
        // Leaves code untouched, so after an expiry alone code is still -1.
        return true;
    }

    bool done = false;
    // -1 until a failure or download callback stores its function number.
    int code = -1;
    std::optional<QVariantMap> dictionary;
    std::optional<TarvelloError> failure;
    std::optional<QString> expiredMessage;
};

// Offers no location source: the sales of these tests carry no fix.
class NoLocationFactory : public LocationProviderFactory {
public:
    std::shared_ptr<LocationProvider> create() override { return nullptr; }
};

// The sandbox with the API client pointed at it and the fixture's merchant logged in.
class EndpointTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Installed first and cleared last in TearDown, so it is in place for the whole test,
        // including sandbox start-up.
        Services::set<LocationProviderFactory>(std::make_shared<NoLocationFactory>());
        // A fatal failure here ends SetUp, so gtest skips the test body and the login steps below
        // never run against a missing sandbox.
        ASSERT_TRUE(startOnSandbox(sandbox));
        QLoggingCategory::setFilterRules(QStringLiteral("tarvello.api.info=false"));
        token = sandbox.merchantToken();
        // The id comes from the sandbox's own record for the token, so the user id and token
        // always match each other.
        userId = QString::number(sandbox.state().userForToken(token)->userId);
        User::instance().setUserId(userId);
        User::instance().setToken(token);
        User::instance().setBranchId(12);
        AccountSettings::instance().setAppLanguage(QStringLiteral("es"));
    }
    void TearDown() override {
        // Undoes SetUp in reverse: leave the sandbox back end, reset the session, then drop the
        // factory.
        leaveSandboxBackEnd();
        resetSession();
        Services::set<LocationProviderFactory>(nullptr);
    }

    // A sale the sandbox has recorded, ready to be voided or refunded.
    QString recordedSaleId() {
        SandboxSale sale;
        // Takes the merchant of the logged-in user, so the sale belongs to the merchant the test
        // acts as.
        sale.merchantId = sandbox.state().userForToken(token)->merchantId;
        // 110 matches the 110.00 that sampleSale charges.
        sale.amount = 110;
        sale.currencyCode = QStringLiteral("032");
        sale.paymentMethod = QStringLiteral("card");
        sale.status = QStringLiteral("approved");
        // The sandbox assigns the id; it is handed back as a decimal string.
        return QString::number(sandbox.state().addSale(sale).id);
    }

    // Declared before sandbox, so C++ destroys sandbox first and defaults last.
    TemporaryDefaults defaults;
    SandboxFixture sandbox;
    QString token;
    QString userId;
};

// One line of 2 x 50.00 (a product tax without name or amount), a listed discount, a sale tax,
// subtotal 100.00 and a 10 % tip: 110.00 to charge.
inline SalePtr sampleSale() {
    auto sale = Sale::init();
    auto item = Item::init();
    item->product()->setProductId(QStringLiteral("7"));
    item->product()->setName(QStringLiteral("Cafe"));
    item->product()->setPrice(Amount::initWithDouble(50));
    item->product()->setBackgroundColor(QColor(255, 0, 0));
    auto productTaxes = std::make_shared<TaxList>();
    auto blankTax = Tax::init();
    // The product tax has only a zero amount set and no name.
    blankTax->setAmount(Amount::initWithDouble(0));
    productTaxes->push_back(blankTax);
    item->product()->setTaxes(productTaxes);
    item->setQuantity(2);
    sale->setItems(std::make_shared<ItemList>(ItemList{item}));
    auto discount = Discount::init();
    discount->setDiscountId(3);
    discount->setName(QStringLiteral("Promo"));
    discount->setPercentage(0.10);
    sale->setDiscounts(std::make_shared<DiscountList>(DiscountList{discount}));
    auto saleTax = Tax::init();
    saleTax->setName(QStringLiteral("IVA"));
    saleTax->setAmount(Amount::initWithDouble(0));
    sale->setTaxes(std::make_shared<TaxList>(TaxList{saleTax}));
    // Set directly, not computed: 2 x 50.00 = 100.00.
    sale->setSubtotal(Amount::initWithDouble(100));
    // 10 % of the 100.00 subtotal is a 10.00 tip, giving the 110.00 charge.
    sale->setTipPercentage(0.10);
    sale->setCurrencyCode(QStringLiteral("032"));
    sale->setInstallmentId(QStringLiteral("plan-3"));
    sale->setInvoiceNumber(QStringLiteral("F-1"));
    sale->setExternalReference(QStringLiteral("REF-9"));
    sale->setCustomDataValue(QStringLiteral("channel"), QStringLiteral("pos"));
    sale->setDeviceSerialNumber(QStringLiteral("SN1"));
    sale->setFullSerialNumber(QStringLiteral("FULLSN1"));
    sale->setSelectedReader(QStringLiteral("dspread_pinpad"));
    return sale;
}

// The sample sale paid with a chip-read card of the given transaction type.
inline SalePtr cardSale(const QString& transactionType, const QString& saleId = {}) {
    auto sale = sampleSale();
    sale->setPaidWithCreditCard(true);
    // The default is an empty id, for card sales not yet recorded.
    sale->setSaleId(saleId);
    auto card = std::make_shared<CreditCard>();
    card->setNumber(QStringLiteral("4111111111111111"));
    card->setName(QStringLiteral("ANA GOMEZ"));
    card->setExpiration(QStringLiteral("2512"));
    card->setCvv2(QStringLiteral("123"));
    card->setIdType(QStringLiteral("DNI"));
    card->setIdNumber(QStringLiteral("30111222"));
    card->setTrack2KSN(QStringLiteral("FFFF9876543210E00001"));
    card->setTrack2Encrypted(QStringLiteral("T2ENC"));
    card->setServiceCode(QStringLiteral("201"));
    card->setInstallments(3);
    card->setPinBlock(QStringLiteral("PB01"));
    card->setPinKSN(QStringLiteral("PK01"));
    card->setEmvTags(QByteArray(R"({"9F02":"000000011000"})"));
    card->setEmvApp(QByteArray(R"({"label":"VISA"})"));
    card->setApplicationLabel(QStringLiteral("VISA CREDITO"));
    // The only card field a caller picks; every other card value is fixed.
    card->setTransactionType(transactionType);
    sale->setCreditCard(card);
    return sale;
}
