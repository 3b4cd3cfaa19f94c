# Sync with the shop's other devices through the maker's service, and the
# system's credential store that keeps the sync password.
find_package(Qt6Keychain REQUIRED)
target_link_libraries(App PRIVATE Qt6Keychain::Qt6Keychain)
zarnik_app_sources(credential_store.cpp sync.cpp sync_apply.cpp sync_join.cpp)
