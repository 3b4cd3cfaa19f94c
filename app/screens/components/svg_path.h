#pragma once

#include <QPainterPath>
#include <QStringView>

// The outline an SVG path's data describes ("M3 13h5l1.5 3 ... z"): moves,
// lines, horizontal and vertical lines, cubic and quadratic curves (with their
// smooth forms), elliptical arcs and closes, absolute and relative, with
// repeated arguments. Data it cannot read ends the path where it stands, and
// `complete` (when given) says whether all of it was read.
QPainterPath svgPath(QStringView data, bool* complete = nullptr);
