#pragma once

#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <cstdint>

#include "korvan/value.h"
#include "screens/shell/screen_state.h"

// What users deleted, newest first: bring an entry back, delete it for ever,
// or empty the whole bin. Reloads on remote changes while shown.
class RecycleBinScreenState : public ScreenState {
  Q_OBJECT
  QML_ELEMENT
  // One row per entry in the bin's order: {id, icon, title, subtitle}.
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
  // "Empty the bin" is offered: loaded, with entries.
  Q_PROPERTY(bool canEmpty READ canEmpty NOTIFY changed)

 public:
  explicit RecycleBinScreenState(QObject* parent = nullptr);

  QVariantList rows() const { return rows_; }
  bool canEmpty() const { return loaded() && !entries_.empty(); }

  // The name shown and the icon of an entry's kind (the store of its first record).
  struct Kind {
    QString name;
    QString icon;
  };
  static Kind kindOf(const korvan::Value& kind);
  static QVariantMap rowOf(const korvan::Value& entry);

  // The page is complete: the first load.
  Q_INVOKABLE void start() { reload(); }
  Q_INVOKABLE void reload();
  Q_INVOKABLE void restore(int row);
  Q_INVOKABLE void deleteForever(int row);
  Q_INVOKABLE void emptyBin();
  Q_INVOKABLE void back() { close(); }

 protected:
  void showFailure(const QString& text) override { toast(text); }

 private:
  const korvan::Value* entryAt(int row) const;
  static QCoro::Task<> restoreAfterYes(QPointer<RecycleBinScreenState> self, std::int64_t id, QString question);
  static QCoro::Task<> deleteAfterYes(QPointer<RecycleBinScreenState> self, std::optional<std::int64_t> id,
                                      QString title, QString question);

  korvan::List entries_;
  QVariantList rows_;
};
