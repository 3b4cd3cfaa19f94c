# GST arithmetic and the e-way bill files.
zarnik_app_sources(gst.cpp eway.cpp eway_store.cpp)
