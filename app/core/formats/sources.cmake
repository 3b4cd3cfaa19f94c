# Spreadsheet workbooks.
zarnik_app_sources(xlsx.cpp)
