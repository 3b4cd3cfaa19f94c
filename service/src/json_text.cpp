/*
 * Passes JSON reading and writing straight to korvan and keeps no state.
 */
#include "json_text.h"

#include "korvan/json.h"

namespace service {

korvan::Value readJson(std::string_view text) { return korvan::parseJson(text); }

std::string writeJson(const korvan::Value& value) { return korvan::toJson(value); }

}  // namespace service
