#pragma once

#include <memory>

#include <qcoro/qcorotask.h>

#include "korvan/database.h"

// Opens the shop's database "tillora.db" in the per-user application-data
// folder, creating the folder (owner only) and the file when missing. Fails
// with the engine's error when the file cannot be opened.
QCoro::Task<std::shared_ptr<korvan::Database>> openAppDb();
