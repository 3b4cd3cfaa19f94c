# The backup screen and the folder copy's prompts.
zarnik_add_screen(QML BackupScreen.qml SOURCES backup_screen.cpp folder_prompts.cpp)
