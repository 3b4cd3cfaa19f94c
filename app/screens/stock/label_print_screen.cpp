/*
 * Keeps a number of label copies per variant id and turns those numbers into a PDF sheet for the
 * preview page. One load at opening fills `lines_`; the search only picks which of them redraw()
 * hands to the rows model, so hidden lines keep their copies and are still printed. A change of
 * copies goes through setCopies() and then copiesChanged(), which renews the problem texts before
 * redraw() signals the change. print() builds the sheet first, then opens the preview as the
 * screen's one running action.
 */
#include "screens/stock/label_print_screen.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "core/data/db.h"
#include "core/formats/plain_number.h"
#include "core/print/pdfs.h"
#include "screens/shell/record_variant.h"

using korvan::Value;

namespace {

const QString kPreviewPage = QStringLiteral("screens/stock/LabelsPreviewScreen.qml");
constexpr int kMostFromStock = 999;

// The stock as a number of labels: toward zero, then held to 0..999.
int labelsForStock(const Value& qty) {
  if (!qty.isNumber()) return 0;
  const double whole = std::trunc(qty.toDouble());
  // The negated test also catches NaN, which fails every comparison. A stock of 12.7 goes on as
  // 12; 0.4 and -3 both end here as 0.
  if (!(whole > 0)) return 0;
  // Compared while still a double, because casting a value beyond the range of int is undefined:
  // 1500 and 1e12 both give 999.
  return whole >= kMostFromStock ? kMostFromStock : static_cast<int>(whole);
}

QString problemText(const pdfs::LabelProblem& problem) {
  const QString name = QString::fromStdString(problem.name);
  const QString code = QString::fromStdString(problem.barcode);
  if (code.isEmpty()) return name + QStringLiteral(": no barcode");
  return name + QStringLiteral(" (") + code +
         (problem.encodable ? QStringLiteral("): too long to scan at this label size")
                            : QStringLiteral("): this barcode cannot be printed"));
}

// Builds the sheet; a failure of the builder becomes the preview's error text.
struct BuiltLabels {
  QByteArray pdf;
  QString error;
};
BuiltLabels buildLabels(const korvan::List& requests) {
  try {
    return {pdfs::buildLabelsPdf(requests, Db::settings), {}};
  } catch (const std::exception& error) {
    return {{}, QString::fromUtf8(error.what())};
  }
}

}  // namespace

LabelPrintScreenState::LabelPrintScreenState(QObject* parent)
    : ScreenState(parent), rows_(new RowsModel({"variantId", "title", "subtitle", "copies"}, this)) {
  // Capturing `this` is fine here: runLoad calls the second function only while the screen exists.
  runLoad([] { return Db::variantsWithProduct(); }, [this](const korvan::List& variants) { take(variants); });
}

void LabelPrintScreenState::take(const korvan::List& variants) {
  lines_.clear();
  lines_.reserve(variants.size());
  for (const Value& variant : variants) {
    const Value& product = variant["product"];
    const QString name = recordText(product["name"]);
    const QString size = recordText(variant["size"]);
    const QString color = recordText(variant["color"]);
    const QString barcode = recordText(variant["barcode"]);
    Line line;
    line.variant = variant;
    line.id = variant["id"].isInt() ? variant["id"].asInt() : 0;
    line.title = name + QStringLiteral("  ") + size + QStringLiteral(" ") + color;
    line.subtitle = barcode + QStringLiteral("  •  Stock ") + plainNumber(variant["qty"]);
    // Joined and lowered once at load, so each keystroke costs only a substring test. The single
    // spaces let a search run across fields: "m red" finds size M in color Red.
    line.searchText = (name + QLatin1Char(' ') + size + QLatin1Char(' ') + color + QLatin1Char(' ') + barcode).toLower();
    lines_.push_back(std::move(line));
  }
  redraw();
}

void LabelPrintScreenState::setSearch(const QString& text) {
  if (text == search_) return;
  search_ = text;
  redraw();
}

// An empty search passes every line, since any text contains the empty text.
bool LabelPrintScreenState::passes(const Line& line) const { return line.searchText.contains(search_.toLower()); }

void LabelPrintScreenState::redraw() {
  QList<QVariantMap> shown;
  for (const Line& line : lines_) {
    if (!passes(line)) continue;
    shown.append(QVariantMap{{QStringLiteral("variantId"), line.id},
                             {QStringLiteral("title"), line.title},
                             {QStringLiteral("subtitle"), line.subtitle},
                             {QStringLiteral("copies"), copiesOf(line.id)}});
  }
  // The model gets a whole new list, with copies looked up afresh; notify() then makes total,
  // printText and labelProblems be read again.
  rows_->setRows(std::move(shown));
  notify();
}

int LabelPrintScreenState::total() const {
  int sum = 0;
  for (const int copies : copies_) sum += copies;
  return sum;
}

QString LabelPrintScreenState::printText() const {
  return QStringLiteral("Print ") + QString::number(total()) + QStringLiteral(" labels");
}

korvan::List LabelPrintScreenState::requests() const {
  korvan::List list;
  for (const Line& line : lines_) {
    const int copies = copiesOf(line.id);
    if (copies <= 0) continue;
    list.push_back(korvan::Map{{"variant", line.variant},
                               {"product", line.variant["product"]},
                               {"copies", static_cast<std::int64_t>(copies)}});
  }
  return list;
}

// Zero is stored as no entry, so `copies_` holds only numbers above 0. Nothing is signalled here;
// the caller runs copiesChanged() once after its last change.
void LabelPrintScreenState::setCopies(qint64 variantId, int copies) {
  if (copies <= 0) copies_.remove(variantId);
  else copies_.insert(variantId, copies);
}

void LabelPrintScreenState::copiesChanged() {
  // Renewed before redraw(), whose signal also announces labelProblems.
  problems_.clear();
  for (const pdfs::LabelProblem& problem : pdfs::labelProblems(requests(), Db::settings)) {
    problems_.append(problemText(problem));
  }
  redraw();
}

void LabelPrintScreenState::plus(qint64 variantId) {
  setCopies(variantId, copiesOf(variantId) + 1);
  copiesChanged();
}

void LabelPrintScreenState::minus(qint64 variantId) {
  if (copiesOf(variantId) < 1) return;
  setCopies(variantId, copiesOf(variantId) - 1);
  copiesChanged();
}

void LabelPrintScreenState::sameAsStock() {
  for (const Line& line : lines_) {
    // Only lines passing the search are set, and they are overwritten: a shown line with stock 0
    // loses its copies, while a hidden one keeps what it had.
    if (passes(line)) setCopies(line.id, labelsForStock(line.variant["qty"]));
  }
  copiesChanged();
}

void LabelPrintScreenState::print() {
  const korvan::List chosen = requests();
  // Checked before the build, so a tap during a running action does not lay out the sheet for
  // nothing.
  if (chosen.empty() || busy()) return;
  const BuiltLabels built = buildLabels(chosen);
  // Busy while the preview is shown, so a second tap opens no second one.
  runAction([this, built] {
    // `this` is used only to start the push, before anything is awaited, as runAction demands. A
    // failed build still opens the page, with an empty document and the error text.
    return push(kPreviewPage, {{QStringLiteral("document"), built.pdf},
                               {QStringLiteral("buildError"), built.error},
                               {QStringLiteral("fileName"), QStringLiteral("labels.pdf")}});
  });
}
