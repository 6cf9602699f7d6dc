// Files in the browser: a text file the reader sends is handed to the
// browser as a download, and the state files live in the page's local
// storage. The page keeps no files of its own, so no name is ever taken:
// where a download goes, and under what name, the browser decides.

#include <string>
#include <string_view>

#include "platform/output_file.h"
#include "platform/state_file.h"
#include "platform/web/page.h"

namespace quire {
namespace {

// The name the browser is offered: the last part of the path typed.
std::string_view DownloadName(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool OutputNameExists(const std::string& /*name*/) {
  return false;
}

// The browser has no home directory: the name goes as typed.
std::string ExpandHome(const std::string& name) {
  return name;
}

// No name exists in the page, so there is nothing to ask about.
OutputTarget FindOutputTarget(const std::string& name) {
  return {.Name = name};
}

bool OpenOutputFile(const OutputTarget& target, OutputMode /*mode*/,
                    OutputFile* file) {
  *file = {};
  // A name that ends in a directory leaves the browser nothing to call the
  // file.
  if (DownloadName(target.Name).empty()) {
    return false;
  }
  file->Path = target.Name;
  return true;
}

bool OpenOutputFile(const std::string& name, OutputMode mode,
                    OutputFile* file) {
  return OpenOutputFile(FindOutputTarget(name), mode, file);
}

bool WriteOutputFile(OutputFile& file, std::string_view bytes) {
  file.Output.Bytes.append(bytes);
  return true;
}

bool FinishOutputFile(OutputFile& file) {
  PageDownload(DownloadName(file.Path), file.Output.Bytes);
  file.Output.Bytes.clear();
  return true;
}

void CancelOutputFile(OutputFile& file) {
  file.Output.Bytes.clear();
}

void AbandonOutputFile(OutputFile& file) {
  file.Output.Bytes.clear();
}

std::string StateDirectory() {
  return "quire";
}

bool ReadStateFile(const std::string& directory, std::string_view name,
                   std::string* contents) {
  const std::string key = directory + "/" + std::string(name);
  return PageStorageGet(key, contents) && contents->size() <= MaxStateFileSize;
}

bool WriteStateFile(const std::string& directory, std::string_view name,
                    std::string_view contents) {
  return PageStorageSet(directory + "/" + std::string(name), contents);
}

}  // namespace quire
