#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

// Saving a file that the user places with the host's save dialog.

// Writes bytes to path so that a failure never destroys the old file: a
// temporary file in the same folder is written, synced and renamed over the
// path, then the folder is synced. A new file is readable by its owner only;
// a replaced file keeps its permissions. Returns the error text, or nothing.
std::optional<QString> writeFileReplacing(const QString& path, const QByteArray& bytes);

// The same through a temporary file of the given name (created or truncated,
// owner-only) instead of one of its own.
std::optional<QString> writeFileVia(const QString& path, const QString& temporaryPath, const QByteArray& bytes);

// Moves the file `from` to `to`, or, when `to` is taken, to the first free name
// with "-2", "-3" ... before its extension: never over another file. Gives the
// path moved to, or nothing when the move failed.
std::optional<QString> moveToFreeName(const QString& from, const QString& to);

// The host's save dialog with the suggested name and MIME type: the chosen
// path, or none when cancelled. Fails (std::runtime_error) when the dialog
// cannot be shown.
QCoro::Task<std::optional<QString>> askSavePath(QString name, QString type);
// The host's open dialog for one file of `kind` ("image" or "json"), with the
// compression quality an image may be given on the way: the file's bytes, or
// none when cancelled. Fails when the dialog cannot be shown or the file
// cannot be read.
QCoro::Task<std::optional<QByteArray>> openFileBytes(QString kind, std::optional<int> quality = std::nullopt);

// Shows the save dialog with the suggested name and MIME type, writes the bytes
// to the chosen file and toasts "Saved: " + name; a cancel shows nothing; a
// failure toasts "Could not save the file: " + the error's text. Toasts only
// while `context` still exists. Never fails towards the caller.
QCoro::Task<void> saveBytes(QObject* context, QString name, QByteArray bytes, QString type);
