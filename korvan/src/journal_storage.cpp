#include "journal_storage.h"

namespace korvan {

JournalStorage::JournalStorage(FileSystem& fs, std::string path)
    : fs_(fs), path_(std::move(path)), tmpPath_(folderOf(path_) + "/~" + fileNameOf(path_)) {}

void JournalStorage::findOrCreate() {
  if (fs_.isFile(path_)) return;
  if (tmpRecover()) return;
  fs_.openAppend(path_)->syncData();
  fs_.syncFolder(folderOf(path_));
}

bool JournalStorage::tmpRecover() {
  if (!fs_.isFile(tmpPath_)) return false;
  fs_.openAppend(tmpPath_)->sync();
  fs_.rename(tmpPath_, path_);
  fs_.syncFolder(folderOf(path_));
  appendFile_.reset();
  return true;
}

void JournalStorage::openForAppend() {
  appendFile_ = fs_.openAppend(path_);
  goodLength_ = appendFile_->size();
}

void JournalStorage::appendDurably(std::string_view bytes) {
  // After a rename whose folder sync failed, the file's name may not be on the
  // disk yet: appends to it would be lost with it, so the folder goes first.
  if (folderUnsynced_) {
    fs_.syncFolder(folderOf(path_));
    folderUnsynced_ = false;
  }
  if (!appendFile_) openForAppend();
  std::string_view toWrite = bytes;
  std::string withLineEnd;
  if (unterminated_) {
    withLineEnd = "\n" + std::string(bytes);
    toWrite = withLineEnd;
  } else if (appendFile_->size() != goodLength_) {
    try {
      appendFile_->truncate(goodLength_);
    } catch (const FileError&) {
      // The partial line stays; a line end of its own keeps it apart from ours.
      withLineEnd = "\n" + std::string(bytes);
      toWrite = withLineEnd;
    }
  }
  appendFile_->append(toWrite);
  appendFile_->syncData();
  goodLength_ = appendFile_->size();
  unterminated_ = false;
}

std::unique_ptr<AppendFile> JournalStorage::createTmp() {
  try {
    fs_.remove(tmpPath_);
  } catch (const FileError&) {
    // createEmpty below truncates whatever is left.
  }
  return fs_.createEmpty(tmpPath_);
}

std::unique_ptr<AppendFile> JournalStorage::holdCurrentFile() {
  if (appendFile_) return std::move(appendFile_);
  try {
    if (fs_.isFile(path_)) return fs_.openAppend(path_);
  } catch (const FileError&) {
    // Then the rename frees the old blocks itself, as it always did.
  }
  return nullptr;
}

std::unique_ptr<AppendFile> JournalStorage::replaceWithTmp(AppendFile& tmp) {
  tmp.sync();
  // On a failure below the old file closes at once, still whole: until the
  // folder is synced its name may still be the one on the disk.
  std::unique_ptr<AppendFile> replaced = holdCurrentFile();
  fs_.rename(tmpPath_, path_);
  folderUnsynced_ = true;
  fs_.syncFolder(folderOf(path_));
  folderUnsynced_ = false;
  unterminated_ = false;
  return replaced;
}

std::string JournalStorage::keepCopy(std::string_view bytes, const std::string& stamp) {
  std::string copyPath = path_ + ".damaged-" + stamp;
  for (int n = 1; fs_.isFile(copyPath); ++n) copyPath = path_ + ".damaged-" + stamp + "-" + std::to_string(n);
  fs_.writeDurably(copyPath, bytes);
  return copyPath;
}

}  // namespace korvan
