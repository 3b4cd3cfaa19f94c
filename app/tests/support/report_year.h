#pragma once

#include <QDate>
#include <cstdint>

#include "core/report/report.h"

// A shop's year of records made with the real bill arithmetic from a fixed
// seed: a few thousand sale bills (some inter-state, some lines without HSN,
// some rates stored as reals), purchase bills, expenses and general purchases,
// each list in date order. Equal seeds give equal years on every machine.
Report generatedYear(std::uint32_t seed = 2026, int year = 2026);
// The same kind of records for the days from first to last.
Report generatedDays(QDate first, QDate last, std::uint32_t seed = 2026);
