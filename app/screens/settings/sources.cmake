# The shop settings screen and its owner password dialog.
zarnik_add_screen(QML SettingsScreen.qml OwnerPasswordDialog.qml
  SOURCES settings_form.cpp settings_screen.cpp owner_password_dialog.cpp)
