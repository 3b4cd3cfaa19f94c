/*
 * Carries the shop's data out of the database and back in, through HTTP requests to a Google Apps
 * Script web app or as JSON bytes for a file. Going out, Db::exportAll gives one document, which
 * toSheet sends twice in one request: as readable rows for people and as JSON text for a restore.
 * Coming in, the JSON must parse to a map before Db::importAll gets it. The helpers at the top
 * sort replies into a usable answer or a DbError. Settings are saved last in both directions,
 * after the exchange or the import has succeeded.
 */
#include "core/backup/backup.h"

#include <QDateTime>
#include <map>

#include "core/data/db.h"
#include "core/platform/clock.h"
#include "core/platform/http_client.h"
#include "korvan/json.h"

using korvan::List;
using korvan::Map;
using korvan::Value;

namespace {

// The fields of a record, in the order of a tab's columns.
List fields(const Value& record, std::initializer_list<std::string_view> keys) {
  List row;
  for (const std::string_view key : keys) row.push_back(record[key]);
  return row;
}

// Turns the column titles into a row of text values. Titles and record fields are matched by
// position alone, so a column added or moved here needs the same change in the rows it heads.
List headerRow(std::initializer_list<std::string_view> names) {
  List row;
  for (const std::string_view name : names) row.emplace_back(name);
  return row;
}

// The caller owns the list through holder, because the returned reference points into it. The next
// call with the same holder overwrites that list, so one loop must end before the next begins. A
// key without a list gives an empty one, and the loop over it does nothing.
const List& listOf(const Value& document, std::string_view key, List& holder) {
  const Value list = document[key];
  holder = list.isList() ? list.asList() : List{};
  return holder;
}

// Records of a store by their id, for the names a tab shows beside an id.
std::map<std::int64_t, Value> byId(const Value& document, std::string_view store) {
  // Records without a whole-number id are left out, and of two records with the same id the first
  // stays, since emplace does not overwrite.
  std::map<std::int64_t, Value> records;
  List holder;
  for (const Value& record : listOf(document, store, holder)) {
    if (record.isMap() && record["id"].isInt()) records.emplace(record["id"].asInt(), record);
  }
  return records;
}

// Gives the null value for an id that is no whole number or is not found; readableTables tests for
// that null to choose its substitute.
Value lookup(const std::map<std::int64_t, Value>& records, const Value& id) {
  if (!id.isInt()) return Value();
  const auto found = records.find(id.asInt());
  return found == records.end() ? Value() : found->second;
}

List linesOf(const Value& record) {
  const Value lines = record["items"];
  return lines.isList() ? lines.asList() : List{};
}

std::string settingOr(std::string_view key) { return Db::settingText(key, ""); }

QString trimmedSetting(std::string_view key) { return QString::fromStdString(settingOr(key)).trimmed(); }

// The web app's answer: a JSON map, or none.
std::optional<Value> answerOf(const QByteArray& body) {
  try {
    // Text that is no JSON, such as an HTML page, makes the parser throw. That ends as no answer,
    // just like JSON that is a list or a number, so callers have one case to test.
    Value parsed = korvan::parseJson(body.toStdString());
    if (parsed.isMap()) return parsed;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

// Strict on purpose of the type: the text "true" or the number 1 does not count as success, only
// the JSON value true.
bool okTrue(const Value& answer) { return answer["ok"].isBool() && answer["ok"].asBool(); }

// A text error is shown as it came, without JSON quotes; an error of another type is turned into
// text, and the fallback serves when there is none.
std::string errorOf(const Value& answer, const char* fallback) {
  const Value error = answer["error"];
  if (error.isNull()) return fallback;
  return error.isText() ? std::string(error.asText()) : error.toString();
}

http::Options sheetOptions(bool followRedirects) {
  http::Options options;
  options.timeout = Backup::sheetTimeout;
  options.followRedirects = followRedirects;
  return options;
}

// What a reply that never reached the web app says.
void throwIfNoExchange(const http::Reply& reply) {
  // These three outcomes mean that a server did reply, so the caller goes on to judge the status
  // and the body itself.
  if (reply.failure == http::Failure::None || reply.failure == http::Failure::Status ||
      reply.failure == http::Failure::BadJson) {
    return;
  }
  throw DbError(reply.errorText().toStdString());
}

// Lives in memory for the whole process, so a new run starts with no automatic backup under way.
bool autoBackupRunning = false;

}  // namespace

Value Backup::cell(const Value& value) {
  if (value.isNull()) return Value("");
  if (value.isNumber() || value.isBool()) return value;
  std::string text = value.isText() ? std::string(value.asText()) : korvan::toJson(value);
  // The spreadsheet would read such a text as a formula. For example, the phone number "+15" goes
  // out as "'+15", which the sheet shows as the plain text +15.
  if (!text.empty() && (text.front() == '=' || text.front() == '+')) text.insert(0, "'");
  return Value(std::move(text));
}

List Backup::table(const List& headers, const List& rows) {
  List out{Value(headers)};
  for (const Value& row : rows) {
    List cells;
    const List given = row.isList() ? row.asList() : List{};
    // The script takes the range's width from the first row, and setValues needs rows of exactly
    // that width. With three headers, a row of two cells gets "" as its third, and a row of four
    // loses its last.
    for (std::size_t i = 0; i < headers.size(); ++i) cells.push_back(cell(i < given.size() ? given[i] : Value()));
    out.emplace_back(std::move(cells));
  }
  return out;
}

// Builds the rows store by store and puts them under their headers at the end. Sales and purchases
// each fill two tabs: one row per bill, and one per line of its "items".
Value Backup::readableTables(const Value& document) {
  List holder;
  List sales, saleItems;
  for (const Value& sale : listOf(document, "sales", holder)) {
    sales.emplace_back(fields(sale, {"invoiceNo", "createdAt", "customerName", "customerPhone", "customerGstin",
                                     "paymentMode", "taxable", "cgst", "sgst", "igst", "roundOff", "grandTotal",
                                     "createdBy"}));
    for (const Value& line : linesOf(sale)) {
      // Each line repeats the bill's number and date, so that a row of the items tab can be traced
      // to its bill without a join.
      List row{sale["invoiceNo"], sale["createdAt"]};
      for (Value& field : fields(line, {"name", "size", "color", "hsn", "barcode", "qty", "price", "discountPct",
                                        "gstRate", "taxable", "tax", "total"})) {
        row.push_back(std::move(field));
      }
      saleItems.emplace_back(std::move(row));
    }
  }
  const auto suppliers = byId(document, "suppliers");
  List purchases, purchaseItems;
  for (const Value& purchase : listOf(document, "purchases", holder)) {
    const Value supplier = lookup(suppliers, purchase["supplierId"]);
    // The name in the supplier's own record comes first; the name kept in the purchase is used
    // when that record is not found.
    purchases.emplace_back(List{purchase["billNo"], purchase["date"],
                                supplier.isNull() ? purchase["supplierName"] : supplier["name"], purchase["taxable"],
                                purchase["tax"], purchase["total"], purchase["paid"], purchase["note"]});
    for (const Value& line : linesOf(purchase)) {
      List row{purchase["billNo"], purchase["date"]};
      for (Value& field : fields(line, {"name", "size", "color", "qty", "rate", "gstRate", "total"})) {
        row.push_back(std::move(field));
      }
      purchaseItems.emplace_back(std::move(row));
    }
  }
  List expenses, general, stock, supplierRows;
  for (const Value& e : listOf(document, "expenses", holder)) {
    expenses.emplace_back(fields(e, {"date", "category", "amount", "mode", "note", "createdBy"}));
  }
  for (const Value& g : listOf(document, "general_purchases", holder)) {
    general.emplace_back(fields(g, {"date", "item", "vendor", "amount", "gst", "mode", "note", "createdBy"}));
  }
  const auto products = byId(document, "products");
  for (const Value& variant : listOf(document, "variants", holder)) {
    const Value product = lookup(products, variant["productId"]);
    // A variant without its product still gets four blank cells; without them its size would slide
    // into the Product column and the rest would follow.
    List row = product.isNull() ? List{Value(), Value(), Value(), Value()}
                                : fields(product, {"name", "category", "brand", "hsn"});
    for (Value& field : fields(variant, {"size", "color", "barcode", "qty", "purchasePrice", "salePrice"})) {
      row.push_back(std::move(field));
    }
    stock.emplace_back(std::move(row));
  }
  for (const Value& s : listOf(document, "suppliers", holder)) {
    supplierRows.emplace_back(fields(s, {"name", "phone", "gstin", "address"}));
  }
  Map tabs;
  tabs.append("Sales", table(headerRow({"Invoice", "Date", "Customer", "Phone", "GSTIN", "Payment", "Taxable", "CGST",
                                        "SGST", "IGST", "RoundOff", "Total", "By"}),
                             sales));
  tabs.append("SaleItems", table(headerRow({"Invoice", "Date", "Item", "Size", "Color", "HSN", "Barcode", "Qty",
                                            "Price", "Disc%", "GST%", "Taxable", "Tax", "Total"}),
                                 saleItems));
  tabs.append("Purchases",
              table(headerRow({"Bill No", "Date", "Supplier", "Taxable", "GST", "Total", "Paid", "Note"}), purchases));
  tabs.append("PurchaseItems",
              table(headerRow({"Bill No", "Date", "Item", "Size", "Color", "Qty", "Rate", "GST%", "Total"}),
                    purchaseItems));
  tabs.append("Expenses", table(headerRow({"Date", "Category", "Amount", "Mode", "Note", "By"}), expenses));
  tabs.append("GeneralPurchases",
              table(headerRow({"Date", "Item", "Vendor", "Amount", "GST", "Mode", "Note", "By"}), general));
  tabs.append("Stock", table(headerRow({"Product", "Category", "Brand", "HSN", "Size", "Color", "Barcode", "Qty",
                                        "Purchase Price", "Sale Price"}),
                             stock));
  tabs.append("Suppliers", table(headerRow({"Name", "Phone", "GSTIN", "Address"}), supplierRows));
  return tabs;
}

// Sends the export in one POST, fetches the script's result when there is a redirect, and accepts
// the backup after the status, the JSON and "ok" have each been checked.
QCoro::Task<> Backup::toSheet() {
  const QString url = trimmedSetting("sheetUrl");
  if (url.isEmpty()) throw DbError("Enter the Google Sheet link (Web app URL) first");
  Value document = co_await Db::exportAll();
  // Works on a clone of the settings and puts it back into the exported document before either
  // form of the data is built from it.
  Value settings = Db::cloneMap(document["settings"]);
  settings.mutableMap().remove("sheetSecret");
  document.set("settings", settings);
  Map body;
  // The secret travels beside the data, where the script compares it with its own before it writes
  // anything.
  body.append("secret", Db::settings["sheetSecret"]);
  body.append("tables", readableTables(document));
  // JSON text inside the JSON body, so the script receives one string that it can cut into pieces
  // and later join again unchanged.
  body.append("raw", korvan::toJson(document));
  const QByteArray bytes = QByteArray::fromStdString(korvan::toJson(Value(std::move(body))));

  http::Reply reply = co_await http::post(QUrl(url), bytes, "text/plain;charset=utf-8", sheetOptions(false));
  throwIfNoExchange(reply);
  // The script answers a POST with 302 to the address of its result; only
  // that result says whether the backup was written.
  if (reply.status == 302 && !reply.location.isEmpty()) {
    // Resolving against the web app's address lets a relative location work as well as a full one.
    // This request may follow further redirects, as it is a plain GET.
    reply = co_await http::get(QUrl(url).resolved(QUrl::fromEncoded(reply.location)), sheetOptions(true));
    throwIfNoExchange(reply);
  }
  if (reply.status != 200) throw DbError("Backup failed (code " + std::to_string(reply.status) + ")");
  const std::optional<Value> answer = answerOf(reply.body);
  if (!answer) {
    throw DbError("The Sheet did not answer as the backup script does (code 200). Check the Web app URL and that "
                  "the script is deployed for Anyone");
  }
  if (!okTrue(*answer)) throw DbError(errorOf(*answer, "Backup failed"));
  // Built beforehand: g++ 12 cannot keep a braced list inside a co_await.
  Value stamp = Map{{"lastBackup", Value(Db::nowStamp())}};
  // Comes after all the checks: a failed backup leaves the old stamp, so autoBackupIfDue still
  // sees it as due.
  co_await Db::saveSettings(std::move(stamp));
}

QCoro::Task<> Backup::restoreFromSheet() {
  const QString url = trimmedSetting("sheetUrl");
  if (url.isEmpty()) throw DbError("Enter the Google Sheet link first");
  // Read before the import, which replaces the settings; the backup itself was written without the
  // secret.
  const Value kept = Map{{"sheetUrl", url.toStdString()}, {"sheetSecret", Db::settings["sheetSecret"]}};
  QUrl address(url);
  // The script reads its query form-style, where a bare "+" is a blank: every
  // character of the secret but letters, digits and "-._~" goes percent-encoded.
  const QByteArray secret = QUrl::toPercentEncoding(QString::fromStdString(settingOr("sheetSecret")));
  // A secret "a+b c" becomes "secret=a%2Bb%20c". Strict mode takes the percent signs as encoding
  // already done. A query already in the link is replaced.
  address.setQuery(QStringLiteral("secret=") + QString::fromLatin1(secret), QUrl::StrictMode);
  const http::Reply reply = co_await http::get(address, sheetOptions(true));
  throwIfNoExchange(reply);
  const std::optional<Value> answer = answerOf(reply.body);
  if (!answer) throw DbError("Could not read the reply from the Sheet (code " + std::to_string(reply.status) + ")");
  if (!okTrue(*answer)) throw DbError(errorOf(*answer, "Restore failed"));
  const Value raw = korvan::parseJson(std::string((*answer)["raw"].textOr("")));
  if (!raw.isMap()) throw DbError("This is not a backup file of this app");
  co_await Db::importAll(Db::cloneMap(raw));
  // Must follow the import, or the imported settings would replace the link and the secret again.
  co_await Db::saveSettings(kept);
}

QCoro::Task<> Backup::autoBackupIfDue() {
  if (autoBackupRunning || settingOr("sheetUrl").empty()) co_return;
  const QDateTime last = QDateTime::fromString(QString::fromStdString(settingOr("lastBackup")), Qt::ISODateWithMs);
  // The division drops the remainder: 23 hours 59 minutes gives 23 and waits, 24 hours gives 24
  // and runs. A stamp in the future gives a negative number and waits too.
  if (last.isValid() && last.secsTo(Clock::now()) / 3600 <= 23) co_return;
  // Set before the first co_await, so a second call that arrives while this one is suspended
  // returns at once. The catch below swallows each exception, so the flag is cleared after a
  // failure as well.
  autoBackupRunning = true;
  try {
    co_await toSheet();
  } catch (...) {
    // The next opening of the home screen tries again.
  }
  autoBackupRunning = false;
}

QString Backup::fileName() {
  return QStringLiteral("shop_backup_") + QString::fromStdString(Db::dayKey(Clock::now())) + QStringLiteral(".json");
}

QCoro::Task<QByteArray> Backup::fileBytes() {
  const Value document = co_await Db::exportAll();
  co_return QByteArray::fromStdString(korvan::toJson(document));
}

QCoro::Task<> Backup::importFile(QByteArray bytes) {
  Value document;
  try {
    // A parser error is replaced by the message for the screen. The import stands outside this
    // try, so its own refusals reach the caller with their own text.
    document = korvan::parseJson(bytes.toStdString());
  } catch (const std::exception&) {
    throw DbError("This is not a backup file of this app");
  }
  if (!document.isMap()) throw DbError("This is not a backup file of this app");
  co_await Db::importAll(Db::cloneMap(document));
}
