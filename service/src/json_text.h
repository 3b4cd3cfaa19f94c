#pragma once

#include <string>
#include <string_view>

#include "korvan/value.h"

namespace service {

// The one seam through which the service reads and writes JSON. Reading keeps
// member order and tells 5 from 5.0, so a record written back is the text that
// arrived; it fails with korvan::Error (format) on anything that is not JSON.
korvan::Value readJson(std::string_view text);

// Compact JSON text of a value, members in their order.
std::string writeJson(const korvan::Value& value);

}  // namespace service
