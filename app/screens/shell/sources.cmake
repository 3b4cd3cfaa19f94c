# The root window: navigator, toast, No/Yes question, full-size photo, the
# start-up failure screen and the automatic lock.
zarnik_add_screen(
  QML Main.qml Toast.qml ConfirmDialog.qml PhotoDialog.qml StartupFailed.qml
  SOURCES screen_state.cpp shop_app.cpp record_variant.cpp)
