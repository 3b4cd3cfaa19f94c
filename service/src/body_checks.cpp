/*
 * Parses a request body and reads single members out of it, throwing a RequestError at the first
 * thing that does not fit. parseBody comes first, because the other functions look up their member
 * in the map it returns.
 */
#include "body_checks.h"

#include <cmath>

#include "korvan/json.h"
#include "korvan/errors.h"
#include "request_error.h"

namespace service {
namespace {

std::string quoted(std::string_view key) { return "\"" + std::string(key) + "\""; }

// The result is a view into the caller's text; text made only of blanks gives an empty view.
std::string_view trimmed(std::string_view text) {
  const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

korvan::Value parseBody(std::string_view body, std::size_t maxBytes) {
  // Tested before parsing, so an oversized body costs no parsing work.
  if (body.size() > maxBytes) throw RequestError(Status::PayloadTooLarge, "The request is too large.");
  korvan::Value value;
  try {
    value = korvan::parseJson(body);
  } catch (const korvan::Error&) {
    throw badRequest("The request is not valid JSON.");
  }
  if (!value.isMap()) throw badRequest("The request must be a JSON object.");
  return value;
}

std::string requireText(const korvan::Value& map, std::string_view key, std::size_t maxLength) {
  const korvan::Value member = map[key];
  if (!member.isText()) throw badRequest(quoted(key) + " must be a text.");
  const std::string_view text = trimmed(member.asText());
  if (text.empty()) throw badRequest(quoted(key) + " must not be empty.");
  // The length is taken after trimming, so three characters with blanks around them pass a limit
  // of 3.
  if (text.size() > maxLength) throw badRequest(quoted(key) + " is too long.");
  return std::string(text);
}

std::optional<std::string> optionalText(const korvan::Value& map, std::string_view key, std::size_t maxLength) {
  const korvan::Value member = map[key];
  // Only null and blank text count as absent. A number or a list goes on to requireText and is
  // refused there.
  if (member.isNull() || (member.isText() && trimmed(member.asText()).empty())) return std::nullopt;
  return requireText(map, key, maxLength);
}

std::int64_t requireInt(const korvan::Value& map, std::string_view key, std::int64_t min, std::int64_t max) {
  const korvan::Value member = map[key];
  if (!member.isInt()) throw badRequest(quoted(key) + " must be a whole number.");
  const std::int64_t number = member.asInt();
  if (number < min || number > max) throw badRequest(quoted(key) + " is out of range.");
  return number;
}

korvan::Value requireNumber(const korvan::Value& map, std::string_view key, double min, double max) {
  const korvan::Value member = map[key];
  if (!member.isNumber()) throw badRequest(quoted(key) + " must be a number.");
  // NaN is neither below min nor above max, so without the isfinite test it would pass the range
  // check.
  const double number = member.toDouble();
  if (!std::isfinite(number) || number < min || number > max) throw badRequest(quoted(key) + " is out of range.");
  return member;
}

}  // namespace service
