/*
 * Runs one sandbox server for the fixture's lifetime and reads its default key, token and state.
 * addApprovedCardSale adds a sale owned by the merchant of the default token.
 */
#include "support/SandboxFixture.h"

#include <gtest/gtest.h>

SandboxFixture::SandboxFixture(const SandboxServer::Options& options)
    : server_(std::make_unique<SandboxServer>()) {
    // The options are copied so that an empty certificate folder can become dir_ without changing
    // the caller's. dir_ is declared before server_, so it already exists here and outlives the
    // server.
    SandboxServer::Options actual = options;
    if (actual.certificateDirectory.isEmpty())
        actual.certificateDirectory = dir_.path();
    const bool started = server_->start(actual);
    // The failure is recorded and construction goes on, so the test runs against a stopped server.
    EXPECT_TRUE(started) << "sandbox did not start: " << server_->errorString().toStdString();
}

SandboxFixture::~SandboxFixture() {
    server_->stop();
}

QString SandboxFixture::apiKey() const {
    return server_->state().defaultApiKey();
}

QString SandboxFixture::merchantToken() const {
    return server_->state().defaultToken();
}

QString SandboxFixture::addApprovedCardSale() {
    const SandboxUser* merchant = state().userForToken(merchantToken());
    EXPECT_NE(merchant, nullptr) << "the sandbox knows no merchant for its token";
    SandboxSale record;
    // With no merchant the ids fall back to 0, so the sale is still added and only the expectation
    // above fails.
    record.merchantId = merchant ? merchant->merchantId : 0;
    record.userId = merchant ? merchant->userId : 0;
    record.amount = 20;
    record.currencyCode = QStringLiteral("484");
    record.paymentMethod = QStringLiteral("card");
    record.status = QStringLiteral("approved");
    return QString::number(state().addSale(record).id);
}
