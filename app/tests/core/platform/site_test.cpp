/*
 * Checks which root address the site functions answer with and that the API address follows it.
 * The root can come from three places: the built-in one, an environment variable and an override
 * set by a test, which wins over the variable. The last two are taken when they name this machine.
 * Both outlive a single test case, so the fixture clears them around each one.
 */
#include <gtest/gtest.h>

#include <QUrl>

#include "core/platform/site.h"

namespace {

class Site : public ::testing::Test {
 protected:
  // The test runner points the environment at loopback; these cases set their own.
  void SetUp() override { qunsetenv("ZARNIK_SITE_ROOT"); }
  void TearDown() override {
    site::setRootForTests({});
    qunsetenv("ZARNIK_SITE_ROOT");
  }
};

TEST_F(Site, TheBuildsRootIsHttpsAndTheApiLivesBelowIt) {
  EXPECT_TRUE(site::root().startsWith(QStringLiteral("https://"))) << site::root().toStdString();
  // The API address is the root plus "/api", so a slash left here would give "//api".
  EXPECT_FALSE(site::root().endsWith(QLatin1Char('/')));
  EXPECT_EQ(site::apiBase(), site::root() + QStringLiteral("/api"));
}

TEST_F(Site, OnlyAddressesOnThisMachineReplaceIt) {
  const QString built = site::root();
  struct Case {
    QString root;
    bool taken;
  };
  // 127.0.0.1.example.com begins like a loopback address, so matching the start of the host is not
  // enough. The ftp case has a loopback host and fails on its scheme.
  const std::vector<Case> cases = {
      {QStringLiteral("http://127.0.0.1:8123/"), true},
      {QStringLiteral("http://127.8.9.10:8123"), true},
      {QStringLiteral("http://[::1]:8123"), true},
      {QStringLiteral("https://localhost:8123"), true},
      {QStringLiteral("http://example.com"), false},
      {QStringLiteral("https://example.com"), false},
      {QStringLiteral("http://127.0.0.1.example.com"), false},
      {QStringLiteral("ftp://127.0.0.1"), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(site::setRootForTests(c.root), c.taken) << c.root.toStdString();
    EXPECT_EQ(site::root() != built, c.taken) << c.root.toStdString();
    // Back to the built-in root, or the next case would be compared while this override still
    // holds.
    site::setRootForTests({});
  }
  ASSERT_TRUE(site::setRootForTests(QStringLiteral("http://127.0.0.1:8123/")));
  EXPECT_EQ(site::apiBase(), QStringLiteral("http://127.0.0.1:8123/api"));
  site::setRootForTests({});
  EXPECT_EQ(site::root(), built);
}

TEST_F(Site, TheEnvironmentIsHonouredOnlyForThisMachine) {
  const QString built = site::root();
  qputenv("ZARNIK_SITE_ROOT", "https://elsewhere.example");
  EXPECT_EQ(site::root(), built);
  // root() has already been called under another value, so this passes only if the variable is
  // read afresh.
  qputenv("ZARNIK_SITE_ROOT", "http://localhost:9000");
  EXPECT_EQ(site::apiBase(), QStringLiteral("http://localhost:9000/api"));
  ASSERT_TRUE(site::setRootForTests(QStringLiteral("http://127.0.0.1:7000")));
  EXPECT_EQ(site::root(), QStringLiteral("http://127.0.0.1:7000"));  // the test's own wins
}

}  // namespace
