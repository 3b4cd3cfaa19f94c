# The folder copy, and the Sheet and file backups.
zarnik_app_sources(vault.cpp backup.cpp sheet_script.cpp)
