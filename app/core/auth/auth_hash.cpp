// The stored password forms. Other devices of the shop read and write them
// through sync and backups, so the byte layout must not change.

#include <openssl/crypto.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QString>

#include "core/auth/auth.h"

namespace {

// The count is part of the stored form, but the "v2:" text does not record it. With any other
// number, an owner hash that is already stored would no longer match its own password.
constexpr int strongRounds = 20'000;
// Must stay a multiple of 4, because newSalt sizes its array by dividing by the word size: 16
// bytes make 4 words.
constexpr int saltBytes = 16;

QByteArray bytesOf(std::string_view text) { return QByteArray(text.data(), static_cast<qsizetype>(text.size())); }

// The first step of both stored forms: hash writes this digest as hex, strongHash goes on from it.
// The order salt, "::", password is fixed by the records that already exist.
QByteArray saltedDigest(std::string_view password, std::string_view salt) {
  QCryptographicHash sha(QCryptographicHash::Sha256);
  sha.addData(bytesOf(salt));
  sha.addData(QByteArrayView("::"));
  sha.addData(bytesOf(password));
  return sha.result();
}

std::string textOf(const QByteArray& bytes) { return bytes.toStdString(); }

std::string base64Url(const QByteArray& bytes) { return textOf(bytes.toBase64(QByteArray::Base64UrlEncoding)); }

}  // namespace

std::string Auth::defaultOwnerSalt = ZARNIK_DEFAULT_OWNER_SALT;
std::string Auth::defaultOwnerHash = ZARNIK_DEFAULT_OWNER_HASH;

std::string Auth::hash(std::string_view password, std::string_view salt) {
  return textOf(saltedDigest(password, salt).toHex());
}

std::string Auth::strongHash(std::string_view password, std::string_view salt) {
  const QByteArray saltUtf8 = bytesOf(salt);
  QByteArray digest = saltedDigest(password, salt);
  // Each round takes the raw 32 bytes of the digest before it, not their text form. The loop runs
  // to its end without suspending, so an owner check holds up the event loop for all 20,000
  // rounds.
  for (int round = 0; round < strongRounds; ++round) {
    QCryptographicHash sha(QCryptographicHash::Sha256);
    sha.addData(digest);
    sha.addData(saltUtf8);
    digest = sha.result();
  }
  // 32 bytes give 44 base64 characters, so the text has 47 with its prefix. A user hash has 64, so
  // sameHash turns down a mix of the two forms by length alone.
  return "v2:" + base64Url(digest);
}

std::string Auth::newSalt() {
  // generate() fills whole 32-bit words, each uniform, so every byte is uniform in 0..255.
  quint32 words[saltBytes / sizeof(quint32)];
  QRandomGenerator::system()->generate(std::begin(words), std::end(words));
  return base64Url(QByteArray(reinterpret_cast<const char*>(words), saltBytes));
}

bool Auth::sameHash(std::string_view stored, std::string_view computed) {
  // The forms have fixed lengths, so a length mismatch tells nothing secret.
  if (stored.empty() || stored.size() != computed.size()) return false;
  // Unlike memcmp, this does not stop at the first different byte. It reads the same number of
  // bytes from both texts, which the size check above ensures.
  return CRYPTO_memcmp(stored.data(), computed.data(), stored.size()) == 0;
}

bool Auth::userPasswordOk(const korvan::Value& user, std::string_view password) {
  const korvan::Value salt = user["salt"];
  const korvan::Value stored = user["hash"];
  // An empty "hash" gets past this line and is refused by sameHash.
  if (!salt.isText() || salt.asText().empty() || !stored.isText()) return false;
  return sameHash(stored.asText(), hash(password, salt.asText()));
}

bool Auth::ownerPasswordOk(const korvan::Value& settings, std::string_view password) {
  const korvan::Value ownerHash = settings["ownerHash"];
  if (ownerHash.isText() && !ownerHash.asText().empty()) {
    const korvan::Value salt = settings["ownerSalt"];
    // Once "ownerHash" is set there is no way back to the first password, even when the salt is
    // missing. Both entries must therefore be saved together, as newOwnerPassword in auth.cpp
    // does.
    if (!salt.isText() || salt.asText().empty()) return false;
    return sameHash(ownerHash.asText(), strongHash(password, salt.asText()));
  }
  if (defaultOwnerSalt.empty()) return false;
  return sameHash(defaultOwnerHash, hash(password, defaultOwnerSalt));
}

std::string Auth::ownerHashNow(const korvan::Value& settings) {
  const korvan::Value ownerHash = settings["ownerHash"];
  if (ownerHash.isText() && !ownerHash.asText().empty()) return std::string(ownerHash.asText());
  return defaultOwnerHash;
}

std::int64_t Auth::characterCount(std::string_view text) {
  // UCS-4 has one unit for each code point, so an emoji outside the basic plane counts as 1, not
  // as 2 UTF-16 units or 4 UTF-8 bytes.
  return static_cast<std::int64_t>(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUcs4().size());
}
