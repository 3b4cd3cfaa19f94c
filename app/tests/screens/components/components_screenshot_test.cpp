/*
 * Loads a gallery page or the app's root window into a QQuickView, works its pickers, dialogs,
 * toasts and pages, and checks what they report back. The fixture gives each test a new view and
 * diverts Qt's messages into one shared list, which every test expects to be empty at its end.
 * show() has to run before a test reaches for the root object. Animations and waiting coroutines
 * move on while wait() runs an event loop, so a step is followed by a wait before its result is
 * checked.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QEventLoop>
#include <QPainter>
#include <QQmlContext>
#include <QQmlExpression>
#include <QJSValue>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QTimer>
#include <QTest>
#include <QBuffer>
#include <optional>

#include "core/platform/clock.h"
#include "core/platform/photo.h"
#include "screens/components/date_range.h"
#include "core/shell/shell.h"
#include "core/shell/theme.h"
#include "core/shell/ui.h"
#include "support/gui_driver.h"

// Draws the theme and every shared component in a real window (run under
// Xvfb) and keeps the pictures in the build's artefacts folder.
namespace {

// At file scope because a Qt message handler is a plain function and cannot carry a pointer to the
// test.
QStringList qmlWarnings;

// Keeps warnings and anything graver. Nothing is printed while this handler is installed, which is
// why the checks below write the list out when they fail.
void collectWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type != QtDebugMsg && type != QtInfoMsg) qmlWarnings.append(message);
}

// Runs an event loop instead of sleeping, so timers, animations and painting go on in the
// meantime.
void wait(int milliseconds) {
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

// Draws a striped gradient, encodes it as PNG in memory and passes it through shrinkPhoto, so the
// gallery and the photo dialog get a picture in the form that function produces.
QString samplePhoto() {
  QImage picture(900, 600, QImage::Format_RGB32);
  QPainter painter(&picture);
  QLinearGradient gradient(0, 0, 900, 600);
  gradient.setColorAt(0, QColor(0xC6601F));
  gradient.setColorAt(1, QColor(0x4C8C4A));
  painter.fillRect(picture.rect(), gradient);
  painter.setPen(QPen(Qt::white, 24));
  for (int x = 0; x < 900; x += 90) painter.drawLine(x, 0, x + 300, 600);
  // The painter must let go of the image before it is saved.
  painter.end();
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  return shrinkPhoto(png);
}

QString artefact(const QString& name) {
  QDir().mkpath(QStringLiteral(ZARNIK_ARTEFACTS));
  return QStringLiteral(ZARNIK_ARTEFACTS "/") + name;
}

class Screenshot : public ::testing::Test {
 protected:
  void SetUp() override {
    qmlWarnings.clear();
    previous_ = qInstallMessageHandler(collectWarnings);
    // A Controls style has to be chosen before the first QML that uses Controls is loaded and
    // cannot be changed later. The static makes this happen once per process, ahead of the first
    // show().
    static const bool styled = [] {
      QQuickStyle::setStyle(QStringLiteral("Material"));
      return true;
    }();
    Q_UNUSED(styled);
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    // Set before show() loads the source, so that bindings to samplePhoto find it when they are
    // first evaluated.
    view.rootContext()->setContextProperty(QStringLiteral("samplePhoto"), samplePhoto());
  }
  // The view is destroyed after this, so messages from its teardown go to the previous handler and
  // not into the list.
  void TearDown() override { qInstallMessageHandler(previous_); }

  QImage show(const QUrl& source, QSize size) {
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(size);
    view.setSource(source);
    view.show();
    view.requestActivate();  // so that the focused field shows its focus
    wait(1800);  // entry animations and count-ups finish
    return view.grabWindow();
  }

  QQuickView view;

 private:
  QtMessageHandler previous_ = nullptr;
};

TEST_F(Screenshot, ThemeAndSharedComponents) {
  const QImage picture = show(QUrl::fromLocalFile(QStringLiteral(ZARNIK_GALLERY_QML)), {1200, 900});
  ASSERT_EQ(view.status(), QQuickView::Ready) << qPrintable(qmlWarnings.join('\n'));
  ASSERT_FALSE(picture.isNull());
  EXPECT_TRUE(picture.save(artefact(QStringLiteral("components.png"))));
  // A point this close to the corner lies outside the components, so it shows the bare theme
  // background.
  EXPECT_EQ(picture.pixelColor(3, 3), buildTheme().background);
  EXPECT_TRUE(qmlWarnings.isEmpty()) << qPrintable(qmlWarnings.join('\n'));

  QMetaObject::invokeMethod(view.rootObject(), "openPicker");
  wait(600);
  const QImage picker = view.grabWindow();
  EXPECT_TRUE(picker.save(artefact(QStringLiteral("date_range_picker.png"))));
  EXPECT_TRUE(qmlWarnings.isEmpty()) << qPrintable(qmlWarnings.join('\n'));
}

// The day range the gallery's bar last reported, as dates.
std::pair<QDate, QDate> lastRange(QQuickItem* gallery) {
  // A QML var holding an array arrives as a QJSValue and must be unwrapped before it is a list.
  // Unless it has two ends, the result is a pair of invalid dates, which matches no expected
  // range.
  const QVariantList range = gallery->property("lastRange").value<QJSValue>().toVariant().toList();
  if (range.size() != 2) return {};
  return {range[0].toDateTime().date(), range[1].toDateTime().date()};
}

TEST_F(Screenshot, DateRangeBarReportsTheChosenRanges) {
  // Set before the gallery loads, so that "today" is 17 March 2026 throughout. Chip 0 must then
  // give 17 to 17 March and chip 1 the month so far, 1 to 17 March.
  Clock::set([] { return QDateTime(QDate(2026, 3, 17), QTime(9, 0)); });
  show(QUrl::fromLocalFile(QStringLiteral(ZARNIK_GALLERY_QML)), {1200, 900});
  QQuickItem* gallery = view.rootObject();
  ASSERT_NE(gallery, nullptr);

  QMetaObject::invokeMethod(gallery, "tapChip", Q_ARG(QVariant, 0));
  EXPECT_EQ(lastRange(gallery), std::make_pair(QDate(2026, 3, 17), QDate(2026, 3, 17)));
  QMetaObject::invokeMethod(gallery, "tapChip", Q_ARG(QVariant, 1));
  EXPECT_EQ(lastRange(gallery), std::make_pair(QDate(2026, 3, 1), QDate(2026, 3, 17)));

  QMetaObject::invokeMethod(gallery, "openPicker");
  wait(400);
  auto* picker = gallery->findChild<DateRangePickerState*>();
  ASSERT_NE(picker, nullptr);
  // The picker's last day is the one after the clock's today: 18 March.
  EXPECT_EQ(picker->last(), QDate(2026, 3, 18));
  // The first pick starts the range and the second ends it; the two lie in different months.
  picker->pick(QStringLiteral("2026-02-20"));
  picker->pick(QStringLiteral("2026-03-05"));
  auto* ok = gallery->findChild<QObject*>(QStringLiteral("rangeOk"));
  ASSERT_NE(ok, nullptr);
  // Emits the button's signal directly, with no mouse position involved.
  QMetaObject::invokeMethod(ok, "clicked");
  wait(300);
  EXPECT_EQ(lastRange(gallery), std::make_pair(QDate(2026, 2, 20), QDate(2026, 3, 5)));
  // The clock is global, so the fixed day is taken away again for later tests.
  Clock::set({});
  EXPECT_TRUE(qmlWarnings.isEmpty()) << qPrintable(qmlWarnings.join('\n'));
}

// The day the gallery's picker last gave.
QString lastDay(QQuickItem* gallery) { return gallery->property("lastDay").toString(); }

// Finds the control of that object name anywhere in the window (dialogs sit
// in the overlay) and presses it as a tap would.
void tap(QQuickWindow* window, const char* name) {
  // Counts only shown items and wants exactly one, so the click cannot land on a hidden or second
  // control of the same name.
  const std::vector<QQuickItem*> found = gui::shown(window->contentItem(), QString::fromLatin1(name));
  ASSERT_EQ(found.size(), 1u) << name;
  QQuickItem* control = found.front();
  // The mouse event needs window coordinates, so the centre is mapped out of the control: one of
  // 40 by 40 at (100, 50) is clicked at (120, 70).
  const QPointF centre = control->mapToScene(QPointF(control->width() / 2, control->height() / 2));
  QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

TEST_F(Screenshot, DatePickerGivesTheTappedDayOrNothing) {
  show(QUrl::fromLocalFile(QStringLiteral(ZARNIK_GALLERY_QML)), {1200, 900});
  QQuickItem* gallery = view.rootObject();
  ASSERT_NE(gallery, nullptr);
  const auto open = [&] {
    QMetaObject::invokeMethod(gallery, "openDayPicker", Q_ARG(QVariant, QStringLiteral("2026-03-05")),
                              Q_ARG(QVariant, QStringLiteral("2020-01-01")), Q_ARG(QVariant, QStringLiteral("2026-03-17")));
    wait(400);
  };
  open();
  EXPECT_TRUE(view.grabWindow().save(artefact(QStringLiteral("date_picker.png"))));
  tap(&view, "day_2026-03-18");  // after the last day: nothing
  tap(&view, "day_2026-03-12");
  tap(&view, "dayOk");
  wait(300);
  EXPECT_EQ(lastDay(gallery), QStringLiteral("2026-03-12"));

  open();
  // Another day is tapped but then cancelled, so the gallery must keep 12 March from the first
  // round.
  tap(&view, "day_2026-03-02");
  tap(&view, "dayCancel");
  wait(300);
  EXPECT_EQ(lastDay(gallery), QStringLiteral("2026-03-12"));
  EXPECT_TRUE(qmlWarnings.isEmpty()) << qPrintable(qmlWarnings.join('\n'));
}

TEST_F(Screenshot, RootWindowToastAndConfirm) {
  // Installed before the window loads, as toast() and confirm() are called below without a context
  // of their own.
  Shell::installUiHooks();
  const QImage empty = show(QUrl(QStringLiteral("qrc:/qt/qml/Zarnik/App/screens/shell/Main.qml")), {900, 600});
  ASSERT_EQ(view.status(), QQuickView::Ready) << qPrintable(qmlWarnings.join('\n'));
  EXPECT_EQ(empty.pixelColor(450, 300), buildTheme().background);

  toast(nullptr, QStringLiteral("First message"));
  toast(nullptr, QStringLiteral("Saved: ZARNIK_Report_2026-03-01_2026-03-31.pdf"));
  bool answered = false, answer = true;
  // The coroutine runs up to co_await and stays there until the dialog is answered. Its captures
  // live in the lambda object, so question must outlive it and is kept in a named variable.
  auto question = [&]() -> QCoro::Task<void> {
    answer = co_await confirm(nullptr, QStringLiteral("Delete this bill?"),
                              QStringLiteral("It moves to the recycle bin for 30 days."));
    answered = true;
  };
  auto task = question();
  wait(700);
  const QImage picture = view.grabWindow();
  EXPECT_TRUE(picture.save(artefact(QStringLiteral("root_window.png"))));
  EXPECT_FALSE(answered);

  // A tap outside the dialog answers "No".
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&view, &press);
  QCoreApplication::sendEvent(&view, &release);
  wait(400);
  EXPECT_TRUE(answered);
  EXPECT_FALSE(answer);
  EXPECT_TRUE(qmlWarnings.isEmpty()) << qPrintable(qmlWarnings.join('\n'));
}

TEST_F(Screenshot, RootWindowPushesPagesAndShowsPhotos) {
  Shell::installUiHooks();
  show(QUrl(QStringLiteral("qrc:/qt/qml/Zarnik/App/screens/shell/Main.qml")), {900, 600});
  ASSERT_EQ(view.status(), QQuickView::Ready) << qPrintable(qmlWarnings.join('\n'));
  auto* navigator = view.rootObject()->findChild<QQuickItem*>(QStringLiteral("navigator"));
  ASSERT_NE(navigator, nullptr);

  // Optional, so that "the page has not returned yet" differs from a page that returned an empty
  // QVariant.
  std::optional<QVariant> result;
  const QString page = QUrl::fromLocalFile(QStringLiteral(ZARNIK_RESULT_PAGE_QML)).toString();
  QVariantMap properties;
  properties.insert(QStringLiteral("greeting"), QStringLiteral("hello"));
  auto open = [&]() -> QCoro::Task<void> { result = co_await push(nullptr, page, properties); };
  auto task = open();
  wait(400);
  // The root page and the pushed one make 2.
  EXPECT_EQ(navigator->property("depth").toInt(), 2);
  EXPECT_NE(view.rootObject()->findChild<QQuickItem*>(QStringLiteral("resultPage")), nullptr);
  EXPECT_FALSE(result.has_value());
  QQmlExpression back(qmlContext(navigator), navigator, QStringLiteral("pop()"));  // the user goes back
  back.evaluate();
  wait(400);
  ASSERT_TRUE(result.has_value());
  // "hello" went in as the greeting property and comes back inside the result, so one check covers
  // both directions.
  EXPECT_EQ(result->toString(), QStringLiteral("hello back"));

  toast(nullptr, QStringLiteral("First"));
  toast(nullptr, QStringLiteral("Second"));
  auto* shownToast = view.rootObject()->findChild<QQuickItem*>(QStringLiteral("toast"));
  ASSERT_NE(shownToast, nullptr);
  // The second toast replaces the first at once instead of queueing behind it.
  EXPECT_EQ(shownToast->property("text").toString(), QStringLiteral("Second"));
  EXPECT_TRUE(shownToast->property("showing").toBool());

  showPhoto(nullptr, samplePhoto());
  wait(500);
  EXPECT_TRUE(view.grabWindow().save(artefact(QStringLiteral("photo_dialog.png"))));
  EXPECT_TRUE(qmlWarnings.isEmpty()) << qPrintable(qmlWarnings.join('\n'));
}

}  // namespace
