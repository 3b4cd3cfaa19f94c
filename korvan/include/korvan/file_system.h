#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace korvan {

// A failed file operation: which operation, on which path, and the reason the
// platform gave. what() is "<operation> <path>: <reason>".
class FileError : public std::runtime_error {
 public:
  FileError(std::string operation, std::string path, std::string reason);

  const std::string& operation() const noexcept { return operation_; }
  const std::string& path() const noexcept { return path_; }
  const std::string& reason() const noexcept { return reason_; }

 private:
  std::string operation_;
  std::string path_;
  std::string reason_;
};

// A file opened for appending. Every call either does all it says or throws a
// FileError; after a failed append the file may end in part of the bytes.
class AppendFile {
 public:
  virtual ~AppendFile() = default;
  AppendFile() = default;
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  // Writes the bytes at the end of the file in one call.
  virtual void append(std::string_view bytes) = 0;
  // Forces the file's data (and its length) to the disk (fdatasync).
  virtual void syncData() = 0;
  // Forces data and metadata to the disk (fsync).
  virtual void sync() = 0;
  // Starts writing the data to the disk without waiting for it, so that a
  // later sync of a large file has less left to do. Only a hint.
  virtual void startWriteback() {}
  // Cuts the file back to the given length.
  virtual void truncate(std::uint64_t length) = 0;
  // The file's length as this handle knows it.
  virtual std::uint64_t size() const = 0;
};

// A file opened for reading from its start.
class ReadStream {
 public:
  virtual ~ReadStream() = default;
  ReadStream() = default;
  ReadStream(const ReadStream&) = delete;
  ReadStream& operator=(const ReadStream&) = delete;

  // Fills up to capacity bytes; returns 0 at the end of the file.
  virtual std::size_t read(char* buffer, std::size_t capacity) = 0;
};

// The engine's only way to files, so that tests can run it in memory and cut
// the power at any point. Paths are absolute and normalised by the caller.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  FileSystem() = default;
  FileSystem(const FileSystem&) = delete;
  FileSystem& operator=(const FileSystem&) = delete;

  // True only for an existing regular file.
  virtual bool isFile(const std::string& path) = 0;
  // Opens the file for appending, creating it with mode 0600 when missing.
  virtual std::unique_ptr<AppendFile> openAppend(const std::string& path) = 0;
  // Creates the file with mode 0600, or empties it when it exists.
  virtual std::unique_ptr<AppendFile> createEmpty(const std::string& path) = 0;
  // Fails with a FileError when the file cannot be opened.
  virtual std::unique_ptr<ReadStream> openRead(const std::string& path) = 0;
  // Renames from over to in one step, replacing a file that is there.
  virtual void rename(const std::string& from, const std::string& to) = 0;
  // Deletes the file; a missing file is not an error.
  virtual void remove(const std::string& path) = 0;
  // Forces the folder's entries (creations, renames, deletions) to the disk.
  virtual void syncFolder(const std::string& folder) = 0;

  // The whole content of the file.
  std::string readAll(const std::string& path);
  // Writes a new file (mode 0600) with the bytes and forces it and its
  // folder entry to the disk.
  void writeDurably(const std::string& path, std::string_view bytes);
};

// The folder part of a path ("/a/b/c.db" gives "/a/b"; a bare name gives ".").
std::string folderOf(std::string_view path);
// The file-name part of a path.
std::string fileNameOf(std::string_view path);
// The path made absolute against the working folder and normalised.
std::string absolutePath(std::string_view path);

// The local file system of the platform.
FileSystem& posixFileSystem();

}  // namespace korvan
