#include "MerchantSession.h"

#include "sandbox/routes/CardPaymentRoutes.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// The figures of the merchant's open batch, or of its last closed one: "100.00 in 1".
QString batchTotal(MerchantSession& merchant, bool open) {
    const QVariantList data =
        merchant.post(open ? "/batch/getPaymentMethods.json" : "/batchs/getBatchClousures.json")
            .json()
            .value("data")
            .toList();
    if (data.isEmpty())
        return "no batch";
    const QVariantMap sdk = data.last().toMap().value("sdk").toMap();
    return sdk.value("totalAmount").toString() + " in " + sdk.value("operations").toString();
}

QList<double> approvedRefunds(const QVariantMap& info) {
    QList<double> amounts;
    for (const QVariant& refund : info.value("refunds").toList())
        amounts << refund.toMap().value("totalAmount").toDouble();
    return amounts;
}

// The state of the sale or refund the sandbox keeps under that id.
QString operationState(MerchantSession& merchant, const QString& id) {
    SandboxState& state = merchant.sandbox.state();
    if (const SandboxSale* sale = state.sale(id.toLongLong()))
        return sale->status;
    if (const SandboxRefund* refund = state.refund(id.toLongLong()))
        return refund->status;
    return "none";
}

} // namespace

// A sale or refund read from a card, by chip, tap or swipe, is pending until its report with
// status "1" is accepted, and reversed by one with "0"; unreported, it stays pending. Until it is
// accepted it counts nowhere: not in the open batch, not in the batch its closing leaves, not
// against what remains to refund, not in the lookup. A later "1" changes nothing.
TEST(SandboxCardReports, ACardReadCountsOnlyOnceItsReportIsAccepted) {
    const struct Outcome {
        const char* name;
        bool refund;        // the operation: a refund of 40.00 of an accepted sale of 100.00
        const char* report; // "1", "0", or none sent
        const char* state;
        const char* figures; // of the open batch once reported, and of the batch it closes into
        const char* saleStatus;
        QList<double> refunds; // in the lookup
        bool canRefund;        // once the batch is closed
        double remaining;      // to refund then
    } outcomes[] = {
        {"sale accepted", false, "1", "approved", "100.00 in 1", "approved", {}, true, 100},
        {"sale failed", false, "0", "reversed", "0.00 in 0", "reversed", {}, false, 0},
        {"sale unreported", false, "", "pending", "0.00 in 0", "pending", {}, false, 0},
        {"refund accepted",
         true,
         "1",
         "approved",
         "60.00 in 1",
         "partially_refunded",
         {40},
         true,
         60},
        {"refund failed", true, "0", "reversed", "100.00 in 1", "approved", {}, true, 100},
        {"refund unreported", true, "", "pending", "100.00 in 1", "approved", {}, true, 100},
    };
    for (const char* reading : {"chip", "tap", "swipe", "pei"}) {
        for (const Outcome& o : outcomes) {
            SCOPED_TRACE(std::string(reading) + ", " + o.name);
            MerchantSession merchant;
            QString sale, id;
            if (o.refund) {
                sale = merchant.sell(reading, "100.00");
                const QVariantMap answer = merchant.cardRefund(sale, "40.00", reading).json();
                ASSERT_EQ(answer.value("success"), "OK")
                    << answer.value("response").toMap().value("message").toString().toStdString();
                id = answer.value("refundId").toString();
                // Its answer tells what the refund will be once accepted.
                const QVariantMap sdk = answer.value("sdk").toMap();
                EXPECT_EQ(sdk.value("status"), "partially_refunded");
                EXPECT_DOUBLE_EQ(sdk.value("remainingAmount").toDouble(), 60);
            } else {
                const QVariantMap answer = merchant.registerCardSale(reading, "100.00").json();
                ASSERT_EQ(answer.value("success"), "OK");
                sale = id = answer.value("id").toString();
            }
            EXPECT_EQ(operationState(merchant, id), "pending");
            EXPECT_EQ(batchTotal(merchant, true), o.refund ? "100.00 in 1" : "0.00 in 0");

            const QString report = o.report;
            if (!report.isEmpty()) {
                EXPECT_EQ(merchant.report(id, report).json().value("success"), "OK");
                // A "1" afterwards is recorded and changes nothing. (A "0" after the "1" undoes it,
                // as the card's reversal: AReversalUndoesWhatItsCardsReportApproved.)
                const QString other = "1";
                EXPECT_EQ(merchant.report(id, other).json().value("success"), "OK");
                EXPECT_EQ(CardPaymentRoutes::reportsFor(merchant.sandbox.state(), id.toLongLong()),
                          (QStringList{report, other}));
            }
            EXPECT_EQ(operationState(merchant, id), o.state);
            EXPECT_EQ(batchTotal(merchant, true), o.figures);

            merchant.closeAllBatches();
            EXPECT_EQ(batchTotal(merchant, false), o.figures);
            // A sale still pending goes on to the next batch, counted there no more than before.
            EXPECT_EQ(batchTotal(merchant, true), "0.00 in 0");
            const QVariantMap info = merchant.info(sale);
            EXPECT_EQ(info.value("status"), o.saleStatus);
            EXPECT_EQ(info.value("isClose"), QString(o.state) != "pending" || o.refund);
            EXPECT_EQ(info.value("canceled"), QString(o.saleStatus) == "reversed");
            EXPECT_EQ(info.value("hasRefund"), !o.refunds.isEmpty());
            EXPECT_EQ(approvedRefunds(info), o.refunds);
            EXPECT_EQ(info.value("canRefund"), o.canRefund);
            EXPECT_EQ(info.value("sdk").toMap().value("status"), o.saleStatus);
            if (o.canRefund) {
                // What remains, to the cent, is what a refund may still give back.
                const QString remaining = QString::number(o.remaining, 'f', 2);
                const QString above = QString::number(o.remaining + 0.01, 'f', 2);
                EXPECT_EQ(merchant.refund(sale, above).json().value("error"),
                          "AMOUNT_ABOVE_REMAINING");
                EXPECT_EQ(merchant.refund(sale, remaining).json().value("success"), "OK");
            }
        }
    }
}

// A "0" undoes what its card's own "1" approved, as the card's reversal after a "1" whose answer
// was lost: the sale or refund is reversed and counts nowhere again; one still pending is
// reversed, and one reversed already takes its "0" again. A "0" that would undo nothing the back
// end holds approved is refused (409), and the operation stays as it was: something else stands
// on it (a refund of the sale, its void, the sale's batch closed with it), its registration made
// it final, or its record does not say that card's "1" approved it (a state file written before
// the back end noted that).
TEST(SandboxCardReports, AReversalUndoesOnlyWhatItsCardsReportApproved) {
    // Makes the operation; its id and its sale's.
    using Made = std::function<std::pair<QString, QString>(MerchantSession&)>;
    const auto sale = [](const char* how) -> Made {
        return [how](MerchantSession& m) {
            const QString id = m.sell(how, "100.00");
            return std::pair{id, id};
        };
    };
    // A card refund of 40.00 of a chip sale of a closed batch, reported as given ("" for none).
    const auto cardRefund = [](const char* report) -> Made {
        return [report](MerchantSession& m) {
            const QString sale = m.sell("chip", "100.00");
            m.closeAllBatches();
            const QString id =
                m.cardRefund(sale, "40.00", "swipe").json().value("refundId").toString();
            if (*report) {
                EXPECT_EQ(m.report(id, report).json().value("success"), "OK");
            }
            return std::pair{id, sale};
        };
    };
    // Its record as a state file written before the back end noted what a report approved.
    const auto unnoted = [](Made made) -> Made {
        return [made](MerchantSession& m) {
            const auto ids = made(m);
            SandboxState& state = m.sandbox.state();
            if (SandboxSale* sold = state.sale(ids.first.toLongLong()))
                sold->data.remove("approvedByReport");
            else if (SandboxRefund* refund = state.refund(ids.first.toLongLong()))
                refund->data.remove("approvedByReport");
            else
                ADD_FAILURE() << "no operation " << ids.first.toStdString();
            return ids;
        };
    };
    const struct {
        const char* name;
        Made made;
        const char* state;   // once the "0" is answered
        bool refused;        // the "0" answered 409
        const char* figures; // of the open batch then
        double remaining;    // of the sale, as its refunds leave it
    } cases[] = {
        {"pending sale",
         [](MerchantSession& m) {
             const QString id = m.registerCardSale("swipe", "100.00").json().value("id").toString();
             return std::pair{id, id};
         },
         "reversed", false, "0.00 in 0", 100},
        {"sale approved by its card's report", sale("tap"), "reversed", false, "0.00 in 0", 100},
        {"reversed sale", sale("chip declined"), "reversed", false, "0.00 in 0", 100},
        {"sale approved by a report its record does not note", unnoted(sale("chip")), "approved",
         true, "100.00 in 1", 100},
        {"cash sale", sale("cash"), "approved", true, "100.00 in 1", 100},
        {"sale refunded since",
         [](MerchantSession& m) {
             const QString id = m.sell("swipe", "100.00");
             m.closeAllBatches();
             EXPECT_EQ(
                 m.post("/operations/makeRefund.json", {{"operationId", id}, {"amount", "10"}})
                     .json()
                     .value("success"),
                 "OK");
             return std::pair{id, id};
         },
         "partially_refunded", true, "0.00 in 0", 90},
        {"voided sale",
         [](MerchantSession& m) {
             const QString id = m.sell("tap", "100.00");
             EXPECT_EQ(m.voidCard(id).json().value("success"), "OK");
             return std::pair{id, id};
         },
         "voided", true, "0.00 in 0", 100},
        {"sale of a closed batch",
         [](MerchantSession& m) {
             const QString id = m.sell("chip", "100.00");
             m.closeAllBatches();
             return std::pair{id, id};
         },
         "approved", true, "0.00 in 0", 100},
        {"pending refund", cardRefund(""), "reversed", false, "0.00 in 0", 100},
        {"refund approved by its card's report", cardRefund("1"), "reversed", false, "0.00 in 0",
         100},
        {"reversed refund", cardRefund("0"), "reversed", false, "0.00 in 0", 100},
        {"refund approved by a report its record does not note", unnoted(cardRefund("1")),
         "approved", true, "0.00 in 0", 60},
        {"refund without a card",
         [](MerchantSession& m) {
             const QString sale = m.sell("chip", "100.00");
             m.closeAllBatches();
             const QString id = m.refund(sale, "40.00").json().value("refundId").toString();
             return std::pair{id, sale};
         },
         "approved", true, "0.00 in 0", 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MerchantSession merchant;
        const auto [id, sale] = c.made(merchant);
        ASSERT_FALSE(id.isEmpty());
        const ClientReply answer = merchant.report(id, "0");
        if (c.refused) {
            EXPECT_FALSE(answer.json().contains("success")) << answer.body.toStdString();
            EXPECT_EQ(answer.json().value("error"), "OPERATION_NOT_REVERSIBLE");
            EXPECT_EQ(answer.response().value("code").toInt(), 409);
        } else {
            EXPECT_EQ(answer.json().value("success"), "OK") << answer.body.toStdString();
        }
        EXPECT_EQ(operationState(merchant, id), c.state);
        EXPECT_EQ(batchTotal(merchant, true), c.figures);
        const SandboxSale* refunded = merchant.sandbox.state().sale(sale.toLongLong());
        ASSERT_NE(refunded, nullptr);
        EXPECT_EQ(merchant.sandbox.state().remainingCents(*refunded), qRound64(c.remaining * 100));
        // Its "1" again changes nothing.
        merchant.report(id, "1");
        EXPECT_EQ(operationState(merchant, id), c.state);
    }
}

// An operation that reads no card is final at its registration, as it always was: cash, a typed
// or prepaid card, a refund without a card or from the history, a void.
TEST(SandboxCardReports, AnOperationWithoutACardReadIsFinalAtItsRegistration) {
    const FormFields sale{
        {"saleInformationJson", "{}"}, {"currency", "484"}, {"totalAmount", "50.00"}};
    // The id the registration answers, sent to the path with the sale's fields and those given.
    const auto registered = [&sale](const char* path, const FormFields& more) {
        return [&sale, path, more](MerchantSession& m) {
            return m.post(path, sale + more).json().value("id").toString();
        };
    };
    const struct {
        const char* name;
        std::function<QString(MerchantSession&)> sell;
    } sales[] = {
        {"cash", [](MerchantSession& m) { return m.sell("cash", "50.00"); }},
        {"typed card",
         registered("/payments/savePayment.json", {{"paymentMethod", "card"},
                                                   {"transactionType", "manual"},
                                                   {"cardNumber", "4111111111111111"}})},
        {"card without an entry mode",
         registered("/payments/savePayment.json", {{"paymentMethod", "card"}})},
        {"prepaid card",
         registered("/v1/prepaid-payments", {{"cardNumber", "6011000000000004"}, {"pin", "1234"}})},
    };
    for (const auto& s : sales) {
        SCOPED_TRACE(s.name);
        MerchantSession merchant;
        const QString id = s.sell(merchant);
        ASSERT_FALSE(id.isEmpty());
        EXPECT_EQ(merchant.info(id).value("status"), "approved");
        EXPECT_EQ(batchTotal(merchant, true), "50.00 in 1");
    }

    MerchantSession merchant;
    const QString id = merchant.sell("swipe", "100.00");
    merchant.closeAllBatches();
    EXPECT_EQ(merchant
                  .post("/refunds/makeRefund.json", {{"operationId", id},
                                                     {"amount", "10.00"},
                                                     {"transactionType", "NO_CARD"},
                                                     {"refundWithoutCard", "1"}})
                  .json()
                  .value("success"),
              "OK");
    EXPECT_EQ(merchant.post("/operations/makeRefund.json", {{"operationId", id}, {"amount", "20"}})
                  .json()
                  .value("success"),
              "OK");
    EXPECT_EQ(approvedRefunds(merchant.info(id)), (QList<double>{10, 20}));
    const QString voided = merchant.sell("tap", "30.00");
    ASSERT_EQ(merchant.voidCard(voided).json().value("success"), "OK");
    EXPECT_EQ(merchant.info(voided).value("status"), "voided");
    for (const SandboxRefund& refund : merchant.sandbox.state().refunds())
        EXPECT_EQ(refund.status, "approved") << refund.id;
}

// A refund registered while its sale's batch is open and accepted after the closing leaves the
// closed batch as it closed, and counts in no open batch: the sale is not there.
TEST(SandboxCardReports, ARefundAcceptedAfterItsSalesBatchClosedLeavesTheClosedFigures) {
    MerchantSession merchant;
    const QString sale = merchant.sell("swipe", "200.00");
    const QString refund =
        merchant.cardRefund(sale, "80.00", "swipe").json().value("refundId").toString();
    merchant.closeAllBatches();
    EXPECT_EQ(batchTotal(merchant, false), "200.00 in 1");
    ASSERT_EQ(merchant.report(refund, "1").json().value("success"), "OK");
    EXPECT_EQ(batchTotal(merchant, false), "200.00 in 1");
    EXPECT_EQ(batchTotal(merchant, true), "0.00 in 0");
    EXPECT_EQ(approvedRefunds(merchant.info(sale)), QList<double>{80});
    EXPECT_EQ(merchant.info(sale).value("status"), "partially_refunded");
}

// A sale awaiting its report, or reversed by it, was never charged: every refund and void of it
// is refused as such, not as an unknown or undone operation, and nothing is recorded.
TEST(SandboxCardReports, ARefundOrVoidOfASaleNotChargedIsRefusedAsSuch) {
    const struct {
        const char* name;
        const char* how; // reported as MerchantSession::sell reports it, or not at all
        bool reported;
        const char* error;
        const char* message;
    } sales[] = {
        {"pending", "swipe", false, "OPERATION_PENDING",
         "La operación está pendiente de confirmación"},
        {"reversed", "tap declined", true, "OPERATION_REVERSED",
         "La operación fue revertida: nunca se cobró"},
    };
    const struct {
        const char* name;
        std::function<ClientReply(MerchantSession&, const QString& id)> undo;
    } undos[] = {
        {"card refund",
         [](MerchantSession& m, const QString& id) { return m.cardRefund(id, "10.00", "chip"); }},
        {"refund without a card",
         [](MerchantSession& m, const QString& id) {
             return m.post("/refunds/makeRefund.json", {{"operationId", id},
                                                        {"amount", "10.00"},
                                                        {"transactionType", "NO_CARD"},
                                                        {"refundWithoutCard", "1"}});
         }},
        {"refund from the history",
         [](MerchantSession& m, const QString& id) {
             return m.post("/operations/makeRefund.json", {{"operationId", id}, {"amount", "10"}});
         }},
        {"card void", [](MerchantSession& m, const QString& id) { return m.voidCard(id); }},
        {"void by payment method",
         [](MerchantSession& m, const QString& id) {
             return m.post("/payments/annulation.json",
                           {{"operationId", id}, {"pin", ""}, {"paymentMethod", "card"}});
         }},
    };
    for (const auto& sale : sales) {
        for (const auto& undo : undos) {
            SCOPED_TRACE(std::string(sale.name) + ", " + undo.name);
            MerchantSession merchant;
            const QString id =
                sale.reported
                    ? merchant.sell(sale.how, "30.00")
                    : merchant.registerCardSale(sale.how, "30.00").json().value("id").toString();
            const ClientReply reply = undo.undo(merchant, id);
            EXPECT_FALSE(reply.json().contains("success")) << reply.body.toStdString();
            EXPECT_EQ(reply.json().value("error"), sale.error);
            EXPECT_EQ(reply.response().value("code").toInt(), 409);
            EXPECT_EQ(reply.response().value("message"), sale.message);
            EXPECT_TRUE(merchant.sandbox.state().refunds().isEmpty());
            EXPECT_EQ(merchant.info(id).value("status"), sale.name);
        }
    }
}

// Two card refunds that each fit what remains are both registered while pending; once the first
// is accepted the second no longer fits, and its report is refused, as often as it comes, while
// it stays pending: nothing is given back beyond the sale.
TEST(SandboxCardReports, ASecondPendingRefundBeyondWhatRemainsIsRefusedAtItsReport) {
    MerchantSession merchant;
    const QString sale = merchant.sell("chip", "100.00");
    merchant.closeAllBatches();
    QStringList refunds;
    for (int i = 0; i < 2; ++i) {
        const QVariantMap answer = merchant.cardRefund(sale, "60.00", "chip").json();
        ASSERT_EQ(answer.value("success"), "OK");
        refunds << answer.value("refundId").toString();
    }
    ASSERT_EQ(merchant.report(refunds[0], "1").json().value("success"), "OK");
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        const ClientReply refused = merchant.report(refunds[1], "1");
        EXPECT_FALSE(refused.json().contains("success")) << refused.body.toStdString();
        EXPECT_EQ(refused.json().value("error"), "AMOUNT_ABOVE_REMAINING");
        EXPECT_EQ(refused.response().value("code").toInt(), 400);
        EXPECT_TRUE(refused.response().value("message").toString().contains("(40.00)"))
            << refused.body.toStdString();
        EXPECT_EQ(operationState(merchant, refunds[1]), "pending");
        const QVariantMap info = merchant.info(sale);
        EXPECT_EQ(approvedRefunds(info), QList<double>{60});
        EXPECT_EQ(info.value("status"), "partially_refunded");
    }
    // Its failure is still taken; one that fits what remains is accepted and ends the sale.
    EXPECT_EQ(merchant.report(refunds[1], "0").json().value("success"), "OK");
    EXPECT_EQ(operationState(merchant, refunds[1]), "reversed");
    const QString last =
        merchant.cardRefund(sale, "40.00", "tap").json().value("refundId").toString();
    EXPECT_EQ(merchant.report(last, "1").json().value("success"), "OK");
    const QVariantMap info = merchant.info(sale);
    EXPECT_EQ(approvedRefunds(info), (QList<double>{60, 40}));
    EXPECT_EQ(info.value("status"), "refunded");
    EXPECT_EQ(info.value("canRefund"), false);
}

// The history's record of a sale tells a sale not charged: pending by its status, reversed as
// undone.
TEST(SandboxCardReports, TheHistoryRecordOfASaleNotChargedSaysSo) {
    MerchantSession merchant;
    const struct {
        QString id;
        const char* status;
        bool canceled;
    } sales[] = {
        {merchant.registerCardSale("swipe", "10.00").json().value("id").toString(), "pending",
         false},
        {merchant.sell("chip declined", "10.00"), "reversed", true},
        {merchant.sell("tap", "10.00"), "approved", false},
    };
    for (const auto& sale : sales) {
        SCOPED_TRACE(sale.status);
        const QVariantMap record = merchant.post("/sales/getSaleRecord.json", {{"saleId", sale.id}})
                                       .json()
                                       .value("data")
                                       .toMap();
        EXPECT_EQ(record.value("status"), sale.status);
        EXPECT_EQ(record.value("canceled"), sale.canceled);
    }
}
