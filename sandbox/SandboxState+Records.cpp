// The records a request may change (sales, refunds, batches, the next id, and the merchants and
// users of sign-ups) as JSON, so a sandbox can keep them across runs.

#include "sandbox/SandboxState.h"

#include "sandbox/SandboxPassword.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// An invalid date is written as JSON null; RecordReader::date reads null back as an invalid date
// without failing, so an unset date survives a save and load unchanged.
QJsonValue dateValue(const QDateTime& date) {
    return date.isValid() ? QJsonValue(date.toString(Qt::ISODateWithMs)) : QJsonValue();
}

// Reads the members of one record, noting the first that is missing or of the wrong type.
class RecordReader {
public:
    // Every reader of one file shares the same error string: fail keeps only the first message,
    // prefixed with what (for example "sales[3]"). After a failure, reads still run and return 0
    // or empty values, so callers must check the error rather than the values.
    RecordReader(const QJsonObject& object, QString what, QString* error)
        : object_(object)
        , what_(std::move(what))
        , error_(error) {}

    // A whole number, at least `least`.
    qint64 whole(const char* key, qint64 least = 1) {
        // A missing key or a non-number gives toInteger's default of -1. That value is below any
        // least of 0 or more, so an absent member fails even when 0 is allowed.
        const QJsonValue value = object_.value(QLatin1String(key));
        const qint64 number = value.toInteger(-1);
        // The double comparison rejects fractions: 2.5 does not convert to a whole number, and a
        // value that is whole but not held exactly as a qint64 fails too. The message says
        // "positive" only when least is above zero.
        if (!value.isDouble() || number < least || double(number) != value.toDouble()) {
            fail(key, least > 0 ? "a positive whole number" : "a whole number");
            return 0;
        }
        return number;
    }
    double number(const char* key) {
        const QJsonValue value = object_.value(QLatin1String(key));
        // Only finite doubles are accepted; a missing key is not a double and fails here.
        if (!value.isDouble() || !std::isfinite(value.toDouble()))
            return fail(key, "a number"), 0;
        return value.toDouble();
    }
    // A number the sandbox takes as an amount (SandboxMoney): above zero and kept exactly; or 0,
    // for a record of no amount.
    double amount(const char* key, bool noneMayBe = false) {
        const double value = number(key);
        // The amount check is skipped once any error is already set, so the first message stays
        // the reported one. With noneMayBe set, exactly 0 passes; every other value must be
        // accepted by SandboxMoney::takenCents.
        if (error_->isEmpty() && !(noneMayBe && value == 0) && !SandboxMoney::takenCents(value))
            fail(key, "an amount above zero kept exactly (whole cents, up to 70368744177664.00)");
        return value;
    }
    bool has(const char* key) const { return object_.contains(QLatin1String(key)); }
    bool flag(const char* key) {
        const QJsonValue value = object_.value(QLatin1String(key));
        if (!value.isBool())
            return fail(key, "true or false"), false;
        return value.toBool();
    }
    QString text(const char* key) {
        const QJsonValue value = object_.value(QLatin1String(key));
        // An absent or null text reads as an empty string without failing, so text members are
        // optional; only a present non-string value is an error.
        if (value.isUndefined() || value.isNull())
            return {};
        if (!value.isString())
            return fail(key, "a text"), QString();
        return value.toString();
    }
    QDateTime date(const char* key) {
        const QString value = text(key);
        const QDateTime date = QDateTime::fromString(value, Qt::ISODateWithMs);
        // An empty or missing date yields an invalid QDateTime without failing; only non-empty
        // text that does not parse as an ISO date with milliseconds fails.
        if (!value.isEmpty() && !date.isValid())
            fail(key, "a date");
        return date;
    }
    QVariantMap data(const char* key = "data") {
        const QJsonValue value = object_.value(QLatin1String(key));
        // Only an absent member reads as an empty map. A present null is not an object and fails.
        if (value.isUndefined())
            return {};
        if (!value.isObject())
            return fail(key, "an object"), QVariantMap();
        return value.toObject().toVariantMap();
    }

    // This is the public form, used for checks that span members (duplicate ids, unknown
    // merchants). Like the keyed form, it never replaces an earlier message.
    void fail(const QString& text) {
        if (error_->isEmpty())
            *error_ = QStringLiteral("%1: %2").arg(what_, text);
    }

private:
    void fail(const char* key, const char* expected) {
        fail(QStringLiteral("\"%1\" is not %2").arg(QLatin1String(key), QLatin1String(expected)));
    }

    QJsonObject object_;
    QString what_;
    QString* error_;
};

// The objects of a list member; false (with the error) when it is not a list of objects. An
// optional member may be absent (no objects).
bool objectsOf(const QJsonObject& root, const char* key, QList<QJsonObject>& objects,
               QString* error, bool optional = false) {
    // An optional list may be absent, but if present it must still be an array. A required list
    // that is absent fails as "not a list".
    const QJsonValue value = root.value(QLatin1String(key));
    if (optional && value.isUndefined())
        return true;
    if (!value.isArray()) {
        *error = QStringLiteral("\"%1\" is not a list").arg(QLatin1String(key));
        return false;
    }
    const QJsonArray array = value.toArray();
    // Objects found before a bad element stay appended. The caller ignores them because the error
    // is set, and each element is checked so the message can give its index.
    for (qsizetype i = 0; i < array.size(); ++i) {
        if (!array.at(i).isObject()) {
            *error = QStringLiteral("%1[%2] is not an object").arg(QLatin1String(key)).arg(i);
            return false;
        }
        objects << array.at(i).toObject();
    }
    return true;
}

// The refunds a sale's own record holds, in cents (unkeptAmount has checked them).
qint64 recorded(const SandboxSale& sale) {
    qint64 total = 0;
    // The sum covers each entry of the sale's data "refunds" list, using its totalAmount in cents.
    // An entry takenCents does not accept adds 0.
    for (const QVariant& refund : sale.data.value(QStringLiteral("refunds")).toList())
        total += SandboxMoney::takenCents(refund.toMap().value(QStringLiteral("totalAmount")))
                     .value_or(0);
    return total;
}

} // namespace

// Only signed-up merchants and users are written. The fixture's own ones are left out because
// loadRecords takes them from the state as it already stands. Every sale, refund and batch is
// written, with nextId.
QByteArray SandboxState::recordsJson() const {
    QJsonArray merchants;
    for (const SandboxMerchant& merchant : merchants_)
        if (merchant.signedUp)
            merchants << QJsonObject{
                {QStringLiteral("id"), merchant.id},
                {QStringLiteral("name"), merchant.name},
                {QStringLiteral("settings"), QJsonObject::fromVariantMap(merchant.settings)}};
    QJsonArray users;
    for (const SandboxUser& user : users_)
        if (user.signedUp)
            users << QJsonObject{
                {QStringLiteral("userId"), user.userId},
                {QStringLiteral("merchantId"), user.merchantId},
                {QStringLiteral("email"), user.email},
                {QStringLiteral("passwordHash"), user.passwordHash},
                {QStringLiteral("pin"), user.pin},
                {QStringLiteral("profile"), QJsonObject::fromVariantMap(user.profile)}};
    QJsonArray sales;
    for (const SandboxSale& sale : sales_)
        sales << QJsonObject{{QStringLiteral("id"), sale.id},
                             {QStringLiteral("merchantId"), sale.merchantId},
                             {QStringLiteral("userId"), sale.userId},
                             {QStringLiteral("batchId"), sale.batchId},
                             {QStringLiteral("amount"), sale.amount},
                             {QStringLiteral("currencyCode"), sale.currencyCode},
                             {QStringLiteral("reference"), sale.reference},
                             {QStringLiteral("paymentMethod"), sale.paymentMethod},
                             {QStringLiteral("status"), sale.status},
                             {QStringLiteral("createdAt"), dateValue(sale.createdAt)},
                             {QStringLiteral("data"), QJsonObject::fromVariantMap(sale.data)}};
    QJsonArray refunds;
    for (const SandboxRefund& refund : refunds_)
        refunds << QJsonObject{{QStringLiteral("id"), refund.id},
                               {QStringLiteral("saleId"), refund.saleId},
                               {QStringLiteral("amount"), refund.amount},
                               {QStringLiteral("isVoid"), refund.isVoid},
                               {QStringLiteral("status"), refund.status},
                               {QStringLiteral("createdAt"), dateValue(refund.createdAt)},
                               {QStringLiteral("approvedAt"), dateValue(refund.approvedAt)},
                               {QStringLiteral("data"), QJsonObject::fromVariantMap(refund.data)}};
    QJsonArray batches;
    for (const SandboxBatch& batch : batches_)
        batches << QJsonObject{{QStringLiteral("id"), batch.id},
                               {QStringLiteral("merchantId"), batch.merchantId},
                               {QStringLiteral("currencyCode"), batch.currencyCode},
                               {QStringLiteral("open"), batch.open},
                               {QStringLiteral("openedAt"), dateValue(batch.openedAt)},
                               {QStringLiteral("closedAt"), dateValue(batch.closedAt)}};
    const QJsonObject root{
        {QStringLiteral("nextId"), nextId_},  {QStringLiteral("merchants"), merchants},
        {QStringLiteral("users"), users},     {QStringLiteral("sales"), sales},
        {QStringLiteral("refunds"), refunds}, {QStringLiteral("batches"), batches}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// Everything is parsed into locals and checked in dependency order: merchants, users, batches,
// sales, then refunds, each checked against ids read before it. The state changes only when no
// problem was found. cleaned reports whether the records now differ from the file (plain passwords
// hashed, card secrets dropped, batches moved or split), which tells the caller the file should be
// written again.
bool SandboxState::loadRecords(const QByteArray& json, QString* error, bool* cleaned) {
    QString problem;
    bool dropped = false;
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    // Once this problem is set, every later step is skipped by its problem.isEmpty() check.
    // doc.object() then gives an empty object, which is harmless.
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        problem = parseError.error != QJsonParseError::NoError
                      ? QStringLiteral("not JSON: %1 at byte %2")
                            .arg(parseError.errorString())
                            .arg(parseError.offset)
                      : QStringLiteral("not a JSON object");
    }
    const QJsonObject root = doc.object();
    QList<QJsonObject> merchantObjects, userObjects, saleObjects, refundObjects, batchObjects;
    for (const auto& [key, objects] :
         {std::pair{"sales", &saleObjects}, std::pair{"refunds", &refundObjects},
          std::pair{"batches", &batchObjects}})
        if (problem.isEmpty())
            objectsOf(root, key, *objects, &problem);
    // Files written before sign-ups were kept have no merchants or users.
    for (const auto& [key, objects] :
         {std::pair{"merchants", &merchantObjects}, std::pair{"users", &userObjects}})
        if (problem.isEmpty())
            objectsOf(root, key, *objects, &problem, true);
    // nextId must be at least 1. unique then raises it past every id read, so a file with nextId 5
    // and a sale 9 loads with nextId 10.
    qint64 nextId = 0;
    if (problem.isEmpty())
        nextId = RecordReader(root, QStringLiteral("the file"), &problem).whole("nextId");

    // Ids are unique within each list; the next id comes after all of them.
    QSet<qint64> merchantIds, userIds, saleIds, refundIds, batchIds;
    QHash<qint64, qint64> batchMerchants;
    // Ids are unique per list only: a sale and a refund may share an id. A duplicate fails, but it
    // is still added and still raises nextId, which has no effect once loading fails.
    auto unique = [&nextId](RecordReader& reader, QSet<qint64>& ids, qint64 id) {
        if (ids.contains(id))
            reader.fail(QStringLiteral("id %1 is used twice").arg(id));
        ids << id;
        nextId = std::max(nextId, id + 1);
    };
    // False, with the reader failed, when the record names a merchant there is none of.
    auto knownMerchant = [&merchantIds, &problem](RecordReader& reader, qint64 merchantId) {
        // The lambda returns false when any problem already exists, not only an unknown merchant,
        // so callers skip the checks that follow it.
        if (problem.isEmpty() && !merchantIds.contains(merchantId))
            reader.fail(QStringLiteral("unknown merchant %1").arg(merchantId));
        return problem.isEmpty();
    };
    // The fixture's merchants and users, then those of sign-ups.
    QList<SandboxMerchant> merchants;
    // The fixture's merchants and users come from the current state, which must already hold the
    // fixture. Signed-up ones already in the state are replaced by those of the file.
    for (const SandboxMerchant& merchant : merchants_)
        if (!merchant.signedUp) {
            merchants << merchant;
            merchantIds << merchant.id;
        }
    QList<SandboxUser> users;
    for (const SandboxUser& user : users_)
        if (!user.signedUp) {
            users << user;
            userIds << user.userId;
        }
    // Each loop stops at the first problem, so the error names the first bad record in this order.
    for (qsizetype i = 0; problem.isEmpty() && i < merchantObjects.size(); ++i) {
        RecordReader reader(merchantObjects.at(i), QStringLiteral("merchants[%1]").arg(i),
                            &problem);
        SandboxMerchant merchant;
        merchant.id = reader.whole("id");
        merchant.name = reader.text("name");
        merchant.settings = reader.data("settings");
        merchant.signedUp = true;
        unique(reader, merchantIds, merchant.id);
        merchants << merchant;
    }
    for (qsizetype i = 0; problem.isEmpty() && i < userObjects.size(); ++i) {
        RecordReader reader(userObjects.at(i), QStringLiteral("users[%1]").arg(i), &problem);
        SandboxUser user;
        user.userId = reader.whole("userId");
        user.merchantId = reader.whole("merchantId");
        user.email = reader.text("email");
        // Files of earlier runs kept the password as typed ("password"): it is read hashed.
        if (reader.has("passwordHash")) {
            user.passwordHash = reader.text("passwordHash");
            // Empty: none was set, as for a user a test adds.
            if (problem.isEmpty() && !user.passwordHash.isEmpty() &&
                !SandboxPassword::isHash(user.passwordHash))
                reader.fail(QStringLiteral("\"passwordHash\" is not a password hash "
                                           "(pbkdf2-sha256$iterations$salt$hash)"));
            // When both a hash and a plain password are present, the hash is kept and the plain
            // one dropped, which counts as a cleanup.
            dropped = dropped || reader.has("password");
        } else if (const QString typed = reader.text("password"); problem.isEmpty()) {
            try {
                user.setPassword(typed);
            } catch (const std::exception& e) {
                reader.fail(QString::fromUtf8(e.what()));
            }
            dropped = true;
        }
        user.pin = reader.text("pin");
        user.profile = reader.data("profile");
        user.signedUp = true;
        unique(reader, userIds, user.userId);
        const bool emailTaken =
            std::any_of(users.cbegin(), users.cend(), [&](const SandboxUser& other) {
                return other.email.compare(user.email, Qt::CaseInsensitive) == 0;
            });
        // The e-mail is checked only after the merchant is known, so an unknown merchant is the
        // error reported.
        if (knownMerchant(reader, user.merchantId) && (user.email.isEmpty() || emailTaken))
            reader.fail(
                QStringLiteral("the e-mail \"%1\" is empty or another user's").arg(user.email));
        users << user;
    }
    QList<SandboxBatch> batches;
    for (qsizetype i = 0; problem.isEmpty() && i < batchObjects.size(); ++i) {
        RecordReader reader(batchObjects.at(i), QStringLiteral("batches[%1]").arg(i), &problem);
        SandboxBatch batch;
        batch.id = reader.whole("id");
        // A least of 0 lets the whole-number check accept 0, but knownMerchant still requires that
        // id among the merchants.
        batch.merchantId = reader.whole("merchantId", 0);
        batch.currencyCode = reader.text("currencyCode"); // none in an earlier run's file
        batch.open = reader.flag("open");
        batch.openedAt = reader.date("openedAt");
        batch.closedAt = reader.date("closedAt");
        unique(reader, batchIds, batch.id);
        knownMerchant(reader, batch.merchantId);
        // This map of each batch's merchant is used below to refuse a sale whose batch belongs to
        // another merchant.
        batchMerchants.insert(batch.id, batch.merchantId);
        batches << batch;
    }
    QList<SandboxSale> sales;
    QHash<qint64, qint64> remaining; // what is left to refund of each sale, in cents
    for (qsizetype i = 0; problem.isEmpty() && i < saleObjects.size(); ++i) {
        RecordReader reader(saleObjects.at(i), QStringLiteral("sales[%1]").arg(i), &problem);
        SandboxSale sale;
        sale.id = reader.whole("id");
        sale.merchantId = reader.whole("merchantId", 0);
        sale.userId = reader.whole("userId", 0);
        sale.paymentMethod = reader.text("paymentMethod");
        // A shop order is in no batch; files of earlier runs put it in one.
        const bool order = isShopOrder(sale);
        sale.batchId = reader.whole("batchId", order ? 0 : 1);
        sale.amount = reader.amount("amount", order);
        sale.currencyCode = reader.text("currencyCode");
        sale.reference = reader.text("reference");
        sale.status = reader.text("status");
        sale.createdAt = reader.date("createdAt");
        sale.data = reader.data();
        // unkeptAmount's message is used only when no earlier problem exists.
        if (const std::optional<QString> unkept = unkeptAmount(sale); unkept && problem.isEmpty())
            reader.fail(*unkept);
        // dropCardSecrets is placed before || so it runs on every sale, even after an earlier
        // drop; the reverse order would short-circuit and skip it.
        dropped = dropCardSecrets(sale.data) || dropped;
        unique(reader, saleIds, sale.id);
        if (problem.isEmpty())
            remaining.insert(sale.id, SandboxMoney::centsOfKept(sale.amount) - recorded(sale));
        if (order) {
            // A shop order read with a batch is moved out of it, and the move counts as a cleanup
            // so the file is rewritten.
            dropped = dropped || sale.batchId != 0;
            sale.batchId = 0;
        } else if (knownMerchant(reader, sale.merchantId)) {
            // A batched sale needs an existing batch owned by the sale's merchant. These checks
            // run only while knownMerchant found no problem.
            if (!batchIds.contains(sale.batchId))
                reader.fail(QStringLiteral("unknown batch %1").arg(sale.batchId));
            else if (batchMerchants.value(sale.batchId) != sale.merchantId)
                reader.fail(QStringLiteral("batch %1 is another merchant's").arg(sale.batchId));
        }
        sales << sale;
    }
    QList<SandboxRefund> refunds;
    for (qsizetype i = 0; problem.isEmpty() && i < refundObjects.size(); ++i) {
        RecordReader reader(refundObjects.at(i), QStringLiteral("refunds[%1]").arg(i), &problem);
        SandboxRefund refund;
        refund.id = reader.whole("id");
        refund.saleId = reader.whole("saleId");
        refund.amount = reader.amount("amount");
        refund.isVoid = reader.flag("isVoid");
        // Files of earlier runs kept only refunds that gave back at once: approved when made.
        if (reader.has("status")) {
            refund.status = reader.text("status");
            if (problem.isEmpty() &&
                !QStringList{"pending", "approved", "reversed"}.contains(refund.status))
                reader.fail(QStringLiteral("\"status\" is not pending, approved or reversed"));
        }
        refund.createdAt = reader.date("createdAt");
        refund.approvedAt = reader.date("approvedAt");
        // An approved refund with no approvedAt takes createdAt as its approval time.
        if (refund.status == QLatin1String("approved") && !refund.approvedAt.isValid())
            refund.approvedAt = refund.createdAt;
        refund.data = reader.data();
        unique(reader, refundIds, refund.id);
        // Refunds are read after sales, so saleIds is complete here.
        if (problem.isEmpty() && !saleIds.contains(refund.saleId))
            reader.fail(QStringLiteral("unknown sale %1").arg(refund.saleId));
        // Approved refunds give back at most what was sold; a void gives back the whole sale.
        qint64& left = remaining[refund.saleId];
        if (problem.isEmpty() && !refund.isVoid && refund.status == QLatin1String("approved") &&
            (left -= SandboxMoney::centsOfKept(refund.amount)) < 0)
            reader.fail(QStringLiteral("\"amount\" %1 gives back more than remains of sale %2")
                            .arg(refund.amount, 0, 'f', 2)
                            .arg(refund.saleId));
        refunds << refund;
    }
    // On failure the state is left as it was and error is optional. The message names the first
    // bad member, for example "sales[2]: \"amount\" is not a number".
    if (!problem.isEmpty()) {
        if (error)
            *error = problem;
        return false;
    }
    // Every list is committed together, so the state never holds records from two different files.
    merchants_ = merchants;
    users_ = users;
    sales_ = sales;
    refunds_ = refunds;
    batches_ = batches;
    nextId_ = nextId;
    // Earlier sandboxes kept a fixture's sales written closed in the open batch.
    QStringList settled;
    // These repairs run on the committed records because settleWrittenClosed may change a sale's
    // batch. Each repaired sale is listed as "id in batch" in the warning.
    for (SandboxSale& sale : sales_)
        if (settleWrittenClosed(sale))
            settled << QStringLiteral("%1 in %2").arg(sale.id).arg(sale.batchId);
    if (!settled.isEmpty()) {
        qWarning("Sandbox: the records kept sales written closed in an open batch; each now has "
                 "a closed batch of its own: %s",
                 qPrintable(settled.join(QStringLiteral(", "))));
        dropped = true;
    }
    // Earlier sandboxes kept each merchant's sales in one open batch, whatever their currency.
    if (const QStringList parted = partCurrencies(); !parted.isEmpty()) {
        qWarning("Sandbox: the records kept sales of two currencies in one batch; each currency's "
                 "now have a batch of their own: %s",
                 qPrintable(parted.join(QStringLiteral(", "))));
        dropped = true;
    }
    // cleaned is set only on success, and it is true when any conversion, dropped secret or batch
    // repair took place.
    if (cleaned)
        *cleaned = dropped;
    return true;
}
