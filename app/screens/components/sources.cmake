# Shared components of every screen.
zarnik_add_screen(
  QML
    Chip.qml CountUp.qml DatePicker.qml DateRangeBar.qml DateRangePicker.qml Empty.qml FadeSlideIn.qml
    Field.qml FilledButton.qml FloatingButton.qml Icon.qml IconButton.qml MonthGrid.qml PdfPreview.qml Pressable.qml
    ProductImage.qml ProductPhoto.qml Tile.qml TitleBar.qml
    Card.qml
    CardHeading.qml
    ActionDialog.qml
    ScrollColumn.qml
    CountAndSum.qml PeriodTop.qml ListBelow.qml PickerFrame.qml
  SOURCES date_picker.cpp date_range.cpp line_icon.cpp month_page.cpp rows_model.cpp svg_path.cpp)
