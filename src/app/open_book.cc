#include "app/open_book.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <span>
#include <utility>

#include "document/book_file.h"
#include "document/book_loading.h"
#include "document/code_page_437.h"
#include "platform/input_file.h"

namespace quire {
namespace {

// `path` opened as FileBytes, or FileUnreadable in `check`.
bool OpenReaderFile(const std::string& path, FileBytes* bytes,
                    PayloadCheck* check) {
  auto file = std::shared_ptr<InputFile>(new InputFile, [](InputFile* f) {
    CloseInputFile(f);
    delete f;
  });
  if (!OpenToRead(path, file.get())) {
    *check = {.FileUnreadable = true,
              .Problem = path + ": " + std::strerror(errno)};
    return false;
  }
  *bytes = {.Size = file->Size,
            .ReadAt = [file](uint64_t offset, std::span<uint8_t> out) {
              return ReadInputFileAt(*file, offset, out);
            }};
  return true;
}

}  // namespace

PayloadCheck LoadBookFromFile(const std::string& path) {
  FileBytes bytes;
  PayloadCheck check;
  if (!OpenReaderFile(path, &bytes, &check)) {
    return check;
  }
  return LoadReaderBook(std::move(bytes), path);
}

PayloadCheck LoadBookFromFile(const std::string& path,
                              std::span<const uint8_t> builtin) {
  FileBytes bytes;
  PayloadCheck check;
  if (!OpenReaderFile(path, &bytes, &check)) {
    return check;
  }
  return LoadReaderBook(std::move(bytes), path, builtin);
}

PayloadCheck OpenBookFile(const std::string& name) {
  const auto refuse = [&name](const std::string& problem) {
    return PayloadCheck{
        .Problem = WithControlsShownAsQuestionMarks(name + " " + problem)};
  };
  InputFile file;
  const InputFileOpening opening = OpenInputFile(name, &file);
  if (!opening.Opened) {
    return refuse(opening.Problem.starts_with("is ")
                      ? opening.Problem + ", not a Quire book"
                      : opening.Problem);
  }
  BookInFile found = FindBookInFile(
      {.Size = file.Size,
       .ReadAt = [&file](uint64_t offset, std::span<uint8_t> out) {
         return ReadInputFileAt(file, offset, out);
       }});
  CloseInputFile(&file);
  if (found.Form == BookFileForm::None) {
    return refuse(found.Problem);
  }
  PayloadCheck check = InstallBook(std::move(found.Book));
  if (!check.PayloadValid) {
    return refuse("is a damaged book: " + check.Problem);
  }
  return check;
}

bool NameExists(const std::string& name) {
  struct stat info;
  return lstat(name.c_str(), &info) == 0;
}

}  // namespace quire
