# Bills: the new bill screen, the variant picker, the scan screen with the
# camera's picture, the bills list and the bill view.
zarnik_add_screen(
  QML NewSaleScreen.qml VariantPicker.qml ScanScreen.qml SalesListScreen.qml SaleViewScreen.qml
  SOURCES new_sale_screen.cpp variant_picker.cpp scan_screen.cpp camera_view.cpp sales_list_screen.cpp
          sale_view_screen.cpp)
