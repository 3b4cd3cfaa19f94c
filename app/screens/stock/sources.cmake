# The product editor.
zarnik_add_screen(QML ProductEditScreen.qml SOURCES product_edit_screen.cpp product_save.cpp)
