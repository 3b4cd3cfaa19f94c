#pragma once

#include <qcoro/qcorotask.h>

// Runs a task to its end with nobody awaiting it. An exception it lets out is
// logged with `what` and goes no further: it never reaches the event loop.
// Every fire-and-forget task goes through here, so none is dropped unseen.
void runDetached(QCoro::Task<> task, const char* what);
