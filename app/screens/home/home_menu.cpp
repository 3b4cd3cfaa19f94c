/*
 * Defines the home menu and narrows it in two steps: the fixed list is cut down to what the
 * current user is permitted, and the bottom bar is picked out of that result. Both steps copy
 * entries and keep the list's order. The expenses page stands in it twice, told apart by its
 * general property.
 */
#include "screens/home/home_menu.h"

#include <QVariantList>

#include "core/auth/auth.h"

namespace {

// Names the same three empty properties as the home screen's newBill(), so the page starts alike
// from either place.
QVariantMap noStartingBill() {
  return {{QStringLiteral("startLines"), QVariantList()},
          {QStringLiteral("customerName"), QString()},
          {QStringLiteral("customerPhone"), QString()}};
}

}  // namespace

const std::vector<MenuEntry>& menuEntries() {
  static const std::vector<MenuEntry> entries = {
      {"New Bill", "sale", "point_of_sale", "screens/billing/NewSaleScreen.qml", noStartingBill()},
      {"Sale Bills", "sale", "receipt", "screens/billing/SalesListScreen.qml", {}},
      {"Online Orders", "sale", "cart_arrow", "screens/orders/OnlineOrdersScreen.qml", {}},
      {"Purchase", "purchase", "local_shipping", "screens/purchases/PurchasesScreen.qml", {}},
      {"Expense", "expense", "money_out", "screens/expenses/ExpensesScreen.qml", {{"general", false}}},
      {"General Purchase", "general", "bag", "screens/expenses/ExpensesScreen.qml", {{"general", true}}},
      {"Stock", "stock", "box", "screens/stock/StockScreen.qml", {}},
      {"Suppliers", "suppliers", "people", "screens/suppliers/SuppliersScreen.qml", {}},
      {"Reports", "reports", "bar_chart", "screens/reports/ReportsScreen.qml", {}},
      {"Users", "users", "user_settings", "screens/users/UsersScreen.qml", {}},
      {"Settings", "settings", "settings", "screens/settings/SettingsScreen.qml", {}},
      {"Backup", "backup", "cloud_upload", "screens/backup/BackupScreen.qml", {}},
      {"Sync", "admin", "sync", "screens/sync/SyncScreen.qml", {}},
      {"Recycle Bin", "admin", "restore_bin", "screens/bin/RecycleBinScreen.qml", {}},
  };
  return entries;
}

std::vector<MenuEntry> userMenu() {
  std::vector<MenuEntry> menu;
  for (const MenuEntry& entry : menuEntries())
    if (Auth::can(entry.permission)) menu.push_back(entry);
  return menu;
}

// Matches by label, so renaming one of these four in the list above drops it from the bar.
std::vector<MenuEntry> bottomBarOf(const std::vector<MenuEntry>& menu) {
  std::vector<MenuEntry> bar;
  for (const MenuEntry& entry : menu)
    if (entry.label == QLatin1String("New Bill") || entry.label == QLatin1String("Sale Bills") ||
        entry.label == QLatin1String("Stock") || entry.label == QLatin1String("Reports"))
      bar.push_back(entry);
  // The "stock" permission alone gives one entry and so no bar; "sale" alone gives New Bill and
  // Sale Bills, which stay.
  if (bar.size() < 2) bar.clear();
  return bar;
}
