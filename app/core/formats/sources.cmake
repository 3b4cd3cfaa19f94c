# Spreadsheet workbooks; plain number texts; record texts for screens.
zarnik_app_sources(plain_number.cpp value_text.cpp xlsx.cpp)
