/*
 * Models a disk by keeping a current and a durable side of everything. Two tables map paths to
 * shared inodes, one as programs see the folders and one as the last folder sync left them, and
 * each inode holds its current and its synced bytes. Writes, renames and removals touch the
 * current side until a file sync or syncFolder copies it across, and cutPower rebuilds both tables
 * from what survives. Both syncs are needed: a synced file whose new entry was not synced is gone
 * after a DropUnsynced cut.
 */
#include "korvan/testing/memory_file_system.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace korvan {

// Shared by both tables and by open handles, so a handle goes on writing to the same file after a
// rename or removal.
struct MemoryFileSystem::Inode {
  std::string data;
  std::string durable;  // what the disk holds for certain
};

class MemoryAppendFile final : public AppendFile {
 public:
  MemoryAppendFile(MemoryFileSystem& fs, std::shared_ptr<MemoryFileSystem::Inode> inode)
      : fs_(fs), inode_(std::move(inode)) {}

  void append(std::string_view bytes) override {
    inode_->data.append(bytes);
    // Remembered so that a TearLastWrite cut knows which file to tear.
    fs_.lastWritten_ = inode_;
  }
  // Makes the bytes durable but not the name, which needs syncFolder. The two sync calls do the
  // same here.
  void syncData() override { inode_->durable = inode_->data; }
  void sync() override { inode_->durable = inode_->data; }
  void truncate(std::uint64_t length) override {
    // The minimum keeps truncate from growing the file, which resize would do with zero bytes. The
    // durable bytes stay until the next sync.
    inode_->data.resize(std::min<std::uint64_t>(length, inode_->data.size()));
  }
  std::uint64_t size() const override { return inode_->data.size(); }

 private:
  MemoryFileSystem& fs_;
  std::shared_ptr<MemoryFileSystem::Inode> inode_;
};

namespace {

// Owns a copy of the bytes taken at opening, so later appends do not show up in a running read. At
// the end read returns 0.
class MemoryReadStream final : public ReadStream {
 public:
  explicit MemoryReadStream(std::string data) : data_(std::move(data)) {}
  std::size_t read(char* buffer, std::size_t capacity) override {
    const std::size_t count = std::min(capacity, data_.size() - offset_);
    std::memcpy(buffer, data_.data() + offset_, count);
    offset_ += count;
    return count;
  }

 private:
  std::string data_;
  std::size_t offset_ = 0;
};

}  // namespace

MemoryFileSystem::~MemoryFileSystem() = default;

std::shared_ptr<MemoryFileSystem::Inode> MemoryFileSystem::lookup(const std::string& path,
                                                                  const char* operation) const {
  const auto found = entries_.find(path);
  if (found == entries_.end()) throw FileError(operation, path, "No such file or directory");
  return found->second;
}

bool MemoryFileSystem::isFile(const std::string& path) { return entries_.contains(path); }

std::unique_ptr<AppendFile> MemoryFileSystem::openAppend(const std::string& path) {
  // Indexing inserts a null pointer for a new path, which the next line fills. The durable table
  // is left alone, so the creation can still be lost.
  auto& inode = entries_[path];
  if (!inode) inode = std::make_shared<Inode>();
  return std::make_unique<MemoryAppendFile>(*this, inode);
}

std::unique_ptr<AppendFile> MemoryFileSystem::createEmpty(const std::string& path) {
  auto file = openAppend(path);
  // Empties the existing inode in place, so other handles on the file see it too, and the old
  // synced bytes come back if power is cut before a sync.
  file->truncate(0);
  return file;
}

std::unique_ptr<ReadStream> MemoryFileSystem::openRead(const std::string& path) {
  return std::make_unique<MemoryReadStream>(lookup(path, "open")->data);
}

void MemoryFileSystem::rename(const std::string& from, const std::string& to) {
  // The inode is held before the erase, so renaming a file to its own name keeps it. An existing
  // target loses its entry to the moved file.
  auto inode = lookup(from, "rename");
  entries_.erase(from);
  entries_[to] = std::move(inode);
}

void MemoryFileSystem::remove(const std::string& path) { entries_.erase(path); }

void MemoryFileSystem::syncFolder(const std::string& folder) {
  // Names come from both tables because a removed file is found only in the durable one. After a
  // rename across folders, syncing just the target folder leaves both names durable.
  std::set<std::string> names;
  for (const auto& [path, inode] : entries_) names.insert(path);
  for (const auto& [path, inode] : durableEntries_) names.insert(path);
  for (const auto& path : names) {
    if (folderOf(path) != folder) continue;
    const auto current = entries_.find(path);
    if (current == entries_.end())
      durableEntries_.erase(path);
    else
      durableEntries_[path] = current->second;
  }
}

void MemoryFileSystem::setContent(const std::string& path, std::string bytes) {
  // A fresh inode cuts off handles open on the previous content.
  auto inode = std::make_shared<Inode>();
  inode->data = bytes;
  inode->durable = std::move(bytes);
  entries_[path] = inode;
  durableEntries_[path] = std::move(inode);
}

std::optional<std::string> MemoryFileSystem::content(const std::string& path) const {
  const auto found = entries_.find(path);
  if (found == entries_.end()) return std::nullopt;
  return found->second->data;
}

std::vector<std::string> MemoryFileSystem::paths() const {
  std::vector<std::string> result;
  for (const auto& [path, inode] : entries_) result.push_back(path);
  return result;
}

std::unique_ptr<MemoryFileSystem> MemoryFileSystem::clone() const {
  auto copy = std::make_unique<MemoryFileSystem>();
  std::map<const Inode*, std::shared_ptr<Inode>> copies;  // keeps shared inodes shared
  const auto copyOf = [&copies](const std::shared_ptr<Inode>& inode) {
    // Keyed by the original inode, so a file listed in both tables stays one file in the copy.
    // With two copies, a later sync through one entry would not reach the other.
    auto& made = copies[inode.get()];
    if (!made) made = std::make_shared<Inode>(*inode);
    return made;
  };
  for (const auto& [path, inode] : entries_) copy->entries_[path] = copyOf(inode);
  for (const auto& [path, inode] : durableEntries_) copy->durableEntries_[path] = copyOf(inode);
  // If the file written last is in neither table, the copy has no path to it and leaves the field
  // empty.
  if (lastWritten_ && copies.contains(lastWritten_.get())) copy->lastWritten_ = copies[lastWritten_.get()];
  return copy;
}

void MemoryFileSystem::cutPower(PowerCut mode) {
  const auto& survivors = mode == PowerCut::DropUnsyncedKeepEntries ? entries_ : durableEntries_;
  std::map<std::string, std::shared_ptr<Inode>> kept;
  std::map<const Inode*, std::shared_ptr<Inode>> fresh;
  for (const auto& [path, inode] : survivors) {
    // Survivors get new inodes, which is what detaches the open handles; two paths to one file
    // still share one.
    auto& made = fresh[inode.get()];
    if (!made) {
      made = std::make_shared<Inode>();
      // Tearing needs synced bytes that are still a prefix of the current ones. After a truncate
      // and rewrite that changed them, the synced content is kept as it was.
      const bool torn = mode == PowerCut::TearLastWrite && inode == lastWritten_ &&
                        inode->data.size() > inode->durable.size() &&
                        inode->data.compare(0, inode->durable.size(), inode->durable) == 0;
      made->data = inode->durable;
      if (torn) {
        const std::size_t unsynced = inode->data.size() - inode->durable.size();
        // With 4 synced bytes and 9 in all, 5 are unsynced and 2 of them survive, giving 6. A
        // single unsynced byte is kept, since half of 1 rounds down to 0 and the maximum lifts it
        // to 1.
        made->data.append(inode->data, inode->durable.size(), std::max<std::size_t>(1, unsynced / 2));
      }
      made->durable = made->data;
    }
    kept[path] = made;
  }
  // Both tables now share the same inodes, so nothing counts as unsynced after the cut.
  entries_ = kept;
  durableEntries_ = std::move(kept);
  lastWritten_.reset();
}

}  // namespace korvan
