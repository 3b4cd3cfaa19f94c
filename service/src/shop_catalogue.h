#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sync_journal.h"

namespace service {

// What the shop page offers, read from the shop's synced records: products
// with a photo and a sale price, each with its variants that have a price and
// stock. Prices and stock always come from here, never from the page.
struct ShopVariant {
  std::int64_t id = 0;
  std::string size;
  std::string color;
  double price = 0;
  double stock = 0;
};

struct ShopProduct {
  std::int64_t id = 0;
  std::string name;
  std::vector<ShopVariant> inStock;  // empty: sold out
};

struct ShopFront {
  bool open = false;  // the setting "storeOn" (and sync set up)
  std::string shopName;
  std::vector<ShopProduct> products;  // by name
};

// The catalogue as the page shows it.
ShopFront readShopFront(SyncJournal& journal, bool setUp);

// The variant an order line names, with its product's name, when it is on
// sale online (its product has a photo, the variant a sale price); nothing otherwise.
struct OrderableVariant {
  std::string productName;
  ShopVariant variant;
};
std::optional<OrderableVariant> findOrderable(SyncJournal& journal, std::int64_t variantId);

// The product's photo bytes (JPEG) when the product has one; nothing otherwise.
std::optional<QByteArray> productPhoto(SyncJournal& journal, std::int64_t productId);

}  // namespace service
