// Sending the output range to a text file: the file name and the
// append-or-overwrite answer, both remembered for the run, and the sending
// itself, which the reader may stop with Esc after any line.

#ifndef QUIRE_OUTPUT_TEXT_FILE_H_
#define QUIRE_OUTPUT_TEXT_FILE_H_

#include <string>

namespace quire {

struct FileOutputSettings {
  std::string FileName = {};  // The last name accepted; the next default.
  char AppendDefault = 'A';   // 'A' or 'O': the file-exists default.
};

extern FileOutputSettings FileOutput;

// Back to the start values, for tests.
void ResetFileOutputState();

// Whether files may be written: not when QUIRE_SECURE is "1".
bool FileOutputAllowed();

// The T command: the range, the file name (as typed, relative to the current
// directory), the file-exists question, then the lines of the range as a
// text file after two empty lines. Nothing the reader cancels loses data,
// and a write error says "File write error". With file output not allowed
// it does nothing at all.
void SendToFile();

}  // namespace quire

#endif  // QUIRE_OUTPUT_TEXT_FILE_H_
