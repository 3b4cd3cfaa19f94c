# Making a bill: the new bill screen, the variant picker, the scan screen with
# the camera's picture, and the bill view a saved bill opens in.
zarnik_add_screen(
  QML NewSaleScreen.qml VariantPicker.qml ScanScreen.qml SaleViewScreen.qml
  SOURCES new_sale_screen.cpp variant_picker.cpp scan_screen.cpp camera_view.cpp sale_view_screen.cpp)
