#pragma once

#include <QString>
#include <QVariant>

#include "korvan/value.h"

// Numbers that are not money (stock, quantities, rates, amounts in a field)
// as screens show them: in the form they are stored in, so an integer has no
// decimals and a real has at least one ("5" and "5.0" stay apart). Large and
// tiny reals take the journal's exponent form ("1e+21", "1e-7"). Anything
// that is no finite number gives the empty text.
QString plainNumber(const korvan::Value& value);
// The same for a value carried as a QVariant (integer types versus double
// and float), for state classes that hold their data that way.
QString plainNumber(const QVariant& value);
