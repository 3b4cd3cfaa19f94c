#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <vector>

#include "korvan/value.h"
#include "screens/components/rows_model.h"
#include "screens/shell/screen_state.h"

// How many barcode labels to print for each variant, then the label sheet in
// the PDF preview. The variants are read once, at opening; the copies stay
// while the screen lives, also across a visit to the preview.
class LabelPrintScreenState : public ScreenState {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY changed)
  // The variants passing the search: variantId, title, subtitle, copies.
  Q_PROPERTY(RowsModel* rows READ rows CONSTANT)
  Q_PROPERTY(int total READ total NOTIFY changed)
  Q_PROPERTY(QString printText READ printText NOTIFY changed)
  // One line per chosen variant whose label will not scan; empty when all will.
  Q_PROPERTY(QStringList labelProblems READ labelProblems NOTIFY changed)

 public:
  explicit LabelPrintScreenState(QObject* parent = nullptr);

  QString search() const { return search_; }
  void setSearch(const QString& text);
  RowsModel* rows() const { return rows_; }
  int total() const;
  QString printText() const;
  QStringList labelProblems() const { return problems_; }

  // The LabelRequest maps of every variant with copies above 0, in list
  // order, whatever the search shows.
  korvan::List requests() const;
  int copiesOf(qint64 variantId) const { return copies_.value(variantId, 0); }

  Q_INVOKABLE void plus(qint64 variantId);
  Q_INVOKABLE void minus(qint64 variantId);
  Q_INVOKABLE void sameAsStock();
  Q_INVOKABLE void print();

 protected:
  void showFailure(const QString& text) override { toast(text); }

 private:
  // A loaded variant with the texts its line shows, made once.
  struct Line {
    korvan::Value variant;
    qint64 id = 0;
    QString title;
    QString subtitle;
    QString searchText;  // lower case
  };
  void take(const korvan::List& variants);
  bool passes(const Line& line) const;
  void setCopies(qint64 variantId, int copies);
  void copiesChanged();  // names the labels that will not scan, then redraws
  void redraw();

  std::vector<Line> lines_;
  QHash<qint64, int> copies_;
  QString search_;
  QStringList problems_;
  RowsModel* rows_;
};
