# Users, roles, the stored password forms, login with its lock-out, and the
# session: the one place where the screens call Auth and Db.
zarnik_app_sources(auth_hash.cpp auth_perms.cpp auth_lockout.cpp auth.cpp session.cpp otp.cpp)
# The owner's first password is the builder's: a salt and Auth::hash of the
# password with it. Left empty, no first password passes.
set(ZARNIK_DEFAULT_OWNER_SALT "" CACHE STRING "Salt of the owner's first password")
set(ZARNIK_DEFAULT_OWNER_HASH "" CACHE STRING "Auth::hash of the owner's first password with its salt")
# Set by scripts/first_password when the test runs made the first password.
set(ZARNIK_OWNER_FROM_TESTS OFF CACHE BOOL "The first password is the test runs' own")
if(NOT ZARNIK_DEFAULT_OWNER_HASH STREQUAL "" AND NOT ZARNIK_DEFAULT_OWNER_HASH MATCHES "^[0-9a-f]+$")
  message(FATAL_ERROR "ZARNIK_DEFAULT_OWNER_HASH must be 64 lower-case hexadecimal characters")
endif()
string(LENGTH "${ZARNIK_DEFAULT_OWNER_HASH}" owner_hash_length)
if(NOT owner_hash_length EQUAL 0 AND NOT owner_hash_length EQUAL 64)
  message(FATAL_ERROR "ZARNIK_DEFAULT_OWNER_HASH must be 64 lower-case hexadecimal characters")
endif()
if(ZARNIK_DEFAULT_OWNER_SALT MATCHES "[\\\"]")
  message(FATAL_ERROR "ZARNIK_DEFAULT_OWNER_SALT must not hold quotes or backslashes")
endif()
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/auth_hash.cpp PROPERTIES COMPILE_DEFINITIONS
  "ZARNIK_DEFAULT_OWNER_SALT=\"${ZARNIK_DEFAULT_OWNER_SALT}\";ZARNIK_DEFAULT_OWNER_HASH=\"${ZARNIK_DEFAULT_OWNER_HASH}\"")
