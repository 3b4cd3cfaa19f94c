// Interim bindings, to be replaced by korvan's foundation pieces as they
// arrive (value order, codec, value check, cooperator, coded exceptions).
// Each one here covers only what the engine's own tests need and refuses
// the rest loudly rather than guessing.
#include "engine_deps.h"

#include <QElapsedTimer>
#include <QTimer>

#include <cmath>

#include "korvan/errors.h"

namespace korvan::deps {

// Two ints are compared as ints; any other pair of numbers goes through double, so 2 and 2.0 give
// 0. Numbers sort before texts, and a pair with any other type throws instead of getting an
// arbitrary place.
int compareValue(const Value& a, const Value& b) {
  if (a.isNumber() && b.isNumber()) {
    if (a.isInt() && b.isInt()) return a.asInt() < b.asInt() ? -1 : a.asInt() > b.asInt() ? 1 : 0;
    const double x = a.toDouble(), y = b.toDouble();
    return x < y ? -1 : x > y ? 1 : 0;
  }
  if (a.isText() && b.isText()) {
    const int c = a.asText().compare(b.asText());
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  }
  if (a.isNumber() && b.isText()) return -1;
  if (a.isText() && b.isNumber()) return 1;
  throw argumentError("interim value order covers numbers and texts only");
}

namespace {
void requirePlain(const Value& value) {
  switch (value.type()) {
    case Value::Type::Timestamp:
    case Value::Type::Blob:
      throw argumentError("interim codec: Timestamp and Blob not supported yet");
    case Value::Type::List:
      for (const auto& element : value.asList()) requirePlain(element);
      return;
    case Value::Type::Map:
      // Only a map with a single entry is refused for its name: {"@x": 1} throws, while {"@x": 1,
      // "b": 2} goes on to have its members checked.
      if (value.size() == 1 && value.asMap().begin()->name().starts_with("@"))
        throw argumentError("interim codec: escaped maps not supported yet");
      for (const auto& entry : value.asMap()) requirePlain(entry.value);
      return;
    default:
      return;
  }
}
}  // namespace

// Nothing is converted: a value that passes requirePlain goes back as it came, and any other
// throws.
Value toJsonEncodable(const Value& value) {
  requirePlain(value);
  return value;
}

Value fromJsonEncodable(const Value& value) {
  requirePlain(value);
  return value;
}

void checkInputValue(const Value& value, ValueType valueType) {
  if (value.isDouble() && !std::isfinite(value.asDouble())) throw argumentError("non finite double not supported");
  if (value.isList())
    for (const auto& element : value.asList()) checkInputValue(element, ValueType::Any);
  // Nested values are checked with ValueType::Any, so the Map requirement below binds only the
  // outermost value.
  if (value.isMap())
    for (const auto& entry : value.asMap()) checkInputValue(entry.value, ValueType::Any);
  if (valueType == ValueType::Map && !value.isMap()) throw typeError("type Map not supported");
}

namespace {
// One stopwatch serves all callers. It starts on first use and then measures the time since the
// last pause ended.
QElapsedTimer& stopwatch() {
  static QElapsedTimer timer = [] {
    QElapsedTimer started;
    started.start();
    return started;
  }();
  return timer;
}

// Suspends the coroutine and resumes it from a zero timer, so control returns to the event loop
// and waiting events can run in between.
struct Pause {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> handle) const {
    QTimer::singleShot(0, [handle] {
      // Restarted before the resume, so the coroutine gets a fresh 4 ms slice and the time spent
      // waiting is not counted against it.
      stopwatch().restart();
      handle.resume();
    });
  }
  void await_resume() const noexcept {}
};
}  // namespace

bool needCooperate() { return stopwatch().nsecsElapsed() > 4'000'000; }

QCoro::Task<> cooperate() {
  if (!needCooperate()) co_return;
  co_await Pause{};
}

void throwInvalidCodec() { throw stateError("[2] Invalid codec signature"); }
void throwDatabaseClosed() { throw stateError("[3] database is closed"); }

}  // namespace korvan::deps
