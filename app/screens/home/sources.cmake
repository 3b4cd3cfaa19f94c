# The home screen: the catalogue, the product sheet, the cart and the menu.
zarnik_add_screen(QML HomeScreen.qml SOURCES home_screen.cpp home_menu.cpp)
