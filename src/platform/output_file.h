// The file a sending of text writes, all or nothing: after Esc or a failed
// write (a full disk, the file-size limit) a new file is deleted again, an
// appended file is put back exactly as it was, an overwritten file is the
// old file. The file written is the one the name led to when it was looked
// at, before the file-exists question; a symbolic link that leads nowhere is
// never followed to create its target; a name that is not a regular file (a
// device, a FIFO) is written where it is and never replaced by a file.

#ifndef QUIRE_PLATFORM_OUTPUT_FILE_H_
#define QUIRE_PLATFORM_OUTPUT_FILE_H_

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/watched_output.h"

namespace quire {

// Bytes gathered before they are written: at most one write per this many.
constexpr std::size_t OutputBufferSize = 1024;

// The bytes of the end of an appended file in which a Ctrl-Z (26) marks the
// end of its text.
constexpr std::size_t EndMarkWindow = 128;

// An overwritten file that is written in place keeps its old contents to put
// back: in memory up to this size, beyond it in a file in TMPDIR.
constexpr off_t OldContentsInMemory = 1 << 20;

enum class OutputMode { Create, Append, Overwrite };

enum class OutputFileKind {
  New,        // Made by this sending.
  Appended,   // An existing regular file, written at its end.
  Replacing,  // A new file beside an existing regular file, renamed over it.
  Rewritten,  // An existing regular file written in place, its old
              // contents kept aside.
  InPlace,    // Not a regular file: written where it is.
};

// What a name led to when it was looked at.
struct OutputTarget {
  std::string Name = {};   // As given.
  bool Exists = false;     // Something goes by the name.
  bool Dangling = false;   // A symbolic link that leads to nothing.
  bool Directory = false;  // Leads to a directory, which is no file.
  std::string Path = {};   // Exists: the real path, every link resolved.
  dev_t Device = 0;        // Exists: the file it leads to.
  ino_t Inode = 0;
};

struct OutputFile {
  OutputFileKind Kind = OutputFileKind::New;
  int Fd = -1;
  std::string Path = {};  // The file written; for Replacing, the one replaced.
  std::string TempPath = {};  // Replacing: the new file beside Path.
  dev_t Device = 0;           // Replacing: the file Path must still be.
  ino_t Inode = 0;
  off_t KeptSize = 0;         // Appended: where this sending's text starts;
                              // Rewritten: the old size.
  std::string CutTail = {};   // Appended: the bytes from a Ctrl-Z on, which
                              // the text is written over.
  std::string OldBytes = {};  // Rewritten: the old contents, when small.
  int OldFd = -1;             // Rewritten: a copy of them in TMPDIR.
  WatchedBuffer Output = {};
  SavedSignal PipeSignal = {};  // InPlace: a FIFO's reader may go.
  bool Settled = false;         // Finished or cancelled: nothing more to do.

  bool WriteFailed() const { return Output.Failed; }
  bool Cancelled() const { return Output.Cancelled; }
};

// Whether anything goes by `name` (a symbolic link that leads nowhere too).
bool OutputNameExists(const std::string& name);

// A typed file name as the system takes it: a leading "~/", or "~" alone,
// stands for $HOME (when set), as in the shell; nothing else is expanded.
std::string ExpandHome(const std::string& name);

// Looks at what `name` leads to, once: the file that OpenOutputFile then
// opens. Neither a dangling link nor a directory can be written.
OutputTarget FindOutputTarget(const std::string& name);

// Opens the file `target` found. Create: a new file, never one that exists
// (nor through a symbolic link). Append: the existing regular file from its
// end, or from the first Ctrl-Z among its last 128 bytes when it can be
// read (what is left after the text goes once it is complete). Overwrite: a
// regular file is replaced by a new file with its permissions, renamed into
// place, when it has one link, belongs to the user and its directory may be
// written; otherwise it is written in place, its old contents kept to put back.
// A name that is not a regular file is opened where it is, without waiting (a
// FIFO without a reader fails). A name that leads elsewhere than when it was
// looked at, or to nothing, is not opened. Returns false, with nothing changed,
// when it cannot.
bool OpenOutputFile(const OutputTarget& target, OutputMode mode,
                    OutputFile* file);
// The same for a name looked at now.
bool OpenOutputFile(const std::string& name, OutputMode mode, OutputFile* file);

// Adds `bytes`, writing each time OutputBufferSize are gathered; a device or
// FIFO that cannot take more is waited for with the keyboard watched (Esc
// cancels). False once any write has failed or was cancelled; nothing more
// is written then.
bool WriteOutputFile(OutputFile& file, std::string_view bytes);

// The sending is complete: writes what is gathered, closes, and renames a
// replacing file over the old one. False when a write, the close or the
// rename failed; the file is then left as CancelOutputFile leaves it.
bool FinishOutputFile(OutputFile& file);

// The reader cancelled: a new file is deleted, an appended file is put back
// exactly as it was (with what a Ctrl-Z cut), a replacing file is removed
// and the old one left untouched, a rewritten file gets its old contents
// back.
void CancelOutputFile(OutputFile& file);

// A write failed: the same as a cancel, so that nothing is half written.
void AbandonOutputFile(OutputFile& file);

}  // namespace quire

#endif  // QUIRE_PLATFORM_OUTPUT_FILE_H_
