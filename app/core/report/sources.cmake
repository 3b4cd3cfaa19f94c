# Period report: figures, PDF and workbook, and loading a period's records.
zarnik_app_sources(report_values.cpp report.cpp report_pdf.cpp report_xlsx.cpp report_load.cpp)
