/*
 * Stores passwords as PBKDF2-HMAC-SHA256 text of the form "pbkdf2-sha256$iterations$salt$hash",
 * salt and hash in Base64, and checks typed passwords against it. hash() draws a fresh random salt
 * and uses kIterations; matches() parses the stored text with keptPassword and derives again with
 * that text's own salt and count, so entries made under another count still check. Stored text
 * that does not parse never matches.
 */
#include "sandbox/SandboxPassword.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QStringList>
#include <algorithm>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <optional>
#include <stdexcept>

namespace {

constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32; // SHA-256's
const QLatin1String kScheme("pbkdf2-sha256");

struct KeptPassword {
    int iterations = 0;
    QByteArray salt;
    QByteArray hash;
};

std::optional<QByteArray> saltOrHash(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    // AbortOnBase64DecodingErrors makes any character outside Base64 fail instead of being
    // skipped; an empty result is refused as well, so each part carries bytes.
    const auto decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return std::nullopt;
    return decoded.decoded;
}

std::optional<KeptPassword> keptPassword(const QString& kept) {
    const QStringList parts = kept.split(u'$');
    // The digit test turns away signs and spaces that a number conversion could accept, so only
    // plain decimal counts pass; too many digits for an int leave ok false below.
    if (parts.size() != 4 || parts.at(0) != kScheme || parts.at(1).isEmpty() ||
        !std::all_of(parts.at(1).cbegin(), parts.at(1).cend(),
                     [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    bool ok = false;
    const int iterations = parts.at(1).toInt(&ok);
    const std::optional<QByteArray> salt = saltOrHash(parts.at(2));
    const std::optional<QByteArray> hash = saltOrHash(parts.at(3));
    // The iteration ceiling bounds the work one check can cost from stored text; the hash must be
    // exactly SHA-256's 32 bytes, as the comparison in matches reads that many.
    if (!ok || iterations < 1 || iterations > SandboxPassword::kMostIterations || !salt || !hash ||
        hash->size() != kHashBytes)
        return std::nullopt;
    return KeptPassword{iterations, *salt, *hash};
}

QByteArray derivedHash(const QString& typed, const QByteArray& salt, int iterations) {
    const QByteArray text = typed.toUtf8();
    QByteArray out(kHashBytes, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(text.constData(), int(text.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()),
                          int(salt.size()), iterations, EVP_sha256(), kHashBytes,
                          reinterpret_cast<unsigned char*>(out.data())) != 1)
        throw std::runtime_error("PBKDF2-HMAC-SHA256 failed");
    return out;
}

} // namespace

QString SandboxPassword::hash(const QString& typed) {
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSaltBytes) != 1)
        throw std::runtime_error("no random salt for a password");
    return QStringLiteral("%1$%2$%3$%4")
        .arg(kScheme)
        .arg(kIterations)
        .arg(QString::fromLatin1(salt.toBase64()),
             QString::fromLatin1(derivedHash(typed, salt, kIterations).toBase64()));
}

bool SandboxPassword::isHash(const QString& kept) {
    return keptPassword(kept).has_value();
}

bool SandboxPassword::matches(const QString& kept, const QString& typed) {
    const std::optional<KeptPassword> password = keptPassword(kept);
    if (!password)
        return false;
    const QByteArray attempt = derivedHash(typed, password->salt, password->iterations);
    // Both buffers hold kHashBytes: attempt by construction, the stored hash by the size check in
    // keptPassword. CRYPTO_memcmp takes the same time wherever they differ.
    return CRYPTO_memcmp(attempt.constData(), password->hash.constData(), kHashBytes) == 0;
}

bool SandboxPassword::sameText(const QString& a, const QString& b) {
    // Digests of the same size, so neither the lengths nor the first difference show.
    const QByteArray first = QCryptographicHash::hash(a.toUtf8(), QCryptographicHash::Sha256);
    const QByteArray second = QCryptographicHash::hash(b.toUtf8(), QCryptographicHash::Sha256);
    return CRYPTO_memcmp(first.constData(), second.constData(), size_t(first.size())) == 0;
}
