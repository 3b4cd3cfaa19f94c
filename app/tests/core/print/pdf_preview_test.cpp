// The preview's state against the host's real printing service on a
// messenger of the test's own: rastering at the view's scale, stale jobs,
// the raster's error, the first page's size.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include "bridge/channels.h"
#include "bridge/plugin_registry.h"
#include "core/platform/host.h"
#include "core/print/pdf_preview.h"
#include "core/print/pdfs.h"
#include "korvan/value.h"
#include "services/printing.h"

namespace {

using korvan::List;
using korvan::Map;
using korvan::Value;

// Waits inside QTest::qWait, which keeps the event loop turning; a plain sleep would hold back the
// answers being waited for. The condition is tested before the clock, so one that already holds
// returns at once.
bool waitFor(const std::function<bool()>& done, int timeoutMs = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeoutMs) return false;
    QTest::qWait(5);
  }
  return true;
}

// A bill whose figures agree with each other: each line is 95.24 taxable plus 4.76 tax, 100.00 in
// all, and the tax halves into 2.38 CGST and 2.38 SGST. The totals are these times the number of
// lines, so more lines simply make a longer document.
Value sale(int lines) {
  List items;
  for (int i = 0; i < lines; ++i) {
    items.push_back(Map{{"name", "Kurta " + std::to_string(i + 1)}, {"qty", 1}, {"price", 100.0}, {"gstRate", 5},
                        {"taxable", 95.24}, {"tax", 4.76}, {"total", 100.0}});
  }
  return Map{{"invoiceNo", "INV-7"}, {"createdAt", "2026-03-05T10:00:00.000"}, {"items", items},
             {"taxable", 95.24 * lines}, {"tax", 4.76 * lines}, {"cgst", 2.38 * lines}, {"sgst", 2.38 * lines},
             {"igst", 0.0}, {"roundOff", 0.0}, {"grandTotal", 100.0 * lines},
             {"byRate", List{Map{{"rate", 5}, {"taxable", 95.24 * lines}, {"tax", 4.76 * lines}}}}};
}

QByteArray bill(const char* format, int lines = 3) {
  return pdfs::buildInvoicePdf(sale(lines), Map{{"shopName", "ZARNIK Collection"}, {"billFormat", format}}, {});
}

class PdfPreview : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::attach(&messenger, &textures);
    PrintingService::registerWith(registry.registrarFor(QString::fromLatin1(bridge::channels::kPrintingKey)), {});
  }
  // Detaches the host while the messenger and textures it was given still exist, as the fixture's
  // members are destroyed after TearDown.
  void TearDown() override { Host::attach(nullptr, nullptr); }

  // The registry holds on to the two members above it in construction, so it has to be declared
  // after them.
  bridge::Messenger messenger;
  bridge::TextureRegistry textures;
  bridge::PluginRegistry registry{messenger, textures};
};

// A page that has not come yet reads as width 0, since each missing value falls back to an empty
// one. Wait conditions can therefore call this before there are pages.
double pageWidth(const PdfPreviewState& preview, int index) {
  return preview.pages().value(index).toMap().value(QStringLiteral("width")).toDouble();
}

TEST_F(PdfPreview, FirstPageSizesComeFromTheFile) {
  EXPECT_NEAR(PdfPreviewState::firstPageSize(bill("a4")).width(), 595.3, 0.5);
  EXPECT_NEAR(PdfPreviewState::firstPageSize(bill("a4")).height(), 841.9, 0.5);
  // Roll widths in points: 80 * 72 / 25.4 = 226.8 and 58 * 72 / 25.4 = 164.4.
  EXPECT_NEAR(PdfPreviewState::firstPageSize(bill("80mm")).width(), 226.8, 0.5);
  EXPECT_NEAR(PdfPreviewState::firstPageSize(bill("58mm")).width(), 164.4, 0.5);
  EXPECT_NEAR(PdfPreviewState::firstPageSize("not a pdf").width(), 595.3, 0.5) << "none: A4";
  EXPECT_NEAR(PdfPreviewState::firstPageSize("/MediaBox [0 0 0 0]").width(), 595.3, 0.5) << "an empty box: A4";
}

TEST_F(PdfPreview, PagesComeAtTheViewsScaleAndEveryPageOfALongBill) {
  PdfPreviewState preview;
  preview.setViewWidth(300);
  preview.setPixelRatio(2);
  preview.setDocument(bill("a4", 60));
  ASSERT_TRUE(waitFor([&] { return preview.pages().size() >= 2; }));
  // The wait above ends at the second page; this pause lets the remaining ones arrive before they
  // are counted.
  QTest::qWait(200);
  EXPECT_TRUE(preview.error().isEmpty());
  const int pages = int(preview.pages().size());
  EXPECT_GE(pages, 2);
  // 300 logical pixels wide; twice as many pixels in the picture.
  EXPECT_NEAR(pageWidth(preview, 0), 300, 1);
  EXPECT_NEAR(preview.page(0).width(), 600, 2);
  EXPECT_TRUE(preview.canPrint());
  EXPECT_FALSE(preview.canShare()) << "this host has no desktop opener";

  // A wider view: the pages come again, larger, once it has settled.
  preview.setViewWidth(500);
  EXPECT_TRUE(waitFor([&] { return std::abs(pageWidth(preview, 0) - 500) < 1; }));
  QTest::qWait(200);
  // The same count as before shows that the new pages replaced the old ones and were not added to
  // them.
  EXPECT_EQ(int(preview.pages().size()), pages);
}

// Filling the 400 wide view would need a zoom of 400 / 226.8, about 1.76, so the largest zoom
// decides and the page comes out about 340 wide.
TEST_F(PdfPreview, ALaterDocumentsPagesWinOverAnEarlierOnesStillComing) {
  PdfPreviewState preview;
  preview.setViewWidth(400);
  preview.setDocument(bill("a4", 1));
  ASSERT_TRUE(waitFor([&] { return preview.pages().size() == 1; }));  // the host has answered
  preview.setDocument(bill("a4", 60));  // several pages, rastered off the main thread
  preview.setDocument(bill("80mm", 2));
  // A fixed pause, because the test looks for pages that must not appear and there is no event to
  // wait for.
  QTest::qWait(1500);
  ASSERT_EQ(preview.pages().size(), 1);
  // The roll is 226.8 points wide: its page stands at the largest zoom, 1.5.
  EXPECT_NEAR(pageWidth(preview, 0), 226.8 * 1.5, 2);
}

TEST_F(PdfPreview, AnUnreadableDocumentShowsTheRastersErrorAndOffersNothing) {
  PdfPreviewState preview;
  preview.setViewWidth(400);
  // Has the PDF header but no objects behind it, so the failure comes from the raster and arrives
  // later, like its pages would.
  preview.setDocument("%PDF-1.4 nothing here");
  ASSERT_TRUE(waitFor([&] { return !preview.error().isEmpty(); }));
  EXPECT_EQ(preview.error(), QStringLiteral("Cannot raster a malformed PDF file"));
  EXPECT_TRUE(preview.pages().isEmpty());
  EXPECT_FALSE(preview.canPrint());

  preview.setBuildError(QStringLiteral("expected List, found Null"));
  EXPECT_EQ(preview.error(), QStringLiteral("expected List, found Null")) << "the build's error comes first";
}

}  // namespace

int main(int argc, char** argv) {
  // Has to exist before the first test and outlive the last one, which is why the program has its
  // own main.
  QApplication application(argc, argv);  // the host's service prints through widgets
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
