# The login and lock screens.
zarnik_add_screen(QML LoginScreen.qml LockScreen.qml SOURCES login_screen.cpp lock_screen.cpp)
