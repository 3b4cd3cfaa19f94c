/*
 * Decides from the synced records what is for sale online. A variant counts when its sale price is
 * above zero and its product has a photo. readShopFront applies this to the whole catalogue and
 * findOrderable to a single variant, so a change to the rule belongs in both. Nothing is cached:
 * each call reads the journal again.
 */
#include "shop_catalogue.h"

#include <QByteArray>
#include <algorithm>
#include <map>

namespace service {
namespace {

bool hasPhoto(const korvan::Value& product) {
  const korvan::Value photo = product["photo"];
  return photo.isText() && !photo.asText().empty();
}

// A missing or non-numeric price becomes 0, which callers treat as not for sale.
double priceOf(const korvan::Value& variant) {
  const korvan::Value price = variant["salePrice"];
  return price.isNumber() ? price.toDouble() : 0;
}

ShopVariant shopVariantOf(std::int64_t id, const korvan::Value& variant) {
  const korvan::Value stock = variant["qty"];
  return ShopVariant{id, variant["size"].textOr(""), variant["color"].textOr(""), priceOf(variant),
                     stock.isNumber() ? stock.toDouble() : 0};
}

}  // namespace

ShopFront readShopFront(SyncJournal& journal, bool setUp) {
  ShopFront front;
  const std::optional<korvan::Value> settings = journal.record("settings", 0);
  front.open = setUp && settings && (*settings)["storeOn"].boolOr(false);
  // The name is filled in even for a closed shop, because the page still shows it as its title.
  if (settings) front.shopName = (*settings)["shopName"].textOr("");
  if (!front.open) return front;

  struct Offer {
    bool priced = false;
    std::vector<ShopVariant> inStock;
  };
  // Keyed by product id. An entry appears with the first priced variant, in stock or not: a
  // product whose one variant costs 500 with qty 0 is listed with an empty inStock, while one
  // without a priced variant is left out.
  std::map<std::int64_t, Offer> offers;
  for (const auto& [id, variant] : journal.liveRecords("variants")) {
    const korvan::Value productId = variant["productId"];
    if (!productId.isInt() || priceOf(variant) <= 0) continue;
    Offer& offer = offers[productId.asInt()];
    offer.priced = true;
    const ShopVariant shopVariant = shopVariantOf(id, variant);
    if (shopVariant.stock > 0) offer.inStock.push_back(shopVariant);
  }
  for (const auto& [id, product] : journal.liveRecords("products")) {
    const auto offer = offers.find(id);
    if (offer == offers.end() || !hasPhoto(product)) continue;
    front.products.push_back(ShopProduct{id, product["name"].textOr(""), offer->second.inStock});
  }
  // Names compare byte by byte, so "Zari" sorts before "apple"; equal names keep the journal's
  // order.
  std::stable_sort(front.products.begin(), front.products.end(),
                   [](const ShopProduct& a, const ShopProduct& b) { return a.name < b.name; });
  return front;
}

// Looks at neither stock nor "storeOn": a sold-out variant is still returned, with its stock in
// the result.
std::optional<OrderableVariant> findOrderable(SyncJournal& journal, std::int64_t variantId) {
  const std::optional<korvan::Value> variant = journal.record("variants", variantId);
  if (!variant || priceOf(*variant) <= 0 || !(*variant)["productId"].isInt()) return std::nullopt;
  const std::optional<korvan::Value> product = journal.record("products", (*variant)["productId"].asInt());
  if (!product || !hasPhoto(*product)) return std::nullopt;
  return OrderableVariant{(*product)["name"].textOr(""), shopVariantOf(variantId, *variant)};
}

std::optional<QByteArray> productPhoto(SyncJournal& journal, std::int64_t productId) {
  const std::optional<korvan::Value> product = journal.record("products", productId);
  if (!product || !hasPhoto(*product)) return std::nullopt;
  const std::string_view text = (*product)["photo"].asText();
  const auto decoded = QByteArray::fromBase64Encoding(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
  if (!decoded) return std::nullopt;
  return *decoded;
}

}  // namespace service
