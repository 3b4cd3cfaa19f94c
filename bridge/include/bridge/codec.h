#pragma once

#include <QByteArray>
#include <QCborValue>
#include <QString>
#include <optional>

namespace bridge {

// The message codec of every channel: Qt's CBOR restricted to maps with text
// keys, lists, texts, integers, doubles, truth values, null and byte arrays.
// Messages are always encoded and decoded on their way, so the two sides never
// share memory.

// True when value holds only the kinds above, nested at most kMaxDepth deep.
// On false, *why (when given) says what is not allowed.
inline constexpr int kMaxDepth = 64;
bool isMessage(const QCborValue& value, QString* why = nullptr);

// The CBOR bytes of a value that isMessage accepts.
QByteArray encodeMessage(const QCborValue& value);

// The value of CBOR bytes, or nothing when the bytes are not one well-formed
// message (trailing bytes, unsupported kinds, too deep); *why says which.
std::optional<QCborValue> decodeMessage(const QByteArray& bytes, QString* why = nullptr);

}  // namespace bridge
