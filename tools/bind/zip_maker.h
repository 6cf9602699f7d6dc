// A zip archive made in memory from named files, for tests and fuzzers of
// the EPUB reader.

#ifndef QUIRE_TOOLS_BIND_ZIP_MAKER_H_
#define QUIRE_TOOLS_BIND_ZIP_MAKER_H_

#include <zip.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace quire {

// The archive of `files` (name, contents), each stored deflated; "" when
// libzip cannot make it.
inline std::string MakeZip(
    const std::vector<std::pair<std::string, std::string>>& files) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_error_fini(&error);
  if (buffer == nullptr) {
    return {};
  }
  zip_source_keep(buffer);
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, nullptr);
  if (archive == nullptr) {
    zip_source_free(buffer);
    return {};
  }
  for (const auto& [name, contents] : files) {
    zip_source_t* file =
        zip_source_buffer(archive, contents.data(), contents.size(), 0);
    if (file == nullptr ||
        zip_file_add(archive, name.c_str(), file, ZIP_FL_OVERWRITE) < 0) {
      zip_source_free(file);
    }
  }
  std::string out;
  if (zip_close(archive) != 0) {
    zip_discard(archive);
  } else if (zip_source_open(buffer) == 0) {
    char chunk[4096];
    zip_int64_t got = 0;
    while ((got = zip_source_read(buffer, chunk, sizeof chunk)) > 0) {
      out.append(chunk, static_cast<std::size_t>(got));
    }
    zip_source_close(buffer);
  }
  zip_source_free(buffer);
  return out;
}

}  // namespace quire

#endif  // QUIRE_TOOLS_BIND_ZIP_MAKER_H_
