# Online orders: the list of orders from the shop page, billed or cancelled here.
zarnik_add_screen(QML OnlineOrdersScreen.qml SOURCES online_orders_screen.cpp order_cards.cpp order_bill.cpp)
