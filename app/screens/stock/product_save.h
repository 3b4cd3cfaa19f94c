#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "korvan/value.h"

// The product editor's form as it stands when Save is pressed, and the save
// itself: the checks in their order, then one transaction.
struct VariantRow {
  std::optional<std::int64_t> id;  // none for a row not yet stored
  QString size, color, barcode, purchase, sale, stock;
  QString stockAtOpening;  // the stock text shown when the row was read
};

struct ProductForm {
  std::optional<std::int64_t> id;  // none for a new product
  QString name, category, brand, hsn;
  int gst = -1;
  QString photo;  // empty: no photo
  std::vector<VariantRow> rows;
  std::vector<std::int64_t> removedIds;  // in the order they were removed
};

struct SaveOutcome {
  enum class Kind { Saved, Refused, Stopped } kind = Kind::Saved;
  QString message;     // the refusal, or a write error of a save that stands
};

// A field's trimmed text as a real; 0 for anything that is no number.
double numberOf(const QString& text);

// Runs the checks and, when they pass, writes the form. `screen` only tells
// whether the screen is still open after the barcode lookups.
QCoro::Task<SaveOutcome> saveProduct(ProductForm form, QPointer<QObject> screen);
