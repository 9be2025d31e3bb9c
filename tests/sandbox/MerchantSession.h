#pragma once

#include "SandboxClient.h"

#include "support/SandboxFixture.h"

#include <gtest/gtest.h>

using FormFields = QList<QPair<QString, QString>>;

// The fixture's merchant selling, voiding and refunding through the sandbox's routes, with the
// fields the SDK sends.
class MerchantSession {
public:
    ClientReply post(const QString& endpoint, const FormFields& more = {}) {
        return postAs("17", sandbox.merchantToken(), endpoint, more);
    }
    // The same as another user, by its id and session token.
    ClientReply postAs(const QString& userId, const QString& token, const QString& endpoint,
                       const FormFields& more = {}) {
        FormFields fields{{"userId", userId}, {"token", token}};
        fields += more;
        return client.postFields(sandbox.baseUrl() + SandboxServer::apiPath(endpoint), fields,
                                 sandbox.apiKey());
    }
    // A second merchant, 777, with its user 7701; that user's session token.
    QString addOtherMerchant() {
        SandboxMerchant other;
        other.id = 777;
        other.name = "Otra Tienda";
        sandbox.state().merchants() << other;
        SandboxUser user;
        user.userId = 7701;
        user.merchantId = 777;
        user.email = "caja@otra-tienda.example";
        sandbox.state().users() << user;
        return sandbox.state().issueToken(user.userId);
    }

    // The "transactionType" of a card read: "chip" ("emv"), "tap" ("nfc_emv"), "pei", else a
    // swipe (empty).
    static QString entryOf(const QString& how) {
        if (how.startsWith("chip"))
            return "emv";
        if (how.startsWith("tap"))
            return "nfc_emv";
        if (how.startsWith("pei"))
            return "pei";
        return "";
    }
    // A card read's registration, its report not sent; its answer.
    ClientReply registerCardSale(const QString& how, const QString& amount,
                                 const FormFields& more = {}) {
        FormFields fields{{"saleInformationJson", "{}"},
                          {"currency", "484"},
                          {"totalAmount", amount},
                          {"paymentMethod", "card"},
                          {"transactionType", entryOf(how)},
                          {"cardNumber", "4111111111111111"},
                          {"emvTags", R"({"5A":"4111111111111111"})"}};
        return post("/payments/savePayment.json", fields + more);
    }
    // The report of a card read's sale or refund: "1" completed, "0" failed.
    ClientReply report(const QString& id, const QString& status) {
        return post("/payments/operationCompletion.json",
                    {{"operationId", id}, {"status", status}});
    }
    // A sale paid as the SDK registers it: "cash", or a card read (see entryOf),
    // whose report is sent and accepted ("... declined" reports it failed, which reverses the
    // sale), with more fields if given; its id.
    QString sell(const QString& how, const QString& amount, const FormFields& more = {}) {
        QVariantMap answer;
        if (how == "cash")
            answer = post("/payments/savePayment.json", FormFields{{"saleInformationJson", "{}"},
                                                                   {"currency", "484"},
                                                                   {"totalAmount", amount},
                                                                   {"paymentMethod", "cash"}} +
                                                            more)
                         .json();
        else
            answer = registerCardSale(how, amount, more).json();
        EXPECT_EQ(answer.value("success"), "OK");
        const QString id = answer.value("id").toString();
        if (how != "cash") {
            const ClientReply completed = report(id, how.endsWith("declined") ? "0" : "1");
            EXPECT_EQ(completed.json().value("success"), "OK");
        }
        return id;
    }
    void closeAllBatches() {
        EXPECT_EQ(post("/batch/closeBatch.json", {{"installmentId", "0"}}).json().value("success"),
                  "OK");
    }
    // A refund without a card read, as the SDK sends one of a cash sale.
    ClientReply refund(const QString& id, const QString& amount) {
        return post("/refunds/makeRefund.json", {{"operationId", id}, {"amount", amount}});
    }
    // A refund of a card read as `how` reads it (see entryOf), its report not sent.
    ClientReply cardRefund(const QString& id, const QString& amount, const QString& how) {
        return post("/refunds/makeRefund.json", {{"operationId", id},
                                                 {"amount", amount},
                                                 {"saleId", id},
                                                 {"transactionType", entryOf(how)},
                                                 {"cardNumber", "4111111111111111"},
                                                 {"currency", "484"}});
    }
    ClientReply voidCard(const QString& id) {
        return post("/operations/makeAnnulation.json", {{"saleId", id}});
    }
    ClientReply voidCash(const QString& id) {
        return post("/payments/annulation.json",
                    {{"operationId", id}, {"pin", ""}, {"paymentMethod", "cash"}});
    }
    QVariantMap info(const QString& id) {
        const QVariantMap answer = post("/operations/getOperationInfo.json",
                                        {{"operationId", id}, {"legacyResponse", "1"}})
                                       .json();
        EXPECT_EQ(answer.value("success"), "OK");
        return answer;
    }

    SandboxFixture sandbox;
    SandboxClient client{sandbox.caFile()};
};
