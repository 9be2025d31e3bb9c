/*
 * Downloads the receipt for a sale id after the session check and gives the host its raw bytes
 * under "receipt", only when they look like a PDF or a readable image.
 */
#include "SDK/operations/SDKGetReceiptAPI.h"

#include "api/APIController.h"
#include "session/User.h"

#include <QBuffer>
#include <QImageReader>

namespace {

// What the print service can print: a PDF document or an image.
bool isPrintable(const QByteArray& data) {
    // A PDF is recognised by its header alone, without reading the rest.
    if (data.startsWith("%PDF-"))
        return true;
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // A format whose header gives no size, or a zero size, is not counted as printable.
    return reader.canRead() && !reader.size().isEmpty();
}

} // namespace

void SDKGetReceiptAPI::getPDFReceiptForOperationID(const QString& operationId,
                                                   TarvelloSDK::Completion completion) {
    setCompletion(std::move(completion));
    loginThenDo([this, operationId] {
        const User& user = User::instance();
        newClient()->printInvoiceForSaleId(operationId, user.userId(), user.token());
    });
}

bool SDKGetReceiptAPI::apiDidFinishDownloadingWithData(int /*functionName*/,
                                                       const QByteArray& data) {
    // Bytes that are neither end as a failure with an empty result, not with an error.
    if (isPrintable(data))
        finish(QVariantMap{{QStringLiteral("receipt"), data}}, true);
    else
        finish(QVariantMap(), false);
    return true;
}
