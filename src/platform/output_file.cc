#include "platform/output_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/files.h"
#include "platform/replaced_file.h"
#include "platform/watched_output.h"

namespace quire {
namespace {

constexpr char CtrlZ = 26;
constexpr int CommonFlags = O_NOCTTY | O_CLOEXEC;
constexpr std::size_t CopyChunk = 65536;

bool SameFile(const struct stat& info, dev_t device, ino_t inode) {
  return info.st_dev == device && info.st_ino == inode;
}

// Opens the path `target` resolved, without following a link there, and
// only when it is still the file that was looked at.
int OpenTarget(const OutputTarget& target, int flags) {
  if (!target.Exists || target.Path.empty()) {
    errno = ENOENT;
    return -1;
  }
  const int fd = open(target.Path.c_str(), flags | O_NOFOLLOW | CommonFlags);
  if (fd < 0) {
    return -1;
  }
  struct stat info;
  if (fstat(fd, &info) != 0 || !SameFile(info, target.Device, target.Inode)) {
    close(fd);
    errno = ESTALE;
    return -1;
  }
  return fd;
}

bool OpenNew(const OutputTarget& target, OutputFile* file) {
  // O_EXCL: never an existing name, never through a symbolic link.
  file->Fd = open(target.Name.c_str(),
                  O_WRONLY | O_CREAT | O_EXCL | CommonFlags, 0666);
  file->Kind = OutputFileKind::New;
  file->Path = target.Name;
  return file->Fd >= 0;
}

// A device or a FIFO. Without a reader a FIFO would hold the reader here for
// good: it is opened without waiting, and written without blocking, the
// keyboard watched while it cannot take more.
bool OpenInPlace(const OutputTarget& target, bool append, OutputFile* file) {
  const int fd =
      OpenTarget(target, O_WRONLY | O_NONBLOCK | (append ? O_APPEND : 0));
  if (fd < 0) {
    return false;
  }
  file->Fd = fd;
  file->Kind = OutputFileKind::InPlace;
  file->Path = target.Path;
  IgnoreSignal(SIGPIPE, file->PipeSignal);
  return true;
}

// Reads the last bytes of an open regular file and, when a Ctrl-Z is among
// them, keeps it and what follows it in CutTail. The file itself is not cut:
// the text is written over the tail, and only a complete sending takes off
// what is left of it. Bytes past a file-size limit could not be written
// back, and are never touched so.
bool FindEndMark(OutputFile* file, off_t size) {
  std::size_t window = static_cast<std::size_t>(
      std::min<off_t>(size, static_cast<off_t>(EndMarkWindow)));
  std::string tail(window, '\0');
  off_t start = size - static_cast<off_t>(window);
  ssize_t got = pread(file->Fd, tail.data(), window, start);
  if (got != static_cast<ssize_t>(window)) {
    return got >= 0;  // Shorter than it said: nothing to cut.
  }
  std::size_t mark = tail.find(CtrlZ);
  if (mark == std::string::npos) {
    return true;
  }
  file->KeptSize = start + static_cast<off_t>(mark);
  file->CutTail = tail.substr(mark);
  return true;
}

bool OpenAppended(const OutputTarget& target, OutputFile* file) {
  // Read access is needed only to look for a Ctrl-Z; a file that may only
  // be written is appended to as it is.
  bool readable = true;
  int fd = OpenTarget(target, O_RDWR);
  if (fd < 0 && errno == EACCES) {
    readable = false;
    fd = OpenTarget(target, O_WRONLY);
  }
  if (fd < 0) {
    return false;
  }
  struct stat info;
  if (fstat(fd, &info) != 0) {
    close(fd);
    return false;
  }
  file->Fd = fd;
  file->Kind = OutputFileKind::Appended;
  file->Path = target.Path;
  file->KeptSize = info.st_size;
  // The text goes from the end, or from the Ctrl-Z on.
  if ((readable && !FindEndMark(file, info.st_size)) ||
      lseek(fd, file->KeptSize, SEEK_SET) != file->KeptSize) {
    close(fd);
    *file = {};
    return false;
  }
  return true;
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Whether the careful editors' rule lets a new file take the old one's
// place: one link, the user's own, in a directory the user may write.
bool MayReplace(const struct stat& old, const std::string& path) {
  return old.st_nlink == 1 && old.st_uid == geteuid() &&
         faccessat(AT_FDCWD, DirectoryOf(path).c_str(), W_OK, AT_EACCESS) == 0;
}

// A new file beside the old one, with its mode and group; the old file is
// not touched until the new one is complete. False, with nothing left, when
// that cannot be: the file is then written in place.
bool OpenReplacing(const OutputTarget& target, const struct stat& old,
                   OutputFile* file) {
  FileReplacement replacement;
  if (!BeginReplacement(target.Path, &replacement)) {
    return false;
  }
  const int fd = replacement.Fd;
  struct stat made;
  const bool kept = fstat(fd, &made) == 0 &&
                    (made.st_gid == old.st_gid ||
                     fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0) &&
                    fchmod(fd, old.st_mode & 07777) == 0;
  if (!kept) {
    AbandonReplacement(replacement);
    return false;
  }
  file->Fd = fd;
  file->Kind = OutputFileKind::Replacing;
  file->Path = target.Path;
  file->TempPath = replacement.TempPath;
  file->Device = old.st_dev;
  file->Inode = old.st_ino;
  return true;
}

// Copies what `from` holds from its start to `to`'s current place.
bool CopyContents(int from, int to) {
  std::string chunk(CopyChunk, '\0');
  off_t at = 0;
  for (;;) {
    const ssize_t got = pread(from, chunk.data(), chunk.size(), at);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      return false;
    }
    if (got == 0) {
      return true;
    }
    if (!WriteAll(to, std::string_view(chunk.data(),
                                       static_cast<std::size_t>(got)))) {
      return false;
    }
    at += got;
  }
}

std::string TemporaryDirectory() {
  const char* value = std::getenv("TMPDIR");
  return value != nullptr && value[0] != '\0' ? value : "/tmp";
}

// The old contents of `fd` kept aside: in memory when small, else in an
// unnamed file in TMPDIR that goes with its descriptor.
bool KeepOldContents(int fd, off_t size, OutputFile* file) {
  if (size <= OldContentsInMemory) {
    file->OldBytes.assign(static_cast<std::size_t>(size), '\0');
    const ssize_t got =
        pread(fd, file->OldBytes.data(), file->OldBytes.size(), 0);
    return got == static_cast<ssize_t>(size);
  }
  std::string name = TemporaryDirectory() + "/.quire-kept-XXXXXX";
  const int kept = mkostemp(name.data(), O_CLOEXEC);
  if (kept < 0) {
    return false;
  }
  unlink(name.c_str());
  file->OldFd = kept;
  return CopyContents(fd, kept);
}

// Written where it is, the old contents kept to put back on Esc or error.
bool OpenRewritten(const OutputTarget& target, OutputFile* file) {
  const int fd = OpenTarget(target, O_RDWR);
  if (fd < 0) {
    return false;
  }
  struct stat info;
  file->Fd = fd;
  file->Kind = OutputFileKind::Rewritten;
  file->Path = target.Path;
  FileSizeSignalHeld held;
  if (fstat(fd, &info) != 0 || !KeepOldContents(fd, info.st_size, file)) {
    close(fd);
    if (file->OldFd >= 0) {
      close(file->OldFd);
    }
    *file = {};
    return false;
  }
  file->KeptSize = info.st_size;
  return true;
}

bool OpenOverwritten(const OutputTarget& target, OutputFile* file) {
  struct stat old;
  if (lstat(target.Path.c_str(), &old) != 0 ||
      !SameFile(old, target.Device, target.Inode)) {
    return false;
  }
  if (MayReplace(old, target.Path) && OpenReplacing(target, old, file)) {
    // The new file takes the old one's place only when the old one may be
    // written itself, as overwriting it in place would need.
    if (faccessat(AT_FDCWD, target.Path.c_str(), W_OK, AT_EACCESS) == 0) {
      return true;
    }
    close(file->Fd);
    unlink(file->TempPath.c_str());
    *file = {};
    return false;
  }
  return OpenRewritten(target, file);
}

void CloseFile(OutputFile& file) {
  if (file.Fd >= 0) {
    close(file.Fd);
    file.Fd = -1;
  }
  if (file.OldFd >= 0) {
    close(file.OldFd);
    file.OldFd = -1;
  }
  RestoreSignal(file.PipeSignal);
}

// Puts the old contents of a rewritten file back.
void PutOldContentsBack(OutputFile& file) {
  if (lseek(file.Fd, 0, SEEK_SET) != 0) {
    return;
  }
  const bool written = file.OldFd >= 0 ? CopyContents(file.OldFd, file.Fd)
                                       : WriteAll(file.Fd, file.OldBytes);
  if (written) {
    (void)!ftruncate(file.Fd, file.KeptSize);
  }
}

// Puts the bytes from the Ctrl-Z on back where the text went over them, and
// the file at its old size. Past a file-size limit nothing could be written
// over, and nothing is written back: the part below the limit comes back.
void PutCutTailBack(OutputFile& file) {
  std::size_t at = 0;
  while (at < file.CutTail.size()) {
    const ssize_t put =
        pwrite(file.Fd, file.CutTail.data() + at, file.CutTail.size() - at,
               file.KeptSize + static_cast<off_t>(at));
    if (put < 0 && errno == EINTR) {
      continue;
    }
    if (put <= 0) {
      break;
    }
    at += static_cast<std::size_t>(put);
  }
  (void)!ftruncate(file.Fd,
                   file.KeptSize + static_cast<off_t>(file.CutTail.size()));
}

bool IsRegularKind(OutputFileKind kind) {
  return kind != OutputFileKind::InPlace;
}

}  // namespace

bool OutputNameExists(const std::string& name) {
  struct stat info;
  return lstat(name.c_str(), &info) == 0;
}

std::string ExpandHome(const std::string& name) {
  if (name != "~" && !name.starts_with("~/")) {
    return name;
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') {
    return name;
  }
  return std::string(home) + name.substr(1);
}

OutputTarget FindOutputTarget(const std::string& name) {
  OutputTarget target;
  target.Name = name;
  struct stat link;
  if (lstat(name.c_str(), &link) != 0) {
    return target;
  }
  target.Exists = true;
  struct stat info;
  if (stat(name.c_str(), &info) != 0) {
    target.Dangling = S_ISLNK(link.st_mode);
    return target;
  }
  char* resolved = realpath(name.c_str(), nullptr);
  if (resolved == nullptr) {
    target.Dangling = S_ISLNK(link.st_mode);
    return target;
  }
  target.Path = resolved;
  free(resolved);
  target.Device = info.st_dev;
  target.Inode = info.st_ino;
  target.Directory = S_ISDIR(info.st_mode);
  return target;
}

bool OpenOutputFile(const OutputTarget& target, OutputMode mode,
                    OutputFile* file) {
  *file = {};
  file->Output.Bytes.reserve(OutputBufferSize);
  if (!target.Exists) {
    return OpenNew(target, file);
  }
  if (mode == OutputMode::Create || target.Dangling || target.Path.empty()) {
    errno = EEXIST;
    return false;
  }
  struct stat info;
  if (stat(target.Path.c_str(), &info) != 0) {
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    return OpenInPlace(target, mode == OutputMode::Append, file);
  }
  return mode == OutputMode::Append ? OpenAppended(target, file)
                                    : OpenOverwritten(target, file);
}

bool OpenOutputFile(const std::string& name, OutputMode mode,
                    OutputFile* file) {
  return OpenOutputFile(FindOutputTarget(name), mode, file);
}

bool WriteOutputFile(OutputFile& file, std::string_view bytes) {
  return WriteWatchedBuffered(file.Fd, file.Output, OutputBufferSize, bytes);
}

bool FinishOutputFile(OutputFile& file) {
  if (file.Settled) {
    return false;
  }
  bool written = FlushWatched(file.Fd, file.Output);
  if (written &&
      (file.Kind == OutputFileKind::Rewritten ||
       (file.Kind == OutputFileKind::Appended && !file.CutTail.empty()))) {
    // Written from the start, or over a Ctrl-Z tail: the old text beyond
    // the new one goes.
    const off_t end = lseek(file.Fd, 0, SEEK_CUR);
    FileSizeSignalHeld held;
    written = end >= 0 && ftruncate(file.Fd, end) == 0;
  }
  if (written && file.Kind == OutputFileKind::Replacing) {
    // The old file must still be the one asked about.
    struct stat now;
    written = lstat(file.Path.c_str(), &now) == 0 &&
              SameFile(now, file.Device, file.Inode);
    FileReplacement replacement = {
        .Path = file.Path, .TempPath = file.TempPath, .Fd = file.Fd};
    file.Fd = -1;
    CloseFile(file);
    file.Settled = true;
    if (!written || !SyncReplacement(replacement)) {
      AbandonReplacement(replacement);
      return false;
    }
    return CommitReplacement(replacement);
  }
  // On the disk, so that an error shows now, while the old state can still
  // be put back.
  if (written && IsRegularKind(file.Kind)) {
    written = fsync(file.Fd) == 0;
  }
  if (!written) {
    AbandonOutputFile(file);
    return false;
  }
  const bool closed = close(file.Fd) == 0;
  file.Fd = -1;
  CloseFile(file);
  file.Settled = true;
  if (!closed && file.Kind == OutputFileKind::New) {
    unlink(file.Path.c_str());
  }
  return closed;
}

void CancelOutputFile(OutputFile& file) {
  if (file.Settled) {
    return;
  }
  file.Settled = true;
  file.Output.Bytes.clear();
  FileSizeSignalHeld held;
  switch (file.Kind) {
    case OutputFileKind::New:
      CloseFile(file);
      unlink(file.Path.c_str());
      break;
    case OutputFileKind::Appended:
      if (file.Fd >= 0) {
        PutCutTailBack(file);
      }
      CloseFile(file);
      break;
    case OutputFileKind::Replacing:
      CloseFile(file);
      unlink(file.TempPath.c_str());
      break;
    case OutputFileKind::Rewritten:
      if (file.Fd >= 0) {
        PutOldContentsBack(file);
      }
      CloseFile(file);
      break;
    case OutputFileKind::InPlace:
      CloseFile(file);
      break;
  }
}

void AbandonOutputFile(OutputFile& file) {
  CancelOutputFile(file);
}

}  // namespace quire
