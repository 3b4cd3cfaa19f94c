# The host's services as App sees them (the scanner among them), the clock,
# photos and saving files.
zarnik_add_screen(SOURCES clock.cpp detached.cpp files.cpp host.cpp photo.cpp scanner.cpp)
