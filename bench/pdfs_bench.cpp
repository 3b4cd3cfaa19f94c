// Time to build the two PDFs made at the counter: a 10-line A4 invoice with
// a logo, and a full A4 sheet of 24 barcode labels. The goal is under 50 ms each.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>

#include "core/tax/gst.h"
#include "core/print/pdfs.h"

namespace {

using korvan::List;
using korvan::Map;
using korvan::Value;

// Both benchmarks take their shop from here; only billFormat is left to the caller.
Value settings(std::string_view billFormat) {
  return Map{{"shopName", "ZARNIK Collection"}, {"legalName", "Asha Traders"},
             {"address", "12 Station Road, Surat"}, {"phone", "98250 11111"},
             {"gstin", "24ABCDE1234F1Z5"},      {"state", "Gujarat - 24"},
             {"billFormat", billFormat},         {"billFooter", "Thank you! Visit again."},
             {"labelFormat", "a4"},              {"pricesIncludeGst", true}};
}

Value tenLineSale() {
  const Value shop = settings("a4");
  List items;
  List lines;
  for (int i = 0; i < 10; ++i) {
    // Prices run from 499 to 2749 in steps of 250, while the quantity cycles through 1, 2 and 3.
    const double price = 499 + 250 * i;
    // The last value must stay equal to the item's qty below, or the amounts copied into the item
    // would belong to another quantity.
    const Value line = gst::calcLine(shop, {i % 3 == 0 ? 10.0 : 0.0, price, -1, static_cast<double>(1 + i % 3)});
    Map item{{"name", "Cotton Kurta " + std::to_string(i + 1)}, {"size", "XL"}, {"color", "Blue"},
             {"hsn", "6109"}, {"qty", 1 + i % 3}, {"price", price}};
    // The item takes these four amounts from the calculated line, so it agrees with the lines the
    // bill is calculated from.
    for (const char* key : {"taxable", "gstRate", "total", "tax"}) item.set(key, line[key]);
    items.push_back(item);
    lines.push_back(line);
  }
  Value sale = Map{{"invoiceNo", "INV-1042"}, {"createdAt", "2026-12-21T11:30:00"}, {"customerName", "Ravi Patel"},
                   {"customerPhone", "99099 12345"}, {"paymentMode", "UPI"}, {"interState", false}, {"items", items}};
  const Value bill = gst::calcBill(lines, false);
  // Puts the bill's entries beside the sale's own fields, under the names calcBill gives them.
  for (const auto& entry : bill.asMap()) sale.set(entry.name(), entry.value);
  return sale;
}

QByteArray logo() {
  QImage image(600, 200, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  for (int y = 20; y < 180; ++y) {
    // Leaves a transparent border of 20 pixels. Alpha runs from 128 to 255 along the diagonals, so
    // the picture is partly see-through: x = 20, y = 20 gives 128 + 40 = 168.
    for (int x = 20; x < 580; ++x) image.setPixelColor(x, y, QColor(31, 77, 46, 128 + (x + y) % 128));
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // The format is named because a buffer has no file suffix to tell it from; PNG keeps the alpha
  // channel.
  image.save(&buffer, "PNG");
  return bytes;
}

void InvoiceA4TenLines(benchmark::State& state) {
  // The sale, the settings and the encoded logo are made before the loop, so the time covers
  // buildInvoicePdf alone.
  const Value sale = tenLineSale();
  const Value shop = settings("a4");
  const QByteArray picture = logo();
  for (auto _ : state) benchmark::DoNotOptimize(pdfs::buildInvoicePdf(sale, shop, picture));
}
BENCHMARK(InvoiceA4TenLines)->Unit(benchmark::kMillisecond);

void LabelSheet24(benchmark::State& state) {
  List requests;
  // 8 requests of 3 copies each make the 24 labels. Adding i to 1000 keeps the ending at four
  // digits, so each barcode has 13: 8901234561000 up to 8901234561007.
  for (int i = 0; i < 8; ++i) {
    requests.push_back(Map{{"variant", Map{{"size", "M"}, {"color", "Red"}, {"barcode", "890123456" + std::to_string(1000 + i)},
                                           {"salePrice", 799 + i}}},
                           {"product", Map{{"name", "Kurta"}}},
                           {"copies", 3}});
  }
  const Value shop = settings("a4");
  for (auto _ : state) benchmark::DoNotOptimize(pdfs::buildLabelsPdf(requests, shop));
}
BENCHMARK(LabelSheet24)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
