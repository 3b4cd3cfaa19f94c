# The PDF layout layer, and the invoice and label PDFs on it.
zarnik_app_sources(
  pdfs/winansi.cpp
  pdfs/document.cpp
  pdfs/blocks.cpp
  pdfs/table.cpp
  pdfs/flow.cpp
  pdfs/barcode.cpp
  pdfs.cpp
  pdfs_labels.cpp
  pdfs_invoice.cpp
)
