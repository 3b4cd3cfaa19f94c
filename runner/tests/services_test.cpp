/*
 * Drives the host's services over the bridge as App would: a test registers a service on fresh
 * bridge objects, sends it requests and checks what comes back. ask() covers outcomes that arrive
 * as the reply. Rasterising and printing report later on kPrintingClient, so those tests install a
 * handler there that records the calls and use waitUntil() to run the event loop until the closing
 * one is in. Dialogs, the desktop opener and the printer's paper choice are scripted through the
 * arguments given at registration, so no person has to act.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QThread>
#include <QCborArray>
#include <QCborMap>
#include <QFileInfo>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QWidget>
#include <sys/stat.h>

#include "bridge/channels.h"
#include "register_plugins.h"
#include "services/biometric.h"
#include "services/file_dialogs.h"
#include "services/printing.h"
#include "services/scanner.h"

namespace {

using namespace bridge::channels;

// Blocks in a nested event loop until the reply comes, so queued work goes on meanwhile; a handler
// that never answers would hang the test. For "raster" and "print" an ok reply says nothing about
// the outcome, which arrives as a separate call to App.
bridge::Reply ask(bridge::Messenger& messenger, const char* channel, const QString& method, const QCborMap& args = {}) {
  return QCoro::waitFor(messenger.request(QString::fromLatin1(channel), method, args));
}

// Answers for the user of the dialogs.
struct ScriptedDialogs : DialogPresenter {
  // Starts without a value, which stands for a user who cancels; a test sets a path to play one
  // who chooses.
  std::optional<QString> answer;
  QString lastName, lastFilter;
  std::optional<QString> save(QWidget*, const QString& name, const QString& filter) override {
    lastName = name;
    lastFilter = filter;
    return answer;
  }
  std::optional<QString> open(QWidget*, const QString& filter) override {
    lastFilter = filter;
    return answer;
  }
};

// The registry is built from the other two members, so it has to be declared after them. It is
// then also destroyed first, while the messenger and the textures still exist.
class Services : public ::testing::Test {
 protected:
  bridge::Messenger messenger;
  bridge::TextureRegistry textures;
  bridge::PluginRegistry registry{messenger, textures};
};

TEST_F(Services, RegisteredInTheirOrder) {
  RegisterGeneratedPlugins(registry);
  // Lists are compared element by element, so a change in the order of registration fails here
  // even when all the keys are present.
  EXPECT_EQ(registry.keys(), (QStringList{kFileDialogsKey, kBiometricKey, kScannerKey, kPrintingKey}));
  for (const char* channel : {kFileDialogs, kBiometric, kScanner, kPrinting}) {
    EXPECT_TRUE(messenger.hasRequestHandler(QString::fromLatin1(channel))) << channel;
  }
}

// Covers two ways of having no usable window: no view was ever set, and a view whose widget is not
// visible.
TEST_F(Services, FileDialogsNeedAVisibleWindow) {
  auto dialogs = std::make_unique<ScriptedDialogs>();
  FileDialogsService::registerWith(registry.registrarFor(kFileDialogsKey), std::move(dialogs));
  const auto noView = ask(messenger, kFileDialogs, QStringLiteral("save"));
  ASSERT_FALSE(noView.ok());
  EXPECT_EQ(noView.error().code, QStringLiteral("window_not_found"));

  QWidget hidden;
  // Asking for the id forces the native window into being without showing it. Otherwise
  // windowHandle() would be null and the second case would only repeat the first.
  hidden.winId();
  registry.setView(hidden.windowHandle());
  EXPECT_EQ(ask(messenger, kFileDialogs, QStringLiteral("save")).error().code, QStringLiteral("window_not_found"));
}

TEST_F(Services, FileDialogsAnswerThePathOrNullOnCancel) {
  auto owned = std::make_unique<ScriptedDialogs>();
  // Taken before the pointer is moved into the service: the move changes the owner, not the
  // object, so the test can go on scripting answers and reading what was asked.
  ScriptedDialogs& dialogs = *owned;
  FileDialogsService::registerWith(registry.registrarFor(kFileDialogsKey), std::move(owned));
  QWidget window;
  window.show();
  registry.setView(window.windowHandle());

  QCborMap save;
  save.insert(QStringLiteral("name"), QStringLiteral("Bill_INV-7.pdf"));
  save.insert(QStringLiteral("type"), QStringLiteral("application/pdf"));
  const auto cancelled = ask(messenger, kFileDialogs, QStringLiteral("save"), save);
  // Cancelling is a successful reply holding null, not an error, so App can tell it from a failure
  // such as "window_not_found".
  ASSERT_TRUE(cancelled.ok());
  EXPECT_TRUE(cancelled.result().isNull());
  EXPECT_EQ(dialogs.lastName, QStringLiteral("Bill_INV-7.pdf"));
  EXPECT_TRUE(dialogs.lastFilter.contains(QStringLiteral("*.pdf")));

  dialogs.answer = QStringLiteral("/home/shop/Bill_INV-7.pdf");
  EXPECT_EQ(ask(messenger, kFileDialogs, QStringLiteral("save"), save).result().toString(), *dialogs.answer);

  QCborMap open;
  open.insert(QStringLiteral("kind"), QStringLiteral("json"));
  open.insert(QStringLiteral("quality"), 0);
  dialogs.answer = QStringLiteral("/home/shop/shop_backup_2026-03-05.json");
  // Where "save" answers a bare path, "open" answers a map with the path and its last component as
  // the name.
  const auto opened = ask(messenger, kFileDialogs, QStringLiteral("open"), open).result().toMap();
  EXPECT_EQ(opened.value(QStringLiteral("path")).toString(), *dialogs.answer);
  EXPECT_EQ(opened.value(QStringLiteral("name")).toString(), QStringLiteral("shop_backup_2026-03-05.json"));
  EXPECT_EQ(dialogs.lastFilter, QStringLiteral("JSON (*.json)"));
}

// Lack of support is an ordinary answer to the two questions, false and an empty list; only the
// attempt to prompt is an error.
TEST_F(Services, BiometricPromptReportsNoSupport) {
  registerBiometricService(registry.registrarFor(kBiometricKey));
  EXPECT_EQ(ask(messenger, kBiometric, QStringLiteral("supported")).result(), QCborValue(false));
  EXPECT_EQ(ask(messenger, kBiometric, QStringLiteral("kinds")).result(), QCborValue(QCborArray{}));
  const auto prompt = ask(messenger, kBiometric, QStringLiteral("prompt"));
  ASSERT_FALSE(prompt.ok());
  EXPECT_EQ(prompt.error().code, QStringLiteral("not_available"));
}

// Needs a machine on which Qt finds no video input. The failed start must leave no camera behind,
// which the torch request shows, and stopping a scanner that never ran still succeeds.
TEST_F(Services, ScannerWithoutCameraSaysSo) {
  ScannerService::registerWith(registry.registrarFor(kScannerKey));
  const auto started = ask(messenger, kScanner, QStringLiteral("start"));
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.error().code, QStringLiteral("no_camera"));
  EXPECT_EQ(ask(messenger, kScanner, QStringLiteral("torch")).error().code, QStringLiteral("not_started"));
  EXPECT_TRUE(ask(messenger, kScanner, QStringLiteral("stop")).ok());
}

QByteArray twoPagePdf() {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  writer.setPageSize(QPageSize(QPageSize::A4));
  QPainter painter(&writer);
  painter.drawText(100, 100, QStringLiteral("page one"));
  writer.newPage();
  painter.drawText(100, 100, QStringLiteral("page two"));
  // Ending the painter writes the closing part of the PDF, so the bytes are a complete document
  // before they are returned.
  painter.end();
  return bytes;
}

// App's side of printing: records what the host sends.
struct PrintingClient {
  std::vector<bridge::Call> calls;
  // The handler keeps the address of this object, so a client must not be copied or moved and has
  // to stay alive while messages can still arrive.
  explicit PrintingClient(bridge::Messenger& messenger) {
    messenger.setRequestHandler(QString::fromLatin1(kPrintingClient), [this](const bridge::Call& call, bridge::Responder responder) {
      calls.push_back(call);
      responder.succeed();
    });
  }
  // Pages come first and one closing call follows, so the job is over once the latest call is
  // something other than "page".
  bool finished() const { return !calls.empty() && calls.back().method != QStringLiteral("page"); }
};

// Runs the event loop until done() holds, for work the services do on the
// thread pool; whether it did. Generous, since a busy machine (the whole suite
// in parallel) can hold a rasterisation for seconds; a passing wait ends as
// soon as it holds.
bool waitUntil(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > 60000) return false;
    // Calls queued for the main thread are delivered only here, so without it done() could stay
    // false for ever. The short sleep leaves the processor to the pool's workers.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(2);
  }
  return true;
}

TEST_F(Services, RasterSendsEachPageThenTheEnd) {
  PrintingService::registerWith(registry.registrarFor(kPrintingKey), {});
  PrintingClient client(messenger);
  QCborMap args;
  args.insert(QStringLiteral("job"), 3);
  args.insert(QStringLiteral("pdf"), twoPagePdf());
  args.insert(QStringLiteral("scale"), 0.5);
  ASSERT_TRUE(ask(messenger, kPrinting, QStringLiteral("raster"), args).ok());
  ASSERT_TRUE(waitUntil([&] { return client.finished(); }));
  // No page list is sent, which means the whole document: two "page" calls and the end.
  ASSERT_EQ(client.calls.size(), 3u);
  for (int page = 0; page < 2; ++page) {
    const QCborMap message = client.calls[page].arguments.toMap();
    EXPECT_EQ(client.calls[page].method, QStringLiteral("page"));
    const int width = int(message.value(QStringLiteral("width")).toInteger());
    const int height = int(message.value(QStringLiteral("height")).toInteger());
    EXPECT_NEAR(width, 595 / 2, 2);  // A4 in points, at half a pixel per point
    EXPECT_NEAR(height, 842 / 2, 2);
    // Four bytes a pixel with no padding between rows: a page of 297 x 421 pixels gives 500148
    // bytes.
    EXPECT_EQ(message.value(QStringLiteral("image")).toByteArray().size(), qsizetype(width) * height * 4);
  }
  EXPECT_EQ(client.calls[2].method, QStringLiteral("rasterEnd"));
  EXPECT_TRUE(client.calls[2].arguments.toMap().value(QStringLiteral("error")).isNull());
}

TEST_F(Services, RasterOfAMalformedPdfEndsWithItsError) {
  PrintingService::registerWith(registry.registrarFor(kPrintingKey), {});
  PrintingClient client(messenger);
  QCborMap args;
  args.insert(QStringLiteral("job"), 4);
  args.insert(QStringLiteral("pdf"), QByteArray("%PDF-1.4 this is not a document"));
  args.insert(QStringLiteral("scale"), 1.0);
  // The reply is ignored on purpose, as the failure is reported in the end message. A single call
  // also proves that no page was sent before it.
  ask(messenger, kPrinting, QStringLiteral("raster"), args);
  ASSERT_TRUE(waitUntil([&] { return client.finished(); }));
  ASSERT_EQ(client.calls.size(), 1u);
  EXPECT_EQ(client.calls[0].arguments.toMap().value(QStringLiteral("error")).toString(),
            QStringLiteral("Cannot raster a malformed PDF file"));
}

// No view is set on the registry, so the service has no window to put a dialog over. The job must
// still be closed with a "printEnd", or App would wait for it without end.
TEST_F(Services, PrintWithoutTheMainWindowReportsIt) {
  PrintingService::registerWith(registry.registrarFor(kPrintingKey), {});
  PrintingClient client(messenger);
  QCborMap args;
  args.insert(QStringLiteral("job"), 5);
  ask(messenger, kPrinting, QStringLiteral("print"), args);
  ASSERT_TRUE(waitUntil([&] { return client.finished(); }));
  ASSERT_EQ(client.calls.size(), 1u);
  const QCborMap done = client.calls[0].arguments.toMap();
  EXPECT_EQ(client.calls[0].method, QStringLiteral("printEnd"));
  EXPECT_FALSE(done.value(QStringLiteral("printed")).toBool());
  EXPECT_EQ(done.value(QStringLiteral("error")).toString(), QStringLiteral("Unable to find the main window"));
}

// Prints through a "dialog" that picks A5 paper and a PDF file as the printer.
struct PrintIntoFile {
  QString path;
  bool accept = true;
  // Captures `this`, so a later change of `accept` or `path` takes effect in the next job, and
  // this object must outlive the service's use of the dialog. The printer is set up even when the
  // answer is false; only the returned value tells whether to print.
  PrintDialog dialog() {
    return [this](QPrinter& printer, QWidget*) {
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(path);
      printer.setPageSize(QPageSize(QPageSize::A5));
      return accept;
    };
  }
};

// Runs three jobs against one service: a good document, an unreadable one and a cancelled dialog.
TEST_F(Services, PrintAsksAppForTheChosenPaperThenPrintsItsDocument) {
  QTemporaryDir folder;
  PrintIntoFile printer{folder.filePath(QStringLiteral("printed.pdf"))};
  PrintingService::registerWith(registry.registrarFor(kPrintingKey), {}, printer.dialog());
  QWidget window;
  window.show();
  registry.setView(window.windowHandle());

  std::vector<bridge::Call> calls;
  // The handler below holds this by reference, so the second job gets different bytes without a
  // new handler.
  QByteArray layoutReply = twoPagePdf();
  messenger.setRequestHandler(QString::fromLatin1(kPrintingClient), [&](const bridge::Call& call, bridge::Responder responder) {
    calls.push_back(call);
    responder.succeed(call.method == QStringLiteral("layout") ? QCborValue(layoutReply) : QCborValue(nullptr));
  });
  QCborMap args;
  args.insert(QStringLiteral("job"), 9);
  args.insert(QStringLiteral("name"), QStringLiteral("Bill_INV-7.pdf"));
  args.insert(QStringLiteral("width"), 595.0);
  args.insert(QStringLiteral("height"), 842.0);
  ASSERT_TRUE(ask(messenger, kPrinting, QStringLiteral("print"), args).ok());
  ASSERT_TRUE(waitUntil([&] { return !calls.empty() && calls.back().method == QStringLiteral("printEnd"); }));
  ASSERT_EQ(calls.size(), 2u);
  const QCborMap layout = calls[0].arguments.toMap();
  EXPECT_EQ(calls[0].method, QStringLiteral("layout"));
  EXPECT_EQ(layout.value(QStringLiteral("job")).toInteger(), 9);
  // The request names A4, 595 x 842, but the dialog picks A5, 148 x 210 mm, which is about 420 x
  // 595 points. App must be asked to lay out for the paper chosen, not the one it proposed.
  EXPECT_NEAR(layout.value(QStringLiteral("width")).toDouble(), 420, 1);  // A5 in points
  EXPECT_NEAR(layout.value(QStringLiteral("height")).toDouble(), 595, 1);
  const QCborMap done = calls[1].arguments.toMap();
  EXPECT_TRUE(done.value(QStringLiteral("printed")).toBool());
  EXPECT_TRUE(done.value(QStringLiteral("error")).isNull());
  QPdfDocument printed;
  ASSERT_EQ(printed.load(printer.path), QPdfDocument::Error::None);
  EXPECT_EQ(printed.pageCount(), 2);

  // Old calls have to go before each new job: the "printEnd" of the last one would satisfy the
  // wait at once.
  calls.clear();
  layoutReply = QByteArray("not a pdf");
  ask(messenger, kPrinting, QStringLiteral("print"), args);
  ASSERT_TRUE(waitUntil([&] { return !calls.empty() && calls.back().method == QStringLiteral("printEnd"); }));
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_FALSE(calls[1].arguments.toMap().value(QStringLiteral("printed")).toBool());
  EXPECT_EQ(calls[1].arguments.toMap().value(QStringLiteral("error")).toString(),
            QStringLiteral("Unable to load the PDF document"));

  calls.clear();
  printer.accept = false;  // the user closes the dialog
  ask(messenger, kPrinting, QStringLiteral("print"), args);
  ASSERT_TRUE(waitUntil([&] { return !calls.empty(); }));
  // A refused dialog ends the job before any layout is asked for, and counts as not printed but
  // without an error.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_FALSE(calls[0].arguments.toMap().value(QStringLiteral("printed")).toBool());
  EXPECT_TRUE(calls[0].arguments.toMap().value(QStringLiteral("error")).isNull());
}

TEST_F(Services, ShareWritesABaseNameIntoAPrivateFolderThenHandsItOver) {
  QStringList handed;
  PrintingService::registerWith(registry.registrarFor(kPrintingKey), [&handed](const QString& path) {
    handed.append(path);
    return true;
  });
  const auto caps = ask(messenger, kPrinting, QStringLiteral("capabilities")).result().toMap();
  EXPECT_TRUE(caps.value(QStringLiteral("print")).toBool());
  EXPECT_TRUE(caps.value(QStringLiteral("share")).toBool());
  EXPECT_TRUE(caps.value(QStringLiteral("raster")).toBool());

  QCborMap args;
  args.insert(QStringLiteral("pdf"), QByteArray("%PDF-1.4 bytes"));
  // The folders in the name must be dropped, leaving Bill_INV-7.pdf inside the service's own
  // folder.
  args.insert(QStringLiteral("name"), QStringLiteral("../../elsewhere/Bill_INV-7.pdf"));
  const auto shared = ask(messenger, kPrinting, QStringLiteral("share"), args);
  ASSERT_TRUE(shared.ok()) << qPrintable(shared.error().message);
  ASSERT_EQ(handed.size(), 1);
  const QFileInfo file(handed[0]);
  EXPECT_EQ(file.fileName(), QStringLiteral("Bill_INV-7.pdf"));
  // The length of "%PDF-1.4 bytes", so the whole content was on disk when the opener received the
  // path.
  EXPECT_EQ(file.size(), 14);
  struct stat folder {};
  ASSERT_EQ(::stat(QFile::encodeName(file.absolutePath()).constData(), &folder), 0);
  // Only the owner may read, write or enter the folder, whatever the permissions of the directory
  // around it.
  EXPECT_EQ(folder.st_mode & 0777, 0700u);

  // Reducing this name to its last part still leaves "..", which is no file name, so it is refused
  // rather than replaced.
  args.insert(QStringLiteral("name"), QStringLiteral(".."));
  EXPECT_EQ(ask(messenger, kPrinting, QStringLiteral("share"), args).error().code, QStringLiteral("bad_name"));
}

// An empty opener stands for a desktop that cannot open files. App can learn this beforehand from
// the capabilities, and a share request sent anyway gets its own error code.
TEST_F(Services, ShareWithoutADesktopOpenerIsUnavailable) {
  PrintingService::registerWith(registry.registrarFor(kPrintingKey), {});
  EXPECT_FALSE(ask(messenger, kPrinting, QStringLiteral("capabilities")).result().toMap().value(QStringLiteral("share")).toBool());
  QCborMap args;
  args.insert(QStringLiteral("pdf"), QByteArray("x"));
  args.insert(QStringLiteral("name"), QStringLiteral("labels.pdf"));
  EXPECT_EQ(ask(messenger, kPrinting, QStringLiteral("share"), args).error().code, QStringLiteral("share_unavailable"));
}

// Two codes in one frame make one event, in the order they were given, rather than an event each.
TEST(Barcodes, AnEventCarriesTheTextOfEveryCodeInTheFrame) {
  const QCborMap event = detectionEvent({QStringLiteral("8901234567890"), QStringLiteral("ZC-42")});
  EXPECT_EQ(event, QCborMap({{QStringLiteral("codes"),
                              QCborArray{QCborMap{{QStringLiteral("text"), QStringLiteral("8901234567890")}},
                                         QCborMap{{QStringLiteral("text"), QStringLiteral("ZC-42")}}}}}));
}

TEST(Barcodes, DecodesWhatZxingFinds) {
  QImage blank(200, 100, QImage::Format_RGB32);
  // A new QImage has undefined pixels, so it must be filled for the picture to be truly blank.
  blank.fill(Qt::white);
  EXPECT_TRUE(decodeBarcodes(blank).isEmpty());
}

}  // namespace

int main(int argc, char** argv) {
  // Widgets, the clipped event waits and the services' queued calls need the application object,
  // so it is made before any test runs.
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
