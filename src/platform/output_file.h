// The file a sending of text writes, written so that nothing the reader
// cancels loses data: a new file is deleted again, an appended file is put
// back as it was, an overwritten regular file is only replaced once the new
// text is complete, and a name that is not a regular file (a device, a FIFO)
// is written where it is and never replaced by a file.

#ifndef QUIRE_PLATFORM_OUTPUT_FILE_H_
#define QUIRE_PLATFORM_OUTPUT_FILE_H_

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace quire {

// Bytes gathered before they are written: at most one write per this many.
constexpr std::size_t OutputBufferSize = 1024;

// The bytes of the end of an appended file in which a Ctrl-Z (26) marks the
// end of its text.
constexpr std::size_t EndMarkWindow = 128;

enum class OutputMode { Create, Append, Overwrite };

enum class OutputFileKind {
  New,        // Made by this sending.
  Appended,   // An existing regular file, written at its end.
  Replacing,  // A new file beside an existing regular file.
  InPlace,    // Not a regular file: written where it is.
};

struct OutputFile {
  OutputFileKind Kind = OutputFileKind::New;
  int Fd = -1;
  std::string Path = {};  // The file written; for Replacing, the one replaced.
  std::string TempPath = {};  // Replacing: the new file beside Path.
  off_t KeptSize = 0;         // Appended: where this sending's text starts.
  std::string CutTail = {};   // Appended: what was cut at a Ctrl-Z.
  std::string Buffer = {};
  bool WriteFailed = false;
  SavedPipeSignal PipeSignal = {};  // InPlace: a FIFO's reader may go.
};

// Whether anything goes by `name` (a symbolic link that leads nowhere too).
bool OutputNameExists(const std::string& name);

// Opens `name` as typed (relative to the current directory, no expansion).
// Create: a new file, never one that exists. Append: an existing regular
// file from its end, first cut at the first Ctrl-Z among its last 128 bytes
// when it can be read; a missing one is created. Overwrite: a regular file
// (a symbolic link is followed) gets a new file beside it with its
// permissions. A name that is not a regular file is opened where it is; a
// FIFO without a reader fails rather than waiting. Returns false, with
// nothing changed, when it cannot.
bool OpenOutputFile(const std::string& name, OutputMode mode, OutputFile* file);

// Adds `bytes`, writing each time OutputBufferSize are gathered. False once
// any write has failed; nothing more is written then.
bool WriteOutputFile(OutputFile& file, std::string_view bytes);

// The sending is complete: writes what is gathered, closes, and renames a
// replacing file over the old one. False when a write, the close or the
// rename failed; the file is then left as AbandonOutputFile leaves it.
bool FinishOutputFile(OutputFile& file);

// The reader cancelled: a new file is deleted, an appended file is put back
// exactly as it was (with what a Ctrl-Z cut), a replacing file is removed
// and the old one left untouched.
void CancelOutputFile(OutputFile& file);

// A write failed: a new or appended file keeps what was written; a replacing
// file is removed and the old one left untouched.
void AbandonOutputFile(OutputFile& file);

}  // namespace quire

#endif  // QUIRE_PLATFORM_OUTPUT_FILE_H_
