# The home screen: the catalogue, the product sheet and the way to the cart.
zarnik_add_screen(QML HomeScreen.qml SOURCES home_screen.cpp)
