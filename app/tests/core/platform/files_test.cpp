/*
 * Runs saveBytes and writeFileReplacing against a real temporary folder and checks the bytes, file
 * modes and toasts that result. The SaveBytes fixture installs a toast hook that records messages,
 * and a FakeDialogs whose answer stands for the path the user picked. A test sets the answer, runs
 * the coroutine to its end, then reads the disk and the recorded toasts. The WriteFileReplacing
 * tests call the writer directly: an empty optional means success, a string carries the error.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <sys/stat.h>

#include "core/platform/files.h"
#include "core/shell/ui.h"
#include "support/ui_hooks.h"
#include "support/fake_dialogs.h"
#include "korvan/testing/run_task.h"

namespace {

const QString kXlsx = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");

// The marker text lets a failed comparison tell a file that cannot be opened from one that is
// empty.
QByteArray contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class SaveBytes : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hook captures this, so it must be uninstalled before the fixture dies; setUiHooks hands
    // back the earlier hooks, which TearDown puts back.
    previous_ = setUiHooks(onlyHook(&UiHooks::toast, [this](QObject*, const QString& text) { toasts.append(text); }));
  }
  void TearDown() override { setUiHooks(std::move(previous_)); }

  void save(QObject* context, const QString& name, const QByteArray& bytes) {
    korvan::testing::run(saveBytes(context, name, bytes, kXlsx));
  }

  FakeDialogs dialogs;
  QTemporaryDir folder;
  QObject screen;
  QStringList toasts;

 private:
  UiHooks previous_;
};

TEST_F(SaveBytes, WritesTheChosenFileAndToastsTheSuggestedName) {
  const QString path = folder.filePath(QStringLiteral("renamed by the user.xlsx"));
  dialogs.answer = path;
  save(&screen, QStringLiteral("ZARNIK_Report_2026-03-01_2026-03-31.xlsx"), "first");
  EXPECT_EQ(dialogs.lastMethod, QStringLiteral("save"));
  EXPECT_EQ(dialogs.lastArguments.value(QStringLiteral("name")).toString(),
            QStringLiteral("ZARNIK_Report_2026-03-01_2026-03-31.xlsx"));
  EXPECT_EQ(dialogs.lastArguments.value(QStringLiteral("type")).toString(), kXlsx);
  EXPECT_EQ(contents(path), QByteArray("first"));

  save(&screen, QStringLiteral("ZARNIK_Report_2026-03-01_2026-03-31.xlsx"), "second, longer than the first");
  EXPECT_EQ(contents(path), QByteArray("second, longer than the first"));
  // The toast repeats the suggested name, although the file on disk is called "renamed by the
  // user.xlsx".
  EXPECT_EQ(toasts, QStringList(2, QStringLiteral("Saved: ZARNIK_Report_2026-03-01_2026-03-31.xlsx")));
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);  // no temporary left
}

TEST_F(SaveBytes, CancelShowsNothingAndWritesNothing) {
  // No answer is set on the dialog, which stands for the user cancelling.
  save(&screen, QStringLiteral("EWB_INV7.json"), "{}");
  EXPECT_TRUE(toasts.isEmpty());
  EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

TEST_F(SaveBytes, DialogAndWriteFailuresAreToastedNotThrown) {
  dialogs.errorMessage = QStringLiteral("No visible window shows the view");
  save(&screen, QStringLiteral("a.pdf"), "x");
  // Clearing the error lets the second save get past the dialog, so that it fails in the write
  // instead.
  dialogs.errorMessage.reset();
  dialogs.answer = folder.filePath(QStringLiteral("no such folder/a.pdf"));
  save(&screen, QStringLiteral("a.pdf"), "x");
  ASSERT_EQ(toasts.size(), 2);
  EXPECT_EQ(toasts[0], QStringLiteral("Could not save the file: No visible window shows the view"));
  EXPECT_TRUE(toasts[1].startsWith(QStringLiteral("Could not save the file: Cannot create a file in")));
}

TEST_F(SaveBytes, NoToastOnceTheScreenIsGone) {
  auto gone = std::make_unique<QObject>();
  dialogs.answer = folder.filePath(QStringLiteral("a.json"));
  // The task is created while its context lives and driven to its end after the context is
  // destroyed. The chosen file must still be written; only the toast is dropped.
  auto task = saveBytes(gone.get(), QStringLiteral("a.json"), "[]", QStringLiteral("application/json"));
  gone.reset();  // the screen closes while the dialog is up
  korvan::testing::run(std::move(task));
  EXPECT_EQ(contents(folder.filePath(QStringLiteral("a.json"))), QByteArray("[]"));
  EXPECT_TRUE(toasts.isEmpty());
}

TEST(WriteFileReplacing, AFailedWriteLeavesTheOldFileWhole) {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("report.pdf"));
  ASSERT_FALSE(writeFileReplacing(path, "old").has_value());
  ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0500), 0);  // no new files in the folder
  // The result is held until the folder is back at 0700: an ASSERT returning earlier would leave a
  // folder that QTemporaryDir cannot empty.
  const auto error = writeFileReplacing(path, "new");
  ::chmod(QFile::encodeName(folder.path()).constData(), 0700);
  if (::geteuid() != 0) {  // root writes anywhere
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->contains(QStringLiteral("Cannot create a file in")));
    EXPECT_EQ(contents(path), QByteArray("old"));
  }
}

TEST(WriteFileReplacing, NewFilesAreTheOwnersOnlyReplacedFilesKeepTheirMode) {
  QTemporaryDir folder;
  const QString fresh = folder.filePath(QStringLiteral("new.json"));
  ASSERT_FALSE(writeFileReplacing(fresh, "{}").has_value());
  struct stat info {};
  ASSERT_EQ(::stat(QFile::encodeName(fresh).constData(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  const QString shared = folder.filePath(QStringLiteral("shared.json"));
  ASSERT_FALSE(writeFileReplacing(shared, "{}").has_value());
  ::chmod(QFile::encodeName(shared).constData(), 0644);
  // 0644 differs from the 0600 of a fresh file, so a replacement that took the new-file mode would
  // show here.
  ASSERT_FALSE(writeFileReplacing(shared, "[]").has_value());
  ASSERT_EQ(::stat(QFile::encodeName(shared).constData(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  EXPECT_EQ(contents(shared), QByteArray("[]"));
}

}  // namespace
