/*
 * Runs one set of file operations against both the real disk and the in-memory file system, so
 * that tests built on the second can stand for the first. The later tests cover what each one
 * adds: owner-only files on the disk, simulated power cuts in memory, and a wrapper that numbers
 * operations and makes a chosen one fail. Two things decide what survives a cut: the file's bytes
 * need their own sync, and its name needs a sync of the folder.
 */
#include "korvan/file_system.h"

#include <sys/stat.h>

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "korvan/testing/fault_file_system.h"
#include "korvan/testing/memory_file_system.h"

namespace korvan {
namespace {

using PowerCut = MemoryFileSystem::PowerCut;
using Fault = FaultFileSystem::Fault;
using Op = FaultFileSystem::Op;

// The same contract must hold on the disk and in memory.
class FileSystemContract : public ::testing::TestWithParam<bool> {
 protected:
  // Both variants use names inside the temporary folder, so a test body needs no branch. The
  // framework builds a new fixture for each test, so neither the folder nor the memory carries
  // files over.
  FileSystem& fs() { return GetParam() ? posixFileSystem() : memory_; }
  std::string path(const char* name) { return folder_.path().toStdString() + "/" + name; }

  QTemporaryDir folder_;
  MemoryFileSystem memory_;
};

TEST_P(FileSystemContract, AppendsReadsBackAndKnowsItsLength) {
  const auto file = fs().openAppend(path("db"));
  file->append("a\n");
  file->append("bc\n");
  file->syncData();
  EXPECT_EQ(file->size(), 5u);
  EXPECT_TRUE(fs().isFile(path("db")));
  EXPECT_EQ(fs().readAll(path("db")), "a\nbc\n");
  // The reopened file has to go on after the five bytes already there, not start again at zero.
  fs().openAppend(path("db"))->append("d");
  EXPECT_EQ(fs().readAll(path("db")), "a\nbc\nd");
}

TEST_P(FileSystemContract, CreateEmptyTruncatesStaleContent) {
  fs().openAppend(path("~db"))->append("stale half line");
  const auto file = fs().createEmpty(path("~db"));
  EXPECT_EQ(file->size(), 0u);
  file->append("x\n");
  EXPECT_EQ(fs().readAll(path("~db")), "x\n");
}

TEST_P(FileSystemContract, TruncateCutsBackToALength) {
  const auto file = fs().openAppend(path("db"));
  file->append("good\npart");
  // "good\n" is five bytes, so "part" goes. The next append must land at byte 5; written at the
  // old end, byte 9, it would leave a gap.
  file->truncate(5);
  file->append("next\n");
  EXPECT_EQ(fs().readAll(path("db")), "good\nnext\n");
}

TEST_P(FileSystemContract, RenameReplacesTheTargetAndRemoveIgnoresMissing) {
  fs().openAppend(path("db"))->append("old");
  fs().openAppend(path("~db"))->append("new");
  fs().rename(path("~db"), path("db"));
  fs().syncFolder(folder_.path().toStdString());
  EXPECT_EQ(fs().readAll(path("db")), "new");
  EXPECT_FALSE(fs().isFile(path("~db")));
  fs().remove(path("db"));
  EXPECT_FALSE(fs().isFile(path("db")));
  EXPECT_NO_THROW(fs().remove(path("db")));
}

TEST_P(FileSystemContract, MissingFilesFailWithTheirPath) {
  try {
    fs().openRead(path("missing"));
    FAIL() << "no error";
  } catch (const FileError& error) {
    EXPECT_EQ(error.path(), path("missing"));
    EXPECT_EQ(error.operation(), "open");
    // This is the system's text for a missing file, and the in-memory version has to give it too.
    EXPECT_NE(std::string(error.what()).find("No such file"), std::string::npos);
  }
  EXPECT_THROW(fs().rename(path("missing"), path("other")), FileError);
}

INSTANTIATE_TEST_SUITE_P(DiskAndMemory, FileSystemContract, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Posix" : "Memory"; });

TEST(PosixFileSystem, CreatesFilesForTheOwnerOnlyAndSeesFoldersAsNoFile) {
  QTemporaryDir folder;
  const std::string path = folder.path().toStdString() + "/db";
  posixFileSystem().createEmpty(path);
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  // The mode also carries the file type, so the mask keeps just the permission bits: 0600 is read
  // and write for the owner.
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  EXPECT_FALSE(posixFileSystem().isFile(folder.path().toStdString()));
  // Parent folders are not created on the way.
  EXPECT_THROW(posixFileSystem().createEmpty(folder.path().toStdString() + "/no/such/folder/db"), FileError);
}

TEST(Paths, FolderNameAndAbsolute) {
  EXPECT_EQ(folderOf("/a/b/tillora.db"), "/a/b");
  EXPECT_EQ(folderOf("/tillora.db"), "/");
  EXPECT_EQ(fileNameOf("/a/b/tillora.db"), "tillora.db");
  EXPECT_EQ(absolutePath("/a/./b/../c//d/"), "/a/c/d");
}

TEST(MemoryFileSystem, PowerCutKeepsOnlySyncedDataAndSyncedEntries) {
  MemoryFileSystem disk;
  const auto file = disk.openAppend("/d/db");
  file->append("line1\n");
  file->syncData();
  // The data sync keeps line1 and the folder sync keeps the name. What follows lacks one of the
  // two: line2 has no data sync, and the second file's name appears after the folder sync.
  disk.syncFolder("/d");
  file->append("line2\n");
  disk.openAppend("/d/never-synced-entry")->syncData();

  // A cut changes the disk it is called on, so each kind of cut gets its own copy.
  auto dropped = disk.clone();
  dropped->cutPower(PowerCut::DropUnsynced);
  EXPECT_EQ(dropped->content("/d/db"), "line1\n");
  EXPECT_FALSE(dropped->isFile("/d/never-synced-entry"));

  auto torn = disk.clone();
  torn->cutPower(PowerCut::TearLastWrite);
  // The last write, "line2\n", has six bytes, and half of them stay.
  EXPECT_EQ(torn->content("/d/db"), "line1\nlin");

  auto entries = disk.clone();
  entries->cutPower(PowerCut::DropUnsyncedKeepEntries);
  // Nothing was ever written to this file, so its text is empty; the point is that the name
  // survives.
  EXPECT_EQ(entries->content("/d/never-synced-entry"), "");
  EXPECT_EQ(disk.content("/d/db"), "line1\nline2\n") << "the original is left alone";
}

TEST(MemoryFileSystem, RenameIsKeptOnlyOnceTheFolderIsSynced) {
  MemoryFileSystem disk;
  disk.setContent("/d/db", "old\n");
  const auto tmp = disk.createEmpty("/d/~db");
  tmp->append("new\n");
  // Without this sync the new bytes would still be unsynced at the second cut, even though the
  // rename itself is kept.
  tmp->sync();
  disk.rename("/d/~db", "/d/db");

  auto before = disk.clone();
  before->cutPower(PowerCut::DropUnsynced);
  EXPECT_EQ(before->content("/d/db"), "old\n");

  disk.syncFolder("/d");
  disk.cutPower(PowerCut::DropUnsynced);
  EXPECT_EQ(disk.content("/d/db"), "new\n");
  EXPECT_FALSE(disk.isFile("/d/~db"));
}

TEST(FaultFileSystem, NumbersPointsAndFailsTheChosenOne) {
  MemoryFileSystem disk;
  FaultFileSystem fs(disk);
  std::vector<std::string> seen;
  fs.setFault([&seen](const FaultFileSystem::Point& point) {
    seen.push_back(std::to_string(point.index) + " " + opName(point.op));
    return point.index == 2 ? Fault::Fail : Fault::None;
  });
  const auto file = fs.openAppend("/d/db");
  file->append("a\n");
  EXPECT_THROW(file->syncData(), FileError);
  // A plain failure hits its own point alone: this write goes through and takes number 3.
  file->append("b\n");
  EXPECT_EQ(seen, (std::vector<std::string>{"0 create", "1 write", "2 fdatasync", "3 write"}));
  EXPECT_EQ(disk.content("/d/db"), "a\nb\n");
}

TEST(FaultFileSystem, HalfWriteLeavesAPartialLineAndThrows) {
  MemoryFileSystem disk;
  FaultFileSystem fs(disk);
  fs.setFault([](const auto& point) { return point.op == Op::Write ? Fault::WriteHalfFail : Fault::None; });
  EXPECT_THROW(fs.openAppend("/d/db")->append("abcdef\n"), FileError);
  // Half of the seven bytes, rounded down, is three.
  EXPECT_EQ(disk.content("/d/db"), "abc");
}

TEST(FaultFileSystem, PowerCutDropsUnsyncedBytesAndStopsEverything) {
  MemoryFileSystem disk;
  disk.setContent("/d/db", "synced\n");
  FaultFileSystem fs(disk);
  // Opening a file that exists takes no number here, so "one\n" is point 0 and "twotwo\n" is point
  // 1.
  fs.setFault([](const auto& point) { return point.index == 1 ? Fault::TearAndCutPower : Fault::None; });
  const auto file = fs.openAppend("/d/db");
  file->append("one\n");
  EXPECT_THROW(file->append("twotwo\n"), FileError);
  EXPECT_TRUE(fs.powerIsCut());
  EXPECT_EQ(disk.content("/d/db"), "synced\none\nt") << "half of the 11 unsynced bytes";
  // After the cut even a plain question about a file fails, so code under test cannot carry on
  // unnoticed.
  EXPECT_THROW(fs.isFile("/d/db"), FileError);
  EXPECT_THROW(file->syncData(), FileError);
}

}  // namespace
}  // namespace korvan
