#pragma once

// What the reports and e-way bill screen tests share: App started once in a
// window of its own (offscreen, a private HOME, the clock on 20 December
// 2026), the fake file dialogs, and helpers to open a screen and read the toast.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QVariant>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <string_view>

#include <qcoro/qcorotask.h>

#include "core/shell/theme.h"
#include "korvan/store_ref.h"
#include "korvan/value.h"
#include "support/fake_dialogs.h"
#include "support/gui_driver.h"

namespace screens_app {

extern gui::AppWindow* app;
extern FakeDialogs* dialogs;
// A folder for the files the tests save.
extern QTemporaryDir* files;

// The day the clock stands on.
inline const QDate kToday(2026, 12, 20);

// Removes every sale, purchase bill, expense and general purchase, and puts
// the settings back to their defaults.
void resetShop();
void saveSetting(std::string_view key, korvan::Value value);
korvan::Value saved(korvan::StoreRef store, korvan::Map record);

// A page opened with push from nowhere in particular; its result once it closed.
struct OpenedPage {
  std::optional<QVariant> result;
  QCoro::Task<> task;
};
std::unique_ptr<OpenedPage> open(const QString& page, const QVariantMap& properties = {});
// Waits until the page with the object name is on top and the navigator settled.
QQuickItem* waitForTop(const QString& objectName);
// Presses the top screen's back arrow until only the login screen is left.
void backToFirstScreen();

// Scrolls the list that holds the item until the item is in view, then
// clicks it, as a person would.
void press(QQuickItem* item);
// Scrolls to the item, then types into the Field (its text emptied first).
void typeInto(QQuickItem* field, const QString& text);

// The text of the toast while it shows, else empty.
QString toastText();
bool waitForToast(const QString& text, int timeoutMs = 5000);
// Replaces the message showing by an empty one, so that the next check sees
// only what comes after.
void forgetToast();

const ThemeData& theme();

}  // namespace screens_app
