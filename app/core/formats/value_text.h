#pragma once

#include <QString>

#include "korvan/value.h"

// A text value of a record for a screen; the empty text for a value that is
// no text (missing, null, a number), which a screen shows as nothing.
QString textOf(const korvan::Value& value);
