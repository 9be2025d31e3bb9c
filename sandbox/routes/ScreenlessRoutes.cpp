// Operations a host runs without screens: payment lookup, receipts by e-mail and as a document.

#include "sandbox/SandboxRoutes.h"

#include <QRegularExpression>

namespace {

// The payment as the lookup's "sdk" object gives it to the host.
QVariantMap paymentData(const SandboxSale& sale) {
    // The fixed keys go in first. "amount" always has two decimals, so 12.5 becomes "12.50", and
    // "created" uses the "yyyy-MM-dd HH:mm:ss" pattern.
    QVariantMap sdk{{QStringLiteral("operationId"), QString::number(sale.id)},
                    {QStringLiteral("amount"), QString::asprintf("%.2f", sale.amount)},
                    {QStringLiteral("currency"), sale.currencyCode},
                    {QStringLiteral("reference"), sale.reference},
                    {QStringLiteral("paymentMethod"), sale.paymentMethod},
                    {QStringLiteral("status"), sale.status},
                    {QStringLiteral("created"),
                     sale.createdAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))}};
    // The card's EMV data and the sandbox's own bookkeeping stay on the back end.
    static const QStringList recordOnly{
        QStringLiteral("emvTags"), QStringLiteral("reports"), QStringLiteral("reportedTags"),
        QStringLiteral("receiptSentTo"), QStringLiteral("approvedByReport")};
    // Each remaining key of sale.data is copied in, and insert replaces, so a data key such as
    // "status" or "amount" overrides the fixed value set above.
    for (auto it = sale.data.cbegin(); it != sale.data.cend(); ++it)
        if (!recordOnly.contains(it.key()))
            sdk.insert(it.key(), it.value());
    return sdk;
}

// A one-page PDF document with the receipt's lines.
QByteArray receiptDocument(const SandboxSale& sale) {
    // For sale 7 of 12.5 in USD this gives "Recibo 7 - 12.50 USD". toLatin1 turns characters that
    // Latin-1 lacks into '?'.
    const QByteArray text = QStringLiteral("Recibo %1 - %2 %3")
                                .arg(sale.id)
                                .arg(sale.amount, 0, 'f', 2)
                                .arg(sale.currencyCode)
                                .toLatin1();
    // The content stream selects font F1 at 12 points, moves to x 40, y 780 (points from the
    // lower-left corner) and shows the text.
    const QByteArray stream = "BT /F1 12 Tf 40 780 Td (" + text + ") Tj ET";
    // Objects are numbered from 1 by position: catalog 1, pages 2, page 3, content 4, font 5.
    // Every "N 0 R" reference relies on that order, so reordering the list breaks the file. The
    // media box of 595 by 842 points is A4.
    QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(stream.size()) + " >>\nstream\n" + stream +
            "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    QByteArray pdf = "%PDF-1.4\n";
    QList<int> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        // Each offset is taken before its object is appended, so it is the byte where "N 0 obj"
        // starts, as the cross-reference table requires.
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const int xref = pdf.size();
    // The count is objects plus one, because entry 0 is the free-list head. Each entry is exactly
    // 20 bytes. The first object follows the 9-byte "%PDF-1.4\n" header, giving "0000000009 00000
    // n \n".
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (int offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    // /Size repeats the entry count, /Root names object 1, and startxref gives the byte where
    // "xref" begins.
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

} // namespace

// checkSession either returns a refusal, which is passed back unchanged, or fills in user.
SANDBOX_ROUTE("POST", "/developers/api/operations/getOperationInfo.json") {
    SandboxUser* user = nullptr;
    if (auto refusal = state.checkSession(request, &user))
        return *refusal;
    SandboxSale* sale = nullptr;
    // A non-empty externalReference takes precedence; operationId is used only when it is empty.
    const QString reference = request.field(QStringLiteral("externalReference"));
    if (!reference.isEmpty())
        sale = state.saleByReference(*user, reference);
    else
        sale = state.requestedSale(request, *user, QStringLiteral("operationId"));
    if (!sale)
        return SandboxReply::failure(402, QStringLiteral("La operación no existe"),
                                     QStringLiteral("INVALID_OPERATION"));
    // The sale's own keys (a fixture's or a test's) over the ones every sale has; where it
    // stands comes from its batch, voids and refunds.
    QVariantMap info{
        {QStringLiteral("saleId"), sale->id},
        {QStringLiteral("payment"), QVariantMap{{QStringLiteral("method"), sale->paymentMethod}}},
        {QStringLiteral("totalAmount"), sale->amount},
        {QStringLiteral("email"), sale->data.value(QStringLiteral("receiptSentTo"), QString())}};
    // Keys from paymentData replace the base keys of the same name, and standing is inserted last,
    // so its keys win over both.
    info.insert(paymentData(*sale));
    info.insert(state.standing(*sale));
    // payload is copied before "sdk" is added, so the nested copy does not contain itself. The
    // same keys appear both at the top level and under "sdk".
    QVariantMap payload = info;
    payload.insert(QStringLiteral("sdk"), info);
    return SandboxReply::ok(payload);
}

SANDBOX_ROUTE("POST", "/developers/api/invoices/sendInvoice.json") {
    SandboxUser* user = nullptr;
    if (auto refusal = state.checkSession(request, &user))
        return *refusal;
    static const QRegularExpression address(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    const QString email = request.field(QStringLiteral("email"));
    // The address is checked before the sale lookup, so a bad address gets 400 even for an unknown
    // sale.
    if (!address.match(email).hasMatch())
        return SandboxReply::failure(400, QStringLiteral("El correo electrónico no es válido"),
                                     QStringLiteral("INVALID_EMAIL"));
    SandboxSale* sale = state.requestedSale(request, *user, QStringLiteral("saleId"));
    if (!sale)
        return SandboxReply::failure(404, QStringLiteral("La operación no existe"),
                                     QStringLiteral("INVALID_OPERATION"));
    // The address is kept only in the sale's data. paymentData hides this key, and
    // getOperationInfo reports it as "email".
    sale->data.insert(QStringLiteral("receiptSentTo"), email);
    return SandboxReply::ok({{QStringLiteral("message"), QStringLiteral("Recibo enviado")},
                             {QStringLiteral("email"), email}});
}

SANDBOX_ROUTE("POST", "/developers/api/invoices/getToPrint.json") {
    SandboxUser* user = nullptr;
    if (auto refusal = state.checkSession(request, &user))
        return *refusal;
    SandboxSale* sale = state.requestedSale(request, *user, QStringLiteral("saleId"));
    if (!sale)
        return SandboxReply::failure(404, QStringLiteral("La operación no existe"),
                                     QStringLiteral("INVALID_OPERATION"));
    // The body is the raw PDF bytes with their own content type, not the ok envelope.
    return SandboxReply::raw(receiptDocument(*sale), "application/pdf");
}
