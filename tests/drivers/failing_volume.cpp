// A small file system in memory, mounted through FUSE, whose flush, fsync or folder fsync fails
// with a chosen error: the write-back failures of NFS, SMB and full quotas, made where a test can
// see them. It has one folder, the root, of regular files; it starts with the regular files of a
// seed folder, and keeps every byte written to it until it is unmounted. It reserves no room
// (FUSE gives EOPNOTSUPP for fallocate), as many network file systems do.
//
//   migral_failing_volume SEED OPERATION ERROR MOUNTPOINT
//
// OPERATION is flush (the close of a file written through the volume), fsync, fsyncdir or none;
// ERROR the errno value it gives. The volume runs in the foreground until it is unmounted.

#define FUSE_USE_VERSION 31
#include <fuse3/fuse.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct File {
  std::string bytes;
  mode_t mode = S_IFREG | 0644;
};

// Keyed by the path below the mount point, "/USERLIST.BBS".
std::map<std::string, File, std::less<>> files;
std::string failingOperation;
int failure = 0;

File* found(const char* path) {
  const auto entry = files.find(path);
  return entry == files.end() ? nullptr : &entry->second;
}

int failsWith(std::string_view operation) {
  return failingOperation == operation ? -failure : 0;
}

int getAttributes(const char* path, struct stat* status, fuse_file_info*) {
  *status = {};
  status->st_uid = ::getuid();
  status->st_gid = ::getgid();
  if (std::string_view(path) == "/") {
    status->st_mode = S_IFDIR | 0755;
    status->st_nlink = 2;
    return 0;
  }
  const File* file = found(path);
  if (file == nullptr) {
    return -ENOENT;
  }
  status->st_mode = file->mode;
  status->st_nlink = 1;
  status->st_size = static_cast<off_t>(file->bytes.size());
  return 0;
}

int readFolder(const char* path, void* listing, fuse_fill_dir_t fill, off_t, fuse_file_info*,
               fuse_readdir_flags) {
  if (std::string_view(path) != "/") {
    return -ENOTDIR;
  }
  fill(listing, ".", nullptr, 0, fuse_fill_dir_flags{});
  fill(listing, "..", nullptr, 0, fuse_fill_dir_flags{});
  for (const auto& entry : files) {
    fill(listing, entry.first.c_str() + 1, nullptr, 0, fuse_fill_dir_flags{});
  }
  return 0;
}

// The handle remembers whether the file was opened for writing; the kernel does not tell a flush.
constexpr std::uint64_t openedForWriting = 1;

int createFile(const char* path, mode_t mode, fuse_file_info* info) {
  if (found(path) != nullptr) {
    return -EEXIST;
  }
  files[path] = File{.bytes = {}, .mode = S_IFREG | (mode & 07777)};
  info->fh = openedForWriting;
  return 0;
}

int openFile(const char* path, fuse_file_info* info) {
  File* file = found(path);
  if (file == nullptr) {
    return -ENOENT;
  }
  if ((info->flags & O_TRUNC) != 0) {
    file->bytes.clear();
  }
  info->fh = (info->flags & O_ACCMODE) == O_RDONLY ? 0 : openedForWriting;
  return 0;
}

int readFile(const char* path, char* buffer, size_t size, off_t offset, fuse_file_info*) {
  const File* file = found(path);
  if (file == nullptr) {
    return -ENOENT;
  }
  const auto start = static_cast<std::size_t>(offset);
  if (start >= file->bytes.size()) {
    return 0;
  }
  const std::size_t count = std::min(size, file->bytes.size() - start);
  std::memcpy(buffer, file->bytes.data() + start, count);
  return static_cast<int>(count);
}

int writeFile(const char* path, const char* bytes, size_t size, off_t offset, fuse_file_info*) {
  File* file = found(path);
  if (file == nullptr) {
    return -ENOENT;
  }
  const auto start = static_cast<std::size_t>(offset);
  if (file->bytes.size() < start + size) {
    file->bytes.resize(start + size, '\0');
  }
  std::memcpy(file->bytes.data() + start, bytes, size);
  return static_cast<int>(size);
}

int truncateFile(const char* path, off_t length, fuse_file_info*) {
  File* file = found(path);
  if (file == nullptr) {
    return -ENOENT;
  }
  file->bytes.resize(static_cast<std::size_t>(length), '\0');
  return 0;
}

int changeMode(const char* path, mode_t mode, fuse_file_info*) {
  File* file = found(path);
  if (file == nullptr) {
    return -ENOENT;
  }
  file->mode = S_IFREG | (mode & 07777);
  return 0;
}

int setTimes(const char*, const timespec*, fuse_file_info*) {
  return 0;
}

int removeFile(const char* path) {
  return files.erase(path) == 1 ? 0 : -ENOENT;
}

// The kernel sends a flush at each close of the file; a file opened only for reading has
// nothing to write back, and never fails.
int flushFile(const char*, fuse_file_info* info) {
  return info->fh == openedForWriting ? failsWith("flush") : 0;
}

int syncFile(const char*, int, fuse_file_info*) {
  return failsWith("fsync");
}

int syncFolder(const char*, int, fuse_file_info*) {
  return failsWith("fsyncdir");
}

void seed(const std::filesystem::path& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      std::ifstream input(entry.path(), std::ios::binary);
      files["/" + entry.path().filename().string()].bytes.assign(
          std::istreambuf_iterator<char>(input), {});
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s SEED OPERATION ERROR MOUNTPOINT\n", argv[0]);
    return 2;
  }
  seed(argv[1]);
  failingOperation = argv[2];
  failure = std::atoi(argv[3]);

  fuse_operations operations{};
  operations.getattr = getAttributes;
  operations.readdir = readFolder;
  operations.create = createFile;
  operations.open = openFile;
  operations.read = readFile;
  operations.write = writeFile;
  operations.truncate = truncateFile;
  operations.chmod = changeMode;
  operations.utimens = setTimes;
  operations.unlink = removeFile;
  operations.flush = flushFile;
  operations.fsync = syncFile;
  operations.fsyncdir = syncFolder;

  // In the foreground and on one thread, so that the test that started it can end it.
  std::vector<char*> fuseArguments = {argv[0], argv[4], const_cast<char*>("-f"),
                                      const_cast<char*>("-s")};
  return fuse_main(static_cast<int>(fuseArguments.size()), fuseArguments.data(), &operations,
                   nullptr);
}
