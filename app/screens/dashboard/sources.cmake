# The panel of the day's and the month's figures.
zarnik_add_screen(QML ShopSummary.qml SOURCES shop_summary.cpp)
