# The stock list and the product editor.
zarnik_add_screen(QML StockScreen.qml ProductEditScreen.qml
  SOURCES stock_screen.cpp product_edit_screen.cpp product_save.cpp)
