#include "platform/output_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/files.h"

namespace quire {
namespace {

constexpr char CtrlZ = 26;
constexpr int CommonFlags = O_NOCTTY | O_CLOEXEC;

bool OpenNew(const std::string& name, OutputFile* file) {
  file->Fd =
      open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | CommonFlags, 0666);
  file->Kind = OutputFileKind::New;
  file->Path = name;
  return file->Fd >= 0;
}

// A device or a FIFO. Without a reader a FIFO would hold the reader here for
// good: it is opened without waiting, then written as any file.
bool OpenInPlace(const std::string& name, bool append, OutputFile* file) {
  int fd = open(name.c_str(),
                O_WRONLY | O_NONBLOCK | (append ? O_APPEND : 0) | CommonFlags);
  if (fd < 0) {
    return false;
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
    close(fd);
    return false;
  }
  file->Fd = fd;
  file->Kind = OutputFileKind::InPlace;
  file->Path = name;
  IgnoreBrokenPipe(file->PipeSignal);
  return true;
}

// Reads the last bytes of an open regular file and, when a Ctrl-Z is among
// them, keeps what follows it in CutTail and cuts the file there.
bool CutAtEndMark(OutputFile* file, off_t size) {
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
  return ftruncate(file->Fd, file->KeptSize) == 0;
}

bool OpenAppended(const std::string& name, OutputFile* file) {
  // Read access is needed only to look for a Ctrl-Z; a file that may only
  // be written is appended to as it is.
  bool readable = true;
  int fd = open(name.c_str(), O_RDWR | O_APPEND | CommonFlags);
  if (fd < 0 && errno == EACCES) {
    readable = false;
    fd = open(name.c_str(), O_WRONLY | O_APPEND | CommonFlags);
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
  file->Path = name;
  file->KeptSize = info.st_size;
  if (readable && !CutAtEndMark(file, info.st_size)) {
    // Not cut after all: nothing of the file has changed.
    file->CutTail.clear();
    close(fd);
    file->Fd = -1;
    return false;
  }
  return true;
}

// A new file beside the one the name leads to, with its permissions; the
// old file is not touched until the new one is complete.
bool OpenReplacing(const std::string& name, const struct stat& old,
                   OutputFile* file) {
  char* resolved = realpath(name.c_str(), nullptr);
  if (resolved == nullptr) {
    return false;
  }
  std::string target = resolved;
  free(resolved);
  // Replacing goes through the folder; the file itself must let itself be
  // written, as overwriting it in place would.
  if (access(target.c_str(), W_OK) != 0) {
    return false;
  }
  std::size_t slash = target.rfind('/');
  std::string temp = target.substr(0, slash + 1) + "." +
                     target.substr(slash + 1) + ".quire-XXXXXX";
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  // The owner can be kept only by its owner or root; the mode always.
  (void)!fchown(fd, old.st_uid, old.st_gid);
  if (fchmod(fd, old.st_mode & 07777) != 0) {
    close(fd);
    unlink(temp.c_str());
    return false;
  }
  file->Fd = fd;
  file->Kind = OutputFileKind::Replacing;
  file->Path = target;
  file->TempPath = temp;
  return true;
}

void CloseFile(OutputFile& file) {
  if (file.Fd >= 0) {
    close(file.Fd);
    file.Fd = -1;
  }
  RestoreBrokenPipe(file.PipeSignal);
}

}  // namespace

bool OutputNameExists(const std::string& name) {
  struct stat info;
  return lstat(name.c_str(), &info) == 0;
}

bool OpenOutputFile(const std::string& name, OutputMode mode,
                    OutputFile* file) {
  *file = {};
  file->Buffer.reserve(OutputBufferSize);
  struct stat info;
  if (stat(name.c_str(), &info) != 0) {
    return errno == ENOENT && OpenNew(name, file);
  }
  if (mode == OutputMode::Create) {
    errno = EEXIST;
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    return OpenInPlace(name, mode == OutputMode::Append, file);
  }
  return mode == OutputMode::Append ? OpenAppended(name, file)
                                    : OpenReplacing(name, info, file);
}

bool WriteOutputFile(OutputFile& file, std::string_view bytes) {
  return WriteBuffered(file.Fd, file.Buffer, OutputBufferSize, bytes,
                       file.WriteFailed);
}

bool FinishOutputFile(OutputFile& file) {
  bool written = FlushBuffered(file.Fd, file.Buffer, file.WriteFailed);
  if (written && file.Kind == OutputFileKind::Replacing) {
    // On the disk before it takes the old file's name.
    written = fsync(file.Fd) == 0;
  }
  if (file.Fd >= 0 && close(file.Fd) != 0) {
    written = false;
  }
  file.Fd = -1;
  RestoreBrokenPipe(file.PipeSignal);
  if (written && file.Kind == OutputFileKind::Replacing) {
    written = rename(file.TempPath.c_str(), file.Path.c_str()) == 0;
  }
  if (!written) {
    AbandonOutputFile(file);
  }
  return written;
}

void CancelOutputFile(OutputFile& file) {
  file.Buffer.clear();
  switch (file.Kind) {
    case OutputFileKind::New:
      CloseFile(file);
      unlink(file.Path.c_str());
      break;
    case OutputFileKind::Appended:
      // Appending writes at the end, which is then where the cut was.
      if (ftruncate(file.Fd, file.KeptSize) == 0) {
        WriteAll(file.Fd, file.CutTail);
      }
      CloseFile(file);
      break;
    case OutputFileKind::Replacing:
      CloseFile(file);
      unlink(file.TempPath.c_str());
      break;
    case OutputFileKind::InPlace:
      CloseFile(file);
      break;
  }
}

void AbandonOutputFile(OutputFile& file) {
  file.Buffer.clear();
  CloseFile(file);
  if (file.Kind == OutputFileKind::Replacing && !file.TempPath.empty()) {
    unlink(file.TempPath.c_str());
    file.TempPath.clear();
  }
}

}  // namespace quire
