#pragma once

#include <QMetaType>
#include <QVariant>
#include <functional>
#include <memory>
#include <utility>

// A C++ function that one screen hands to a screen it opens, carried through
// the page's QML properties as an opaque value (QML only passes it on to the
// state class). Calling an empty one does nothing.
class ScreenCallback {
 public:
  ScreenCallback() = default;
  explicit ScreenCallback(std::function<void(const QVariant&)> call)
      : call_(std::make_shared<std::function<void(const QVariant&)>>(std::move(call))) {}

  void operator()(const QVariant& value) const {
    if (call_ && *call_) (*call_)(value);
  }
  bool isSet() const { return call_ && *call_; }

  QVariant toVariant() const { return QVariant::fromValue(*this); }
  static ScreenCallback fromVariant(const QVariant& value) {
    return value.canConvert<ScreenCallback>() ? value.value<ScreenCallback>() : ScreenCallback();
  }

 private:
  std::shared_ptr<std::function<void(const QVariant&)>> call_;
};

Q_DECLARE_METATYPE(ScreenCallback)
