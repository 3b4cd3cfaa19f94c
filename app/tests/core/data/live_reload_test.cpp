/*
 * Checks that LiveReload calls back on each tick of Db while its screen is shown, and no more once
 * the screen is destroyed.
 */
#include "core/data/live_reload.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/data/db.h"

namespace {

TEST(LiveReload, ReloadsOnEveryTickWhileShownOnly) {
  QObject screen;
  int reloads = 0;
  bool shown = true;
  new LiveReload(&screen, [&reloads] { ++reloads; }, [&shown] { return shown; });

  Db::tick().bump();
  Db::tick().bump();
  EXPECT_EQ(reloads, 2);

  shown = false;  // another page covers the screen
  Db::tick().bump();
  EXPECT_EQ(reloads, 2);

  // The tick missed while hidden is not made up for: the count goes to 3, not 4.
  shown = true;
  Db::tick().bump();
  EXPECT_EQ(reloads, 3);
}

TEST(LiveReload, AClosedScreenHearsNothing) {
  int reloads = 0;
  auto screen = std::make_unique<QObject>();
  new LiveReload(screen.get(), [&reloads] { ++reloads; });
  screen.reset();
  Db::tick().bump();
  EXPECT_EQ(reloads, 0);
}

}  // namespace
