# Shared components of every screen.
zarnik_add_screen(
  QML
    Chip.qml CountUp.qml DatePicker.qml DateRangeBar.qml DateRangePicker.qml Empty.qml FadeSlideIn.qml
    Field.qml FilledButton.qml Icon.qml Pressable.qml ProductImage.qml ProductPhoto.qml Tile.qml
  SOURCES date_picker.cpp date_range.cpp month_page.cpp)
