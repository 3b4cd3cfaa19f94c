# The screen functions (toast, confirm, push), money and date texts, the theme
# and the start-up steps.
zarnik_add_screen(SOURCES shell.cpp theme.cpp ui.cpp startup.cpp)
