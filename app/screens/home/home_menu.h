#pragma once

#include <QString>
#include <QVariantMap>
#include <vector>

// One entry of the home menu: who may use it and the screen it opens.
struct MenuEntry {
  QString label;
  const char* permission;
  QString icon;
  QString page;  // under app/
  QVariantMap properties;
};

// Every entry, in menu order.
const std::vector<MenuEntry>& menuEntries();
// The entries the current user may use.
std::vector<MenuEntry> userMenu();
// The bottom bar's entries of the user's menu, empty when fewer than 2 of them.
std::vector<MenuEntry> bottomBarOf(const std::vector<MenuEntry>& menu);
