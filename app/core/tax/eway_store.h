#pragma once

#include <cstdint>

#include <qcoro/qcorotask.h>

#include "korvan/value.h"

// Keeps the e-way bill form in its sale. In one transaction the stored bill is
// read and written back with only its "eway" replaced (a "put" with its sync
// journal entry), so a stale copy of the bill never overwrites the stored one
// and a bill deleted meanwhile is not brought back. Gives the stored bill with
// "id", or null when there is no bill under that id.
QCoro::Task<korvan::Value> storeEway(std::int64_t saleId, korvan::Value form);
