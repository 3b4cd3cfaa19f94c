/*
 * Round-trips a message through the codec, then checks what isMessage and decodeMessage refuse and
 * the reason they leave in why.
 */
#include <gtest/gtest.h>

#include <QCborArray>
#include <QCborMap>

#include "bridge/codec.h"

namespace {

TEST(Codec, CarriesEveryKindOfMessageValue) {
  QCborMap map;
  map.insert(QStringLiteral("text"), QStringLiteral("₹ and ü"));
  // This is -(2^53 + 1), which a double cannot hold; a detour through double would round it to
  // -9007199254740992 and fail the comparison.
  map.insert(QStringLiteral("int"), qint64(-9007199254740993));
  map.insert(QStringLiteral("real"), 0.1);
  map.insert(QStringLiteral("yes"), true);
  map.insert(QStringLiteral("none"), QCborValue(nullptr));
  // The explicit length is needed because the first byte is zero; without it the array would end
  // there and be empty.
  map.insert(QStringLiteral("bytes"), QByteArray("\x00\xff\x10", 3));
  map.insert(QStringLiteral("list"), QCborArray{1, QStringLiteral("two"), QCborArray{}});
  const QCborValue value(map);

  const auto decoded = bridge::decodeMessage(bridge::encodeMessage(value));
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(*decoded, value);
  EXPECT_TRUE(decoded->toMap().value(QStringLiteral("int")).isInteger());
  EXPECT_TRUE(decoded->toMap().value(QStringLiteral("real")).isDouble());
}

TEST(Codec, RefusesWhatTheChannelsDoNotCarry) {
  QString why;
  EXPECT_FALSE(bridge::isMessage(QCborValue(QCborValue::Undefined), &why));
  EXPECT_FALSE(bridge::isMessage(QCborValue(QCborKnownTags::DateTimeString, QStringLiteral("2026")), &why));
  QCborMap intKeyed;
  intKeyed.insert(5, QStringLiteral("x"));
  EXPECT_FALSE(bridge::isMessage(intKeyed, &why));
  EXPECT_EQ(why, QStringLiteral("a map key is not a text"));

  QCborValue deep = QCborArray{};
  // Starting from an empty array, kMaxDepth + 1 wraps give kMaxDepth + 2 nested arrays.
  for (int level = 0; level < bridge::kMaxDepth + 1; ++level) deep = QCborArray{deep};
  EXPECT_FALSE(bridge::isMessage(deep, &why));
}

TEST(Codec, RefusesDamagedBytes) {
  QByteArray bytes = bridge::encodeMessage(QCborArray{1, 2, 3});
  QString why;
  EXPECT_FALSE(bridge::decodeMessage(bytes.left(bytes.size() - 1), &why).has_value());
  EXPECT_FALSE(why.isEmpty());
  // The doubled bytes begin with a complete message, so the refusal must come from what follows
  // it.
  EXPECT_FALSE(bridge::decodeMessage(bytes + bytes, &why).has_value());
  EXPECT_EQ(why, QStringLiteral("trailing bytes after the message"));
}

}  // namespace
