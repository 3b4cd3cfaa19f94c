# The update dialog.
zarnik_add_screen(QML UpdateDialog.qml SOURCES update_dialog.cpp update_offer.cpp)
