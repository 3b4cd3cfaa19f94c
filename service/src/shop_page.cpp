/*
 * Builds the shop page as one string, from the head down to the closing tags. A closed shop gets a
 * short notice and an early return; an open one gets a card per product followed by the fixed cart
 * and order section. Record texts are escaped where they enter the markup, so the helpers differ
 * in whether they return plain text or finished HTML.
 */
#include "shop_page.h"

#include <QString>

#include "money_text.h"

namespace service {
namespace {

QString escaped(const std::string& text) { return QString::fromStdString(text).toHtmlEscaped(); }

// Returns plain text that the caller must escape. Size "M" with colour "Red" gives "M · Red", size
// alone gives "M", and neither gives "One size".
QString variantLabel(const ShopVariant& variant) {
  QStringList parts;
  if (!variant.size.empty()) parts << QString::fromStdString(variant.size);
  if (!variant.color.empty()) parts << QString::fromStdString(variant.color);
  return parts.isEmpty() ? QStringLiteral("One size") : parts.join(QStringLiteral(" · "));
}

QString productCard(const ShopProduct& product) {
  QString card = QStringLiteral("<article class=\"product\" data-product=\"%1\">\n").arg(product.id);
  // One pass of arg() with all texts, so a "%1" inside a name stays as it is.
  card += QStringLiteral("<img src=\"shop/photo/%1\" alt=\"%2\" loading=\"lazy\" width=\"320\" height=\"320\">\n")
              .arg(QString::number(product.id), escaped(product.name));
  card += QStringLiteral("<h2>%1</h2>\n").arg(escaped(product.name));
  // Leaving here keeps the select and button off sold-out cards, and guarantees that front() below
  // has a variant to read.
  if (product.inStock.empty()) return card + QStringLiteral("<p class=\"sold-out\">Sold out</p>\n</article>\n");

  card += QStringLiteral("<label class=\"choice\">Size and colour <select class=\"variant\">\n");
  for (const ShopVariant& variant : product.inStock) {
    const QString label = variantLabel(variant);
    const QString price = QString::fromStdString(rupees(variant.price));
    // %3 appears twice, so the label fills both the attribute and the visible text. data-price is
    // a plain number with two decimals, 499.5 becoming "499.50", while data-price-text holds the
    // formatted price.
    card += QStringLiteral("<option value=\"%1\" data-price=\"%2\" data-label=\"%3\" data-price-text=\"%4\">%3 – %4</option>\n")
                .arg(QString::number(variant.id), QString::number(variant.price, 'f', 2), label.toHtmlEscaped(),
                     price.toHtmlEscaped());
  }
  card += QStringLiteral("</select></label>\n");
  // A browser preselects the first option, so the price shown at load is the first variant's.
  card += QStringLiteral("<p class=\"price\">%1</p>\n").arg(QString::fromStdString(rupees(product.inStock.front().price)));
  card += QStringLiteral("<button type=\"button\" class=\"add\">Add to cart</button>\n</article>\n");
  return card;
}

// Holds no record text and no placeholders, so it is appended without escaping or arg(). The form
// starts hidden.
const char* const kOrderSection = R"(<section id="cart" aria-labelledby="cart-title">
<h2 id="cart-title">Your cart</h2>
<p id="cart-empty">Your cart is empty. Add products above.</p>
<ul id="cart-lines"></ul>
<p id="cart-total"></p>
<form id="order-form" hidden>
<h2>Delivery details</h2>
<label>Name <input id="order-name" name="name" required maxlength="100" autocomplete="name"></label>
<label>Mobile number <input id="order-phone" name="phone" required maxlength="20" inputmode="tel" autocomplete="tel"></label>
<label>Address <textarea id="order-address" name="address" required maxlength="500" rows="3" autocomplete="street-address"></textarea></label>
<label>Note (optional) <textarea id="order-note" name="note" maxlength="500" rows="2"></textarea></label>
<p class="payment">Payment on delivery: you pay when the order reaches you.</p>
<button type="submit" id="place-order">Place order</button>
</form>
<p id="order-message" role="status"></p>
</section>
)";

}  // namespace

QByteArray shopPageHtml(const ShopFront& front) {
  const QString title = front.shopName.empty() ? QStringLiteral("Shop") : escaped(front.shopName);
  // The links are relative: from /shop they resolve to /shop/shop.css, but from /shop/ they would
  // become /shop/shop/shop.css. The text ends inside an open header, which each branch below has
  // to close. The title is already escaped and fills both %1 places.
  QString html = QStringLiteral(
                     "<!doctype html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                     "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                     "<title>%1</title>\n<link rel=\"stylesheet\" href=\"shop/shop.css\">\n"
                     "<script src=\"shop/shop.js\" defer></script>\n</head>\n<body>\n"
                     "<header>\n<h1>%1</h1>\n")
                     .arg(title);
  if (!front.open) {
    html += QStringLiteral(
        "</header>\n<main>\n<p id=\"closed\" class=\"closed\">This shop is not taking online orders right now. "
        "Please visit again later.</p>\n</main>\n</body>\n</html>\n");
    return html.toUtf8();
  }
  html += QStringLiteral("<p class=\"payment\">Order online, pay on delivery.</p>\n</header>\n<main>\n");
  // With nothing to sell, the cart and order form are left out too.
  if (front.products.empty()) {
    html += QStringLiteral("<p id=\"no-products\">No products are on the shop page yet.</p>\n");
  } else {
    html += QStringLiteral("<section id=\"products\">\n");
    for (const ShopProduct& product : front.products) html += productCard(product);
    html += QStringLiteral("</section>\n") + QString::fromUtf8(kOrderSection);
  }
  html += QStringLiteral("</main>\n</body>\n</html>\n");
  return html.toUtf8();
}

}  // namespace service
