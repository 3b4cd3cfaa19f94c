# Purchase bills: the list of a period and the form of a new one.
zarnik_add_screen(QML PurchasesScreen.qml NewPurchaseScreen.qml SOURCES purchases_screen.cpp new_purchase_screen.cpp purchase_text.cpp)
