#pragma once

#include <QMetaType>
#include <QVariant>

#include "korvan/value.h"

// Records crossing QML. A page's properties travel through JavaScript, which
// keeps no difference between 5 and 5.0; a record handed from one screen's
// state to another's therefore rides whole in an opaque carrier. Plain maps
// and lists (from QML or a screen that built them) are read too.

// The record as an opaque value that QML passes on untouched.
QVariant recordVariant(const korvan::Value& record);
// The record in a carrier, a QVariantMap / QVariantList / QJSValue or a plain
// value; null for anything else. The result is a changeable copy.
korvan::Value recordFromVariant(const QVariant& value);
// The record as plain QVariant maps, lists and scalars (for QML to read).
QVariant plainVariant(const korvan::Value& value);

Q_DECLARE_METATYPE(korvan::Value)
