/*
 * Converts between stored settings and what the form shows, without keeping any state of its own.
 * Saving takes two steps: savedCopy merges the typed texts into the working copy, then changesFrom
 * reduces that to the keys that differ from the opened settings. The lock and logo functions map
 * any stored value to something that can be shown.
 */
#include "screens/settings/settings_form.h"

#include <algorithm>
#include <array>

#include "core/formats/plain_number.h"
#include "core/shell/ui.h"
#include "korvan/json.h"

using korvan::Value;

namespace {

QString textOf(const Value& value) {
  return QString::fromUtf8(value.asText().data(), static_cast<qsizetype>(value.asText().size()));
}

}  // namespace

namespace settingsForm {

const std::vector<std::string>& fieldKeys() {
  static const std::vector<std::string> keys = {
      "shopName", "legalName",    "address",    "city",     "pincode",   "phone",    "gstin",      "state",      "invoicePrefix",
      "gstLow",   "gstHigh",      "gstThreshold", "defaultHsn", "billFooter", "lowStock", "labelWidth", "labelHeight",
  };
  return keys;
}

bool isNumberKey(std::string_view key) {
  // savedCopy asks only about the keys of fieldKeys, so a number key has to be listed there too.
  static constexpr std::array<std::string_view, 6> numbers = {"gstLow",   "gstHigh",    "gstThreshold",
                                                             "lowStock", "labelWidth", "labelHeight"};
  return std::find(numbers.begin(), numbers.end(), key) != numbers.end();
}

QString fieldText(const Value& value) {
  if (value.isNull()) return {};
  if (value.isText()) return textOf(value);
  if (value.isNumber()) return plainNumber(value);
  // Booleans, lists and maps have no field form of their own and appear as JSON text.
  return QString::fromStdString(korvan::toJson(value));
}

Value savedCopy(const Value& working, const QHash<QString, QString>& texts) {
  Value copy = working.isMap() ? working.writable() : Value(korvan::Map{});
  for (const std::string& key : fieldKeys()) {
    // A key without an entry in texts reads as empty text, so every field key is written to the
    // copy.
    const QString text = texts.value(QString::fromStdString(key)).trimmed();
    if (isNumberKey(key)) {
      copy.set(key, numOf(text));
    } else if (key == "gstin") {
      copy.set(key, text.toUpper().toStdString());
    } else {
      copy.set(key, text.toStdString());
    }
  }
  // With these keys gone from the copy, changesFrom cannot put them into its patch either.
  for (const char* owner : {"ownerHash", "ownerSalt", "ownerEmail"}) copy.mutableMap().remove(owner);
  return copy;
}

// Walks the saved keys only, so a key missing from saved is not reported as removed. With city "A"
// and phone "1" opened, and city "B" and phone "1" saved, the patch holds just city "B".
Value changesFrom(const Value& opened, const Value& saved) {
  Value patch(korvan::Map{});
  if (!saved.isMap()) return patch;
  for (const auto& entry : saved.asMap()) {
    if (!entry.value.sameAs(opened[entry.name()])) patch.set(entry.name(), entry.value);
  }
  return patch;
}

const std::vector<int>& lockMinutes() {
  // The drop-down's index is a position in this list; 0 stands for never locking.
  static const std::vector<int> minutes = {1, 5, 15, 30, 0};
  return minutes;
}

int shownLockMinutes(const Value& autoLock) {
  if (!autoLock.isNumber()) return 5;
  const double stored = autoLock.toDouble();
  for (const int minutes : lockMinutes()) {
    // Compared as a double, so a stored 15 or 15.0 both give 15, while 10 falls through to 5.
    if (stored == minutes) return minutes;
  }
  return 5;
}

std::optional<QByteArray> logoOf(const Value& logo, const std::optional<QByteArray>& shipped) {
  // Null and empty text mean different things: null follows the shipped logo, empty text means no
  // logo.
  if (logo.isNull()) return shipped;
  if (!logo.isText() || logo.asText().empty()) return std::nullopt;
  const QByteArray text(logo.asText().data(), static_cast<qsizetype>(logo.asText().size()));
  // Strict decoding: one bad character gives no logo instead of partly decoded bytes.
  const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  return *decoded;
}

QString shopLink(const Value& syncConfig) {
  const Value url = syncConfig.isMap() ? syncConfig["url"] : Value();
  QString base = url.isText() ? textOf(url) : QString();
  // "host/api/" and "host/api" both become "host/shop"; a missing or non-text url leaves just
  // "/shop".
  if (base.endsWith(QStringLiteral("/api/"))) {
    base.chop(5);
  } else if (base.endsWith(QStringLiteral("/api"))) {
    base.chop(4);
  }
  return base + QStringLiteral("/shop");
}

}  // namespace settingsForm
