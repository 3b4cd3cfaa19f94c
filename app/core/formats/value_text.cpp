/*
 * Converts text values from UTF-8 by explicit length, needing no terminating zero.
 */
#include "core/formats/value_text.h"

QString textOf(const korvan::Value& value) {
  if (!value.isText()) return {};
  const std::string_view text = value.asText();
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
