#pragma once

#include <QString>
#include <QVariantMap>

#include "korvan/value.h"

// What the online orders list shows of an order (OnlineOrderRecord), and in
// which order the orders come. The records come from the maker's service
// through sync, so every member is read leniently: a missing or mistyped one
// shows as empty (or 0 for amounts) rather than failing the list.

// New orders first; within each group the "at" texts newest first (the
// service's stamps sort by time as texts). Stable, so equal stamps keep their
// key order.
void sortOrders(korvan::List& orders);

// "W-" + id + "  •  " + the customer's name.
QString orderTitle(const korvan::Value& order);
// The amount and the time of the order, then a second line with its status.
QString orderSubtitle(const korvan::Value& order);
// "Mobile: ...", "Address: ..." and, when there is one, "Note: ...".
QString orderDetails(const korvan::Value& order);
bool isNewOrder(const korvan::Value& order);

// A card of the list: "orderId", "title", "subtitle", "isNew", "details",
// "lines" (each {"item", "amount"}) and "actions" (the order may be billed or
// cancelled here by someone who may sell).
QVariantMap orderCard(const korvan::Value& order, bool maySell);
