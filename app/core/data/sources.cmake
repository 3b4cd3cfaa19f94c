# Shop data layer: Db over the embedded database, and the reload of shown
# screens when data arrives from other devices.
zarnik_add_screen(SOURCES
  numbers.cpp
  db_forms.cpp
  db_values.cpp
  db_settings.cpp
  db_bin.cpp
  db_backup.cpp
  db.cpp
  db_documents.cpp
  db_bin_ops.cpp
  db_backup_ops.cpp
  db_queries.cpp
  db_find.cpp
  db_open_io.cpp
  db_tick.h
  live_reload.cpp
)
# The shop's identity, the defaults of its settings: one set per shop.
set(ZARNIK_SHOP_NAME "ZARNIK Collection" CACHE STRING "Default shop name")
set(ZARNIK_SHOP_LEGAL_NAME "" CACHE STRING "Default legal name of the owner")
set(ZARNIK_SHOP_ADDRESS "" CACHE STRING "Default shop address")
set(ZARNIK_SHOP_CITY "" CACHE STRING "Default shop city")
set(ZARNIK_SHOP_PINCODE "" CACHE STRING "Default shop PIN code")
set(ZARNIK_SHOP_GSTIN "" CACHE STRING "Default shop GSTIN")
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/db_settings.cpp PROPERTIES COMPILE_DEFINITIONS
  "ZARNIK_SHOP_NAME=\"${ZARNIK_SHOP_NAME}\";ZARNIK_SHOP_LEGAL_NAME=\"${ZARNIK_SHOP_LEGAL_NAME}\";ZARNIK_SHOP_ADDRESS=\"${ZARNIK_SHOP_ADDRESS}\";ZARNIK_SHOP_CITY=\"${ZARNIK_SHOP_CITY}\";ZARNIK_SHOP_PINCODE=\"${ZARNIK_SHOP_PINCODE}\";ZARNIK_SHOP_GSTIN=\"${ZARNIK_SHOP_GSTIN}\"")
# The logo shipped with the program, read at start as ":/assets/logo.png":
# the default on bills and the login screen.
zarnik_relative_paths(shipped_logo ../../assets/logo.png)
qt_add_resources(App shipped_logo PREFIX / FILES ${shipped_logo})
