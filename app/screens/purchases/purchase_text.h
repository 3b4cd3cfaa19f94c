#pragma once

#include <QString>

#include "korvan/value.h"

// name + " " + size + " " + color of a purchase line.
QString purchaseLineTitle(const korvan::Value& line);
