#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// The path of a named line icon on a 24-unit grid, in SVG path syntax; empty
// for a name the icon set does not have.
QString lineIconPath(const QString& name);
// Every name the icon set has.
QStringList lineIconNames();

// Draws a named line icon, stroked 2 units wide with round ends and joins,
// scaled to the item. Painted into the item's own texture at its real size,
// so large icons stay sharp without a layer.
class LineIcon : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

 public:
  explicit LineIcon(QQuickItem* parent = nullptr);

  QString name() const { return name_; }
  void setName(const QString& name);
  QColor color() const { return color_; }
  void setColor(const QColor& color);

  void paint(QPainter* painter) override;

 protected:
  void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

 signals:
  void nameChanged();
  void colorChanged();

 private:
  QString name_;
  QColor color_ = Qt::black;
};
