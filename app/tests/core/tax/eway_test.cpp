/*
 * Checks how Eway turns shop settings, a sale and an e-way form into messages, a bill, sheet rows
 * and the JSON and Excel files. The builders at the top make a shop, a sale and a form that pass
 * Eway::check, and each test changes only the fields it is about. Table tests compare whole
 * message lists, the middle tests look at single fields of the built bill, and the golden tests
 * compare complete output with files kept beside the tests. Amounts come from the real gst
 * functions, so a change in tax arithmetic shows up here too.
 */
#include "core/tax/eway.h"

#include <gtest/gtest.h>

#include "support/xlsx_tools.h"
#include <zip.h>

#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/tax/gst.h"
#include "support/show_value.h"

using korvan::List;
using korvan::Map;
using korvan::Value;

// The tests' view of the private steps of Eway.
struct EwayInternals {
  // The struct stands outside the unnamed namespace so that Eway can name it as a friend. Moved
  // inside, it would be another type without access.
  static Value bill(const Value& settings, const Value& sale, const Value& eway) {
    return Eway::bill(settings, sale, eway);
  }
  static List sheetRows(const Value& settings, const std::vector<Eway::Pair>& bills) {
    // Each pair holds the sale first and its form second.
    return Eway::sheetRows(settings, bills);
  }
};

namespace {

Value shopSettings() {
  // Prices include GST here: 1050 at 5% is 1000 taxable plus 50 tax, and 5900 at 18% is 5000 plus
  // 900. The 2500 threshold lies between those two prices, so one sale can carry both rates.
  return Map{{"shopName", "Asha Garments"},
             {"legalName", "Asha Textiles Private Limited"},
             {"address", "12, Station Road, Navrangpura"},
             {"city", "Ahmedabad"},
             {"pincode", "380009"},
             {"gstin", "24ABCDE1234F1Z5"},
             {"state", "Gujarat - 24"},
             {"pricesIncludeGst", true},
             {"gstLow", 5},
             {"gstHigh", 18},
             {"gstThreshold", 2500}};
}

// Builds a line from the typed-in fields followed by the amounts gst::calcLine works out for them.
// Discount is fixed at 0 and productGst at -1, so a test that needs another value has to call
// calcLine itself.
Value saleLine(const char* name, Value size, Value color, const char* hsn, double price, int qty) {
  Map line{{"variantId", 1}, {"productId", 1},       {"name", name}, {"size", size},
           {"color", color}, {"hsn", hsn},           {"barcode", Value()}, {"qty", qty},
           {"price", price}, {"discountPct", 0},     {"productGst", -1},   {"costPrice", 0}};
  const Value computed = gst::calcLine(shopSettings(), {.price = price, .qty = static_cast<double>(qty)});
  for (const auto& entry : computed.asMap()) line.append(entry.name(), entry.value);
  return line;
}

// The totals are computed from the lines as passed in. A test that changes a line afterwards
// leaves the old totals in place.
Value sale(List items, bool interState) {
  Map record{{"date", "2026-12-05"},   {"createdAt", "2026-12-05T10:30:00"}, {"customerName", "Mehta Traders"},
             {"customerPhone", ""},    {"customerGstin", "24AAACM1234A1Z9"}, {"paymentMode", "Cash"},
             {"interState", interState}, {"items", items}};
  const Value totals = gst::calcBill(items, interState);
  for (const auto& entry : totals.asMap()) record.append(entry.name(), entry.value);
  record.append("createdBy", "owner");
  record.append("invoiceNo", "INV-12");
  return record;
}

// The default sale: 40 pieces at 1050 give 40000 taxable at 5%, and 3 at 5900 give 15000 at 18%.
// The saree has a null size, so code that joins name, size and colour meets a missing part.
Value twoLineSale(bool interState = false) {
  return sale({saleLine("Cotton Kurta", "M", "Blue", "6109", 1050, 40), saleLine("Silk Saree", Value(), "Red", "5007", 5900, 3)},
              interState);
}

// A road form for a buyer in state 24, the shop's own state, which fits the default intra-state
// sale. PIN code and distance are text, as typed, while state and mode are numbers.
Value form() {
  return Map{{"toName", "Mehta Traders"},
             {"toGstin", "24AAACM1234A1Z9"},
             {"toAddr1", "4, Ring Road"},
             {"toAddr2", "Near Textile Market"},
             {"toPlace", "Surat"},
             {"toPincode", "395003"},
             {"distance", "265"},
             {"vehicleNo", "GJ05AB1234"},
             {"transporterName", ""},
             {"transporterId", ""},
             {"transDocNo", ""},
             {"transDocDate", ""},
             {"toState", 24},
             {"transMode", 1}};
}

// Starting point of each table row. Unchanged, it gives no message, as the first row of CheckTable
// proves, so whatever a row reports comes from its own change.
struct Inputs {
  Value settings = shopSettings();
  Value sale = twoLineSale();
  Value eway = form();
};

// One table row: the change is applied to fresh inputs, and the expected list must match in text,
// order and number of messages.
struct CheckCase {
  const char* name;
  std::function<void(Inputs&)> change;
  std::vector<std::string> expected;
};

// Expected texts are compared character for character, so rewording a message in Eway::check means
// changing it here as well.
const std::string kIgstMessage =
    "The customer is in your state but this bill has IGST. Make the bill again without inter-state.";
const std::string kCgstMessage =
    "The customer is in another state but this bill has CGST+SGST. Make the bill again as inter-state (IGST).";
// Both ends belong to the range and only whole numbers count: 0 passes, while 4001, -1, 12.5 and
// an empty field each give this message.
const std::string kDistanceMessage = "Distance must be 0 to 4000 km (0 = let the portal work it out)";
const std::string kVehicleMessage = "Vehicle number looks wrong (example GJ05AB1234)";
// Used by both tables, because a shop GSTIN that is present but malformed is reported by the same
// check.
const std::string kShopGstinForm =
    "Shop GSTIN in Settings is not a valid GSTIN (2-digit state code, then 13 letters or digits)";

// Changes a local list of lines and then sets it back into the sale; without the last step the
// sale would keep its old lines. The index must be that of an existing line, 0 or 1 for the
// default sale.
void setLineField(Inputs& in, std::size_t index, std::string_view key, Value value) {
  List items = in.sale["items"].asList();
  items[index].set(key, std::move(value));
  in.sale.set("items", items);
}

TEST(Eway, CheckTable) {
  const std::vector<CheckCase> cases = {
      {"a complete form", [](Inputs&) {}, {}},
      {"no shop GSTIN: no state to compare either",
       [](Inputs& in) {
         // State 27 on a bill with CGST+SGST would normally give the tax message. Without a shop
         // GSTIN there is no shop state to compare with, so only the missing GSTIN is reported.
         // The customer GSTIN is emptied because its 24 would disagree with 27.
         in.settings.set("gstin", "");
         in.eway.set("toGstin", "");
         in.eway.set("toState", 27);
       },
       {"Shop GSTIN is missing in Settings"}},
      {"no shop PIN code, none in the address", [](Inputs& in) { in.settings.set("pincode", ""); },
       {"Shop PIN code is missing in Settings"}},
      {"no shop city", [](Inputs& in) { in.settings.set("city", Value()); }, {"Shop city is missing in Settings"}},
      {"blank customer name and city",
       [](Inputs& in) {
         // A name of spaces counts as missing, just like the empty city.
         in.eway.set("toName", "  ");
         in.eway.set("toPlace", "");
       },
       {"Enter the customer name", "Enter the customer city"}},
      {"short customer GSTIN", [](Inputs& in) { in.eway.set("toGstin", "24ABC"); },
       {"Customer GSTIN must be 15 characters (or leave it empty)"}},
      {"urp and empty GSTIN pass", [](Inputs& in) { in.eway.set("toGstin", "urp"); }, {}},
      {"empty GSTIN passes", [](Inputs& in) { in.eway.set("toGstin", ""); }, {}},
      {"five-digit PIN code", [](Inputs& in) { in.eway.set("toPincode", "39500"); },
       {"Customer PIN code must be 6 digits"}},
      {"seven-digit PIN code", [](Inputs& in) { in.eway.set("toPincode", "3950031"); },
       {"Customer PIN code must be 6 digits"}},
      {"no state chosen", [](Inputs& in) { in.eway.set("toState", Value()); }, {"Choose the customer state"}},
      {"state 25 is not in the table", [](Inputs& in) { in.eway.set("toState", 25); }, {"Choose the customer state"}},
      {"customer in another state, intra-state bill",
       [](Inputs& in) {
         // GSTIN and state move to 27 together, so that only the tax split is wrong and the
         // message about a GSTIN of another state stays away.
         in.eway.set("toGstin", "27AAACM1234A1Z9");
         in.eway.set("toState", 27);
       },
       {kCgstMessage}},
      {"customer in this state, inter-state bill", [](Inputs& in) { in.sale = twoLineSale(true); }, {kIgstMessage}},
      {"customer in another state, inter-state bill",
       [](Inputs& in) {
         // Bill, GSTIN and state now all say inter-state, which is the consistent counterpart of
         // the two rows before.
         in.sale = twoLineSale(true);
         in.eway.set("toGstin", "27AAACM1234A1Z9");
         in.eway.set("toState", 27);
       },
       {}},
      {"shop GSTIN without a state code: no state message",
       [](Inputs& in) {
         // "XX" gives no state code, so the tax split cannot be judged and only the form of the
         // GSTIN is reported. PortalRulesTable has the contrast: 25 is readable as a code and
         // gives both messages.
         in.settings.set("gstin", "XXABCDE1234F1Z5");
         in.eway.set("toGstin", "");
         in.eway.set("toState", 27);
       },
       {kShopGstinForm}},
      {"distance 0 passes", [](Inputs& in) { in.eway.set("distance", "0"); }, {}},
      {"distance 4001", [](Inputs& in) { in.eway.set("distance", "4001"); }, {kDistanceMessage}},
      {"distance -1", [](Inputs& in) { in.eway.set("distance", "-1"); }, {kDistanceMessage}},
      {"distance 12.5", [](Inputs& in) { in.eway.set("distance", "12.5"); }, {kDistanceMessage}},
      {"distance empty", [](Inputs& in) { in.eway.set("distance", ""); }, {kDistanceMessage}},
      {"short transporter ID", [](Inputs& in) { in.eway.set("transporterId", "24ABC"); },
       {"Transporter ID must be 15 characters"}},
      {"road with neither vehicle nor transporter", [](Inputs& in) { in.eway.set("vehicleNo", " - "); },
       {"For road: enter the vehicle number, or the transporter ID"}},
      {"road with the transporter ID only",
       [](Inputs& in) {
         // A transporter ID of the right form stands in for the vehicle number on a road form.
         in.eway.set("vehicleNo", "");
         in.eway.set("transporterId", "24AAACT9999B1Z2");
       },
       {}},
      {"road with vehicle AB12", [](Inputs& in) { in.eway.set("vehicleNo", "AB12"); }, {kVehicleMessage}},
      {"road with a 16-character vehicle", [](Inputs& in) { in.eway.set("vehicleNo", "GJ05AB1234567890"); },
       {kVehicleMessage}},
      {"road with a mode missing counts as road", [](Inputs& in) {
         // With no mode, the short vehicle number is still judged by the road rule, and no rail
         // document is asked for.
         in.eway.set("transMode", Value());
         in.eway.set("vehicleNo", "AB12");
       },
       {kVehicleMessage}},
      {"rail with a document number but no date",
       [](Inputs& in) {
         // The date is still empty from form(), and a number alone is not enough. The space in the
         // number gives no message of its own.
         in.eway.set("transMode", 2);
         in.eway.set("transDocNo", "RR 4471");
       },
       {"For rail, air or ship: enter the transport document number and date"}},
      {"ship with both, and a vehicle number it does not check",
       [](Inputs& in) {
         // The same AB12 that fails for road is ignored for mode 4, since a vehicle number plays
         // no part there.
         in.eway.set("transMode", 4);
         in.eway.set("transDocNo", "BL-88");
         in.eway.set("transDocDate", "04/12/2026");
         in.eway.set("vehicleNo", "AB12");
       },
       {}},
      {"two lines without HSN and the same name give one message",
       [](Inputs& in) {
         // Null and a blank both count as a missing HSN. The second line takes the first one's
         // name so that both produce the same text, which must then appear once.
         setLineField(in, 0, "hsn", Value());
         setLineField(in, 1, "hsn", " ");
         setLineField(in, 1, "name", "Cotton Kurta");
       },
       {"HSN code missing or wrong for \"Cotton Kurta\" (4 to 8 digits)"}},
      {"HSN with a letter or nine digits",
       [](Inputs& in) {
         // The first code has a letter O where a zero belongs, and the second is one digit longer
         // than the eight allowed. The names differ here, so both messages stay.
         setLineField(in, 0, "hsn", "61O9");
         setLineField(in, 1, "hsn", "500710000");
       },
       {"HSN code missing or wrong for \"Cotton Kurta\" (4 to 8 digits)",
        "HSN code missing or wrong for \"Silk Saree\" (4 to 8 digits)"}},
      {"HSN with a leading zero", [](Inputs& in) { setLineField(in, 0, "hsn", "0610"); },
       {"HSN code for \"Cotton Kurta\" starts with 0, which the e-way bill file cannot carry"}},
      {"an invoice number with a space passes", [](Inputs& in) { in.sale.set("invoiceNo", "INV/26-27 001"); }, {}},
      {"an invoice number that cleaning changes", [](Inputs& in) { in.sale.set("invoiceNo", "INV_12"); },
       {"Invoice number \"INV_12\" cannot go to the portal as it is (at most 16 letters, digits, / and -)"}},
      {"an invoice number that cleaning cuts", [](Inputs& in) { in.sale.set("invoiceNo", "INV-2026-27-00012"); },
       {"Invoice number \"INV-2026-27-00012\" cannot go to the portal as it is (at most 16 letters, digits, / and -)"}},
      {"a bill without lines", [](Inputs& in) { in.sale = sale({}, false); }, {"This bill has no items"}},
      {"a date that is not a day", [](Inputs& in) { in.sale.set("date", "2026-13-45"); },
       {"The bill date cannot be read"}},
      {"no date", [](Inputs& in) { in.sale.set("date", Value()); }, {"The bill date cannot be read"}},
      {"an empty form: every message once, in order", [](Inputs& in) { in.eway = Map{}; },
       {"Enter the customer name", "Enter the customer city", "Customer PIN code must be 6 digits",
        "Choose the customer state", kDistanceMessage, "For road: enter the vehicle number, or the transporter ID"}},
  };
  for (const CheckCase& row : cases) {
    // Built anew for each row, so that one row's change cannot reach the next.
    Inputs inputs;
    row.change(inputs);
    EXPECT_EQ(Eway::check(inputs.settings, inputs.sale, inputs.eway), row.expected) << row.name;
  }
}

// The portal's published rules beyond the form's checks; each message comes
// after those of the form.
TEST(Eway, PortalRulesTable) {
  // Shared ending of the customer GSTIN and transporter ID messages; the shop's own text is
  // kShopGstinForm.
  const std::string gstinForm = " is not a valid GSTIN (2-digit state code, then 13 letters or digits)";
  const std::string dateMessage = "Transport document date must be a real date written dd/mm/yyyy";
  // Switches the form to rail and fills both document fields, so that a row varies only the number
  // or the date. The vehicle number of form() stays, as rail does not check it.
  const auto rail = [](Inputs& in, const char* docNo, const char* docDate) {
    in.eway.set("transMode", 2);
    in.eway.set("transDocNo", docNo);
    in.eway.set("transDocDate", docDate);
  };
  // The first row also shows the order: shop state 25 differs from the customer's 24, so the
  // form's tax message comes first and the message on the shop GSTIN follows.
  const std::vector<CheckCase> cases = {
      {"shop GSTIN of state 25, not in the table", [](Inputs& in) { in.settings.set("gstin", "25ABCDE1234F1Z5"); },
       {kCgstMessage, kShopGstinForm}},
      {"shop GSTIN with a dash", [](Inputs& in) { in.settings.set("gstin", "24ABCDE-234F1Z5"); }, {kShopGstinForm}},
      {"customer GSTIN not of the form", [](Inputs& in) { in.eway.set("toGstin", "24AAACM1234A1Z#"); },
       {"Customer GSTIN" + gstinForm}},
      {"customer GSTIN of another state than the one chosen",
       [](Inputs& in) { in.eway.set("toGstin", "27AAACM1234A1Z9"); },
       {"Customer GSTIN belongs to another state than the customer state chosen"}},
      {"lower-case customer GSTIN of this state passes", [](Inputs& in) { in.eway.set("toGstin", " 24aaacm1234a1z9 "); },
       {}},
      {"shop PIN code of five digits", [](Inputs& in) { in.settings.set("pincode", "38000"); },
       {"Shop PIN code in Settings must be 6 digits"}},
      {"transporter ID not a GSTIN",
       [](Inputs& in) {
         // The ID has exactly 15 characters, so it passes the length rule and fails only because
         // it does not start with two digits. The vehicle number is cleared to make the ID the one
         // thing the road rule can rely on.
         in.eway.set("vehicleNo", "");
         in.eway.set("transporterId", "TRANSPORTER1234");
       },
       {"Transporter ID" + gstinForm}},
      {"rail with an ISO date", [rail](Inputs& in) { rail(in, "RR4471", "2026-12-04"); }, {dateMessage}},
      {"rail with a one-digit day", [rail](Inputs& in) { rail(in, "RR4471", "4/12/2026"); }, {dateMessage}},
      {"rail with a word for a date", [rail](Inputs& in) { rail(in, "RR4471", "yesterday"); }, {dateMessage}},
      {"rail with 31 November", [rail](Inputs& in) { rail(in, "RR4471", "31/11/2026"); }, {dateMessage}},
      {"rail with a real date passes", [rail](Inputs& in) { rail(in, "RR 4471", "04/12/2026"); }, {}},
      {"road with a typed document date checks it too", [](Inputs& in) { in.eway.set("transDocDate", "2026-12-04"); },
       {dateMessage}},
      {"rail document number of underscores", [rail](Inputs& in) { rail(in, "___", "04/12/2026"); },
       {"Transport document number has no letters or digits the portal can read"}},
      {"rail document number that cleaning cuts",
       [rail](Inputs& in) { rail(in, "AWB 176-1234 5675", "04/12/2026"); },
       {"Transport document number \"AWB 176-1234 5675\" cannot go to the portal as it is (at most 15 letters, "
        "digits, / and -)"}},
      {"buyer named only in Devanagari", [](Inputs& in) { in.eway.set("toName", "\u092e\u0947\u0939\u0924\u093e"); },
       {"Customer name has no letters or digits the portal can read"}},
      {"customer city of signs only", [](Inputs& in) { in.eway.set("toPlace", "***"); },
       {"Customer city has no letters or digits the portal can read"}},
      {"an item named ***", [](Inputs& in) { setLineField(in, 1, "name", "***"); },
       {"Item name \"***\" has no letters or digits the portal can read"}},
      {"shop name of signs only", [](Inputs& in) { in.settings.set("shopName", "**"); },
       {"Shop name in Settings has no letters or digits the portal can read"}},
  };
  for (const CheckCase& row : cases) {
    Inputs inputs;
    row.change(inputs);
    EXPECT_EQ(Eway::check(inputs.settings, inputs.sale, inputs.eway), row.expected) << row.name;
  }
}

TEST(Eway, ShopBlock) {
  const Value shop = Eway::from(shopSettings());
  // The PIN code turns from text into a number, and an address short enough for one line leaves
  // addr2 empty.
  const Value expected = Map{{"gstin", "24ABCDE1234F1Z5"},  {"name", "Asha Garments"},
                             {"addr1", "12, Station Road, Navrangpura"}, {"addr2", ""},
                             {"place", "Ahmedabad"},        {"pincode", 380009}, {"state", 24}};
  EXPECT_TRUE(shop.sameAs(expected)) << show(shop);

  // A 150-character address with its last comma at or before position 100 at 80.
  const std::string first(80, 'a');
  // The whole address is 80 + 1 + 40 + 1 + 28 = 150 characters, with commas at positions 80 and
  // 121. The second comma lies past 100, so the split falls on the first.
  const std::string rest = std::string(40, 'b') + "," + std::string(28, 'c');
  Value settings = shopSettings();
  settings.set("address", first + "," + rest);
  // Surrounding spaces and lower case must be gone from the GSTIN before the state is read from
  // its first two characters.
  settings.set("gstin", "  24abcde1234f1z5 ");
  // A blank shop name makes the legal name take its place.
  settings.set("shopName", " ");
  const Value split = Eway::from(settings);
  EXPECT_EQ(split["addr1"].asText(), first);
  // The comma at the split belongs to neither part, while the later one stays: 40 + 1 + 28 = 69
  // characters.
  EXPECT_EQ(split["addr2"].asText(), rest);
  EXPECT_EQ(split["addr2"].asText().size(), 69u);
  EXPECT_EQ(split["gstin"].asText(), "24ABCDE1234F1Z5");
  EXPECT_EQ(split["state"].asInt(), 24);
  EXPECT_EQ(split["name"].asText(), "Asha Textiles Private Limited");

  // No PIN code setting: the last standalone six digits of the address.
  settings = shopSettings();
  settings.set("pincode", Value());
  // 1234567 has seven digits and 88 has two, so neither is a PIN code. The comma after 395003 does
  // not stop it from standing alone.
  settings.set("address", "Plot 1234567, 88 Ring Road, Surat 395003, India");
  EXPECT_EQ(Eway::from(settings)["pincode"].asInt(), 395003);
  // Six digits inside a run of seven must not be taken, so no PIN code is found.
  settings.set("address", "Plot 1234567, Ring Road");
  EXPECT_TRUE(Eway::from(settings)["pincode"].isNull());
  // One character is too short for a state code. The settings still say "Gujarat - 24", so the
  // null result shows that the state comes from the GSTIN and not from that setting.
  settings.set("gstin", "2");
  EXPECT_TRUE(Eway::from(settings)["state"].isNull());
}

TEST(Eway, BillCleaning) {
  // The bill is built directly, without Eway::check before it, so these values reach the cleaning
  // whether or not the check would accept them.
  Inputs in;
  in.sale.set("invoiceNo", "INV/26-27 001");
  in.eway.set("toGstin", "");
  in.eway.set("vehicleNo", "gj-05 ab 1234");
  // The ampersand and the brackets are dropped, and the spaces left around them shrink to one.
  in.eway.set("toName", "Mehta & Sons (Surat)");
  // The semicolon goes, the tab and the double space become single spaces, and the comma is kept.
  in.eway.set("toAddr1", "4, Ring Road;  Near\tMarket");
  // The first 15 characters, counting the underscore and both spaces, end just after 678, so 90123
  // is lost. Removing those three leaves 12 characters. Cleaning before the cut would have let
  // part of 90123 through.
  in.eway.set("transDocNo", "LR 12_34/5-678 90123");
  const Value bill = EwayInternals::bill(in.settings, in.sale, in.eway);
  EXPECT_EQ(bill["docNo"].asText(), "INV/26-27001");
  EXPECT_EQ(bill["docDate"].asText(), "05/12/2026");
  EXPECT_EQ(bill["toGstin"].asText(), "URP");
  EXPECT_EQ(bill["vehicleNo"].asText(), "GJ05AB1234");
  EXPECT_EQ(bill["vehicleType"].asText(), "R");
  EXPECT_EQ(bill["toTrdName"].asText(), "Mehta Sons Surat");
  EXPECT_EQ(bill["toAddr1"].asText(), "4, Ring Road Near Market");
  // Cut at 15 with its spaces, then the spaces go: shorter than 15.
  EXPECT_EQ(bill["transDocNo"].asText(), "LR1234/5-678");

  // The word typed in lower case gives the same result as an empty field.
  in.eway.set("toGstin", "urp");
  EXPECT_EQ(EwayInternals::bill(in.settings, in.sale, in.eway)["toGstin"].asText(), "URP");

  // The form hides the vehicle number for rail; it is not sent.
  in.eway.set("transMode", 2);
  const Value rail = EwayInternals::bill(in.settings, in.sale, in.eway);
  EXPECT_EQ(rail["vehicleNo"].asText(), "");
  EXPECT_EQ(rail["vehicleType"].asText(), "");
  EXPECT_EQ(rail["transMode"].asInt(), 2);
}

TEST(Eway, BillItems) {
  Value intra = sale({saleLine("Kurta", "M", "Blue", "6109", 500, 1), saleLine("Shawl", "", "Red", "6214", 500, 1)},
                     false);
  List items = intra["items"].asList();
  // One amount is an integer and the other a double, so the tie for the main HSN code has to hold
  // across both number types.
  items[0].set("taxable", 500);
  items[1].set("taxable", 500.0);
  // An intra-state rate is halved between the two taxes: 12 becomes 6.0 and 6.0.
  items[1].set("gstRate", 12);
  // Spaces around and inside the code are removed before it becomes the number 6214.
  items[1].set("hsn", " 62 14 ");
  intra.set("items", items);
  const Value bill = EwayInternals::bill(shopSettings(), intra, form());
  EXPECT_EQ(bill["mainHsnCode"].asInt(), 6109) << "a tie keeps the first line";
  const Value second = bill["itemList"].at(1);
  // The description joins name, size and colour, and the empty size leaves no double space behind.
  // The name field carries the name alone.
  const Value expected = Map{{"itemNo", 2},           {"productName", "Shawl"}, {"productDesc", "Shawl Red"},
                             {"hsnCode", 6214},       {"quantity", 1},          {"qtyUnit", "PCS"},
                             {"taxableAmount", 500.0}, {"sgstRate", 6.0},        {"cgstRate", 6.0},
                             {"igstRate", 0},         {"cessRate", 0},          {"cessNonAdvol", 0}};
  EXPECT_TRUE(second.sameAs(expected)) << show(second);

  // One paisa less on the first line makes the second the largest, so the main HSN code follows
  // the taxable amount and not the position.
  items[0].set("taxable", 499.99);
  intra.set("items", items);
  EXPECT_EQ(EwayInternals::bill(shopSettings(), intra, form())["mainHsnCode"].asInt(), 6214);

  const Value inter = EwayInternals::bill(shopSettings(), twoLineSale(true), form());
  const Value first = inter["itemList"].at(0);
  // Between states the whole rate goes to IGST: 5 there and 0 for SGST.
  EXPECT_TRUE(first["sgstRate"].sameAs(Value(0)));
  EXPECT_TRUE(first["igstRate"].sameAs(Value(5)));
  EXPECT_EQ(first["productDesc"].asText(), "Cotton Kurta M Blue");

  // A sale without lines still builds, with main code 0 and an empty item list. Reporting it is
  // left to Eway::check.
  const Value empty = EwayInternals::bill(shopSettings(), sale({}, false), form());
  EXPECT_EQ(empty["mainHsnCode"].asInt(), 0);
  EXPECT_EQ(empty["itemList"].size(), 0u);
}

TEST(Eway, SheetRows) {
  // At 1050 including 5%, two pieces give 2000 taxable and 100 tax, which the row splits into 50
  // and 50.
  Value intra = sale({saleLine("Kurta", "M", "Blue", "6109", 1050, 2), saleLine("Shawl", "", "Red", "6214", 700, 1)},
                     false);
  List items = intra["items"].asList();
  // A line of calcLine's keys only, without "qty": the row must not need the others.
  items[1] = gst::calcLine(shopSettings(), {.price = 700, .productGst = 12, .qty = 1});
  // calcLine knows only amounts, so name and HSN code are added by hand.
  items[1].set("name", "Shawl");
  items[1].set("hsn", "6214");
  intra.set("items", items);
  Value rail = form();
  rail.set("transMode", 2);
  rail.set("transDocNo", "RR 4471");
  rail.set("transDocDate", "04/12/2026");
  // The form names state 27 to go with the inter-state sale; only the state is changed, which is
  // enough because the rows are built without a check.
  Value toMaharashtra = form();
  toMaharashtra.set("toState", 27);
  const List rows = EwayInternals::sheetRows(shopSettings(), {{intra, rail}, {twoLineSale(true), toMaharashtra}});
  // One header row and one row for each line: two bills of two lines make 1 + 4.
  ASSERT_EQ(rows.size(), 5u);
  ASSERT_EQ(rows[0].size(), 44u);
  EXPECT_EQ(rows[0].at(28).asText(), "Tax Rate (S+C+I+Cess+Cess Non Advol)");
  // Stops at the first row of another width, since the tests below reach fixed columns up to 43.
  for (std::size_t index = 1; index < rows.size(); ++index) ASSERT_EQ(rows[index].size(), 44u) << index;

  // Columns are counted from 0. Values common to the bill are repeated on each of its rows, and
  // those of the line follow the line.
  const Value kurta = rows[1];
  EXPECT_EQ(kurta.at(3).asText(), "INV-12");
  EXPECT_EQ(kurta.at(12).asText(), "GUJARAT");
  EXPECT_EQ(kurta.at(20).asText(), "GUJARAT");
  // PIN code, HSN code and quantity are compared as numbers, unlike the invoice number, which is
  // text.
  EXPECT_TRUE(kurta.at(11).sameAs(Value(380009)));
  EXPECT_TRUE(kurta.at(24).sameAs(Value(6109)));
  EXPECT_TRUE(kurta.at(26).sameAs(Value(2)));
  EXPECT_TRUE(kurta.at(27).sameAs(Value(2000.0)));
  // The parts follow the header of column 28: SGST, CGST, IGST and the two cess rates. Whole rates
  // are written without decimals, so 12% gives "6+6" and not "6.0+6.0".
  EXPECT_EQ(kurta.at(28).asText(), "2.5+2.5+0+0+0");
  EXPECT_TRUE(kurta.at(29).sameAs(Value(50.0)));
  EXPECT_TRUE(kurta.at(30).sameAs(Value(50.0)));
  EXPECT_TRUE(kurta.at(31).sameAs(Value(0.0)));
  EXPECT_EQ(kurta.at(36).asText(), "Rail");
  EXPECT_EQ(kurta.at(40).asText(), "RR4471");
  EXPECT_EQ(kurta.at(42).asText(), "") << "no vehicle for rail";
  EXPECT_EQ(kurta.at(43).asText(), "");
  const Value shawl = rows[2];
  EXPECT_EQ(shawl.at(28).asText(), "6+6+0+0+0");
  // The line has no "qty", so its quantity cell is null; the row is still written with all its
  // other columns.
  EXPECT_TRUE(shawl.at(26).isNull());
  EXPECT_TRUE(shawl.at(34).sameAs(kurta.at(34))) << "the round-off on every row";
  EXPECT_TRUE(shawl.at(35).sameAs(kurta.at(35))) << "the bill total on every row";

  const Value inter = rows[3];
  EXPECT_EQ(inter.at(20).asText(), "MAHARASHTRA");
  EXPECT_EQ(inter.at(28).asText(), "0+0+5+0+0");
  // 40 pieces at 1050 hold 40000 taxable, and 5% of that is 2000, all of it IGST.
  EXPECT_TRUE(inter.at(31).sameAs(Value(2000.0))) << show(inter.at(31));
  EXPECT_EQ(rows[4].at(28).asText(), "0+0+18+0+0");
  EXPECT_EQ(inter.at(36).asText(), "Road");
  EXPECT_EQ(inter.at(42).asText(), "GJ05AB1234");
  EXPECT_EQ(inter.at(43).asText(), "Regular");
}

// The two bills of the golden files: an intra-state bill by road whose fields
// need cleaning, and an inter-state bill by rail to an unregistered buyer with a
// vehicle number left in the hidden field.
Eway::Pair intraStateBill() {
  Value record = sale({saleLine("Cotton Kurta", "M", "Blue", "6109", 1050, 40),
                       saleLine("Silk Saree", Value(), "Red", " 5007 ", 5900, 3)},
                      false);
  // JsonGoldenFiles also expects no message for this bill. Fields may therefore need cleaning, but
  // only in ways Eway::check accepts, such as a space in the invoice number.
  record.set("invoiceNo", "INV/26-27 001");
  Value eway = form();
  eway.set("toName", "Mehta & Sons (Surat)");
  eway.set("vehicleNo", "gj-05 ab 1234");
  eway.set("transporterName", "Shree Roadways; Surat");
  eway.set("transDocNo", "LR 4471");
  eway.set("transDocDate", "05/12/2026");
  return {record, eway};
}

Eway::Pair interStateBill() {
  List lines = {saleLine("Linen Shirt", "L", "White", "6205", 1299, 30)};
  // Calls calcLine directly because saleLine cannot carry a discount or a GST rate of the
  // product's own.
  Value shawl = gst::calcLine(shopSettings(), {.discountPct = 10, .price = 2800, .productGst = 12, .qty = 7});
  // The list type is spelled out because a range-for cannot deduce it from nested braces.
  for (const auto& [key, value] : std::initializer_list<std::pair<const char*, Value>>{
           {"name", "Pashmina Shawl"}, {"size", ""}, {"color", "Grey"}, {"hsn", "6214"}, {"qty", 7}}) {
    shawl.set(key, value);
  }
  lines.push_back(shawl);
  Value record = sale(lines, true);
  record.set("invoiceNo", "INV-13");
  record.set("date", "2026-12-06");
  Value eway = form();
  // An unregistered buyer has no GSTIN; the bill then carries URP.
  eway.set("toGstin", "");
  eway.set("toName", "Ramesh Patil");
  eway.set("toAddr1", "Flat 7, Shanti Niwas");
  eway.set("toAddr2", "");
  eway.set("toPlace", "Pune");
  eway.set("toPincode", "411001");
  eway.set("toState", 27);
  // Zero is an accepted distance and leaves the working out to the portal.
  eway.set("distance", "0");
  eway.set("transMode", 2);
  eway.set("transDocNo", "RR/88-12");
  eway.set("transDocDate", "06/12/2026");
  return {record, eway};
}

std::filesystem::path goldenPath(const std::string& name) {
  // Without the variable the path starts at the current directory, so the tests must then run from
  // the root of the source tree.
  const char* source = std::getenv("ZARNIK_SOURCE_DIR");
  return std::filesystem::path(source ? source : ".") / "app" / "tests" / "core" / "tax" / "golden" / name;
}

std::string readFile(const std::filesystem::path& path) {
  // Binary mode keeps line ends as they are. A file that cannot be opened reads as empty text, so
  // a missing golden file shows up as a difference in expectGolden.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Compares with the golden file; ZARNIK_UPDATE_GOLDEN=1 rewrites it instead
// (and fails, so that a rewrite is always looked at).
void expectGolden(const std::string& name, const QByteArray& bytes) {
  // The size is passed along, so a zero byte would not end the text early.
  const std::string actual(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  const std::filesystem::path path = goldenPath(name);
  // Only the presence of the variable counts: setting it to 0 rewrites the files as well.
  if (std::getenv("ZARNIK_UPDATE_GOLDEN")) {
    std::ofstream(path, std::ios::binary) << actual;
    // FAIL leaves this function but not the calling test, so a single run can rewrite the files
    // that follow too. It also needs a function that returns void.
    FAIL() << "rewrote " << path;
  }
  EXPECT_EQ(actual, readFile(path)) << name;
}

TEST(Eway, JsonGoldenFiles) {
  const Value settings = shopSettings();
  for (const auto& [pair, name] : {std::pair{intraStateBill(), "eway_intra.json"}, std::pair{interStateBill(), "eway_inter.json"}}) {
    // The golden bills must pass the check first, so that the files show output for bills a user
    // could really send.
    EXPECT_EQ(Eway::check(settings, pair.first, pair.second), std::vector<std::string>{}) << name;
    expectGolden(name, Eway::json(settings, {pair}));
  }
}

// Each entry of the archive as its name, its modification time and its text,
// in archive order, so that a golden file can be read and diffed part by part.
std::string unzipped(const QByteArray& bytes, std::time_t expectedTime) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 tells libzip not to free the buffer. The bytes still belong to the caller and must
  // outlive the archive.
  zip_source_t* source =
      zip_source_buffer_create(bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &error);
  // ZIP_CHECKCONS adds stricter consistency checks on opening, so a damaged archive fails here
  // instead of giving odd text later.
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  zip_error_fini(&error);
  if (archive == nullptr) {
    // After a failed open the source still belongs to the caller. After a successful one the
    // archive owns it, and zip_close releases both.
    zip_source_free(source);
    ADD_FAILURE() << "not a ZIP archive";
    return {};
  }
  std::string dump;
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    zip_stat_t stat;
    zip_stat_index(archive, index, 0, &stat);
    EXPECT_EQ(stat.mtime, expectedTime) << stat.name;
    // Sized to the uncompressed length, which the read below must fill completely.
    std::string text(stat.size, '\0');
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    EXPECT_EQ(zip_fread(file, text.data(), stat.size), static_cast<zip_int64_t>(stat.size));
    zip_fclose(file);
    // The added line end puts the next part's heading on a line of its own even when the text has
    // none at its end.
    dump += "== " + std::string(stat.name) + "\n" + text + "\n";
  }
  zip_close(archive);
  return dump;
}

// What a spreadsheet program sees in the workbook, through a reader that shares no code with the writer.
std::string readBack(const QByteArray& bytes) { return xlsxtools::openpyxlView(bytes); }

TEST(Eway, ExcelGoldenFiles) {
  // A fixed clock, on an even second as ZIP keeps times.
  const auto modified = std::chrono::system_clock::from_time_t(1796380200);
  const Value settings = shopSettings();
  for (const auto& [pair, name] : {std::pair{intraStateBill(), "eway_intra"}, std::pair{interStateBill(), "eway_inter"}}) {
    // The time is passed in, so the workbook does not depend on when the test runs.
    const QByteArray bytes = Eway::excel(settings, {pair}, modified);
    const std::string parts = unzipped(bytes, std::chrono::system_clock::to_time_t(modified));
    // Holds the raw parts of the archive and catches any change in the written XML; the second
    // golden file holds what a reader makes of the same bytes.
    expectGolden(std::string(name) + ".xlsx.txt", QByteArray(parts.data(), static_cast<qsizetype>(parts.size())));
    const std::string seen = readBack(bytes);
    expectGolden(std::string(name) + ".openpyxl.txt", QByteArray(seen.data(), static_cast<qsizetype>(seen.size())));
  }
}

TEST(Eway, PortalDate) {
  // The ISO order of year, month and day is turned round, and a time after the date is ignored.
  EXPECT_EQ(Eway::portalDate("2026-12-05"), "05/12/2026");
  EXPECT_EQ(Eway::portalDate("2026-12-05T10:30:00"), "05/12/2026");
  // Text that does not start with a full ISO date gives an empty result, and that includes a date
  // already in the portal's own form.
  EXPECT_EQ(Eway::portalDate("05/12/2026"), "");
  EXPECT_EQ(Eway::portalDate("2026-12"), "");
  EXPECT_EQ(Eway::portalDate(""), "");
}

}  // namespace
