# Spreadsheet workbooks; plain number texts.
zarnik_app_sources(plain_number.cpp xlsx.cpp)
