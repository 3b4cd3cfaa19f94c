#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "korvan/value.h"

// The rules of the settings screen's working copy, apart from the screen:
// its text fields, the copy that "Save" stores, the lock time shown, the logo
// shown and the shop link.
namespace settingsForm {

// The keys of the text fields, in the screen's order.
const std::vector<std::string>& fieldKeys();
// Whether the field's text is stored as a real number.
bool isNumberKey(std::string_view key);
// A field's first text: empty for a missing or null value, a text as it is,
// a number in its stored form ("5" or "5.0").
QString fieldText(const korvan::Value& value);
// What "Save" stores: the working copy with the fields' texts taken in
// (trimmed; reals for the number keys, 0 for what reads as none), the GSTIN
// in upper case, and without the owner's password and e-mail, which their own
// screens store at once and an older copy must never put back.
korvan::Value savedCopy(const korvan::Value& working, const QHash<QString, QString>& texts);
// The keys of the saved copy that differ from the settings as the screen
// opened them: a key not changed here is left out, so a value stored
// meanwhile (the last backup's time, a setting from another device by sync)
// is never put back to what it was when the screen opened.
korvan::Value changesFrom(const korvan::Value& opened, const korvan::Value& saved);

// The lock times offered, in minutes; a stored value off the list shows as 5.
const std::vector<int>& lockMinutes();
int shownLockMinutes(const korvan::Value& autoLock);

// The logo the working copy shows: the shipped one for null, the decoded
// text, none for the empty text or anything else.
std::optional<QByteArray> logoOf(const korvan::Value& logo, const std::optional<QByteArray>& shipped);
// The largest logo file taken, in bytes (400 KB).
inline constexpr qsizetype kMaxLogoBytes = 400 * 1024;

// The page customers order from: the sync address without one trailing
// "/api" or "/api/", then "/shop".
QString shopLink(const korvan::Value& syncConfig);

}  // namespace settingsForm
