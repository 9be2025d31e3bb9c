#pragma once

#include <QString>

// Passwords as a back end keeps them: never the text typed, but
// "pbkdf2-sha256$<iterations>$<salt>$<hash>", PBKDF2-HMAC-SHA256 over the text's UTF-8 with a
// random salt of its own, salt and hash in base64.
namespace SandboxPassword {

constexpr int kIterations = 100000;
// The most iterations a kept text may ask for: a check of one stays a fraction of a second.
constexpr int kMostIterations = 10000000;

// The text to keep for `typed`, with a new random salt. Throws std::runtime_error when OpenSSL
// cannot make one.
QString hash(const QString& typed);
// Whether `kept` is a text hash() makes (within kMostIterations).
bool isHash(const QString& kept);
// Whether `typed` is the password `kept` holds; the hashes are compared in constant time. False
// for a `kept` that is no hash.
bool matches(const QString& kept, const QString& typed);
// Whether two texts are the same, compared in a time that does not tell where they differ.
bool sameText(const QString& a, const QString& b);

} // namespace SandboxPassword
