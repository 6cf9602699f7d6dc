#include "app/open_book.h"

#include <sys/stat.h>

#include <span>

#include "document/book_file.h"
#include "document/book_loading.h"
#include "document/code_page_437.h"
#include "platform/input_file.h"

namespace quire {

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
