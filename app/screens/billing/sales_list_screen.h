#pragma once

#include <QAbstractListModel>
#include <QDate>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "korvan/value.h"
#include "screens/shell/screen_state.h"

// The bills a search leaves, newest first, as rows of the bills list.
class SaleRows : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role { TitleRole = Qt::UserRole + 1, SubtitleRole, TotalRole };
  using QAbstractListModel::QAbstractListModel;

  // A loaded period's bills; the search is kept.
  void setBills(const korvan::List& bills);
  // Shows the bills whose invoice number, name or mobile contain the text, case aside.
  void setSearch(const QString& text);
  const korvan::Value& bill(int row) const;
  int shownCount() const { return int(shown_.size()); }
  double shownSum() const { return shownSum_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 private:
  struct Bill {
    korvan::Value sale;
    QString haystack;  // lower-cased invoiceNo + " " + name + " " + mobile
    double total = 0;
  };
  void filter();

  std::vector<Bill> bills_;
  std::vector<int> shown_;
  QString needle_;
  double shownSum_ = 0;
};

// The bills of a chosen period (today at first) with a search and the total.
class SalesListScreenState : public ScreenState {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QDate from READ from NOTIFY changed)
  Q_PROPERTY(QDate to READ to NOTIFY changed)
  Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY changed)
  Q_PROPERTY(SaleRows* bills READ bills CONSTANT)
  Q_PROPERTY(int count READ count NOTIFY changed)
  Q_PROPERTY(QString countText READ countText NOTIFY changed)
  Q_PROPERTY(QString sumText READ sumText NOTIFY changed)

 public:
  explicit SalesListScreenState(QObject* parent = nullptr);

  QDate from() const { return from_; }
  QDate to() const { return to_; }
  QString search() const { return search_; }
  void setSearch(const QString& text);
  SaleRows* bills() { return &rows_; }
  int count() const { return rows_.shownCount(); }
  QString countText() const;
  QString sumText() const;

  // The period bar: another period, loaded at once.
  Q_INVOKABLE void setRange(const QDate& from, const QDate& to);
  // A row: the bill view; the list is loaded again on return.
  Q_INVOKABLE void open(int row);
  Q_INVOKABLE void back() { close(); }

  // How the bills of a period are read; tests wrap it to delay one load.
  using Loader = std::function<QCoro::Task<korvan::List>(QDate from, QDate to)>;
  static Loader loader;
  static QCoro::Task<korvan::List> loadPeriod(QDate from, QDate to);

 protected:
  void showFailure(const QString& text) override { toast(text); }

 private:
  void load();

  QDate from_;
  QDate to_;
  QString search_;
  SaleRows rows_;
  bool viewing_ = false;  // a bill view lies over the list
};
