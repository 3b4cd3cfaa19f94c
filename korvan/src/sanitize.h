#pragma once

#include <cstddef>

#include "korvan/json.h"
#include "korvan/store_ref.h"
#include "korvan/value.h"

namespace korvan {

// A record value may nest this deep: its journal line adds one level around
// it and the codec at most one more, staying within kMaxJsonDepth.
inline constexpr std::size_t kMaxRecordDepth = kMaxJsonDepth - 2;

// The check every value passes before it is written, so that nothing is stored
// that the journal could not hold. Returns the value unchanged. Fails with an
// argument error "non finite double NaN not supported" (or Infinity,
// -Infinity), "invalid UTF-8 text not supported" for a text or key that is not
// UTF-8, "nesting deeper than N levels not supported", or, for a list given to
// a map store, "type Map<String, Object?> not supported: List must be of type
// List<Object?> for type List value [...]"; fails with a type error when
// another value is given to a map store. Walks the value once.
Value sanitizeInputValue(const Value& value, StoreValueType valueType);

}  // namespace korvan
