#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "korvan/testing/memory_file_system.h"

namespace korvan {

// A file system for tests over a MemoryFileSystem: every call that changes the
// disk is a numbered point, and a chosen point can fail, write only half, or
// cut the power (the disk keeps only what was synced; every later call fails).
class FaultFileSystem final : public FileSystem {
 public:
  enum class Op { Create, Write, SyncData, Sync, Truncate, Rename, Remove, SyncFolder };
  enum class Fault {
    None,
    Fail,            // the call does nothing and throws
    WriteHalfFail,   // a write puts half of its bytes in the file, then throws
    CutPower,        // power is cut before the call: unsynced data and entries are lost
    TearAndCutPower  // power is cut during a write: half of its bytes may survive
  };
  struct Point {
    std::size_t index;        // 0 for the first point
    Op op;
    std::string path;
    std::string_view bytes;   // the bytes of a write, else empty
  };

  explicit FaultFileSystem(MemoryFileSystem& disk) : disk_(disk) {}

  // Decides the fault of every point; no decider means no faults.
  void setFault(std::function<Fault(const Point&)> decide) { decide_ = std::move(decide); }
  std::size_t points() const { return points_; }
  bool powerIsCut() const { return *dead_; }

  bool isFile(const std::string& path) override;
  std::unique_ptr<AppendFile> openAppend(const std::string& path) override;
  std::unique_ptr<AppendFile> createEmpty(const std::string& path) override;
  std::unique_ptr<ReadStream> openRead(const std::string& path) override;
  void rename(const std::string& from, const std::string& to) override;
  void remove(const std::string& path) override;
  void syncFolder(const std::string& folder) override;

  // Runs one point: throws for a failure or a power cut, else returns the
  // fault (None, or WriteHalfFail for a write that the caller then tears).
  Fault enter(Op op, const std::string& path, std::string_view bytes = {});
  void checkAlive(const char* operation, const std::string& path) const;

 private:
  MemoryFileSystem& disk_;
  std::function<Fault(const Point&)> decide_;
  std::size_t points_ = 0;
  std::shared_ptr<bool> dead_ = std::make_shared<bool>(false);
};

const char* opName(FaultFileSystem::Op op);

}  // namespace korvan
