#include <QLocale>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <cstdio>

#include "bridge/app_entry.h"
#include "core/platform/detached.h"
#include "core/platform/host.h"
#include "core/auth/session.h"
#include "core/shell/shell.h"
#include "core/shell/startup.h"
#include "screens/update/update_offer.h"

namespace {

const QUrl kRootWindow(QStringLiteral("qrc:/qt/qml/Zarnik/App/screens/shell/Main.qml"));

int fail(const QString& why) {
  std::fprintf(stderr, "App: %s\n", qPrintable(why));
  return 1;
}

// Its outcome is Startup's phase, which the root window follows.
QCoro::Task<> startUp() { co_await Startup::instance().run(Session::startSteps()); }

}  // namespace

// The entry point the host resolves by name: binds App to the host's channels
// and engine, puts the root window into the host's view and starts the
// start-up, after which the root window shows the first screen (or what failed).
extern "C" Q_DECL_EXPORT int zarnikAppStart(ZarnikHost* host) {
  if (!host || host->version != kAppEntryVersion) return fail(QStringLiteral("the host speaks another entry version"));
  if (!host->engine || !host->content) return fail(QStringLiteral("the host gave no engine or view"));
  Host::attach(host->messenger, host->textures);
  Shell::installUiHooks();
  installUpdateOffer();
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  QQuickStyle::setStyle(QStringLiteral("Material"));
  host->engine->addImportPath(QStringLiteral("qrc:/qt/qml"));

  QQmlComponent component(host->engine, kRootWindow);
  // Given its parent from the start, the root's bindings to it (filling the
  // view, the popups' overlay) hold from the first frame.
  QObject* created = component.createWithInitialProperties(
      {{QStringLiteral("parent"), QVariant::fromValue(host->content)}}, host->engine->rootContext());
  auto* root = qobject_cast<QQuickItem*>(created);
  if (!root) {
    delete created;  // not an item: nothing else owns it yet
    return fail(QStringLiteral("the root window did not load: ") + component.errorString());
  }
  root->setParent(host->content);
  // Runs on the event loop from here; the root window follows its phase.
  runDetached(startUp(), "the start-up");
  return 0;
}
