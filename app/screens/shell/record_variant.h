#pragma once

#include <QVariant>

#include "korvan/value.h"

// Records cross into QML and back as QVariant: maps as QVariantMap, lists as
// QVariantList, integers as qint64, reals as double, texts as QString, null as
// an invalid QVariant. QVariantMap orders its keys, so member order does not
// survive the trip; state classes write records from what they read in C++.

QVariant variantFromValue(const korvan::Value& value);
// Also takes what QML hands over (a JS object arrives as QJSValue); anything
// it cannot hold (dates, objects) becomes null.
korvan::Value valueFromVariant(const QVariant& variant);
