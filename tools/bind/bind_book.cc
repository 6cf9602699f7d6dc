#include "tools/bind/bind_book.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "document/book_payload.h"
#include "document/line_decoding.h"
#include "document/packed_book.h"
#include "platform/files.h"
#include "platform/replaced_file.h"

namespace quire {
namespace {

constexpr std::size_t MaxRunCount = 255;
constexpr std::size_t ScreenColumns = 80;

// One unit of a run: the byte itself, or the escape for the two bytes that
// cannot stand raw (a NUL would begin an escape, a carriage return would
// end the line).
void AppendUnit(uint8_t byte, std::string& out) {
  if (byte == NulByte) {
    out += std::string("\0\0", 2) + static_cast<char>(EscapeDigitNul);
  } else if (byte == CarriageReturn) {
    out +=
        std::string("\0\0", 2) + static_cast<char>(EscapeDigitCarriageReturn);
  } else {
    out += static_cast<char>(byte);
  }
}

// The runs of an attribute-coded line: the NUL form when `attrs` is empty,
// else the ESC form.
std::string EncodeRuns(std::string_view chars, std::string_view attrs) {
  const bool esc = !attrs.empty();
  std::string out(1, static_cast<char>(esc ? EscByte : NulByte));
  for (std::size_t i = 0; i < chars.size();) {
    std::size_t j = i + 1;
    while (j < chars.size() && j - i < MaxRunCount && chars[j] == chars[i] &&
           (!esc || attrs[j] == attrs[i])) {
      ++j;
    }
    if (esc) {
      AppendUnit(static_cast<uint8_t>(attrs[i]), out);
    }
    AppendUnit(static_cast<uint8_t>(chars[i]), out);
    AppendUnit(static_cast<uint8_t>(j - i), out);
    i = j;
  }
  return out;
}

// Bytes at the start of a line that the reader looks for as stored: the
// screen-only mark, and a program tag up to its closing bracket.
std::size_t RawPrefixLength(std::string_view text) {
  if (text.starts_with(ScreenOnlyPrefix)) {
    return 3;
  }
  if (text.starts_with(ProgramTagPrefix)) {
    const std::size_t close = text.find(']');
    return close == std::string_view::npos ? text.size() : close + 1;
  }
  return 0;
}

// Characters a fragment may hold: printable, below the fragment codes, and
// not the page-break marker, which the reader must see as itself.
bool Coverable(uint8_t byte, uint8_t marker) {
  return byte >= 32 && byte < FirstFragmentCode &&
         !(marker != 0 && byte == marker);
}

bool NeedsLiteral(std::string_view text) {
  if (!text.empty() && static_cast<uint8_t>(text[0]) == LiteralMarker) {
    return true;
  }
  for (char c : text) {
    if (IsFragmentCode(static_cast<uint8_t>(c))) {
      return true;
    }
  }
  return false;
}

// Eight blanks become one TAB; nothing else changes.
std::string WithTabs(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (EightBlanksAt(text, i)) {
      out += static_cast<char>(Tab);
      i += TabWidth;
    } else {
      out += text[i++];
    }
  }
  return out;
}

// Runs of characters that fragments may cover, after the raw prefix.
template <typename Visit>
void ForEachPart(std::string_view text, uint8_t marker, Visit visit) {
  for (std::size_t i = RawPrefixLength(text); i < text.size();) {
    std::size_t j = i;
    const bool coverable = Coverable(static_cast<uint8_t>(text[i]), marker);
    while (j < text.size() &&
           Coverable(static_cast<uint8_t>(text[j]), marker) == coverable) {
      ++j;
    }
    visit(text.substr(i, j - i), coverable);
    i = j;
  }
}

std::string EncodeText(std::string_view text, const FragmentEncoder* encoder,
                       uint8_t marker) {
  if (encoder != nullptr && NeedsLiteral(text)) {
    const std::size_t prefix = RawPrefixLength(text);
    return static_cast<char>(LiteralMarker) +
           std::string(text.substr(0, prefix)) + WithTabs(text.substr(prefix));
  }
  std::string out(text.substr(0, RawPrefixLength(text)));
  ForEachPart(text, marker, [&](std::string_view part, bool coverable) {
    if (!coverable) {
      out += WithTabs(part);
    } else if (encoder != nullptr) {
      out += encoder->Encode(part);
    } else {
      out += WithTabs(part);
    }
  });
  return out;
}

// Whether the NUL form shows and decodes `text` exactly as an ordinary
// line would: no margin to lose, nothing the reader acts on, no control
// characters that decoding would blank, and no continuation mark to lose.
bool RunsCanReplace(std::string_view text, uint8_t margin, uint8_t marker) {
  if (margin != 0 || text.size() > ScreenColumns || RawPrefixLength(text) > 0) {
    return false;
  }
  for (char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte < 32 || (marker != 0 && byte == marker)) {
      return false;
    }
  }
  return true;
}

template <std::size_t N>
void SetString(ShortString<N>& slot, const std::string& text) {
  slot.Length = static_cast<uint8_t>(text.size());
  std::memcpy(slot.Chars, text.data(), text.size());
}

void CollectSegments(const std::vector<BookLine>& lines, uint8_t margin,
                     uint8_t marker, std::vector<Segment>* segments) {
  for (const BookLine& line : lines) {
    const bool ordinary = line.Kind == LineKind::Text ||
                          (line.Kind == LineKind::Runs &&
                           RunsCanReplace(line.Chars, margin, marker));
    if (!ordinary || NeedsLiteral(line.Chars)) {
      continue;
    }
    ForEachPart(line.Chars, marker, [&](std::string_view part, bool coverable) {
      if (coverable && part.size() >= MinFragmentLength) {
        segments->push_back({std::string(part), 1});
      }
    });
  }
}

}  // namespace

std::string EncodeLine(const BookLine& line, const FragmentEncoder* encoder,
                       uint8_t leftMargin, uint8_t pageBreakMarker) {
  if (line.Kind == LineKind::ColourRuns) {
    return EncodeRuns(line.Chars, line.Attrs);
  }
  // A line in the text colour that an ordinary line shows the same way is
  // stored as whichever is smaller, so that how the author wrote it does not
  // change the book.
  if (line.Kind == LineKind::Runs &&
      !RunsCanReplace(line.Chars, leftMargin, pageBreakMarker)) {
    return EncodeRuns(line.Chars, {});
  }
  std::string plain = EncodeText(line.Chars, encoder, pageBreakMarker);
  if (RunsCanReplace(line.Chars, leftMargin, pageBreakMarker)) {
    std::string runs = EncodeRuns(line.Chars, {});
    if (runs.size() < plain.size()) {
      return runs;
    }
  }
  return plain;
}

std::unique_ptr<BoundBook> BindManuscript(const Manuscript& manuscript,
                                          std::string* error,
                                          const BindOptions& options) {
  auto book = std::make_unique<BoundBook>();
  std::vector<uint8_t> payload;
  if (!BindManuscriptInto(manuscript, book.get(), &payload, error, options)) {
    return nullptr;
  }
  return book;
}

bool BindManuscriptInto(const Manuscript& manuscript, BoundBook* book,
                        std::vector<uint8_t>* payload, std::string* error,
                        const BindOptions& options) {
  const BookSettings& s = manuscript.Settings;
  const std::size_t lineCount = manuscript.Lines.size();
  const std::size_t pictureCount = manuscript.PictureLines.size();
  if (lineCount == 0) {
    *error = "the manuscript has no text lines";
    return false;
  }
  if (pictureCount > MaxPictureLines) {
    *error = "the picture has " + Grouped(pictureCount) + " lines; at most " +
             Grouped(MaxPictureLines) + " fit";
    return false;
  }
  if (lineCount + pictureCount > MaxLines) {
    *error = "the book has " + Grouped(lineCount + pictureCount) +
             " lines (picture included); at most " + Grouped(MaxLines) +
             " fit: cut " + Grouped(lineCount + pictureCount - MaxLines);
    return false;
  }

  book->StoredBytes = 0;
  book->RawBytes = 0;
  std::unique_ptr<FragmentEncoder> encoder;
  FragmentList fragments;
  if (s.Compressed) {
    std::vector<Segment> segments;
    CollectSegments(manuscript.Lines, s.LeftMargin, s.PageBreakMarker,
                    &segments);
    CollectSegments(manuscript.PictureLines, s.LeftMargin, s.PageBreakMarker,
                    &segments);
    fragments = ChooseFragments(segments, options.Choice);
    encoder = std::make_unique<FragmentEncoder>(fragments);
  }

  std::vector<std::string> stored;
  stored.reserve(lineCount + pictureCount);
  std::size_t total = 0;
  int fullAt = 0;  // The source line of the first line past the store.
  for (const auto* lines : {&manuscript.Lines, &manuscript.PictureLines}) {
    for (const BookLine& line : *lines) {
      stored.push_back(
          EncodeLine(line, encoder.get(), s.LeftMargin, s.PageBreakMarker));
      total += stored.back().size() + 1;
      book->RawBytes += line.Chars.size() + 1;
      if (total > TextStoreSize && fullAt == 0) {
        fullAt = line.SourceLine;
      }
    }
  }
  if (total > TextStoreSize) {
    *error = "the text needs " + Grouped(total) + " bytes and the book holds " +
             Grouped(TextStoreSize) +
             (s.Compressed ? " even when compressed: cut about "
                           : ": turn compression on, or cut about ") +
             Grouped(total - TextStoreSize) +
             " bytes (the first line that does not fit comes from line " +
             Grouped(static_cast<std::size_t>(fullAt)) + ")";
    return false;
  }

  std::memset(static_cast<void*>(&book->Header), FillerByte,
              sizeof book->Header);
  DocumentHeader& h = book->Header;
  h.LeftMargin = s.LeftMargin;
  h.StartScheme = s.StartScheme;
  std::memcpy(h.CustomScheme, s.CustomScheme, sizeof h.CustomScheme);
  std::memcpy(h.MenuColours, s.MenuColours, sizeof h.MenuColours);
  SetString(h.Banner, s.Banner);
  h.TitleLineCount = static_cast<uint8_t>(s.TitleLines.size());
  for (std::size_t i = 0; i < s.TitleLines.size(); ++i) {
    SetString(h.TitleLines[i], s.TitleLines[i]);
  }
  h.MenuStyle = s.MenuStyle;
  h.SectionCount = static_cast<uint8_t>(manuscript.Sections.size());
  h.SectionStartCount = h.SectionCount;
  for (std::size_t i = 0; i < manuscript.Sections.size(); ++i) {
    SetString(h.SectionTitles[i], manuscript.Sections[i].Title);
    h.SectionStarts[i].Set(
        static_cast<uint16_t>(manuscript.Sections[i].FirstLine + 1));
  }
  h.LineCount.Set(static_cast<uint16_t>(lineCount));
  h.Compressed = s.Compressed ? 1 : 0;
  h.InfoLineCount = static_cast<uint8_t>(s.InfoLines.size());
  for (std::size_t i = 0; i < s.InfoLines.size(); ++i) {
    SetString(h.InfoLines[i], s.InfoLines[i]);
  }
  h.OutputPermission = s.OutputPermission;
  h.PageBreakMarker = s.PageBreakMarker;
  h.MenuPicture = pictureCount > 0 ? 1 : 0;
  h.MenuPictureLines = static_cast<uint8_t>(pictureCount);

  book->Store.fill(' ');
  std::size_t offset = 0;
  for (std::size_t i = 0; i < stored.size(); ++i) {
    h.LineOffsets[i].Set(static_cast<uint16_t>(offset));
    std::memcpy(book->Store.data() + offset, stored[i].data(),
                stored[i].size());
    offset += stored[i].size();
    book->Store[offset++] = CarriageReturn;
  }
  book->StoredBytes = offset;
  book->Fragments = MakeFragmentTable(fragments);

  PayloadWithTrailerInto(book->Header, book->Store, book->Fragments, payload);
  const PayloadCheck check =
      CheckPayload(std::span<const uint8_t>(*payload).first(PayloadSize));
  if (!check.PayloadValid) {
    *error = "the bound book would be refused by the reader (" + check.Problem +
             "); please report this";
    return false;
  }
  return true;
}

std::vector<uint8_t> BookPayload(const BoundBook& book) {
  return PayloadWithTrailer(book.Header, book.Store, book.Fragments);
}

bool ViewerLength(std::span<const uint8_t> file, std::size_t* length,
                  std::string* error) {
  // A reader may carry more than one book, stacked by an older binder: all
  // of them go.
  std::size_t end = file.size();
  for (;;) {
    const PayloadLocation location = LocatePayload(file.first(end));
    if (!location.HasTrailer) {
      break;
    }
    if (!location.TrailerValid) {
      *error = "it ends in a damaged book (" + location.Problem +
               "); use a fresh quire";
      return false;
    }
    end = location.Offset;
  }
  // Every reader carries its built-in guide, packed, inside the program: no
  // other file holds packed bytes that unpack to a payload with a valid
  // trailer.
  const std::string_view bytes(reinterpret_cast<const char*>(file.data()), end);
  std::vector<uint8_t> unpacked(PayloadSize + TrailerSize);
  bool guide = false;
  for (std::size_t at = bytes.find(PackedMagic, 0, PackedMagicSize);
       !guide && at != std::string_view::npos;
       at = bytes.find(PackedMagic, at + 1, PackedMagicSize)) {
    guide = UnpackBook(file.first(end).subspan(at), unpacked) &&
            LocatePayload(unpacked).TrailerValid;
  }
  if (!guide) {
    *error =
        "it is not a Quire reader (name the quire program, or a book "
        "bound from it)";
    return false;
  }
  *length = end;
  return true;
}

bool ReadBookPayload(std::span<const uint8_t> file,
                     std::vector<uint8_t>* payload, std::string* error) {
  const PayloadLocation location = LocatePayload(file);
  if (!location.HasTrailer) {
    *error = "it holds no book";
    return false;
  }
  if (!location.TrailerValid) {
    *error = location.Problem;
    return false;
  }
  const auto bytes = file.subspan(location.Offset, PayloadSize);
  const PayloadCheck check = CheckPayload(bytes);
  if (!check.PayloadValid) {
    *error = check.Problem;
    return false;
  }
  payload->assign(bytes.begin(), bytes.end());
  return true;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes,
                   std::string* error, const ReadLimits& limits) {
  // Not blocking, so that a FIFO without a writer is refused rather than
  // waited for.
  const int fd =
      ::open(path.c_str(),
             O_RDONLY | O_CLOEXEC | (limits.RegularOnly ? O_NONBLOCK : 0));
  if (fd < 0) {
    *error = std::strerror(errno);
    return false;
  }
  struct stat info;
  if (::fstat(fd, &info) != 0 ||
      (limits.RegularOnly && !S_ISREG(info.st_mode))) {
    ::close(fd);
    *error = "not a regular file";
    return false;
  }
  bytes->clear();
  uint8_t buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      *error = std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) {
      break;
    }
    if (bytes->size() + static_cast<std::size_t>(n) > limits.MaxBytes) {
      ::close(fd);
      *error =
          "larger than " + Grouped(limits.MaxBytes) + " bytes, " + limits.Why;
      return false;
    }
    bytes->insert(bytes->end(), buffer, buffer + n);
  }
  ::close(fd);
  return true;
}

namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The file that `path` names once every symbolic link on it is followed, as
// writing through it would reach; it need not exist yet.
bool FollowLinks(const std::string& path, std::string* target,
                 std::string* error) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info;
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      *target = current;
      return true;
    }
    std::vector<char> link(static_cast<std::size_t>(info.st_size) + 256);
    const ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= link.size()) {
      break;
    }
    std::string next(link.data(), static_cast<std::size_t>(n));
    const std::size_t slash = current.find_last_of('/');
    if (next[0] != '/' && slash != std::string::npos) {
      next = current.substr(0, slash + 1) + next;
    }
    current = next;
  }
  *error = path + ": too many symbolic links, or one that cannot be read";
  return false;
}

}  // namespace

bool ResolveOutput(const std::string& path, std::span<const std::string> inputs,
                   OutputTarget* target, std::string* error) {
  const bool standardOutput = path == "-";
  std::string file;
  struct stat info;
  if (standardOutput) {
    // Standard output may have been sent to an input (">> book.txt").
    *target = {.StandardOutput = true};
    if (::fstat(STDOUT_FILENO, &info) != 0 || !S_ISREG(info.st_mode)) {
      return true;
    }
  } else {
    if (!FollowLinks(path, &file, error)) {
      return false;
    }
    *target = {.Path = file};
    if (::stat(file.c_str(), &info) != 0) {
      return true;  // A new file.
    }
    if (!S_ISREG(info.st_mode)) {
      *error = path +
               " is not a regular file; the binder writes only regular files "
               "(or - for standard output)";
      return false;
    }
  }
  for (const std::string& input : inputs) {
    struct stat read;
    if (::stat(input.c_str(), &read) == 0 && SameFile(info, read)) {
      *error = "the output " +
               (standardOutput ? std::string("(standard output)") : path) +
               " is " + input + ", which this run reads; name another output";
      return false;
    }
  }
  return true;
}

bool WriteOutput(const OutputTarget& target,
                 std::span<const std::span<const uint8_t>> parts,
                 bool executable, std::string* error) {
  if (!target.StandardOutput) {
    return WriteFileAtomically(target.Path, parts, executable, error);
  }
  for (const auto& part : parts) {
    if (!WriteAll(STDOUT_FILENO,
                  std::string_view(reinterpret_cast<const char*>(part.data()),
                                   part.size()))) {
      *error = std::string("cannot write to standard output: ") +
               std::strerror(errno);
      return false;
    }
  }
  return true;
}

bool WriteFileAtomically(const std::string& path,
                         std::span<const std::span<const uint8_t>> parts,
                         bool executable, std::string* error) {
  std::vector<std::string_view> bytes;
  bytes.reserve(parts.size());
  for (const auto& part : parts) {
    bytes.emplace_back(reinterpret_cast<const char*>(part.data()), part.size());
  }
  if (!ReplaceFile(path, bytes, executable ? 0777 : 0666, true)) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace quire
