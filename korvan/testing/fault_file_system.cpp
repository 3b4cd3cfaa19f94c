/*
 * Puts injected failures and power cuts in front of an in-memory disk. Changing calls, whether
 * made on the file system or through a file handle, pass through enter, which numbers them in one
 * shared sequence, asks the decider and either throws or lets the call go on to the disk. Opening
 * for reading and asking whether a file exists take no number and check only that the power is
 * still on. After a cut the dead flag stays set, and later calls through enter or checkAlive
 * throw.
 */
#include "korvan/testing/fault_file_system.h"

namespace korvan {
namespace {

using Op = FaultFileSystem::Op;
using Fault = FaultFileSystem::Fault;

// Holds the file system by reference, so that object must outlive its handles.
class FaultAppendFile final : public AppendFile {
 public:
  FaultAppendFile(FaultFileSystem& fs, std::string path, std::unique_ptr<AppendFile> inner)
      : fs_(fs), path_(std::move(path)), inner_(std::move(inner)) {}

  void append(std::string_view bytes) override {
    // This is the one fault that enter returns rather than throws, because the torn write has to
    // reach the inner file here. A write of 5 bytes leaves 2.
    if (fs_.enter(Op::Write, path_, bytes) == Fault::WriteHalfFail) {
      inner_->append(bytes.substr(0, bytes.size() / 2));
      throw FileError("append", path_, "Input/output error (injected)");
    }
    inner_->append(bytes);
  }
  void syncData() override {
    fs_.enter(Op::SyncData, path_);
    inner_->syncData();
  }
  void sync() override {
    fs_.enter(Op::Sync, path_);
    inner_->sync();
  }
  void truncate(std::uint64_t length) override {
    fs_.enter(Op::Truncate, path_);
    inner_->truncate(length);
  }
  // Takes no point and skips the power check, so it still answers after a cut.
  std::uint64_t size() const override { return inner_->size(); }

 private:
  FaultFileSystem& fs_;
  std::string path_;
  std::unique_ptr<AppendFile> inner_;
};

}  // namespace

const char* opName(Op op) {
  switch (op) {
    case Op::Create: return "create";
    case Op::Write: return "write";
    case Op::SyncData: return "fdatasync";
    case Op::Sync: return "fsync";
    case Op::Truncate: return "truncate";
    case Op::Rename: return "rename";
    case Op::Remove: return "delete";
    case Op::SyncFolder: return "fsync folder";
  }
  return "?";
}

void FaultFileSystem::checkAlive(const char* operation, const std::string& path) const {
  if (*dead_) throw FileError(operation, path, "power cut");
}

Fault FaultFileSystem::enter(Op op, const std::string& path, std::string_view bytes) {
  // Checked before the counter moves, so calls after a power cut take no number.
  checkAlive(opName(op), path);
  const Point point{points_++, op, path, bytes};
  const Fault fault = decide_ ? decide_(point) : Fault::None;
  switch (fault) {
    case Fault::None:
      return fault;
    case Fault::WriteHalfFail:
      // Half a write has a meaning for writes alone; for other operations this becomes a plain
      // failure.
      if (op == Op::Write) return fault;
      [[fallthrough]];
    case Fault::Fail:
      throw FileError(opName(op), path, "Input/output error (injected)");
    case Fault::TearAndCutPower:
      if (op == Op::Write) {
        // The whole write goes to the disk first, which makes this the file written last, and the
        // cut then drops half of its unsynced bytes. With 4 unsynced bytes already there and a
        // write of 6, 5 of the 10 remain, provided the folder entry was synced.
        disk_.openAppend(path)->append(bytes);
        disk_.cutPower(MemoryFileSystem::PowerCut::TearLastWrite);
      } else {
        disk_.cutPower(MemoryFileSystem::PowerCut::DropUnsynced);
      }
      *dead_ = true;
      throw FileError(opName(op), path, "power cut");
    case Fault::CutPower:
      // The cut comes before the operation, which therefore never reaches the disk.
      disk_.cutPower(MemoryFileSystem::PowerCut::DropUnsynced);
      *dead_ = true;
      throw FileError(opName(op), path, "power cut");
  }
  return fault;
}

bool FaultFileSystem::isFile(const std::string& path) {
  checkAlive("stat", path);
  return disk_.isFile(path);
}

std::unique_ptr<AppendFile> FaultFileSystem::openAppend(const std::string& path) {
  // Opening an existing file changes nothing and is no point, so the checkAlive below is what
  // stops that case after a cut.
  if (!disk_.isFile(path)) enter(Op::Create, path);
  checkAlive("open", path);
  return std::make_unique<FaultAppendFile>(*this, path, disk_.openAppend(path));
}

std::unique_ptr<AppendFile> FaultFileSystem::createEmpty(const std::string& path) {
  enter(Op::Create, path);
  return std::make_unique<FaultAppendFile>(*this, path, disk_.createEmpty(path));
}

std::unique_ptr<ReadStream> FaultFileSystem::openRead(const std::string& path) {
  checkAlive("open", path);
  return disk_.openRead(path);
}

void FaultFileSystem::rename(const std::string& from, const std::string& to) {
  // The point carries the old path; a decider does not see the new one.
  enter(Op::Rename, from);
  disk_.rename(from, to);
}

void FaultFileSystem::remove(const std::string& path) {
  enter(Op::Remove, path);
  disk_.remove(path);
}

void FaultFileSystem::syncFolder(const std::string& folder) {
  enter(Op::SyncFolder, folder);
  disk_.syncFolder(folder);
}

}  // namespace korvan
