# The host's services as App sees them (the scanner among them), the clock,
# the program's life cycle, photos, saving files, and the maker's web service
# (its site root and the HTTP client).
zarnik_add_screen(SOURCES clock.cpp detached.cpp files.cpp host.cpp lifecycle.cpp photo.cpp scanner.cpp site.cpp
                  http_client.cpp)
# The maker's site: HTTPS on the maker's host (plain http only to this
# machine, for a local service). The API base is derived from it.
set(ZARNIK_SITE_ROOT "https://zarnik.example" CACHE STRING "Root address of the maker's web service")
if(NOT ZARNIK_SITE_ROOT MATCHES "^https://[^\"\\\\ ]+$"
   AND NOT ZARNIK_SITE_ROOT MATCHES "^http://(localhost|127\\.[0-9.]+|\\[::1\\])(:[0-9]+)?(/[^\"\\\\ ]*)?$")
  message(FATAL_ERROR "ZARNIK_SITE_ROOT must be an https:// address (plain http only on this machine)")
endif()
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/site.cpp PROPERTIES COMPILE_DEFINITIONS
  "ZARNIK_SITE_ROOT=\"${ZARNIK_SITE_ROOT}\"")
