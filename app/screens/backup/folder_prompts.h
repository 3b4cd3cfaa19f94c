#pragma once

#include <QObject>

#include <qcoro/qcorotask.h>

// The folder copy's prompts: offered once after the first start (from the
// login screen) and turned on from the backup screen's switch. `context` is
// the asking screen; nothing is shown once it is gone.

// Turns the copy on and tells the user; offers to bring back a copy found in
// the folder when this device is unconnected and its database empty. True
// when the copy is on at the end.
QCoro::Task<bool> phoneFolderOn(QObject* context);
// phoneFolderOn, unless the copy was offered before.
QCoro::Task<> phoneFolderFirstOpen(QObject* context);
