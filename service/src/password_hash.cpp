/*
 * Turns a password into one text that carries the iteration count and salt beside the digest, and
 * checks a password against such a text. Both directions run the same derivation. Checking takes
 * the count and salt from the stored text, so a changed kIterations affects new hashes only.
 */
#include "password_hash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QByteArray>
#include <QList>
#include <stdexcept>

namespace service {
namespace {

// About 80 ms on the machine this was tuned on: slow for a guesser, and a
// correct password is checked slowly only once per run (the bearer cache).
constexpr int kIterations = 300000;
constexpr int kSaltBytes = 16;
// Changing this makes verifyPassword refuse the digests already stored, as their length no longer
// matches.
constexpr int kDigestBytes = 32;

QByteArray derive(std::string_view password, const QByteArray& salt, int iterations) {
  QByteArray digest(kDigestBytes, '\0');
  const int ok = PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                                   reinterpret_cast<const unsigned char*>(salt.constData()),
                                   static_cast<int>(salt.size()), iterations, EVP_sha256(), kDigestBytes,
                                   reinterpret_cast<unsigned char*>(digest.data()));
  if (ok != 1) throw std::runtime_error("PBKDF2 failed");
  return digest;
}

}  // namespace

std::string hashPassword(std::string_view password) {
  QByteArray salt(kSaltBytes, '\0');
  // A fresh salt per call gives the same password a different stored text each time.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSaltBytes) != 1)
    throw std::runtime_error("no secure random bytes");
  const QByteArray digest = derive(password, salt, kIterations);
  return "pbkdf2-sha256$" + std::to_string(kIterations) + "$" + salt.toBase64().toStdString() + "$" +
         digest.toBase64().toStdString();
}

bool verifyPassword(std::string_view password, std::string_view stored) {
  const QList<QByteArray> parts = QByteArray(stored.data(), static_cast<qsizetype>(stored.size())).split('$');
  // Base64 never contains '$', so a well-formed text splits into exactly four parts.
  if (parts.size() != 4 || parts[0] != "pbkdf2-sha256") return false;
  bool numberOk = false;
  const int iterations = parts[1].toInt(&numberOk);
  if (!numberOk || iterations < 1) return false;
  const QByteArray salt = QByteArray::fromBase64(parts[2]);
  const QByteArray want = QByteArray::fromBase64(parts[3]);
  // CRYPTO_memcmp reads kDigestBytes from both buffers, so a shorter digest has to be turned away
  // first.
  if (want.size() != kDigestBytes) return false;
  const QByteArray have = derive(password, salt, iterations);
  return CRYPTO_memcmp(have.constData(), want.constData(), kDigestBytes) == 0;
}

}  // namespace service
