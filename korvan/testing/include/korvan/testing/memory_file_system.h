#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "korvan/file_system.h"

namespace korvan {

// A file system in memory that remembers what a disk would keep after a power
// cut: file data counts as kept once synced, folder entries (creations,
// renames, deletions) once their folder is synced. Every folder exists.
class MemoryFileSystem final : public FileSystem {
 public:
  enum class PowerCut {
    DropUnsynced,             // unsynced data and unsynced folder entries are lost
    TearLastWrite,            // as DropUnsynced, but the file written last keeps half of its unsynced bytes
    DropUnsyncedKeepEntries,  // unsynced data is lost, folder entries as they stand survive
  };

  MemoryFileSystem() = default;
  ~MemoryFileSystem() override;

  bool isFile(const std::string& path) override;
  std::unique_ptr<AppendFile> openAppend(const std::string& path) override;
  std::unique_ptr<AppendFile> createEmpty(const std::string& path) override;
  std::unique_ptr<ReadStream> openRead(const std::string& path) override;
  void rename(const std::string& from, const std::string& to) override;
  void remove(const std::string& path) override;
  void syncFolder(const std::string& folder) override;

  // Test helpers. setContent writes a file as if synced, entry included.
  void setContent(const std::string& path, std::string bytes);
  std::optional<std::string> content(const std::string& path) const;
  std::vector<std::string> paths() const;

  // An exact copy, unsynced state included; handles stay with this one.
  std::unique_ptr<MemoryFileSystem> clone() const;
  // Turns this disk into what a power cut now would leave. Open handles keep
  // working on the dropped state and no longer reach the disk.
  void cutPower(PowerCut mode);

  struct Inode;

 private:
  friend class MemoryAppendFile;
  std::shared_ptr<Inode> lookup(const std::string& path, const char* operation) const;

  std::map<std::string, std::shared_ptr<Inode>> entries_;
  std::map<std::string, std::shared_ptr<Inode>> durableEntries_;
  std::shared_ptr<Inode> lastWritten_;
};

}  // namespace korvan
