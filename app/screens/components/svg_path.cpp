/*
 * Turns SVG path text into a QPainterPath. Reader walks the text from front to back and hands out
 * command letters, numbers and arc flags, while svgPath() keeps what commands share: the start of
 * the subpath, the last control point and the previous command. Arcs go to arcTo(), which rewrites
 * them as cubic curves. Reading stops at the first thing that does not fit, and the caller gets
 * the path built up to there.
 */
#include "svg_path.h"

#include <QLineF>
#include <QTransform>
#include <cmath>
#include <numbers>
#include <optional>

namespace {

// Reads numbers and flags off the data, skipping blanks and commas.
class Reader {
 public:
  explicit Reader(QStringView data) : data_(data) {}

  void skipSeparators() {
    while (at_ < data_.size() && (data_[at_].isSpace() || data_[at_] == u',')) ++at_;
  }
  bool atEnd() {
    skipSeparators();
    return at_ >= data_.size();
  }
  // Tells svgPath() whether another set of values follows, in which case the last command is
  // repeated without its letter.
  bool nextIsNumber() {
    skipSeparators();
    if (at_ >= data_.size()) return false;
    const QChar c = data_[at_];
    return c.isDigit() || c == u'-' || c == u'+' || c == u'.';
  }
  std::optional<QChar> command() {
    skipSeparators();
    if (at_ >= data_.size() || !data_[at_].isLetter()) return std::nullopt;
    return data_[at_++];
  }
  // Takes the longest run that still forms one number, since path text may leave out separators:
  // "5.9.9" reads as 5.9 and .9, and "0-8" as 0 and -8. Without a digit the position goes back to
  // where it was.
  std::optional<double> number() {
    skipSeparators();
    const qsizetype start = at_;
    if (at_ < data_.size() && (data_[at_] == u'-' || data_[at_] == u'+')) ++at_;
    bool digits = false;
    while (at_ < data_.size() && data_[at_].isDigit()) ++at_, digits = true;
    if (at_ < data_.size() && data_[at_] == u'.') {
      ++at_;
      while (at_ < data_.size() && data_[at_].isDigit()) ++at_, digits = true;
    }
    if (digits && at_ < data_.size() && (data_[at_] == u'e' || data_[at_] == u'E')) {
      qsizetype exponent = at_ + 1;
      if (exponent < data_.size() && (data_[exponent] == u'-' || data_[exponent] == u'+')) ++exponent;
      // The exponent is taken only when a digit follows; otherwise the letter is left for
      // command() to read.
      if (exponent < data_.size() && data_[exponent].isDigit()) {
        at_ = exponent;
        while (at_ < data_.size() && data_[at_].isDigit()) ++at_;
      }
    }
    if (!digits) {
      at_ = start;
      return std::nullopt;
    }
    bool ok = false;
    const double value = data_.mid(start, at_ - start).toDouble(&ok);
    return ok ? std::optional(value) : std::nullopt;
  }
  // An arc's flag is one character, "0" or "1", which may touch what follows.
  std::optional<bool> flag() {
    skipSeparators();
    if (at_ >= data_.size() || (data_[at_] != u'0' && data_[at_] != u'1')) return std::nullopt;
    return data_[at_++] == u'1';
  }

 private:
  QStringView data_;
  qsizetype at_ = 0;
};

// The elliptical arc from the path's current point to `to`, as cubic curves
// (the endpoint-to-centre conversion of the SVG rules).
void arcTo(QPainterPath& path, double rx, double ry, double rotationDegrees, bool large, bool sweep, QPointF to) {
  const QPointF from = path.currentPosition();
  // Equal ends would also make the denominator below zero, and the division with it undefined.
  if (from == to) return;
  rx = std::abs(rx);
  ry = std::abs(ry);
  if (rx == 0 || ry == 0) {
    path.lineTo(to);
    return;
  }
  const double phi = rotationDegrees * std::numbers::pi / 180;
  const double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
  const double dx = (from.x() - to.x()) / 2, dy = (from.y() - to.y()) / 2;
  // Half the line between the two ends, turned into the ellipse's own axes, where the rest of the
  // sums are done.
  const double x1 = cosPhi * dx + sinPhi * dy, y1 = -sinPhi * dx + cosPhi * dy;
  // Above 1 means that no ellipse with these radii reaches both points. With radii of 1 and ends 4
  // apart it is 2 * 2 / 1 = 4, so both radii grow by the root of that, to 2.
  const double scale = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
  if (scale > 1) {  // radii too small for the two points: grown just enough
    rx *= std::sqrt(scale);
    ry *= std::sqrt(scale);
  }
  const double numerator = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
  const double denominator = rx * rx * y1 * y1 + ry * ry * x1 * x1;
  // Rounding can push the numerator just below zero, above all when the radii were grown to fit
  // exactly; the floor of 0 keeps the root from becoming NaN.
  double factor = std::sqrt(std::max(0.0, numerator / denominator));
  // Two ellipses of this size can pass through both points; the sign picks the centre that suits
  // the two flags.
  if (large == sweep) factor = -factor;
  const double cx1 = factor * rx * y1 / ry, cy1 = -factor * ry * x1 / rx;
  const double cx = cosPhi * cx1 - sinPhi * cy1 + (from.x() + to.x()) / 2;
  const double cy = sinPhi * cx1 + cosPhi * cy1 + (from.y() + to.y()) / 2;
  // The signed angle from the first vector to the second, between minus and plus pi.
  const auto angle = [](double ux, double uy, double vx, double vy) { return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy); };
  const double start = angle(1, 0, (x1 - cx1) / rx, (y1 - cy1) / ry);
  double extent = angle((x1 - cx1) / rx, (y1 - cy1) / ry, (-x1 - cx1) / rx, (-y1 - cy1) / ry);
  // The angle found may run the wrong way round. A quarter turn of +pi/2 with sweep off becomes
  // -3/2 pi, the same end reached the other way.
  if (!sweep && extent > 0) extent -= 2 * std::numbers::pi;
  if (sweep && extent < 0) extent += 2 * std::numbers::pi;
  // At most a quarter turn per cubic curve keeps the error far below a pixel.
  const int segments = std::max(1, int(std::ceil(std::abs(extent) / (std::numbers::pi / 2) - 1e-9)));
  const double step = extent / segments;
  // The length of the control arms for one step, about 0.552 for a quarter turn. It takes the sign
  // of step, so the arms also point the right way when the angle falls.
  const double handle = 4.0 / 3.0 * std::tan(step / 4);
  // The point at angle t, moved by the given share of the ellipse's tangent there; 0 gives the
  // point itself.
  const auto onEllipse = [&](double t, double along) {
    const double ex = rx * (std::cos(t) - along * std::sin(t)), ey = ry * (std::sin(t) + along * std::cos(t));
    return QPointF(cosPhi * ex - sinPhi * ey + cx, sinPhi * ex + cosPhi * ey + cy);
  };
  for (int i = 0; i < segments; ++i) {
    const double t0 = start + i * step, t1 = t0 + step;
    // The last curve ends on the exact point asked for, so rounding leaves no gap before the next
    // command.
    const QPointF end = i + 1 == segments ? to : onEllipse(t1, 0);
    path.cubicTo(onEllipse(t0, handle), onEllipse(t1, -handle), end);
  }
}

}  // namespace

QPainterPath svgPath(QStringView data, bool* complete) {
  // Stays false on each early return below and is set only once the loop has ended.
  if (complete) *complete = false;
  QPainterPath path;
  Reader reader(data);
  QPointF start;           // of the current subpath, where a close returns
  QPointF lastControl;     // of the last curve, for the smooth forms
  QChar previous;
  std::optional<QChar> command = reader.command();
  while (command) {
    const bool relative = command->isLower();
    const QChar kind = command->toUpper();
    // x before y: the two reads are separate statements, as argument order is not.
    const auto point = [&]() -> std::optional<QPointF> {
      const std::optional<double> x = reader.number();
      if (!x) return std::nullopt;
      const std::optional<double> y = reader.number();
      if (!y) return std::nullopt;
      // The path does not grow until a command's points are all read, so the relative points of
      // one curve all count from the curve's start.
      return relative ? path.currentPosition() + QPointF(*x, *y) : QPointF(*x, *y);
    };
    bool first = true;
    do {
      const QPointF here = path.currentPosition();
      if (kind == u'Z') {
        path.closeSubpath();
        // A command that follows a close without a move of its own continues from the closed
        // subpath's first point.
        path.moveTo(start);
        previous = kind;
        // A close takes no values, so it must not repeat; a number after it ends the reading as an
        // error below.
        break;
      }
      if (kind == u'M') {
        const std::optional<QPointF> to = point();
        if (!to) return path;
        if (first) {
          path.moveTo(*to);
          start = *to;
        } else {
          path.lineTo(*to);  // pairs after a move's first are lines
        }
      } else if (kind == u'L') {
        const std::optional<QPointF> to = point();
        if (!to) return path;
        path.lineTo(*to);
      } else if (kind == u'H' || kind == u'V') {
        const std::optional<double> value = reader.number();
        if (!value) return path;
        QPointF to = here;
        (kind == u'H' ? to.rx() : to.ry()) = relative ? (kind == u'H' ? here.x() : here.y()) + *value : *value;
        path.lineTo(to);
      } else if (kind == u'C' || kind == u'S') {
        std::optional<QPointF> c1;
        if (kind == u'C') {
          c1 = point();
        } else {
          // The smooth form mirrors the last control point through the current one: a control at
          // (4,2) and a position of (6,6) give (8,10). After any other kind of command there is
          // nothing to mirror, and the current point is used.
          c1 = (previous == u'C' || previous == u'S') ? 2 * here - lastControl : here;
        }
        const std::optional<QPointF> c2 = point();
        const std::optional<QPointF> to = point();
        if (!c1 || !c2 || !to) return path;
        path.cubicTo(*c1, *c2, *to);
        lastControl = *c2;
      } else if (kind == u'Q' || kind == u'T') {
        std::optional<QPointF> control;
        if (kind == u'Q') {
          control = point();
        } else {
          control = (previous == u'Q' || previous == u'T') ? 2 * here - lastControl : here;
        }
        const std::optional<QPointF> to = point();
        if (!control || !to) return path;
        path.quadTo(*control, *to);
        // For T this stores the mirrored point, so a row of T commands keeps mirroring from one to
        // the next.
        lastControl = *control;
      } else if (kind == u'A') {
        const std::optional<double> rx = reader.number();
        // Each read waits for the one before it, so one missing value leaves the end point empty
        // and a single check is enough. Only that end point can be relative; radii, rotation and
        // flags are read as they stand.
        const std::optional<double> ry = rx ? reader.number() : std::nullopt;
        const std::optional<double> rotation = ry ? reader.number() : std::nullopt;
        const std::optional<bool> large = rotation ? reader.flag() : std::nullopt;
        const std::optional<bool> sweep = large ? reader.flag() : std::nullopt;
        const std::optional<QPointF> to = sweep ? point() : std::nullopt;
        if (!to) return path;
        arcTo(path, *rx, *ry, *rotation, *large, *sweep, *to);
      } else {
        return path;  // a command this reader does not know
      }
      previous = kind;
      first = false;
    } while (reader.nextIsNumber());
    command = reader.command();
    // Text is left that is no command letter, so complete stays false.
    if (!command && !reader.atEnd()) return path;
  }
  // Blank data gets here with an empty path and counts as complete; data that begins with a number
  // does not.
  if (complete) *complete = reader.atEnd();
  return path;
}
