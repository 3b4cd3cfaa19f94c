/*
 * Serves a list of maps to a view and changes it with the fewest row signals. Rows are matched by
 * position, not by content: setRows() trims the tail, overwrites what stays, then appends.
 */
#include "screens/components/rows_model.h"

#include <algorithm>

RowsModel::RowsModel(const QList<QByteArray>& roles, QObject* parent) : QAbstractListModel(parent) {
  for (qsizetype i = 0; i < roles.size(); ++i) {
    // Role number and key share the index i, which lets data() find the key by subtracting
    // Qt::UserRole.
    roleNames_.insert(Qt::UserRole + int(i), roles[i]);
    roleKeys_.append(QString::fromLatin1(roles[i]));
  }
}

void RowsModel::setRows(QList<QVariantMap> rows) {
  const int before = count();
  const int after = static_cast<int>(rows.size());
  const int kept = std::min(before, after);
  if (after < before) {
    // Going from 5 rows to 3 removes rows 3 to 4 and then refreshes 0 to 2. The begin and end
    // calls must enclose the change itself, or views lose track of the rows.
    beginRemoveRows({}, after, before - 1);
    rows_.resize(after);
    endRemoveRows();
  }
  for (int i = 0; i < kept; ++i) rows_[i] = rows[i];
  if (kept > 0) emit dataChanged(index(0), index(kept - 1));
  if (after > before) {
    beginInsertRows({}, before, after - 1);
    for (int i = before; i < after; ++i) rows_.append(std::move(rows[i]));
    endInsertRows();
  }
  if (after != before) emit countChanged();
}

int RowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant RowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= count()) return {};
  const qsizetype key = role - Qt::UserRole;
  if (key < 0 || key >= roleKeys_.size()) return {};
  return rows_[index.row()].value(roleKeys_[key]);
}
