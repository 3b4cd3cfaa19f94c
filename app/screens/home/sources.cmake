# The home screen.
zarnik_add_screen(QML HomeScreen.qml)
