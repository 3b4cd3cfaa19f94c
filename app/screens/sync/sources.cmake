# The sync screen: connecting this device to the shop's sync, its state, and
# turning sync off.
zarnik_add_screen(QML SyncScreen.qml SOURCES sync_screen.cpp)
