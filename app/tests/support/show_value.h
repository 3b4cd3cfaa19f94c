#pragma once

#include <cstdio>
#include <string>

#include "korvan/value.h"

// Enough of a printer for failure messages: maps, lists, texts and numbers,
// doubles with all their digits so that a paisa off shows.
inline std::string show(const korvan::Value& value) {
  switch (value.type()) {
    case korvan::Value::Type::Int: return std::to_string(value.asInt());
    case korvan::Value::Type::Double: {
      char text[32];
      std::snprintf(text, sizeof text, "%.17g", value.asDouble());
      return std::string(text) + "d";
    }
    case korvan::Value::Type::Bool: return value.asBool() ? "true" : "false";
    case korvan::Value::Type::Text: return "\"" + std::string(value.asText()) + "\"";
    case korvan::Value::Type::List: {
      std::string text = "[";
      for (const korvan::Value& element : value.asList()) text += show(element) + " ";
      return text + "]";
    }
    case korvan::Value::Type::Map: {
      std::string text = "{";
      for (const auto& entry : value.asMap()) text += std::string(entry.name()) + ": " + show(entry.value) + " ";
      return text + "}";
    }
    default: return std::string(value.typeName());
  }
}
