# The suppliers list, also used to choose a purchase's supplier.
zarnik_add_screen(QML SuppliersScreen.qml SOURCES suppliers_screen.cpp)
