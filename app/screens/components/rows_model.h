#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The rows a screen's list shows, each a map of texts by role name. One model
// object stays for the screen's life, so a change of the rows updates the
// delegates in place (changed rows are redrawn, added ones appended, the
// rest removed) rather than rebuilding the whole list, and texts such as
// photos are read by the delegates that show them, never copied whole into QML.
class RowsModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the screens' state classes")
  Q_PROPERTY(int count READ count NOTIFY countChanged)

 public:
  RowsModel(const QList<QByteArray>& roles, QObject* parent);

  void setRows(QList<QVariantMap> rows);
  const QList<QVariantMap>& rows() const { return rows_; }
  int count() const { return static_cast<int>(rows_.size()); }

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override { return roleNames_; }

 signals:
  void countChanged();

 private:
  QHash<int, QByteArray> roleNames_;
  QList<QString> roleKeys_;
  QList<QVariantMap> rows_;
};
