#pragma once

#include <QVariant>

#include "korvan/value.h"

// Records between the shop logic and QML. Values cross as Qt variants: maps
// as QVariantMap (whose keys come out sorted, so code that needs a record's
// member order keeps its korvan::Value), lists as QVariantList.

// Null becomes an invalid variant; integers qlonglong, reals double; time
// stamps and blobs their text form (Value::toString).
QVariant toVariant(const korvan::Value& value);

// The value of a variant made in C++ (types kept: qlonglong stays an
// integer, double a real). Values that went through QML's JavaScript come
// wrapped as QJSValue and are unwrapped first. Types with no record form
// become their text, or null when they have none.
korvan::Value fromVariant(const QVariant& variant);

// As fromVariant, for values that went through QML's JavaScript, where every
// number is a double: a whole double within the 53-bit range reads as an
// integer (ids, counts), other doubles as reals.
korvan::Value fromQmlVariant(const QVariant& variant);
