#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "korvan/file_system.h"
#include "line_reader.h"

namespace korvan {

// Binds one database file, and its temporary twin "~" + name in the same
// folder, to a file system: finding or creating the file, reading its lines,
// durable appends that never glue onto a partial line, and the durable
// replacement of the file by the temporary one.
class JournalStorage {
 public:
  JournalStorage(FileSystem& fs, std::string path);

  const std::string& path() const { return path_; }
  const std::string& tmpPath() const { return tmpPath_; }
  FileSystem& fileSystem() const { return fs_; }

  bool find() const { return fs_.isFile(path_); }
  // An existing file is used; a missing one is replaced by a leftover
  // temporary file when there is one, else created empty (and its folder
  // entry synced).
  void findOrCreate();
  // When the temporary file exists: syncs it, renames it over the database
  // file and syncs the folder. False when there is none.
  bool tmpRecover();

  LineReader readLines() const { return LineReader(fs_.openRead(path_), LineReader::Mode::Strict); }
  LineReader readSafeLines() const { return LineReader(fs_.openRead(path_), LineReader::Mode::Tolerant); }

  // Appends the bytes (whole lines) in one write and forces them to the disk.
  // A partial line left by an earlier failure is cut away first (or, when
  // the cut fails, closed by a line end) so it never joins these lines.
  void appendDurably(std::string_view bytes);
  // The file ends in a line without a line end: the next append starts with one.
  void markUnterminated() { unterminated_ = true; }

  // A new, empty temporary file (any stale one is deleted and truncated).
  std::unique_ptr<AppendFile> createTmp();
  // Syncs the finished temporary file, renames it over the database file and
  // syncs the folder. The next append opens the new file. Returns the
  // replaced file, held open across the rename so that its blocks are not
  // freed inside it; nameless and durably replaced by now, it may be cut away
  // at leisure. Null when it could not be held open.
  std::unique_ptr<AppendFile> replaceWithTmp(AppendFile& tmp);

  // Writes the bytes to a new file beside the database file named
  // "<name>.damaged-<stamp>" and returns its path.
  std::string keepCopy(std::string_view bytes, const std::string& stamp);

 private:
  void openForAppend();
  std::unique_ptr<AppendFile> holdCurrentFile();

  FileSystem& fs_;
  std::string path_;
  std::string tmpPath_;
  std::unique_ptr<AppendFile> appendFile_;
  std::uint64_t goodLength_ = 0;  // where the last complete, synced append ended
  bool unterminated_ = false;
  bool folderUnsynced_ = false;  // renamed into place, folder entry not yet synced
};

}  // namespace korvan
