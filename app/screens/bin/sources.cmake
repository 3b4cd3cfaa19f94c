# The recycle bin.
zarnik_add_screen(QML RecycleBinScreen.qml SOURCES recycle_bin_screen.cpp)
