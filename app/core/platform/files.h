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

// Shows the save dialog with the suggested name and MIME type, writes the bytes
// to the chosen file and toasts "Saved: " + name; a cancel shows nothing; a
// failure toasts "Could not save the file: " + the error's text. Toasts only
// while `context` still exists. Never fails towards the caller.
QCoro::Task<void> saveBytes(QObject* context, QString name, QByteArray bytes, QString type);
