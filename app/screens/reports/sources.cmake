# The reports screen and the e-way bill screen.
zarnik_add_screen(
  QML ReportsScreen.qml ReportCard.qml FigureRow.qml EwayScreen.qml
  SOURCES reports_screen.cpp eway_screen.cpp)
