#pragma once

#include <QObject>

namespace service {

// Turns SIGTERM and SIGINT into a normal end of the event loop, so a stop
// finishes the request being answered and closes the database cleanly.
void quitOnTerminationSignals(QObject* parent);

}  // namespace service
