#pragma once

#include <QString>
#include <QtQml/qqmlregistration.h>

#include "korvan/value.h"
#include "screens/components/rows_model.h"
#include "screens/shell/screen_state.h"

// The variant picker: every variant with its product, filtered as the search
// is typed; a tap closes it with that VariantWithProduct, Back with nothing.
class VariantPickerState : public ScreenState {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY changed)
  // The listed variants: photo, name, subtitle, price.
  Q_PROPERTY(RowsModel* rows READ rows CONSTANT)

 public:
  explicit VariantPickerState(QObject* parent = nullptr);

  QString search() const { return search_; }
  void setSearch(const QString& text);
  RowsModel* rows() const { return rows_; }

  // Loads every variant with its product; run at the start and on remote changes.
  Q_INVOKABLE void reload();
  // Closes the picker with the listed variant at index.
  Q_INVOKABLE void choose(int index);

  // Whether the variant is listed for the search text (as typed).
  static bool matches(const korvan::Value& variant, const QString& search);

 private:
  void filter();

  QString search_;
  korvan::List all_;
  std::vector<std::size_t> listed_;  // indexes into all_, in its order
  RowsModel* rows_;
};
