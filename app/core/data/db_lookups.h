#pragma once

// Lookups that other Db operations make inside their transactions, kept apart
// so that only db_queries.cpp speaks to the engine's finders.

#include <qcoro/qcorotask.h>

#include "korvan/database.h"
#include "korvan/value.h"

namespace dblookup {

// Whether a record of "users" has this "username".
QCoro::Task<bool> usernameTaken(korvan::Transaction& txn, korvan::Value username);

}  // namespace dblookup
