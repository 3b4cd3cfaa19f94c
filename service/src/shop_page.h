#pragma once

#include <QByteArray>

#include "shop_catalogue.h"

namespace service {

// The HTML of the shop page (GET /shop): the products on offer with their
// photos, sizes, colours and prices, the cart and the order form, or, while the
// shop takes no orders, a line saying so. Every text from the records is
// escaped; the page's script and style are the service's own files.
QByteArray shopPageHtml(const ShopFront& front);

}  // namespace service
