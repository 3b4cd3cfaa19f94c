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
# The host's printing channel as App sees it, and the preview with print and share.
zarnik_add_screen(SOURCES printing_client.cpp pdf_preview.cpp pdf_page_view.cpp)
