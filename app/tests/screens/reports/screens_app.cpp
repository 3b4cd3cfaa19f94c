/*
 * Runs App in one window and gives the tests helpers to drive it. main keeps the window, the fake
 * dialogs and the temporary folder as locals and publishes their addresses in three globals, so
 * the helpers work only while RUN_ALL_TESTS runs. Database helpers block until their coroutine
 * ends; screen helpers poll until the navigator has settled. A test usually calls open, then
 * waitForTop, then press or typeInto, and unwinds with backToFirstScreen.
 */
#include "screens_app.h"

#include <QGuiApplication>
#include <algorithm>

#include "core/data/db.h"
#include "core/platform/clock.h"
#include "core/shell/ui.h"
#include "korvan/database.h"
#include "korvan/testing/run_task.h"
#include "support/gui_start.h"

using korvan::Map;
using korvan::Value;

namespace screens_app {

gui::AppWindow* app = nullptr;
FakeDialogs* dialogs = nullptr;
QTemporaryDir* files = nullptr;

void resetShop() {
  for (const korvan::StoreRef& store : {Db::sales, Db::purchases, Db::expenses, Db::general, Db::trash}) {
    korvan::testing::run(Db::db->transaction([&](korvan::Transaction& txn) -> QCoro::Task<std::int64_t> {
      co_return co_await store.del(txn);
    }));
  }
  korvan::testing::run(Db::saveSettings(Db::defaultSettings()));
}

void saveSetting(std::string_view key, Value value) {
  Map patch;
  patch.set(key, std::move(value));
  korvan::testing::run(Db::saveSettings(Value(std::move(patch))));
}

// Reads the record back by its new id, so a test gets the stored form and not the map it passed
// in.
Value saved(korvan::StoreRef store, Map record) {
  const std::int64_t id = korvan::testing::run(Db::save(store, Value(std::move(record))));
  return korvan::testing::run(Db::get(store, id));
}

std::unique_ptr<OpenedPage> open(const QString& page, const QVariantMap& properties) {
  auto opened = std::make_unique<OpenedPage>();
  // The lambda captures nothing and takes its arguments by value, so they live in the coroutine
  // while the page is open. The result is written through the raw pointer, so the caller must keep
  // the OpenedPage until the page has closed.
  opened->task = [](OpenedPage* into, QString page, QVariantMap properties) -> QCoro::Task<> {
    into->result = co_await push(nullptr, std::move(page), std::move(properties));
  }(opened.get(), page, properties);
  return opened;
}

QQuickItem* waitForTop(const QString& objectName) {
  gui::waitFor([&] { return app->settled() && app->topScreen() && app->topScreen()->objectName() == objectName; });
  // Looked up again because the wait may have timed out; another page on top then gives null.
  QQuickItem* top = app->topScreen();
  return top && top->objectName() == objectName ? top : nullptr;
}

void backToFirstScreen() {
  // At most five pages are closed, so a page that refuses to leave cannot loop for ever.
  for (int guard = 0; guard < 5 && app->depth() > 1; ++guard) {
    gui::waitFor([] { return app->settled(); });
    const int depth = app->depth();
    const std::vector<QQuickItem*> backs = gui::shown(app->topScreen(), QStringLiteral("backButton"));
    if (backs.empty()) return;
    app->click(backs.front());
    gui::waitFor([depth] { return app->depth() < depth && app->settled(); });
  }
}

namespace {

QQuickItem* scrollerOf(QQuickItem* item) {
  for (QQuickItem* at = item->parentItem(); at; at = at->parentItem()) {
    if (at->inherits("QQuickFlickable")) return at;
  }
  return nullptr;
}

void reveal(QQuickItem* item) {
  QQuickItem* scroller = scrollerOf(item);
  if (!scroller) return;
  QQuickItem* content = scroller->property("contentItem").value<QQuickItem*>();
  const qreal top = item->mapToItem(content, QPointF(0, 0)).y();
  const qreal bottom = top + item->height();
  const qreal shownTop = scroller->property("contentY").toReal();
  const qreal maxY = std::max<qreal>(0, scroller->property("contentHeight").toReal() - scroller->height());
  qreal wanted = shownTop;
  if (top < shownTop) wanted = top - 16;
  // With a view 600 high at contentY 0, an item from 700 to 740 gives 740 - 600 + 16 = 156, which
  // leaves a 16 pixel margin below it.
  if (bottom > shownTop + scroller->height()) wanted = bottom - scroller->height() + 16;
  scroller->setProperty("contentY", std::clamp<qreal>(wanted, 0, maxY));
  QTest::qWait(20);
}

}  // namespace

void press(QQuickItem* item) {
  ASSERT_NE(item, nullptr);
  reveal(item);
  app->click(item);
}

void typeInto(QQuickItem* field, const QString& text) {
  ASSERT_NE(field, nullptr);
  reveal(field);
  app->clear(field);
  app->type(field, text);
}

QString toastText() {
  const std::vector<QQuickItem*> toasts = gui::all(app->root(), QStringLiteral("toast"));
  if (toasts.empty() || !toasts.front()->property("showing").toBool()) return {};
  return toasts.front()->property("text").toString();
}

bool waitForToast(const QString& text, int timeoutMs) {
  return gui::waitFor([&] { return toastText() == text; }, timeoutMs);
}

void forgetToast() { toast(nullptr, QString()); }

const ThemeData& theme() {
  static const ThemeData data = buildTheme();
  return data;
}

}  // namespace screens_app

int main(int argc, char** argv) {
  gui::useTemporaryHome();
  QGuiApplication application(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("ZARNIK"));
  ::testing::InitGoogleTest(&argc, argv);
  // Set before the window exists, so App already starts on the fixed day.
  Clock::set([] { return QDateTime(screens_app::kToday, QTime(11, 30)); });

  gui::AppWindow window;
  screens_app::app = &window;
  if (!gui::startToLogin(window)) return 1;
  FakeDialogs dialogs;
  screens_app::dialogs = &dialogs;
  QTemporaryDir files;
  screens_app::files = &files;
  return RUN_ALL_TESTS();
}
