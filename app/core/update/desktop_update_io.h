#pragma once

#include <QString>
#include <chrono>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "korvan/value.h"

// Downloads the offered disk image into the downloads folder, checks its
// SHA-256 against the offer's "macSha256" and only then hands it to the
// system's opener. Nothing downloaded is ever run, mounted or unpacked here.
// Gives the text for the user; fails (std::runtime_error) with the text of
// the failure, and then no file is left behind.
// onProgress gets the fraction done, or none while the size is unknown.
QCoro::Task<QString> installDesktopUpdate(korvan::Value offer, std::function<void(std::optional<double>)> onProgress);

namespace desktopUpdate {
// Opens a checked file with the system's opener ("open" on macOS, xdg-open
// here), the path as its one argument, no shell; gives its exit code, or -1
// when it could not start. Tests replace it.
inline std::function<QCoro::Task<int>(QString path)> opener;
// A download that brings no bytes for this long fails like a broken one.
inline std::chrono::milliseconds stallTimeout = std::chrono::seconds(60);
// The name of the file for an offer: "ZARNIK-" + the version with characters
// other than letters, digits, "_", "." and "-" made "_" + ".dmg".
QString fileName(const korvan::Value& offer);
}  // namespace desktopUpdate
