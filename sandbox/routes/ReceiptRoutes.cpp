// The receipt step and the signature upload: countries, the merchant's buyers, saving a buyer
// with a sale (which e-mails its receipt), the recharge voucher by e-mail and the signature
// picture of a sale. What they receive is kept on the sale they name ("buyer", "receiptEmail",
// "signature") so tests and the demo can read it back.

#include "sandbox/routes/EndpointRoutes.h"
#include "sandbox/routes/ImageRoutes.h"

#include <QImage>
#include <cstdio>

using namespace EndpointRoutes;

namespace {

// Joins the names with one space, so "Juan Pablo" and "Rios" give "Juan Pablo Rios". The empty
// "buyerImageUrl" means no picture is offered for these buyers.
QVariantMap fixtureBuyer(int id, const char* first, const char* last, const char* email) {
    const QString firstName = QString::fromUtf8(first);
    const QString lastName = QString::fromUtf8(last);
    return {{"buyerId", id},
            {"firstName", firstName},
            {"lastName", lastName},
            {"fullName", firstName + QLatin1Char(' ') + lastName},
            {"email", QString::fromUtf8(email)},
            {"buyerImageUrl", ""}};
}

// Three fixed buyers, 501 to 503, listed for every merchant. 502 has an empty e-mail and a
// lower-case first name.
QVariantList fixtureBuyers() {
    return {fixtureBuyer(501, "Juan Pablo", "Rios", "jp@correo.com"),
            fixtureBuyer(502, "ana", "Zapata", ""),
            fixtureBuyer(503, "Bruno", "Diaz", "bd@correo.com")};
}

// One line on the sandbox's error output for each record a demo run reads back.
void record(const QString& line) {
    // `qPrintable` converts to the local 8-bit encoding, so characters outside it may be lost in
    // the record.
    std::fprintf(stderr, "sandbox record: %s\n", qPrintable(line));
}

// Where a saved buyer's picture is served.
QString pictureUrl(const SandboxRequest& request, qint64 buyerId) {
    // For buyer 7 the name is "buyers/7.png". The GET route below takes the id back out of that
    // last path segment.
    return ImageRoutes::pictureAddress(request, QStringLiteral("buyers/%1.png").arg(buyerId));
}

// Runs once during static initialization to register every route of this file. The bool exists
// only to force that call.
const bool receiptRoutesRegistered = [] {
    // Any session caller gets the same three countries.
    add("POST", "/buyers/getCountries.json", Caller::Session, {},
        okWith(
            {{"data",
              QVariantList{
                  QVariantMap{
                      {"countryId", 1}, {"countryCode", "AR"}, {"countryName", "Argentina"}},
                  QVariantMap{{"countryId", 2}, {"countryCode", "MX"}, {"countryName", "México"}},
                  QVariantMap{
                      {"countryId", 3}, {"countryCode", "CL"}, {"countryName", "Chile"}}}}}));

    // The sample buyers, then those saved with the caller's merchant's sales.
    add("POST", "/buyers/getBuyers.json", Caller::Session, {},
        [](const SandboxRequest& request, SandboxState& state, SandboxUser* user) {
            // Sample buyers come first, then saved ones in the order of the sales.
            QVariantList buyers = fixtureBuyers();
            // A buyer saved on several sales appears once for each of them; duplicates are not
            // merged.
            for (const SandboxSale& sale : state.sales())
                if (sale.merchantId == user->merchantId && sale.data.contains("buyer"))
                    buyers.append(sale.data.value("buyer"));
            // Compares ids as text: "501" matches, "0501" does not. An empty or absent field keeps
            // the whole list.
            const QString only = request.field(QStringLiteral("buyerId"));
            if (!only.isEmpty()) {
                QVariantList one;
                for (const QVariant& buyer : buyers)
                    if (buyer.toMap().value("buyerId").toString() == only)
                        one.append(buyer);
                buyers = one;
            }
            return SandboxReply::ok({{"data", buyers}});
        });

    add("POST", "/buyers/saveBuyer.json", Caller::Session,
        {"buyerId", "email", "fullName", "saleId"},
        [](const SandboxRequest& request, SandboxState& state, SandboxUser* user) {
            const QString sentId = request.field(QStringLiteral("buyerId"));
            // An empty id or "0" asks for a new buyer with a fresh id. Any other text goes through
            // `toLongLong`, so non-numeric text becomes 0.
            const qint64 buyerId = sentId.isEmpty() || sentId == QLatin1String("0")
                                       ? state.nextId()
                                       : sentId.toLongLong();
            QVariantMap buyer;
            // Every field but "token" and "userId" is kept as text, so "saleId" and "email" stay
            // in the stored buyer too.
            for (const QString& name : request.fieldNames())
                if (name != QLatin1String("token") && name != QLatin1String("userId"))
                    buyer.insert(name, request.field(name));
            // Replaces the sent text id with the numeric one chosen above.
            buyer.insert("buyerId", buyerId);
            QString imageUrl;
            // Only a present, non-empty file gives a picture. Otherwise "buyerImageUrl" stays
            // empty and the image route answers 404 for this buyer.
            if (const SandboxFile* picture = request.file(QStringLiteral("buyerImage"));
                picture && !picture->content.isEmpty()) {
                imageUrl = pictureUrl(request, buyerId);
                // As text, so the state file keeps it whole.
                buyer.insert("pictureBase64", QString::fromLatin1(picture->content.toBase64()));
            }
            buyer.insert("buyerImageUrl", imageUrl);
            // If the caller's merchant has no sale with that "saleId", the buyer is stored
            // nowhere. The reply is still a success with the id, but `getBuyers` will not list it.
            if (SandboxSale* sale = state.requestedSale(request, *user, QStringLiteral("saleId"))) {
                sale->data.insert("buyer", buyer);
                // A later save on the same sale replaces both the buyer and the receipt address.
                sale->data.insert("receiptEmail", request.field(QStringLiteral("email")));
                record(QStringLiteral("receipt e-mail %1 for sale %2")
                           .arg(request.field(QStringLiteral("email")))
                           .arg(sale->id));
            }
            return SandboxReply::ok({{"buyerId", buyerId}, {"buyerImageUrl", imageUrl}});
        });

    SandboxRoutes::add(
        QStringLiteral("GET"), QStringLiteral("/images/buyers/*"),
        [](const SandboxRequest& request, SandboxState& state) {
            // "/images/buyers/12.png" gives "12.png" and then the id "12".
            const QString name = request.path.section(QLatin1Char('/'), -1);
            const QString id = name.section(QLatin1Char('.'), 0, 0);
            // Returns the first sale whose buyer matches. The stored numeric id is compared as
            // text.
            for (const SandboxSale& sale : state.sales()) {
                const QVariantMap buyer = sale.data.value("buyer").toMap();
                // The decoded bytes are served as PNG without checking their format.
                if (buyer.value("buyerId").toString() == id && buyer.contains("pictureBase64"))
                    return SandboxReply::raw(
                        QByteArray::fromBase64(buyer.value("pictureBase64").toString().toLatin1()),
                        "image/png");
            }
            return SandboxReply::failure(404, QStringLiteral("Imagen no encontrada"),
                                         QStringLiteral("NOT_FOUND"), 404);
        });

    // The voucher of a recharge the caller's merchant made.
    add("POST", "/vouchers", Caller::Session, {"email", "refillId"},
        [](const SandboxRequest& request, SandboxState& state, SandboxUser* user) {
            // Required-field listing alone does not reject an empty value, hence this check.
            const QString refillId = request.field(QStringLiteral("refillId"));
            if (refillId.isEmpty())
                return missingField(QStringLiteral("refillId"));
            bool found = false;
            // Every sale of the merchant carrying this "refillId" gets the address and a record,
            // not only the first one.
            for (SandboxSale& sale : state.sales()) {
                if (sale.merchantId != user->merchantId ||
                    sale.data.value("refillId").toString() != refillId)
                    continue;
                found = true;
                sale.data.insert("receiptEmail", request.field(QStringLiteral("email")));
                record(QStringLiteral("voucher e-mail %1 for sale %2")
                           .arg(request.field(QStringLiteral("email")))
                           .arg(sale.id));
            }
            // The refill is unknown when no sale of the caller's merchant carries it.
            if (!found)
                return SandboxReply::failure(404, QStringLiteral("La recarga no existe"),
                                             QStringLiteral("REFILL_NOT_FOUND"));
            return SandboxReply::ok();
        });

    add("POST", "/payments/saveSignatureImage.json", Caller::Session, {},
        [](const SandboxRequest& request, SandboxState& state, SandboxUser* user) {
            const SandboxFile* picture = request.file(QStringLiteral("signatureImage"));
            // Refuses a blank "saleId", a missing or empty file, or bytes that do not decode as
            // PNG.
            if (request.field(QStringLiteral("saleId")).trimmed().isEmpty() || !picture ||
                picture->content.isEmpty() || QImage::fromData(picture->content, "PNG").isNull())
                return SandboxReply::failure(400, QStringLiteral("Firma inválida"),
                                             QStringLiteral("INVALID_SIGNATURE"));
            // Decoded again because the check above kept no image.
            const QImage image = QImage::fromData(picture->content, "PNG");
            // An unknown sale still gets a success reply; nothing is stored.
            if (SandboxSale* sale = state.requestedSale(request, *user, QStringLiteral("saleId"))) {
                // Only the size and byte count are kept, not the picture itself.
                sale->data.insert("signature", QVariantMap{{"width", image.width()},
                                                           {"height", image.height()},
                                                           {"bytes", picture->content.size()}});
                record(QStringLiteral("signature for sale %1, PNG %2 bytes (%3 x %4)")
                           .arg(sale->id)
                           .arg(picture->content.size())
                           .arg(image.width())
                           .arg(image.height()));
            }
            return SandboxReply::ok();
        });
    return true;
}();

} // namespace
