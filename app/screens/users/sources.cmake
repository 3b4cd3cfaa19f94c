# The users list and the user editor.
zarnik_add_screen(QML UsersScreen.qml UserEditScreen.qml SOURCES users_screen.cpp user_edit_screen.cpp)
