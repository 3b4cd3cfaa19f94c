#pragma once

#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "korvan/value.h"
#include "screens/shell/screen_state.h"

// The shop's suppliers by name. In list mode they are added, edited and
// deleted; in select mode a tap closes the page with the chosen supplier.
class SuppliersScreenState : public ScreenState {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool select READ select WRITE setSelect NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  // Each row {name, details}; details are phone and GSTIN, the non-empty ones.
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
  Q_PROPERTY(int count READ count NOTIFY changed)
  // The supplier the dialog edits (empty texts for a new one).
  Q_PROPERTY(bool editingNew READ editingNew NOTIFY changed)
  Q_PROPERTY(QString editName READ editName NOTIFY changed)
  Q_PROPERTY(QString editPhone READ editPhone NOTIFY changed)
  Q_PROPERTY(QString editGstin READ editGstin NOTIFY changed)
  Q_PROPERTY(QString editAddress READ editAddress NOTIFY changed)

 public:
  explicit SuppliersScreenState(QObject* parent = nullptr);

  bool select() const { return select_; }
  void setSelect(bool select);
  QString title() const;
  QVariantList rows() const;
  int count() const { return int(suppliers_.size()); }
  bool editingNew() const { return editRow_ < 0; }
  QString editName() const { return editText("name"); }
  QString editPhone() const { return editText("phone"); }
  QString editGstin() const { return editText("gstin"); }
  QString editAddress() const { return editText("address"); }

  // The plus button: the dialog on a new supplier.
  Q_INVOKABLE void add();
  // A row: chosen in select mode, edited in list mode.
  Q_INVOKABLE void tap(int row);
  // The dialog's "Save"; an empty name saves nothing.
  Q_INVOKABLE void save(const QString& name, const QString& phone, const QString& gstin, const QString& address);
  // The bin of a row (list mode): asks, then moves the supplier to the bin.
  Q_INVOKABLE void remove(int row);

 signals:
  // The dialog opens on editName... (QML shows it).
  void editRequested();

 private:
  void load();
  QString editText(const char* key) const;

  bool select_ = false;
  korvan::List suppliers_;
  int editRow_ = -1;
};
