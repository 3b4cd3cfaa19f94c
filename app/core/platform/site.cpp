/*
 * Works out the site root anew at each call: the tests' override first, then a loopback address
 * from the environment, then the build setting. Both overrides must pass isLoopbackRoot, and every
 * root loses its trailing slashes so that apiBase can append its path.
 */
#include "core/platform/site.h"

#include <QHostAddress>

namespace {

QString& testRoot() {
  static QString root;
  return root;
}

QString withoutTrailingSlash(QString root) {
  while (root.endsWith(QLatin1Char('/'))) root.chop(1);
  return root;
}

bool isLoopbackRoot(const QString& root) {
  const QUrl url(root);
  return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
         site::isLoopback(url);
}

QString environmentRoot() {
  const QString root = qEnvironmentVariable("ZARNIK_SITE_ROOT");
  return isLoopbackRoot(root) ? withoutTrailingSlash(root) : QString();
}

}  // namespace

namespace site {

QString root() {
  if (!testRoot().isEmpty()) return testRoot();
  if (const QString fromEnvironment = environmentRoot(); !fromEnvironment.isEmpty()) return fromEnvironment;
  return withoutTrailingSlash(QStringLiteral(ZARNIK_SITE_ROOT));
}

QString apiBase() { return root() + QStringLiteral("/api"); }

bool isLoopback(const QUrl& url) {
  const QString host = url.host();
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  // Only a literal address parses here; a host name gives a null address without any lookup, so
  // "localhost" is matched by text above.
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

bool setRootForTests(const QString& loopbackRoot) {
  if (loopbackRoot.isEmpty()) {
    testRoot().clear();
    return true;
  }
  // A refused address leaves the earlier override in force.
  if (!isLoopbackRoot(loopbackRoot)) return false;
  testRoot() = withoutTrailingSlash(loopbackRoot);
  return true;
}

}  // namespace site
