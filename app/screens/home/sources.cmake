# The home screen: the catalogue, the product sheet, the cart and the menu.
zarnik_add_screen(QML HomeScreen.qml SOURCES home_screen.cpp home_menu.cpp)
# The banner's round picture, shipped as ":/assets/icon.png".
zarnik_relative_paths(home_icon ../../assets/icon.png)
qt_add_resources(App home_icon PREFIX / FILES ${home_icon})
