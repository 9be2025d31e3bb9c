// Operation status, signature, receipt, sale history and operation lookup requests.
#include "api/APIController.h"
#include "api/APIControllerFields.h"

#include <QJsonDocument>

using namespace EndpointFields;

namespace {

// The pretty-printed JSON text of the card's EMV tags.
QString emvTagsText(const QVariantMap& tags) {
    // The tags are sent as one indented JSON text field rather than as separate form fields.
    return QString::fromUtf8(QJsonDocument::fromVariant(tags).toJson(QJsonDocument::Indented));
}

QString dateText(const QDateTime& date, const QString& pattern) {
    // The date is converted to local time before formatting, so the written day is the device's
    // local day; an instant late in the UTC day can come out as the next day in a zone east of
    // UTC.
    return date.toLocalTime().toString(pattern);
}

} // namespace

void APIController::registerSignatureForSaleId(const QString& saleId, const QImage& signature,
                                               const QString& userId, const QString& token) {
    // The signature is inserted as a QImage value; turning it into request data is left to
    // loadUrlWithCode.
    loadUrlWithCode(FunctionCode::SaveSignatureImage,
                    QStringLiteral("/payments/saveSignatureImage.json"),
                    userFields(userId, token,
                               {{QStringLiteral("saleId"), saleId},
                                {QStringLiteral("signatureImage"), signature}}));
}

void APIController::registerPersonalIdForSaleId(const QString& saleId,
                                                const QString& personalIdType,
                                                const QString& personalIdNumber,
                                                const QString& userId, const QString& token) {
    // The id type and number go under the holderIdentificationType and holderIdentificationNumber
    // keys.
    loadUrlWithCode(FunctionCode::SavePersonalId, QStringLiteral("/payments/savePersonalId.json"),
                    userFields(userId, token,
                               {{QStringLiteral("saleId"), saleId},
                                {QStringLiteral("holderIdentificationType"), personalIdType},
                                {QStringLiteral("holderIdentificationNumber"), personalIdNumber}}));
}

void APIController::adjustTip(double tip, const QString& saleId, const QString& userId,
                              const QString& token) {
    // Unlike most amounts in these requests, the tip is inserted as a double without a formatting
    // helper, so its text form is decided when the request is built.
    loadUrlWithCode(
        FunctionCode::AdjustTip, QStringLiteral("/payments/adjustTip.json"),
        userFields(userId, token,
                   {{QStringLiteral("saleId"), saleId}, {QStringLiteral("tipAmount"), tip}}));
}

void APIController::sendInvoiceForSaleId(const QString& saleId, const QString& email,
                                         const QString& userId, const QString& token,
                                         bool isResend) {
    // Only U+0020 spaces are trimmed from the email; isResend goes as "1" or "0".
    loadUrlWithCode(FunctionCode::SendInvoice, QStringLiteral("/invoices/sendInvoice.json"),
                    userFields(userId, token,
                               {{QStringLiteral("saleId"), saleId},
                                {QStringLiteral("email"), trimmedSpaces(email)},
                                {QStringLiteral("resend"), flag(isResend)}}));
}

void APIController::printInvoiceForSaleId(const QString& saleId, const QString& userId,
                                          const QString& token) {
    // The answer for FunctionCode::GetToPrint arrives as raw receipt bytes through
    // apiDidFinishDownloadingWithData rather than as a dictionary.
    loadUrlWithCode(FunctionCode::GetToPrint, QStringLiteral("/invoices/getToPrint.json"),
                    userFields(userId, token, {{QStringLiteral("saleId"), saleId}}));
}

void APIController::operationStatus(bool status, const QString& operationId, const QString& userId,
                                    const QString& token) {
    // Shares FunctionCode::OperationCompletion and the endpoint with the two variants below; this
    // one sends only the operation id and status.
    loadUrlWithCode(FunctionCode::OperationCompletion,
                    QStringLiteral("/payments/operationCompletion.json"),
                    userFields(userId, token,
                               {{QStringLiteral("operationId"), operationId},
                                {QStringLiteral("status"), flag(status)}}));
}

void APIController::operationStatusTrack(bool status, const QString& operationId,
                                         const QString& track, const QString& ksn,
                                         const std::optional<QVariantMap>& emvTags,
                                         const QString& userId, const QString& annulmentReason,
                                         const QString& token) {
    // Track, ksn and annulmentReason are always sent, even when empty; the EMV tags are added only
    // when given.
    QVariantMap fields = userFields(userId, token);
    fields.insert(QStringLiteral("operationId"), operationId);
    fields.insert(QStringLiteral("track2data"), track);
    fields.insert(QStringLiteral("ksn"), ksn);
    fields.insert(QStringLiteral("status"), flag(status));
    fields.insert(QStringLiteral("annulmentReason"), annulmentReason);
    if (emvTags)
        fields.insert(QStringLiteral("emvTags"), emvTagsText(*emvTags));
    loadUrlWithCode(FunctionCode::OperationCompletion,
                    QStringLiteral("/payments/operationCompletion.json"), fields);
}

std::optional<QByteArray>
APIController::operationStatusEmvTags(bool status, const QString& operationId,
                                      const std::optional<QVariantMap>& emvTags,
                                      const QString& userId, const QString& token) {
    // loadSynchronousUrl takes no function code, so the code is set on the controller first; keep
    // this before the call.
    setFunctionName(FunctionCode::OperationCompletion);
    QVariantMap fields = userFields(userId, token);
    fields.insert(QStringLiteral("operationId"), operationId);
    fields.insert(QStringLiteral("status"), flag(status));
    if (emvTags)
        fields.insert(QStringLiteral("emvTags"), emvTagsText(*emvTags));
    // Sends no track, ksn or annulment reason, and returns the reply bytes directly instead of
    // through the delegate.
    return loadSynchronousUrl(QStringLiteral("/payments/operationCompletion.json"), fields);
}

void APIController::getSaleHistoryFromUserId(const QString& userId, const QString& token,
                                             const QString& subuserId, const QString& buyerId,
                                             const QString& freeTextSearch, int pageNumber) {
    // The page number goes as decimal text; the date-bounded variant below uses the same
    // FunctionCode::SaleHistory and adds only start_date and end_date.
    loadUrlWithCode(FunctionCode::SaleHistory, QStringLiteral("/sales/getSaleRecord.json"),
                    userFields(userId, token,
                               {{QStringLiteral("search"), freeTextSearch},
                                {QStringLiteral("page"), QString::number(pageNumber)},
                                {QStringLiteral("subUserId"), subuserId},
                                {QStringLiteral("buyerId"), buyerId}}));
}

void APIController::getSaleHistoryFromUserIdFromTo(const QString& userId, const QString& token,
                                                   const QString& subuserId, const QString& buyerId,
                                                   const QDateTime& from, const QDateTime& to,
                                                   const QString& freeTextSearch, int pageNumber) {
    // Both bounds are written as dd/MM/yyyy of the local day, through dateText.
    loadUrlWithCode(
        FunctionCode::SaleHistory, QStringLiteral("/sales/getSaleRecord.json"),
        userFields(userId, token,
                   {{QStringLiteral("search"), freeTextSearch},
                    {QStringLiteral("page"), QString::number(pageNumber)},
                    {QStringLiteral("subUserId"), subuserId},
                    {QStringLiteral("buyerId"), buyerId},
                    {QStringLiteral("start_date"), dateText(from, QStringLiteral("dd/MM/yyyy"))},
                    {QStringLiteral("end_date"), dateText(to, QStringLiteral("dd/MM/yyyy"))}}));
}

void APIController::getSaleWithId(qint64 saleId, const QString& userId, const QString& token) {
    // Same endpoint as the sale history but tagged FunctionCode::SaleRecord; the one id is sent
    // both as saleId and as operationId.
    loadUrlWithCode(FunctionCode::SaleRecord, QStringLiteral("/sales/getSaleRecord.json"),
                    userFields(userId, token,
                               {{QStringLiteral("saleId"), QString::number(saleId)},
                                {QStringLiteral("operationId"), QString::number(saleId)}}));
}

void APIController::getSaleInfo(qint64 operationId, const QString& userId, const QString& token) {
    // The delegate-style twin of operationInfo, with the same fields; legacyResponse is always
    // "1".
    loadUrlWithCode(FunctionCode::OperationInfo,
                    QStringLiteral("/operations/getOperationInfo.json"),
                    userFields(userId, token,
                               {{QStringLiteral("operationId"), QString::number(operationId)},
                                {QStringLiteral("legacyResponse"), QStringLiteral("1")}}));
}

std::optional<QByteArray> APIController::operationInfo(qint64 operationId, const QString& userId,
                                                       const QString& token) {
    // As in operationStatusEmvTags, the code is set before the synchronous call because
    // loadSynchronousUrl takes none.
    setFunctionName(FunctionCode::OperationInfo);
    return loadSynchronousUrl(
        QStringLiteral("/operations/getOperationInfo.json"),
        userFields(userId, token,
                   {{QStringLiteral("operationId"), QString::number(operationId)},
                    {QStringLiteral("legacyResponse"), QStringLiteral("1")}}));
}

void APIController::getSaleInfoForExternalReference(const QString& reference, const QString& userId,
                                                    const QString& token) {
    // Looks up by externalReference instead of operationId; the answer carries the same
    // FunctionCode::OperationInfo as getSaleInfo, so the code alone does not tell the two look-ups
    // apart.
    loadUrlWithCode(FunctionCode::OperationInfo,
                    QStringLiteral("/operations/getOperationInfo.json"),
                    userFields(userId, token,
                               {{QStringLiteral("externalReference"), reference},
                                {QStringLiteral("legacyResponse"), QStringLiteral("1")}}));
}

void APIController::getSalesSummaryFrom(const QDateTime& from, const QDateTime& to,
                                        const QString& token) {
    // Built without userFields, so only the token is sent with no userId; the dates use
    // yyyy-MM-dd, unlike the dd/MM/yyyy of the sale history.
    const QVariantMap fields{
        {QStringLiteral("token"), token},
        {QStringLiteral("dateFrom"), dateText(from, QStringLiteral("yyyy-MM-dd"))},
        {QStringLiteral("dateTo"), dateText(to, QStringLiteral("yyyy-MM-dd"))}};
    // This path has no .json suffix; the answer comes tagged FunctionCode::SalesSummary.
    loadUrlWithCode(FunctionCode::SalesSummary, QStringLiteral("/operations/summary"), fields);
}
