# The stock list, the product editor and the label printing screen with its preview.
zarnik_add_screen(QML StockScreen.qml ProductEditScreen.qml LabelPrintScreen.qml LabelsPreviewScreen.qml
  SOURCES stock_screen.cpp product_edit_screen.cpp product_save.cpp label_print_screen.cpp labels_preview_screen.h)
