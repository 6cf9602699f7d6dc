// What a test's code asked of the disk: each fsync (by the path of what was
// synced) and each rename, in order. A test program linked with
// quire_disk_log has every fsync and rename of the code under test go
// through here on its way to the system (the linker's --wrap), so that a
// test can tell whether a replaced file would survive a power cut, which no
// test can cause.

#ifndef QUIRE_TESTS_SUPPORT_DISK_LOG_H_
#define QUIRE_TESTS_SUPPORT_DISK_LOG_H_

#include <string>
#include <vector>

namespace quire {

// "fsync PATH" and "rename FROM TO", every path with its directories
// resolved.
std::vector<std::string> DiskLog();
void ClearDiskLog();

// Whether the log shows `path` replaced durably: a file synced, then renamed
// to `path`, then the directory of `path` synced. Empty when it does; else
// what is missing, with the log.
std::string CheckDurablyReplaced(const std::string& path);

}  // namespace quire

#endif  // QUIRE_TESTS_SUPPORT_DISK_LOG_H_
