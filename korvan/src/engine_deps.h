#pragma once

// The few pieces of korvan's foundation that the engine calls, gathered in
// one place: value order, the JSON-encodable codec, the value check, the
// cooperator and the engine's coded exceptions.

#include <string>

#include <qcoro/qcorotask.h>

#include "korvan/json.h"
#include "korvan/store_ref.h"
#include "korvan/value.h"

namespace korvan::deps {

int compareValue(const Value& a, const Value& b);

Value toJsonEncodable(const Value& value);
Value fromJsonEncodable(const Value& value);
// Refuses a value that no record may hold (the value check of writes).
void checkInputValue(const Value& value, ValueType valueType);

bool needCooperate();
QCoro::Task<> cooperate();

[[noreturn]] void throwInvalidCodec();
[[noreturn]] void throwDatabaseClosed();

}  // namespace korvan::deps
