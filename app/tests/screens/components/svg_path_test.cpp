#include "screens/components/svg_path.h"

#include <gtest/gtest.h>

#include <QPolygonF>
#include <QString>
#include <cmath>
#include <vector>

#include "screens/components/line_icon.h"

namespace {

// The corners of a path of straight lines, subpath by subpath.
std::vector<std::vector<QPointF>> corners(const QString& data) {
  std::vector<std::vector<QPointF>> result;
  for (const QPolygonF& polygon : svgPath(data).toSubpathPolygons()) result.emplace_back(polygon.begin(), polygon.end());
  return result;
}

using Lines = std::vector<std::vector<QPointF>>;

TEST(SvgPath, LinesAbsoluteRelativeAndRepeated) {
  const struct {
    const char* data;
    Lines expected;
  } cases[] = {
      {"M3 13h5l1.5 3h5", {{{3, 13}, {8, 13}, {9.5, 16}, {14.5, 16}}}},
      {"M3 7l9-4 9 4", {{{3, 7}, {12, 3}, {21, 7}}}},               // repeated pairs
      {"M1 1 2 2", {{{1, 1}, {2, 2}}}},                             // pairs after a move are lines
      {"M4 6H20V20", {{{4, 6}, {20, 6}, {20, 20}}}},
      {"m1 1h2v2zm3 0h1", {{{1, 1}, {3, 1}, {3, 3}, {1, 1}}, {{4, 1}, {5, 1}}}},  // after a close, from its start
      {"M.6-7.95L1.5.5", {{{0.6, -7.95}, {1.5, 0.5}}}},            // numbers that touch
      {"M1e1,2 L 3 , 4", {{{10, 2}, {3, 4}}}},
  };
  for (const auto& c : cases) {
    bool complete = false;
    svgPath(QString::fromLatin1(c.data), &complete);
    EXPECT_TRUE(complete) << c.data;
    const Lines got = corners(QString::fromLatin1(c.data));
    ASSERT_EQ(got.size(), c.expected.size()) << c.data;
    for (std::size_t i = 0; i < got.size(); ++i) {
      ASSERT_EQ(got[i].size(), c.expected[i].size()) << c.data;
      for (std::size_t j = 0; j < got[i].size(); ++j) {
        EXPECT_NEAR(got[i][j].x(), c.expected[i][j].x(), 1e-9) << c.data << " corner " << j;
        EXPECT_NEAR(got[i][j].y(), c.expected[i][j].y(), 1e-9) << c.data << " corner " << j;
      }
    }
  }
}

TEST(SvgPath, ArcsFollowTheirEllipse) {
  // A circle of radius 9 around (12, 12) from two half arcs.
  const QPainterPath circle = svgPath(u"M12 3a9 9 0 1 0 0 18a9 9 0 1 0 0-18z");
  for (int i = 0; i <= 40; ++i) {
    const QPointF at = circle.pointAtPercent(i / 40.0);
    EXPECT_NEAR(std::hypot(at.x() - 12, at.y() - 12), 9, 0.01) << i;
  }
  EXPECT_NEAR(circle.boundingRect().left(), 3, 0.01);
  EXPECT_NEAR(circle.boundingRect().right(), 21, 0.01);

  // Radii too small for the two ends grow to a half circle between them; the
  // sweep flag picks the side.
  for (const auto& [data, above] : {std::pair{u"M0 0A1 1 0 0 1 10 0", true}, std::pair{u"M0 0A1 1 0 0 0 10 0", false}}) {
    const QRectF box = svgPath(data).boundingRect();
    EXPECT_NEAR(box.width(), 10, 0.01);
    EXPECT_NEAR(box.height(), 5, 0.01);
    EXPECT_NEAR(above ? box.top() : box.bottom(), above ? -5 : 5, 0.01);
  }
  // The large-arc flag takes the long way round a circle of radius 5.
  const QRectF large = svgPath(u"M0 5a5 5 0 1 1 5 5").boundingRect();
  EXPECT_NEAR(large.width(), 10, 0.01);
  EXPECT_NEAR(large.height(), 10, 0.01);
}

TEST(SvgPath, SmoothCurvesReflectTheLastControlPoint) {
  const QPainterPath cubic = svgPath(u"M0 0C0 10 10 10 10 0S20 -10 20 0");
  ASSERT_EQ(cubic.elementCount(), 7);
  EXPECT_EQ(QPointF(cubic.elementAt(4)), QPointF(10, -10));
  const QPainterPath quadratic = svgPath(u"M0 0Q5 10 10 0T20 0");
  EXPECT_NEAR(quadratic.pointAtPercent(0.75).y(), -5, 0.01);  // the reflected control lies at (15, -10)
}

TEST(SvgPath, DataItCannotReadEndsThePath) {
  for (const char* data : {"M1 1L2", "M1 1X5 5", "5 5", "M1 1A1 1 0 2 0 3 3"}) {
    bool complete = true;
    const QPainterPath path = svgPath(QString::fromLatin1(data), &complete);
    EXPECT_FALSE(complete) << data;
    EXPECT_LE(path.elementCount(), 1) << data;
  }
}

TEST(SvgPath, EveryLineIconReadsWholeInsideItsGrid) {
  ASSERT_FALSE(lineIconNames().isEmpty());
  for (const QString& name : lineIconNames()) {
    bool complete = false;
    const QRectF box = svgPath(lineIconPath(name), &complete).boundingRect();
    EXPECT_TRUE(complete) << name.toStdString();
    EXPECT_TRUE(box.left() >= 0 && box.top() >= 0 && box.right() <= 24 && box.bottom() <= 24) << name.toStdString();
    EXPECT_GT(box.width() + box.height(), 4) << name.toStdString();
  }
}

}  // namespace
