# The lines of a bill being made and the record they end in.
zarnik_app_sources(sale_lines.cpp)
