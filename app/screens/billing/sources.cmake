# The bills list and the bill view.
zarnik_add_screen(QML SalesListScreen.qml SaleViewScreen.qml SOURCES sales_list_screen.cpp sale_view_screen.cpp)
