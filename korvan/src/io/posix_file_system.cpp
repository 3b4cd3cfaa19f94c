/*
 * Implements the file system interface on POSIX descriptors. Opens share one helper that retries
 * interrupted calls and throws on failure; the descriptor then belongs to an object that closes it
 * on destruction. Appending only hands bytes to the kernel, so lasting data needs a sync of the
 * file afterwards, and a created or renamed file also needs a sync of its folder.
 */
#ifndef _GNU_SOURCE
#define _GNU_SOURCE  // sync_file_range
#endif
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "korvan/file_system.h"

namespace korvan {
namespace {

constexpr mode_t kOwnerOnly = 0600;

// Call this directly after the failing system call: another call in between could overwrite errno
// and so change the reported cause.
[[noreturn]] void throwErrno(const char* operation, const std::string& path) {
  throw FileError(operation, path, std::strerror(errno));
}

// Owns one descriptor; closing errors are reported where they matter (sync).
class Descriptor {
 public:
  Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

int openOrThrow(const char* operation, const std::string& path, int flags) {
  int fd;
  // The mode counts only when O_CREAT makes a new file; an existing file keeps its permissions.
  // O_CLOEXEC keeps the descriptor out of programs started by exec.
  do fd = ::open(path.c_str(), flags | O_CLOEXEC, kOwnerOnly);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) throwErrno(operation, path);
  return fd;
}

class PosixAppendFile final : public AppendFile {
 public:
  PosixAppendFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {
    struct stat status {};
    // If this throws, fd_ is already constructed, so its destructor still closes the descriptor.
    if (::fstat(fd_.get(), &status) != 0) throwErrno("stat", path_);
    size_ = static_cast<std::uint64_t>(status.st_size);
  }

  void append(std::string_view bytes) override {
    // A regular file takes the whole buffer in one call; the loop only
    // covers an interrupted or short write, which then reports its cause.
    while (!bytes.empty()) {
      const ssize_t written = ::write(fd_.get(), bytes.data(), bytes.size());
      if (written < 0) {
        if (errno == EINTR) continue;
        throwErrno("append", path_);
      }
      // Without this check a write that takes nothing would repeat forever.
      if (written == 0) throw FileError("append", path_, "nothing written");
      // Counted per write, not per append: if 60 of 100 bytes go in and the next write fails,
      // size_ has grown by 60. JournalStorage compares size() with its last good length to find
      // such a partial line.
      size_ += static_cast<std::uint64_t>(written);
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
  }

  void syncData() override {
    if (::fdatasync(fd_.get()) != 0) throwErrno("fdatasync", path_);
  }

  void sync() override {
    if (::fsync(fd_.get()) != 0) throwErrno("fsync", path_);
  }

  // Offset 0 with length 0 covers the whole file. This starts writing without waiting and ignores
  // the result, so it never replaces syncData or sync.
  void startWriteback() override { ::sync_file_range(fd_.get(), 0, 0, SYNC_FILE_RANGE_WRITE); }

  void truncate(std::uint64_t length) override {
    if (::ftruncate(fd_.get(), static_cast<off_t>(length)) != 0) throwErrno("truncate", path_);
    // Changed only after the cut succeeded; O_APPEND then places the next write at the new end.
    size_ = length;
  }

  std::uint64_t size() const override { return size_; }

 private:
  std::string path_;
  Descriptor fd_;
  std::uint64_t size_ = 0;
};

class PosixReadStream final : public ReadStream {
 public:
  PosixReadStream(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}

  std::size_t read(char* buffer, std::size_t capacity) override {
    for (;;) {
      const ssize_t count = ::read(fd_.get(), buffer, capacity);
      // May be less than capacity; 0 for a non-zero capacity means end of file.
      if (count >= 0) return static_cast<std::size_t>(count);
      if (errno != EINTR) throwErrno("read", path_);
    }
  }

 private:
  std::string path_;
  Descriptor fd_;
};

class PosixFileSystem final : public FileSystem {
 public:
  bool isFile(const std::string& path) override {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
  }

  std::unique_ptr<AppendFile> openAppend(const std::string& path) override {
    return std::make_unique<PosixAppendFile>(path, openOrThrow("open", path, O_WRONLY | O_APPEND | O_CREAT));
  }

  std::unique_ptr<AppendFile> createEmpty(const std::string& path) override {
    return std::make_unique<PosixAppendFile>(path,
                                             openOrThrow("create", path, O_WRONLY | O_APPEND | O_CREAT | O_TRUNC));
  }

  std::unique_ptr<ReadStream> openRead(const std::string& path) override {
    return std::make_unique<PosixReadStream>(path, openOrThrow("open", path, O_RDONLY));
  }

  void rename(const std::string& from, const std::string& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) throw FileError("rename", from, std::strerror(errno));
  }

  void remove(const std::string& path) override {
    // A file that is already missing counts as removed.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) throwErrno("delete", path);
  }

  void syncFolder(const std::string& folder) override {
    const Descriptor fd(openOrThrow("open folder", folder, O_RDONLY | O_DIRECTORY));
    if (::fsync(fd.get()) != 0) throwErrno("fsync folder", folder);
  }
};

}  // namespace

FileSystem& posixFileSystem() {
  static PosixFileSystem instance;
  return instance;
}

}  // namespace korvan
