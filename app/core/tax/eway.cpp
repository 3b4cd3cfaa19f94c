/*
 * Turns sales and their typed transport details into e-way bills, as JSON or as workbook rows, and
 * lists what would keep a bill from being accepted. from() reads the shop's side out of the
 * settings, bill() joins it with one sale and its transport record, and both outputs are built
 * from bill(), so they carry the same values. bill() cleans, shortens and fills in defaults
 * without reporting it. check(), with portalRules(), examines the same inputs and words each
 * problem for the user; json() and excel() do not call it, so the caller has to do so first.
 */
#include "core/tax/eway.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include <QDate>
#include <QRegularExpression>

#include "core/tax/gst.h"
#include "core/formats/xlsx.h"
#include "korvan/json.h"

namespace {

using korvan::List;
using korvan::Map;
using korvan::Value;

// Characters allowed besides ASCII letters and digits, one set for each kind of field. check() and
// portalRules() must use the same set as bill() for a field, or they would judge a text other than
// the one sent.
constexpr std::string_view kNameChars = " ./-";
constexpr std::string_view kAddressChars = " @#/,&.-";
constexpr std::string_view kDocChars = "/-";

// The value as the user would read it: texts as they are, numbers in digits
// (a double always with a fraction or exponent, 5.0), null and missing as empty.
QString textForm(const Value& value) {
  switch (value.type()) {
    case Value::Type::Text: {
      const std::string_view text = value.asText();
      return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
    case Value::Type::Int: return QString::number(value.asInt());
    case Value::Type::Double: {
      char buffer[32];
      // Writes the shortest digits that read back as the same double, at most 24 characters, so
      // the buffer is large enough and the error code need not be looked at.
      const auto end = std::to_chars(buffer, buffer + sizeof buffer, value.asDouble()).ptr;
      std::string text(buffer, end);
      // Only a sign and digits means a whole number, which gets its ".0". Forms such as 2.5 or
      // 1e+22 contain another character and stay as they are.
      if (text.find_first_not_of("-0123456789") == std::string::npos) text += ".0";
      return QString::fromStdString(text);
    }
    case Value::Type::Bool: return value.asBool() ? QStringLiteral("true") : QStringLiteral("false");
    default: return {};
  }
}

std::string utf8(const QString& text) { return text.toStdString(); }

QString withoutSpaces(QString text) {
  text.removeIf([](QChar c) { return c.isSpace(); });
  return text;
}

QString trimmedText(const Value& value) { return textForm(value).trimmed(); }

bool isAsciiAlnum(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
}

// True for an empty text as well, so callers test the length too.
bool isAsciiDigits(const QString& text) {
  return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; });
}

// Vehicle numbers are written as the letters and digits alone (gj-05 ab 1234 is GJ05AB1234).
QString vehicleLetters(const Value& value) {
  QString text = textForm(value);
  text.removeIf([](QChar c) { return !isAsciiAlnum(c); });
  return text.toUpper();
}

// Reads a whole number with an optional sign, ignoring spaces anywhere: "395 003" gives 395003.
// Anything else, such as "5.0", "12a", a lone sign or a number beyond int64, gives none.
std::optional<std::int64_t> parseWhole(const QString& text) {
  const std::string digits = utf8(withoutSpaces(text));
  std::string_view rest = digits;
  bool negative = false;
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  if (rest.empty() || rest.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  // Read the digits as a negative number so that the smallest int64 fits too.
  std::int64_t result = 0;
  for (const char digit : rest) {
    const int d = digit - '0';
    // Tests before multiplying, because signed overflow is undefined. The division rounds towards
    // zero, which makes the limit exact: after 922337203685477580 a last digit 8 still fits, while
    // 9 is refused.
    if (result < (std::numeric_limits<std::int64_t>::min() + d) / 10) return std::nullopt;
    result = result * 10 - d;
  }
  if (negative) return result;
  // The smallest int64 has no positive counterpart, so 9223372036854775808 without a minus is out
  // of range and must not be negated.
  if (result == std::numeric_limits<std::int64_t>::min()) return std::nullopt;
  return -result;
}

Value orNull(std::optional<std::int64_t> number) { return number ? Value(*number) : Value(); }

Value text(const QString& text) { return Value(utf8(text)); }

// A missing or non-numeric amount counts as 0.
double amount(const Value& record, std::string_view key) { return gst::r2(record[key].numberOr(0)); }

// A sale without a list of items is treated as one with none, which check() then reports.
List itemsOf(const Value& sale) {
  const Value items = sale["items"];
  return items.isList() ? items.asList() : List{};
}

// Only a real true counts; a missing flag or another type means a sale within the state.
bool isInterState(const Value& sale) {
  const Value flag = sale["interState"];
  return flag.isBool() && flag.asBool();
}


// Splits a long address at its last comma at or before position 100 (UTF-16 units).
std::pair<QString, QString> splitAddress(const QString& address) {
  if (address.size() <= 100) return {address, {}};
  // The search runs backwards from position 100, so the first part has at most 100 characters. In
  // a 130-character address with its last such comma at 96, the parts have 96 and 33 characters
  // and the comma itself is dropped. Without a usable comma the address stays whole.
  const qsizetype comma = address.lastIndexOf(QLatin1Char(','), 100);
  if (comma <= 0) return {address, {}};
  return {address.left(comma), address.mid(comma + 1)};
}

// The last run of exactly six digits standing alone as a word, as PIN codes are written.
std::optional<std::int64_t> pinInAddress(const QString& address) {
  static const QRegularExpression sixDigits(QStringLiteral("(?<![0-9A-Za-z_])[0-9]{6}(?![0-9A-Za-z_])"));
  QString last;
  // Each match overwrites the one before, so "Plot 123456, Surat 395003" gives 395003. The
  // lookarounds keep six digits from being cut out of a longer number such as a phone number.
  for (auto matches = sixDigits.globalMatch(address); matches.hasNext();) last = matches.next().captured();
  return last.isEmpty() ? std::nullopt : parseWhole(last);
}

// A rate of the workbook's "Tax Rate" column: without decimals when it has no fraction.
std::string rateText(const Value& rate) {
  const double number = rate.numberOr(0);
  if (rate.isInt()) return std::to_string(rate.asInt());
  // The bound keeps the cast to int64 within range. 9.0 becomes "9", while 2.5 goes on to
  // textForm() and stays "2.5".
  if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 1e15) {
    return std::to_string(static_cast<std::int64_t>(number));
  }
  return utf8(textForm(rate));
}

// A state that is null or not in the table gives an empty cell.
std::string upperStateName(const Value& code) {
  if (!code.isInt()) return {};
  return QString::fromUtf8(Eway::stateName(code.asInt()).data(),
                           static_cast<qsizetype>(Eway::stateName(code.asInt()).size()))
      .toUpper()
      .toStdString();
}

// The order is the contract with itemRow(), which fills its cells by position. A column added or
// moved here has to be changed there too; the assertion below counts only the headers.
constexpr std::string_view kSheetHeaders[] = {
    "Supply Type", "Sub Type", "Doc Type", "Doc No", "Doc Date", "Transaction Type", "From_OtherPartyName",
    "From_GSTIN", "From_Address1", "From_Address2", "From_Place", "From_Pin Code", "From_State", "Dispatch_State",
    "To_OtherPartyName", "To_GSTIN", "To_Address1", "To_Address2", "To_Place", "To_Pin Code", "To_State",
    "Ship_To_State", "Product", "Description", "HSN", "Unit", "Qty", "Assessable Value",
    "Tax Rate (S+C+I+Cess+Cess Non Advol)", "CGST Amount", "SGST Amount", "IGST Amount", "CESS Amount",
    "CESS Non Advol Amount", "Others", "Total Invoice Value", "Trans Mode", "Distance (Km)", "Trans Name",
    "Trans ID", "Trans DocNo", "Trans Date", "Vehicle No", "Vehicle Type"};
static_assert(std::size(kSheetHeaders) == 44);

// The portal's own checks, made first; see Eway::check.
class Problems {
 public:
  // Keeps the order in which problems were found and drops repeated sentences, so two lines of the
  // same item with the same fault give one message.
  void add(std::string message) {
    if (std::find(messages_.begin(), messages_.end(), message) == messages_.end()) {
      messages_.push_back(std::move(message));
    }
  }
  // Moves the list out, so it is called once, at the end.
  std::vector<std::string> take() { return std::move(messages_); }

 private:
  std::vector<std::string> messages_;
};

}  // namespace

// Codes 25 and 28 are not in the table. Since the checks take an empty stateName() as an unknown
// state, a GSTIN or a customer state with one of these codes is refused.
const std::vector<Eway::State>& Eway::states() {
  static const std::vector<State> table = {
      {1, "Jammu and Kashmir"},  {2, "Himachal Pradesh"},
      {3, "Punjab"},             {4, "Chandigarh"},
      {5, "Uttarakhand"},        {6, "Haryana"},
      {7, "Delhi"},              {8, "Rajasthan"},
      {9, "Uttar Pradesh"},      {10, "Bihar"},
      {11, "Sikkim"},            {12, "Arunachal Pradesh"},
      {13, "Nagaland"},          {14, "Manipur"},
      {15, "Mizoram"},           {16, "Tripura"},
      {17, "Meghalaya"},         {18, "Assam"},
      {19, "West Bengal"},       {20, "Jharkhand"},
      {21, "Odisha"},            {22, "Chhattisgarh"},
      {23, "Madhya Pradesh"},    {24, "Gujarat"},
      {26, "Dadra and Nagar Haveli and Daman and Diu"},
      {27, "Maharashtra"},       {29, "Karnataka"},
      {30, "Goa"},               {31, "Lakshadweep"},
      {32, "Kerala"},            {33, "Tamil Nadu"},
      {34, "Puducherry"},        {35, "Andaman and Nicobar Islands"},
      {36, "Telangana"},         {37, "Andhra Pradesh"},
      {38, "Ladakh"},
  };
  return table;
}

// An empty result means an unknown code. The name stays valid after the call because the table
// lives as long as the program.
std::string_view Eway::stateName(std::int64_t code) {
  for (const State& state : states()) {
    if (state.code == code) return state.name;
  }
  return {};
}

std::string_view Eway::modeName(std::int64_t mode) {
  static constexpr std::string_view names[] = {"Road", "Rail", "Air", "Ship"};
  // The range test guards the array index, and other modes give an empty name.
  return mode >= 1 && mode <= 4 ? names[mode - 1] : std::string_view{};
}

// Makes a text fit for the portal. Unwanted characters become spaces rather than vanish, so words
// stay apart, and runs of spaces then shrink to one: "A&B (Surat)" with kNameChars gives "A B
// Surat". The cut to max comes last, so it counts the cleaned text.
QString Eway::only(const Value& value, std::string_view extra, qsizetype max) {
  QString cleaned = textForm(value);
  for (QChar& c : cleaned) {
    // The test for ASCII must come before the cast to char. The cast keeps just the low byte, so
    // U+012F would otherwise pass as a slash.
    const bool allowed = isAsciiAlnum(c) || (c.unicode() < 128 && extra.find(static_cast<char>(c.unicode())) !=
                                                                         std::string_view::npos);
    if (!allowed) c = QLatin1Char(' ');
  }
  cleaned = cleaned.simplified();
  if (cleaned.size() > max) cleaned.truncate(max);
  return cleaned;
}

// A double is refused even when it is whole, because textForm() writes 5.0 with its fraction.
std::optional<std::int64_t> Eway::toInt(const Value& value) {
  if (value.isInt()) return value.asInt();
  return parseWhole(textForm(value));
}

// "2024-05-07T10:30" gives "07/05/2024". The parts are only rearranged, not tested as a date; a
// text without exactly three parts gives an empty result. check() parses the outcome to find
// impossible days.
std::string Eway::portalDate(std::string_view stamp) {
  const QString day = QString::fromUtf8(stamp.data(), static_cast<qsizetype>(stamp.size())).section(QLatin1Char('T'), 0, 0);
  const QStringList parts = day.split(QLatin1Char('-'));
  if (parts.size() != 3) return {};
  return utf8(parts[2] + QLatin1Char('/') + parts[1] + QLatin1Char('/') + parts[0]);
}

// The shop's side of a bill, shared by bill() and check(). Missing numbers become null and not 0,
// which is how check() recognises them; gstin, address lines and place are texts even when empty.
Value Eway::from(const Value& settings) {
  const QString gstin = trimmedText(settings["gstin"]).toUpper();
  const Value shopName = settings["shopName"];
  const Value legalName = settings["legalName"];
  const QString address = textForm(settings["address"]);
  const auto [addr1, addr2] = splitAddress(address);
  std::optional<std::int64_t> pincode = toInt(settings["pincode"]);
  // The PIN setting wins; the address is searched only when that setting holds no whole number.
  if (!pincode) pincode = pinInAddress(address);
  // The state is taken from the first two characters of the GSTIN, so one starting with 24 gives
  // 24. It is not compared with the table here; portalRules() does that.
  const std::optional<std::int64_t> state = gstin.size() < 2 ? std::nullopt : toInt(text(gstin.left(2)));

  Map shop;
  shop.append("gstin", text(gstin));
  // The legal name steps in when the shop name is blank; if that is no text either, the name is
  // null.
  if (!trimmedText(shopName).isEmpty()) {
    shop.append("name", text(textForm(shopName)));
  } else {
    shop.append("name", legalName.isText() ? legalName : Value());
  }
  shop.append("addr1", text(addr1));
  shop.append("addr2", text(addr2));
  shop.append("place", text(textForm(settings["city"])));
  shop.append("pincode", orNull(pincode));
  shop.append("state", orNull(state));
  return shop;
}

Value Eway::item(const Value& line, std::size_t position, bool interState) {
  QStringList described;
  // Empty parts are left out, so name, size and colour give "Kurti XL Red", or "Kurti Red" when
  // there is no size.
  for (const char* key : {"name", "size", "color"}) {
    const QString part = textForm(line[key]);
    if (!part.isEmpty()) described << part;
  }
  const Value rate = line["gstRate"].isNumber() ? line["gstRate"] : Value(0);
  const Value splitRate = interState ? Value(0) : Value(rate.toDouble() / 2);

  Map item;
  item.append("itemNo", static_cast<std::int64_t>(position));
  item.append("productName", text(only(line["name"], kNameChars, 100)));
  item.append("productDesc", text(only(text(described.join(QLatin1Char(' '))), kNameChars, 100)));
  // An HSN that cannot be read becomes 0 here; check() refuses such a line beforehand.
  item.append("hsnCode", parseWhole(textForm(line["hsn"])).value_or(0));
  item.append("quantity", line["qty"]);
  item.append("qtyUnit", "PCS");
  item.append("taxableAmount", amount(line, "taxable"));
  item.append("sgstRate", splitRate);
  item.append("cgstRate", splitRate);
  item.append("igstRate", interState ? rate : Value(0));
  item.append("cessRate", 0);
  item.append("cessNonAdvol", 0);
  return item;
}

// Builds one complete bill without refusing anything: missing values turn into null, 0 or an empty
// text. The checks read the inputs again, so a change of a limit or a default here has to be made
// in check() or portalRules() as well.
Value Eway::bill(const Value& settings, const Value& sale, const Value& eway) {
  const Value shop = from(settings);
  const bool inter = isInterState(sale);
  // Road is the default when no mode is given; check() assumes the same.
  const std::int64_t mode = toInt(eway["transMode"]).value_or(1);
  // The form hides the vehicle number for rail, air and ship; what stays typed there is not sent.
  const QString vehicle = mode == 1 ? vehicleLetters(eway["vehicleNo"]) : QString();
  QString toGstin = trimmedText(eway["toGstin"]).toUpper();
  // An empty GSTIN goes out as URP. check() also accepts a typed URP, in any letter case.
  if (toGstin.isEmpty()) toGstin = QStringLiteral("URP");

  List items;
  std::int64_t mainHsn = 0;
  // Starting below every number lets the first line win even with a taxable value of 0.
  double bestTaxable = -std::numeric_limits<double>::infinity();
  const List lines = itemsOf(sale);
  for (std::size_t index = 0; index < lines.size(); ++index) {
    items.push_back(item(lines[index], index + 1, inter));
    const double taxable = lines[index]["taxable"].numberOr(0);
    // The HSN of the line with the highest taxable value becomes the main one. The comparison is
    // strict, so of the values 500, 1200 and 1200 the second line wins and the third does not
    // replace it.
    if (taxable > bestTaxable) {
      bestTaxable = taxable;
      mainHsn = items.back()["hsnCode"].asInt();
    }
  }

  Map bill;
  bill.append("userGstin", shop["gstin"]);
  bill.append("supplyType", "O");
  bill.append("subSupplyType", 1);
  bill.append("subSupplyDesc", "");
  bill.append("docType", "INV");
  // "INV 24/0012" becomes "INV24/0012". The limit of 16 applies before the spaces are removed, and
  // check() repeats the same steps in the same order.
  bill.append("docNo", text(withoutSpaces(only(sale["invoiceNo"], kDocChars, 16))));
  bill.append("docDate", portalDate(textForm(sale["date"]).toStdString()));
  bill.append("transType", 1);
  bill.append("fromGstin", shop["gstin"]);
  bill.append("fromTrdName", text(only(shop["name"], kNameChars, 100)));
  bill.append("fromAddr1", text(only(shop["addr1"], kAddressChars, 120)));
  bill.append("fromAddr2", text(only(shop["addr2"], kAddressChars, 120)));
  bill.append("fromPlace", text(only(shop["place"], kAddressChars, 50)));
  bill.append("fromPincode", shop["pincode"]);
  bill.append("fromStateCode", shop["state"]);
  bill.append("actualFromStateCode", shop["state"]);
  bill.append("toGstin", text(toGstin));
  bill.append("toTrdName", text(only(eway["toName"], kNameChars, 100)));
  bill.append("toAddr1", text(only(eway["toAddr1"], kAddressChars, 120)));
  bill.append("toAddr2", text(only(eway["toAddr2"], kAddressChars, 120)));
  bill.append("toPlace", text(only(eway["toPlace"], kAddressChars, 50)));
  bill.append("toPincode", orNull(toInt(eway["toPincode"])));
  bill.append("toStateCode", orNull(toInt(eway["toState"])));
  bill.append("actualToStateCode", orNull(toInt(eway["toState"])));
  bill.append("totalValue", amount(sale, "taxable"));
  bill.append("cgstValue", amount(sale, "cgst"));
  bill.append("sgstValue", amount(sale, "sgst"));
  bill.append("igstValue", amount(sale, "igst"));
  bill.append("cessValue", 0);
  bill.append("TotNonAdvolVal", 0);
  bill.append("OthValue", amount(sale, "roundOff"));
  bill.append("totInvValue", amount(sale, "grandTotal"));
  bill.append("transMode", mode);
  bill.append("transDistance", toInt(eway["distance"]).value_or(0));
  bill.append("transporterName", text(only(eway["transporterName"], kAddressChars, 100)));
  bill.append("transporterId", text(trimmedText(eway["transporterId"]).toUpper()));
  bill.append("transDocNo", text(withoutSpaces(only(eway["transDocNo"], kDocChars, 15))));
  bill.append("transDocDate", text(trimmedText(eway["transDocDate"])));
  bill.append("vehicleNo", text(vehicle));
  // The type accompanies a vehicle number only; without one both fields are empty.
  bill.append("vehicleType", vehicle.isEmpty() ? "" : "R");
  bill.append("mainHsnCode", mainHsn);
  bill.append("itemList", std::move(items));
  return bill;
}

// The JSON form of several bills, in the order given.
Value Eway::document(const Value& settings, const std::vector<Pair>& bills) {
  List billLists;
  billLists.reserve(bills.size());
  for (const auto& [sale, eway] : bills) billLists.push_back(bill(settings, sale, eway));
  return Map{{"version", "1.0.0621"}, {"billLists", std::move(billLists)}};
}

QByteArray Eway::json(const Value& settings, const std::vector<Pair>& bills) {
  const std::string text = korvan::toJson(document(settings, bills), korvan::JsonStyle::Indented);
  // QByteArray copies the characters, so the result does not depend on the local string.
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

QByteArray Eway::excel(const Value& settings, const std::vector<Pair>& bills,
                       std::chrono::system_clock::time_point modified) {
  return buildXlsx(Map{{"eWayBill", sheetRows(settings, bills)}}, modified);
}

// One workbook row, in the column order of kSheetHeaders. The words for supply, document and
// transaction type are fixed here and not read from the bill, so a change of those fields in
// bill() does not reach the sheet.
List Eway::itemRow(const Value& bill, const Value& item) {
  const double taxable = item["taxableAmount"].numberOr(0);
  // The tax of a line is worked out from its taxable amount and rate, not taken from the sale:
  // 1000 at 2.5 gives 25.
  const auto taxOf = [&](std::string_view rateKey) { return gst::r2(taxable * item[rateKey].numberOr(0) / 100); };
  // The order is SGST, CGST, IGST and two zeros for cess, as the header says: "2.5+2.5+0+0+0"
  // within the state and "0+0+5+0+0" between states, both for a rate of 5.
  const std::string taxRates = rateText(item["sgstRate"]) + "+" + rateText(item["cgstRate"]) + "+" +
                               rateText(item["igstRate"]) + "+0+0";
  return List{"Outward",
              "Supply",
              "Tax Invoice",
              bill["docNo"],
              bill["docDate"],
              "Regular",
              bill["fromTrdName"],
              bill["fromGstin"],
              bill["fromAddr1"],
              bill["fromAddr2"],
              bill["fromPlace"],
              bill["fromPincode"],
              upperStateName(bill["fromStateCode"]),
              upperStateName(bill["actualFromStateCode"]),
              bill["toTrdName"],
              bill["toGstin"],
              bill["toAddr1"],
              bill["toAddr2"],
              bill["toPlace"],
              bill["toPincode"],
              upperStateName(bill["toStateCode"]),
              upperStateName(bill["actualToStateCode"]),
              item["productName"],
              item["productDesc"],
              item["hsnCode"],
              "PIECES",
              item["quantity"],
              item["taxableAmount"],
              taxRates,
              taxOf("cgstRate"),
              taxOf("sgstRate"),
              taxOf("igstRate"),
              0,
              0,
              bill["OthValue"],
              bill["totInvValue"],
              std::string(modeName(bill["transMode"].intOr(0))),
              bill["transDistance"],
              bill["transporterName"],
              bill["transporterId"],
              bill["transDocNo"],
              bill["transDocDate"],
              bill["vehicleNo"],
              bill["vehicleNo"].asText().empty() ? "" : "Regular"};
}

// The header row comes first, then one row for each item. Bill-wide values such as the invoice
// total are repeated on each row of a bill, and a bill without items adds no row.
List Eway::sheetRows(const Value& settings, const std::vector<Pair>& bills) {
  List headers;
  for (const std::string_view header : kSheetHeaders) headers.emplace_back(header);
  List rows{Value(std::move(headers))};
  for (const auto& [sale, eway] : bills) {
    const Value made = bill(settings, sale, eway);
    const Value items = made["itemList"];
    for (const Value& item : items.asList()) rows.emplace_back(itemRow(made, item));
  }
  return rows;
}

namespace {

// A GSTIN as the portal reads it: two digits of a state code of the table,
// then 13 letters or digits.
bool isGstinForm(const QString& gstin) {
  // The length and the two digits are tested first, so the conversion to a state code below cannot
  // fail. Letters of either case pass; callers pass the text in capitals.
  if (gstin.size() != 15 || !isAsciiDigits(gstin.left(2))) return false;
  if (Eway::stateName(gstin.left(2).toInt()).empty()) return false;
  return std::all_of(gstin.begin() + 2, gstin.end(), isAsciiAlnum);
}

constexpr const char* kGstinForm = " is not a valid GSTIN (2-digit state code, then 13 letters or digits)";
constexpr const char* kUnreadable = " has no letters or digits the portal can read";

bool isPortalDate(const QString& text) {
  static const QRegularExpression form(QStringLiteral(R"(^\d{2}/\d{2}/\d{4}$)"));
  // The pattern demands two-digit days and months and a four-digit year, and QDate then rejects
  // dates that do not exist, such as 31/02/2024.
  return form.match(text).hasMatch() && QDate::fromString(text, QStringLiteral("dd/MM/yyyy")).isValid();
}

}  // namespace

// The second half of check(), which passes the shop as from() made it. Where check() already
// reports an empty field or a wrong length, the rules here stay silent, so one mistake does not
// give two messages.
std::vector<std::string> Eway::portalRules(const Value& shop, const Value& sale, const Value& eway) {
  Problems problems;
  const QString shopGstin = textForm(shop["gstin"]);
  if (shopGstin.size() == 15 && !isGstinForm(shopGstin)) problems.add("Shop GSTIN in Settings" + std::string(kGstinForm));
  const QString toGstin = trimmedText(eway["toGstin"]).toUpper();
  // Other lengths, including an empty field and URP, are dealt with in check().
  if (toGstin.size() == 15) {
    if (!isGstinForm(toGstin)) {
      problems.add("Customer GSTIN" + std::string(kGstinForm));
    } else if (const auto toState = toInt(eway["toState"]);
               toState && !stateName(*toState).empty() && *toState != toGstin.left(2).toInt()) {
      problems.add("Customer GSTIN belongs to another state than the customer state chosen");
    }
  }
  // A null PIN code is reported as missing by check(), so only a number of the wrong size counts
  // here.
  if (shop["pincode"].isInt() && (shop["pincode"].asInt() < 100000 || shop["pincode"].asInt() > 999999)) {
    problems.add("Shop PIN code in Settings must be 6 digits");
  }
  const QString transporterId = trimmedText(eway["transporterId"]).toUpper();
  if (transporterId.size() == 15 && !isGstinForm(transporterId)) problems.add("Transporter ID" + std::string(kGstinForm));
  const QString docDate = trimmedText(eway["transDocDate"]);
  // The date is optional for road, but once typed it is sent in any mode and so has to be real.
  if (!docDate.isEmpty() && !isPortalDate(docDate)) {
    problems.add("Transport document date must be a real date written dd/mm/yyyy");
  }

  // Texts the portal needs that cleaning would leave empty.
  const auto unreadable = [](const Value& value, std::string_view extra, qsizetype max) {
    // Uses only() itself, so the answer matches what bill() would send. A name written entirely in
    // Gujarati script, for example, turns into spaces and then into nothing.
    return only(value, extra, max).isEmpty();
  };
  if (!trimmedText(eway["toName"]).isEmpty() && unreadable(eway["toName"], kNameChars, 100)) {
    problems.add("Customer name" + std::string(kUnreadable));
  }
  if (!trimmedText(shop["name"]).isEmpty() && unreadable(shop["name"], kNameChars, 100)) {
    problems.add("Shop name in Settings" + std::string(kUnreadable));
  }
  if (!trimmedText(eway["toPlace"]).isEmpty() && unreadable(eway["toPlace"], kAddressChars, 50)) {
    problems.add("Customer city" + std::string(kUnreadable));
  }
  if (!trimmedText(shop["place"]).isEmpty() && unreadable(shop["place"], kAddressChars, 50)) {
    problems.add("Shop city in Settings" + std::string(kUnreadable));
  }
  // Item names have no test for being empty beforehand, so a line without a name is reported here
  // too.
  for (const Value& line : itemsOf(sale)) {
    if (unreadable(line["name"], kNameChars, 100)) {
      problems.add("Item name \"" + utf8(textForm(line["name"])) + "\"" + kUnreadable);
    }
  }
  // Like the invoice number: only spaces may be dropped from the document number.
  const QString transDocNo = trimmedText(eway["transDocNo"]);
  const QString cleanedDocNo = withoutSpaces(only(eway["transDocNo"], kDocChars, 15));
  if (!transDocNo.isEmpty() && cleanedDocNo.isEmpty()) {
    problems.add("Transport document number" + std::string(kUnreadable));
  } else if (cleanedDocNo != withoutSpaces(transDocNo)) {
    problems.add("Transport document number \"" + utf8(transDocNo) +
                 "\" cannot go to the portal as it is (at most 15 letters, digits, / and -)");
  }
  return problems.take();
}

// Returns the problems as sentences for the user; an empty list means that none was found. All
// rules run even after a failure, so the user sees everything at once.
std::vector<std::string> Eway::check(const Value& settings, const Value& sale, const Value& eway) {
  const Value shop = from(settings);
  Problems problems;

  if (textForm(shop["gstin"]).size() != 15) problems.add("Shop GSTIN is missing in Settings");
  if (shop["pincode"].isNull()) problems.add("Shop PIN code is missing in Settings");
  if (shop["place"].asText().empty()) problems.add("Shop city is missing in Settings");

  if (trimmedText(eway["toName"]).isEmpty()) problems.add("Enter the customer name");
  const QString toGstin = trimmedText(eway["toGstin"]);
  // An empty field and URP pass; anything else must have the full length. Its form is examined in
  // portalRules().
  if (!toGstin.isEmpty() && toGstin.compare(QLatin1String("URP"), Qt::CaseInsensitive) != 0 && toGstin.size() != 15) {
    problems.add("Customer GSTIN must be 15 characters (or leave it empty)");
  }
  if (trimmedText(eway["toPlace"]).isEmpty()) problems.add("Enter the customer city");
  const std::optional<std::int64_t> pin = toInt(eway["toPincode"]);
  // The range stands for six digits without a leading zero: 99999 and 1000000 both fail.
  if (!pin || *pin < 100000 || *pin > 999999) problems.add("Customer PIN code must be 6 digits");

  const std::optional<std::int64_t> toState = toInt(eway["toState"]);
  if (!toState || stateName(*toState).empty()) {
    problems.add("Choose the customer state");
  } else if (!shop["state"].isNull()) {
    const bool otherState = *toState != shop["state"].asInt();
    if (otherState && !isInterState(sale)) {
      problems.add(
          "The customer is in another state but this bill has CGST+SGST. Make the bill again as inter-state (IGST).");
    }
    if (!otherState && isInterState(sale)) {
      problems.add("The customer is in your state but this bill has IGST. Make the bill again without inter-state.");
    }
  }

  const std::optional<std::int64_t> distance = toInt(eway["distance"]);
  // 0 is a valid answer, but an empty field is not; the user has to type it.
  if (!distance || *distance < 0 || *distance > 4000) {
    problems.add("Distance must be 0 to 4000 km (0 = let the portal work it out)");
  }
  const QString transporterId = trimmedText(eway["transporterId"]);
  if (!transporterId.isEmpty() && transporterId.size() != 15) problems.add("Transporter ID must be 15 characters");

  const std::int64_t mode = toInt(eway["transMode"]).value_or(1);
  // Road needs a vehicle number or a transporter ID; the other modes need the number and the date
  // of the transport document.
  if (mode == 1) {
    const QString vehicle = vehicleLetters(eway["vehicleNo"]);
    if (vehicle.isEmpty() && transporterId.isEmpty()) {
      problems.add("For road: enter the vehicle number, or the transporter ID");
    }
    // Counted after cleaning, so "GJ-05 AB 1234" has 10 characters. 7 to 15 pass, and an empty
    // number is left to the test above.
    if ((vehicle.size() >= 1 && vehicle.size() <= 6) || vehicle.size() > 15) {
      problems.add("Vehicle number looks wrong (example GJ05AB1234)");
    }
  } else if (trimmedText(eway["transDocNo"]).isEmpty() || trimmedText(eway["transDocDate"]).isEmpty()) {
    problems.add("For rail, air or ship: enter the transport document number and date");
  }

  const List lines = itemsOf(sale);
  for (const Value& line : lines) {
    const QString hsn = trimmedText(line["hsn"]);
    const std::string name = utf8(textForm(line["name"]));
    // The length is tested along with the digits because an empty text would pass isAsciiDigits().
    if (hsn.size() < 4 || hsn.size() > 8 || !isAsciiDigits(hsn)) {
      problems.add("HSN code missing or wrong for \"" + name + "\" (4 to 8 digits)");
    } else if (hsn.front() == QLatin1Char('0')) {
      // The file carries the HSN as a number, which would drop the zero.
      problems.add("HSN code for \"" + name + "\" starts with 0, which the e-way bill file cannot carry");
    }
  }

  // The portal's document number must be the invoice number itself: two bills
  // must never go out under one number. Only spaces may be dropped.
  const QString invoiceNo = textForm(sale["invoiceNo"]);
  // Repeats the steps of bill() and compares the result with the original. "INV 12" passes as
  // "INV12", while "INV#12" loses its sign and is refused, since it could otherwise collide with
  // another bill.
  if (withoutSpaces(only(sale["invoiceNo"], kDocChars, 16)) != withoutSpaces(invoiceNo)) {
    problems.add("Invoice number \"" + utf8(invoiceNo) +
                 "\" cannot go to the portal as it is (at most 16 letters, digits, / and -)");
  }
  if (lines.empty()) problems.add("This bill has no items");
  // Parses the very text that bill() would send. A stamp of 2024-02-30 gives 30/02/2024, which is
  // no date, and an unreadable stamp gives an empty text, which fails as well.
  const QDate date = QDate::fromString(QString::fromStdString(portalDate(textForm(sale["date"]).toStdString())),
                                       QStringLiteral("dd/MM/yyyy"));
  if (!date.isValid()) problems.add("The bill date cannot be read");
  // Added one by one, so a sentence already in the list is not repeated.
  for (std::string& message : portalRules(shop, sale, eway)) problems.add(std::move(message));
  return problems.take();
}
