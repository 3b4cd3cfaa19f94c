/*
 * Draws stroked icons by name from a built-in table of path strings. A new name asks for a
 * repaint, in which paint() gets the shape from outlineOf(); that looks in a cache and on a miss
 * has svgPath() turn the table's string into a QPainterPath. The cached shape stays on the 24-unit
 * grid, so one copy serves any size and colour, and paint() adds the scale and the pen.
 */
#include "line_icon.h"

#include <QHash>
#include <QPainter>
#include <QPen>
#include <algorithm>

#include "svg_path.h"

namespace {

// A string may hold several strokes, each begun by its own M. A full circle is written as two half
// arcs, because an arc that ends where it starts draws nothing: the head in "person" runs from
// (12,4) to (12,12) and back. The small wheels in "cart" use one large arc that ends 0.1 units
// from its start, a gap the wide round pen covers. Names must be unique, as a later entry replaces
// an earlier one.
const QHash<QString, QString>& iconPaths() {
  static const QHash<QString, QString> paths = {
    {"add", "M12 5v14 M5 12h14"},
    {"add_photo", "M3 7h3l2-3h5 M3 7v12h16v-7 M11 10a3.5 3.5 0 1 0 0 7a3.5 3.5 0 1 0 0-7z M19 2v6 M16 5h6"},
    {"admin", "M12 2.5l8 3v6c0 5-3.4 8.6-8 10-4.6-1.4-8-5-8-10v-6z M12 7.5a2.2 2.2 0 1 0 0 4.4a2.2 2.2 0 1 0 0-4.4z M8 16.5a4 4 0 0 1 8 0"},
    {"arrow_back", "M19 12H5 M11 6l-6 6 6 6"},
    {"bag", "M5 8h14l-1 13H6z M9 8V6a3 3 0 0 1 6 0v2"},
    {"bar_chart", "M4 21h16 M7 17v-5 M12 17V5 M17 17V9"},
    {"barcode_scan", "M4 8V4h4 M16 4h4v4 M20 16v4h-4 M8 20H4v-4 M8 9v6 M11 9v6 M14 9v6 M17 9v6"},
    {"bin", "M4 7h16 M9 7V4.5h6V7 M6 7l1 13h10l1-13 M10 11v5.5 M14 11v5.5"},
    {"box", "M3 7l9-4 9 4v10l-9 4-9-4z M3 7l9 4 9-4 M12 11v10"},
    {"camera", "M4 8h3l2-3h6l2 3h3v11H4z M12 10.5a3 3 0 1 0 0 6a3 3 0 1 0 0-6z"},
    {"cart", "M3 4h2.5l2.2 10.5h10.3l2-7.5H6.6 M9.5 19a1.2 1.2 0 1 0 0 .1 M17 19a1.2 1.2 0 1 0 0 .1"},
    {"cart_arrow", "M3 4h2.5l2.2 10.5h10.3l2-7.5h-3.5 M9 7H6.6 M9.5 19a1.2 1.2 0 1 0 0 .1 M17 19a1.2 1.2 0 1 0 0 .1 M12.5 3v7 M10 7.5l2.5 2.5 2.5-2.5"},
    {"check", "M5 12.5l4.5 4.5L19 7.5"},
    {"chevron_left", "M15 5l-7 7 7 7"},
    {"chevron_right", "M9 5l7 7-7 7"},
    {"close", "M6 6l12 12 M18 6L6 18"},
    {"cloud_done", "M7 18.5h10.5a4 4 0 0 0 .5-7.97A6 6 0 0 0 6.3 9.6A4.5 4.5 0 0 0 7 18.5z M9 14l2 2 4-4"},
    {"cloud_off", "M7 18.5h10.5a4 4 0 0 0 .5-7.97A6 6 0 0 0 6.3 9.6A4.5 4.5 0 0 0 7 18.5z M3 3l18 18"},
    {"cloud_upload", "M7 18.5h10.5a4 4 0 0 0 .5-7.97A6 6 0 0 0 6.3 9.6A4.5 4.5 0 0 0 7 18.5z M12 16v-5 M9.5 13.5L12 11l2.5 2.5"},
    {"copy", "M9 9h11v11H9z M5 15H4V4h11v1"},
    {"date_range", "M4 6h16v14H4z M4 10h16 M8 3v4 M16 3v4 M7 13.5h3 M11 13.5h2 M14 13.5h3 M7 16.5h3 M11 16.5h2"},
    {"edit", "M4 20h4L19 9l-4-4L4 16z M13.5 6.5l4 4"},
    {"error", "M12 3a9 9 0 1 0 0 18a9 9 0 1 0 0-18z M12 7.5v6 M12 16.5v.5"},
    {"event", "M4 6h16v14H4z M4 10h16 M8 3v4 M16 3v4 M13 14h4v3.5h-4z"},
    {"expand_less", "M6 15l6-6 6 6"},
    {"expand_more", "M6 9l6 6 6-6"},
    {"flash", "M13 3L6 13h5l-1 8 7-10h-5z"},
    {"hanger", "M10 6a2 2 0 1 1 2 2v1.5 M12 9.5l-8.6 6.3a1.2 1.2 0 0 0 .7 2.2h15.8a1.2 1.2 0 0 0 .7-2.2z"},
    {"home", "M3 11l9-7.5 9 7.5 M5.5 9v11h13V9 M10 20v-6h4v6"},
    {"inbox", "M3 13h5l1.5 3h5l1.5-3h5 M6 4h12l3 9v6a1 1 0 0 1-1 1H4a1 1 0 0 1-1-1v-6z"},
    {"key", "M8 10a4 4 0 1 0 0 8a4 4 0 1 0 0-8z M11 12.5L20 4 M17 7l2.5 2.5 M15 9l2 2"},
    {"link", "M10 14a4.5 4.5 0 0 0 6.4 0l3-3a4.5 4.5 0 0 0-6.4-6.4l-1 1 M14 10a4.5 4.5 0 0 0-6.4 0l-3 3a4.5 4.5 0 0 0 6.4 6.4l1-1"},
    {"local_shipping", "M2.5 6h11v10h-11z M13.5 9.5h4l3 3.5v3h-7 M6.5 18.5a1.8 1.8 0 1 0 0 .1 M17 18.5a1.8 1.8 0 1 0 0 .1"},
    {"lock", "M6 11h12v10H6z M8.5 11V7.5a3.5 3.5 0 0 1 7 0V11 M12 15v2.5"},
    {"logout", "M14 4H5v16h9 M10 12h11 M17 8l4 4-4 4"},
    {"mail", "M3 5h18v14H3z M3 6l9 7 9-7"},
    {"minus_circle", "M12 3a9 9 0 1 0 0 18a9 9 0 1 0 0-18z M8 12h8"},
    {"money_out", "M3 7h18v10H3z M10 12a2 2 0 1 0 4 0a2 2 0 1 0-4 0z M3 3l18 18"},
    {"payments", "M2.5 5h16v10h-16z M10.5 8a2 2 0 1 0 0 4a2 2 0 1 0 0-4z M21.5 8v10h-16"},
    {"people", "M6 8a3 3 0 1 0 6 0a3 3 0 1 0-6 0z M3 20v-1a6 6 0 0 1 12 0v1 M15 5.2a3 3 0 0 1 0 5.6 M17 14a5 5 0 0 1 4 5v1"},
    {"percent", "M19 5L5 19 M7 5a2 2 0 1 0 0 4a2 2 0 1 0 0-4z M17 15a2 2 0 1 0 0 4a2 2 0 1 0 0-4z"},
    {"person", "M12 4a4 4 0 1 0 0 8a4 4 0 1 0 0-8z M4 21a8 8 0 0 1 16 0"},
    {"person_add", "M10 4a4 4 0 1 0 0 8a4 4 0 1 0 0-8z M2 21a8 8 0 0 1 14.5-4.6 M19 14v6 M16 17h6"},
    {"point_of_sale", "M8 3h8v5H8z M5 8h14l1 5H4z M4 13h16v7H4z M8 16.5h8"},
    {"print", "M7 9V3h10v6 M5 9h14a2 2 0 0 1 2 2v6h-4 M7 17H3v-6a2 2 0 0 1 2-2 M7 14h10v7H7z"},
    {"qr_code", "M4 4h6v6H4z M14 4h6v6h-6z M4 14h6v6H4z M14 14h2v2h-2z M18 14h2 M14 18h2v2 M18 18h2v2h-2"},
    {"receipt", "M6 3h12v18l-2-1.5-2 1.5-2-1.5-2 1.5-2-1.5-2 1.5z M9 8h6 M9 12h6 M9 16h3"},
    {"remove", "M5 12h14"},
    {"restore_bin", "M4 7h16 M9 7V4.5h6V7 M6 7l1 13h10l1-13 M12 17v-6 M9.5 13.5L12 11l2.5 2.5"},
    {"save", "M5 4h11l3 3v13H5z M8 4v5h7V4 M8 20v-6h8v6"},
    {"scanner", "M4 8V5h3 M17 5h3v3 M20 16v3h-3 M7 19H4v-3 M8 9v6 M11 9v6 M14 9v6 M17 9v6"},
    {"search", "M10.5 4a6.5 6.5 0 1 0 0 13a6.5 6.5 0 1 0 0-13z M15.5 15.5L20 20"},
    {"settings", "M12 5.5a6.5 6.5 0 1 0 0 13a6.5 6.5 0 1 0 0-13z M12 9.5a2.5 2.5 0 1 0 0 5a2.5 2.5 0 1 0 0-5z M12 2.5v3 M12 18.5v3 M2.5 12h3 M18.5 12h3 M5.3 5.3l2.1 2.1 M16.6 16.6l2.1 2.1 M5.3 18.7l2.1-2.1 M16.6 7.4l2.1-2.1"},
    {"share", "M12 15V3 M8 7l4-4 4 4 M6 11H5v10h14V11h-1"},
    {"star", "M12 3.5l2.6 5.3 5.9.9-4.3 4.1 1 5.8-5.2-2.7-5.2 2.7 1-5.8-4.3-4.1 5.9-.9z"},
    {"storefront", "M5 4h14l2.5 5h-19z M4 9v11h16V9 M10 20v-6h4v6"},
    {"sweep", "M20 3l-6.5 6.5 M11 8l5 5-2.5 2.5-5-5z M8.5 10.5L3 16l5 5 5.5-5.5 M5.5 18.5l2-2 M8 21l2-2"},
    {"sync", "M4.5 10a7.5 7.5 0 0 1 13.5-3 M18 3v4h-4 M19.5 14a7.5 7.5 0 0 1-13.5 3 M6 21v-4h4"},
    {"system_update", "M7 2h10v20H7z M12 7v8 M9 12.5l3 3 3-3 M10 19h4"},
    {"tag", "M3 12V4h8l10 10-8 8z M7 8a1 1 0 1 0 2 0a1 1 0 1 0-2 0z"},
    {"trending_up", "M3 17l6-6 4 4 8-8 M15 7h6v6"},
    {"user_settings", "M6.5 7.5a3.5 3.5 0 1 0 7 0a3.5 3.5 0 1 0-7 0z M3 20v-1a6 6 0 0 1 9-5.2 M16 17a2 2 0 1 0 4 0a2 2 0 1 0-4 0z M18 13v2 M18 19v2 M14 17h2 M20 17h2"},
    {"verified_user", "M12 2.5l8 3v6c0 5-3.4 8.6-8 10-4.6-1.4-8-5-8-10v-6z M8.5 12l2.5 2.5 4.5-5"},
  };
  return paths;
}

}  // namespace

QString lineIconPath(const QString& name) { return iconPaths().value(name); }

// A QHash keeps no order, and the order can differ between runs, so a caller that needs a steady
// list must sort it.
QStringList lineIconNames() { return iconPaths().keys(); }

namespace {

// Each icon's outline is read once a run.
const QPainterPath& outlineOf(const QString& name) {
  // Unknown names are stored too, with an empty outline, so they are not looked up and read again
  // at each repaint. The reference returned points into this hash, and a later insert may move the
  // entries, so use it at once and don't keep it.
  static QHash<QString, QPainterPath> outlines;
  const auto found = outlines.constFind(name);
  if (found != outlines.constEnd()) return *found;
  // The temporary string lives until the end of this statement, which is as long as svgPath()
  // needs its view of it. No completeness flag is asked for, so a string with an error in it is
  // drawn up to the error.
  return *outlines.insert(name, svgPath(lineIconPath(name)));
}

}  // namespace

LineIcon::LineIcon(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void LineIcon::setName(const QString& name) {
  // Setting the same name again neither signals nor repaints.
  if (name == name_) return;
  name_ = name;
  emit nameChanged();
  // The item keeps its painted texture until it is told otherwise, so without this call the old
  // icon would stay on screen.
  update();
}

void LineIcon::setColor(const QColor& color) {
  if (color == color_) return;
  color_ = color;
  emit colorChanged();
  // The colour is part of the painted texture, so a new one needs a repaint as well.
  update();
}

// A resized icon is drawn again at its new size rather than stretched.
void LineIcon::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
  // The base class must see the change as well, since QQuickItem does its own geometry work there.
  QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
  // A move alone, as when a list scrolls, can reuse the texture and needs no painting.
  if (newGeometry.size() != oldGeometry.size()) update();
}

void LineIcon::paint(QPainter* painter) {
  const QPainterPath& outline = outlineOf(name_);
  if (outline.isEmpty()) return;
  // The shorter side sets one scale for both directions, so the icon keeps its shape and is
  // centred along the longer side. An item of 48 by 72 gets scale 2 and is moved by 0 and (72 -
  // 48) / 2 = 12.
  const qreal scale = std::min(width(), height()) / 24;
  painter->setRenderHint(QPainter::Antialiasing);
  // The move comes before the scale so that it counts in item units; after it, the 12 of the
  // example would become 24.
  painter->translate((width() - 24 * scale) / 2, (height() - 24 * scale) / 2);
  painter->scale(scale, scale);
  // The pen width is in grid units and grows with the painter's scale: 2 at an item size of 24, 4
  // at 48.
  QPen pen(color_, 2);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  painter->setPen(pen);
  // With a brush, drawPath() would fill the shapes, and the body of "lock" would become a solid
  // block.
  painter->setBrush(Qt::NoBrush);
  painter->drawPath(outline);
}
