# The desktop self-update: the offer of a newer build, and its checked download.
zarnik_app_sources(updater.cpp desktop_update_io.cpp)
