#pragma once

#include <QObject>
#include <cstdint>
#include <vector>

#include "korvan/value.h"

// The variants picked on the home screen for the next bill. It lives for the
// whole run (a logout keeps it); only a saved bill empties it.
class Cart : public QObject {
  Q_OBJECT
  Q_PROPERTY(int count READ count NOTIFY countChanged)

 public:
  struct Line {
    korvan::Value variant;  // a variant with its "product", as last added
    std::int64_t quantity = 0;
  };

  // Lines in the order each variant was first added, one per variant id.
  static const std::vector<Line>& lines();
  // Adds quantity to the variant's line (a new one at the end), which takes
  // this variant map.
  static void add(const korvan::Value& variant, std::int64_t quantity);
  static void clear();
  // The sum of all quantities.
  static int total();

  // The object whose count screens follow.
  static Cart* instance();

  int count() const { return total(); }

 signals:
  void countChanged();

 private:
  using QObject::QObject;
};
