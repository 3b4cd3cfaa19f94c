#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>

#include "korvan/value.h"

// Records cross into QML and back as QVariant: maps as QVariantMap, lists as
// QVariantList, integers as qint64, reals as double, texts as QString, null as
// an invalid QVariant. QVariantMap orders its keys, so member order does not
// survive the trip; state classes write records from what they read in C++.

QVariant variantFromValue(const korvan::Value& value);
// A record handed from one screen's state to another's: carried whole in an
// opaque value that QML passes on untouched, so 5.0 stays 5.0 (JavaScript
// keeps no difference) and member order stays.
QVariant recordCarrier(const korvan::Value& record);
// Also takes what QML hands over (a JS object arrives as QJSValue) and a
// record carrier (a changeable copy of its record); anything it cannot hold
// (dates, objects) becomes null.
korvan::Value valueFromVariant(const QVariant& variant);
// As valueFromVariant, for values that went through QML's JavaScript, where
// every number is a double: a whole number up to 2^53 reads as an integer
// (ids, counts), any other number as a real (a real 1299.0 thus comes back as
// 1299). A record carrier comes back exactly as it went.
korvan::Value valueFromQml(const QVariant& variant);

Q_DECLARE_METATYPE(korvan::Value)

// A record's text member as a QString; the empty text for anything else.
QString recordText(const korvan::Value& value);
