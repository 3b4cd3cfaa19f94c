// The barcode-label sheets of the pdfs module.
#include <algorithm>
#include <string>
#include <vector>

#include "core/print/pdfs.h"
#include "core/print/pdfs/barcode.h"
#include "core/print/pdfs/blocks.h"
#include "core/print/pdfs/document.h"
#include "korvan/errors.h"

namespace pdfs {
namespace {

using namespace layout;

// 3 across and 8 down make 24 labels a sheet. The count across also sets the label width that
// labelProblems checks the bars against.
constexpr int kAcross = 3;
constexpr int kDown = 8;
constexpr double kSheetMargin = 10;
constexpr double kLabelPadding = 3;
constexpr Color kLabelBorder = Color::hex(0xBDBDBD);

// One label's texts, read once from its request.
struct LabelText {
  std::string name;
  std::string barcode;
  // Stays 0 when the variant has no sale price, and is printed as such.
  double price = 0;
};

// Whole numbers become their digits, so a barcode or size stored as a number prints like one
// stored as text.
std::string textOf(const korvan::Value& value) {
  if (value.isInt()) return std::to_string(value.asInt());
  return value.textOr("");
}

// Two spaces set the details apart: "Kurta  XL / Blue". The same line names the product in the
// problem list, so it reads as it does on the label.
std::string nameLine(const korvan::Value& product, const korvan::Value& variant) {
  std::string line = textOf(product["name"]);
  std::string details;
  for (const char* key : {"size", "color"}) {
    const std::string part = textOf(variant[key]);
    if (part.empty()) continue;
    if (!details.empty()) details += " / ";
    details += part;
  }
  if (!details.empty()) line += "  " + details;
  return line;
}

// The requests expanded in order, each repeated "copies" times. Fails with a
// type error on a request of the wrong shape, before anything is drawn.
std::vector<LabelText> expand(const korvan::List& requests) {
  std::vector<LabelText> labels;
  for (const korvan::Value& request : requests) {
    const korvan::Value variant = request["variant"];
    const korvan::Value product = request["product"];
    if (!request.isMap() || !variant.isMap() || !product.isMap()) {
      throw korvan::typeError("a label request needs the maps \"variant\" and \"product\"");
    }
    const std::int64_t copies = request["copies"].asInt();
    const korvan::Value price = variant["salePrice"];
    const LabelText label{nameLine(product, variant), textOf(variant["barcode"]),
                          price.isNull() ? 0.0 : price.toDouble()};
    // Zero or negative copies add no label, so the result can be empty even when there are
    // requests.
    for (std::int64_t i = 0; i < copies; ++i) labels.push_back(label);
  }
  return labels;
}

// One label of w x h points with its top left corner at (x, top).
void label(Page& page, double x, double top, double w, double h, const LabelText& text,
           const std::string& shopName) {
  // Labels at least 30 mm high use 8 pt, lower ones 6 pt: the sheet's labels, about 36 mm high,
  // get 8 and a 25 mm roll label 6.
  const double size = h / kMm >= 30 ? 8 : 6;
  const TextStyle normal{size};
  const TextStyle bold{size, Weight::Bold};
  const TextStyle price{size + 1, Weight::Bold};
  const Document& doc = page.document();
  const double innerX = x + kLabelPadding;
  const double innerW = w - 2 * kLabelPadding;
  double cursor = top + kLabelPadding;
  for (const auto& [line, style] : {std::pair{shopName, bold}, std::pair{text.name, normal}}) {
    const BlockPtr block = layout::text(line, style, Align::Center, 1);
    block->draw(page, innerX, cursor, innerW);
    cursor += block->height(doc, innerW);
  }
  // The price is placed up from the bottom edge and the names down from the top; the bars take the
  // height between them, so larger text makes the bars shorter.
  const double priceTop = top + h - kLabelPadding - price.lineHeight();
  drawCode128(page, innerX, cursor, innerW, priceTop - cursor, text.barcode, normal);
  layout::text("MRP " + rs(text.price), price, Align::Center, 1)->draw(page, innerX, priceTop, innerW);
}

bool onSheets(const korvan::Value& settings) { return settings["labelFormat"].textOr("roll") == "a4"; }

double sheetLabelWidth() { return (kA4Width - 2 * kSheetMargin) / kAcross; }

// The width of one label, in points, for the settings' format.
double labelWidth(const korvan::Value& settings) {
  // On sheets the "labelWidth" setting is ignored, since the grid decides; on the roll it is in
  // millimetres, 50 when not given.
  return onSheets(settings) ? sheetLabelWidth() : settings["labelWidth"].numberOr(50) * kMm;
}

void sheets(Document& doc, const std::vector<LabelText>& labels, const std::string& shopName) {
  const double w = sheetLabelWidth();
  const double h = (kA4Height - 2 * kSheetMargin) / kDown;
  Page* page = nullptr;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    // Slots run left to right, then down. Label 28, counted from 0, gets slot 4 on the second
    // sheet: 4 % 3 is column 1 and 4 / 3, in whole numbers, is row 1.
    const auto slot = static_cast<int>(i % (kAcross * kDown));
    // Slot 0 comes up for the very first label, so the page is set before it is first used.
    if (slot == 0) page = &doc.addPage(kA4Width, kA4Height);
    const double x = kSheetMargin + (slot % kAcross) * w;
    const double top = kSheetMargin + (slot / kAcross) * h;
    page->strokeRect(x, top, w, h, 0.3, kLabelBorder);
    label(*page, x, top, w, h, labels[i], shopName);
  }
}

// Every label is a page of its own, exactly the size of the label.
void roll(Document& doc, const std::vector<LabelText>& labels, const std::string& shopName,
          const korvan::Value& settings) {
  const double w = labelWidth(settings);
  const double h = settings["labelHeight"].numberOr(25) * kMm;
  for (const LabelText& text : labels) label(doc.addPage(w, h), 0, 0, w, h, text, shopName);
}

}  // namespace

std::vector<LabelProblem> labelProblems(const korvan::List& requests, const korvan::Value& settings) {
  // Must match the inner width that label() gives the bars, or the check would not describe what
  // is printed.
  const double barsWidth = labelWidth(settings) - 2 * kLabelPadding;
  std::vector<LabelProblem> problems;
  std::vector<korvan::Value> seen;
  for (const korvan::Value& request : requests) {
    const korvan::Value variant = request["variant"];
    const std::string barcode = textOf(variant["barcode"]);
    const std::optional<std::vector<bool>> modules = code128Modules(barcode);
    // A 50 mm label leaves about 135.7 pt for the bars, so 100 modules would be 1.36 pt or 0.48 mm
    // each; longer codes make them thinner.
    const bool thin = modules && barsWidth / static_cast<double>(modules->size()) < kMinModuleMm * kMm;
    if (modules && !thin) continue;
    const korvan::Value id = variant["id"];
    // A variant requested several times is reported once. Requests without an id cannot be told
    // apart, so each of them is reported.
    if (!id.isNull() && std::any_of(seen.begin(), seen.end(), [&id](const korvan::Value& v) { return v.sameAs(id); })) {
      continue;
    }
    seen.push_back(id);
    // The last field tells the two problems apart: true for a barcode that encodes but comes out
    // too thin, false for one that cannot be encoded.
    problems.push_back({id, barcode, nameLine(request["product"], variant), modules.has_value()});
  }
  return problems;
}

QByteArray buildLabelsPdf(const korvan::List& requests, const korvan::Value& settings,
                          std::vector<LabelProblem>* problems) {
  // Runs first, so a request of the wrong shape throws before the problem list is touched.
  // Problems are only reported: the labels concerned still go to the layout.
  const std::vector<LabelText> labels = expand(requests);
  if (problems) *problems = labelProblems(requests, settings);
  Document doc;
  doc.setTitle("Barcode Labels");
  const std::string shopName = settings["shopName"].textOr("");
  // With nothing to print, the document still gets one page that says so.
  if (labels.empty()) {
    constexpr double kMargin = 20 * kMm;
    doc.addPage(kA4Width, kA4Height).text(kMargin, kMargin, "No labels", TextStyle{12});
  } else if (onSheets(settings)) {
    sheets(doc, labels, shopName);
  } else {
    roll(doc, labels, shopName, settings);
  }
  return doc.save();
}

}  // namespace pdfs
