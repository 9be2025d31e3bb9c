#include "EndpointSupport.h"

#include <QThread>

namespace {

class SaleOperationTest : public EndpointTest {};

// What the card's transaction type makes of each operation.
struct Row {
    QString type; // "none": the sale has no card record
    bool registrationSynchronous;
    bool refundOrVoidSynchronous; // a wallet card differs from the registration
};

const QList<Row> rows{
    {"none", true, false},     {"", false, false},      {"manual", false, false},
    {"prepaid", false, false}, {"WALLET", false, true}, {"emv", true, true},
    {"nfc_emv", true, true},   {"pei", true, true},
};

struct Operation {
    const char* name;
    TrxType trxType;
    int code;
    QString path;
};

const QList<Operation> operations{
    {"registration", TrxType::Sale, 53, "/payments/savePayment.json"},
    {"refund", TrxType::Refund, 46, "/refunds/makeRefund.json"},
    {"void", TrxType::Annulment, 45, "/operations/makeAnnulation.json"},
    // A kind the client does not know is registered.
    {"unknown kind", static_cast<TrxType>(7), 53, "/payments/savePayment.json"},
};

} // namespace

// The request is read from the sale on the main thread; a synchronous one is then sent from a
// worker with nothing but the request, an asynchronous one answers through the delegate.
TEST_F(SaleOperationTest, TheOperationAndTheCardTypeChooseTheEndpointAndTheTransport) {
    for (const Operation& operation : operations) {
        for (const Row& row : rows) {
            SCOPED_TRACE(QStringLiteral("%1, card \"%2\"")
                             .arg(QLatin1String(operation.name), row.type)
                             .toStdString());
            auto sale = cardSale(row.type == "none" ? QString() : row.type, recordedSaleId());
            if (row.type == "none")
                sale->setCreditCard(nullptr);
            // The operation asked for counts, not the sale's own kind.
            sale->setTrxType(operation.trxType == TrxType::Refund ? TrxType::Annulment
                                                                  : TrxType::Refund);
            const bool registration = operation.code == 53;
            const SaleOperationRequest request =
                APIController::saleOperationRequest(*sale, operation.trxType, userId, token);
            EXPECT_EQ(request.functionCode, operation.code);
            EXPECT_EQ(request.path, operation.path);
            EXPECT_EQ(request.synchronous,
                      registration ? row.registrationSynchronous : row.refundOrVoidSynchronous);

            sandbox->clearRequests();
            RecordingDelegate delegate;
            if (request.synchronous) {
                std::optional<QByteArray> bytes;
                QThread* worker = QThread::create([&] {
                    APIController client;
                    client.setDelegate(&delegate);
                    bytes = client.sendSaleOperation(request);
                });
                worker->start();
                ASSERT_TRUE(waitUntil([&] { return worker->isFinished(); }));
                delete worker;
                EXPECT_TRUE(bytes.has_value());
                QCoreApplication::processEvents();
                EXPECT_FALSE(delegate.done);
            } else {
                APIController client;
                client.setDelegate(&delegate);
                EXPECT_FALSE(client.sendSaleOperation(request).has_value());
                ASSERT_TRUE(waitUntil([&] { return delegate.done; }));
                EXPECT_EQ(delegate.code, operation.code);
                EXPECT_FALSE(delegate.failure.has_value());
            }

            const QList<SandboxRequest> sent = sandbox->requests();
            ASSERT_EQ(sent.size(), 1);
            EXPECT_EQ(sent.first().path, SandboxServer::apiPath(operation.path));
            QStringList sentFields, builtFields;
            for (const auto& [name, value] : sent.first().fields)
                sentFields << name + u'=' + value;
            for (auto it = request.fields.cbegin(); it != request.fields.cend(); ++it)
                builtFields << it.key() + u'=' + it.value().toString();
            EXPECT_EQ(sentFields, builtFields);
        }
    }
}
