#include "tools/bind/bind_book.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "document/book_container.h"
#include "document/book_payload.h"
#include "document/code_page_437.h"
#include "document/glyph_table.h"
#include "document/header_glyphs.h"
#include "document/line_decoding.h"
#include "document/packed_book.h"
#include "document/payload_trailer.h"
#include "platform/files.h"
#include "platform/replaced_file.h"
#include "tools/bind/case_partners.h"
#include "tools/bind/characters_unicode.h"
#include "tools/bind/header_text.h"

namespace quire {
namespace {

constexpr std::size_t MaxRunCount = 255;
constexpr std::size_t ScreenColumns = 80;

// One unit of a run: the byte itself, or the escape for the two bytes that
// cannot stand raw (a NUL would begin an escape, a carriage return would
// end the line).
void AppendUnit(uint8_t byte, std::string& out) {
  // The explicit length of 2 is needed: taken as a C string, "\0\0" would be empty. An escaped
  // unit takes three bytes, and counts need this as much as characters do, since a run of 13 has
  // the value of a carriage return.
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
  // Without attributes "aaab" becomes NUL, 'a', 3, 'b', 1; with them each run is led by its
  // attribute. Empty text gives the form byte alone.
  const bool esc = !attrs.empty();
  std::string out(1, static_cast<char>(esc ? EscByte : NulByte));
  for (std::size_t i = 0; i < chars.size();) {
    std::size_t j = i + 1;
    // A count must fit one byte, so 300 equal characters are split into runs of 255 and 45. In the
    // ESC form a change of attribute also ends the run.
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
    // A tag that is never closed keeps the whole line raw.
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
  // In a compressed book a leading marker or a fragment code in the text would be taken for
  // encoding, so such a line has to be stored as a literal one.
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
  // Parts alternate between coverable and not, and joined together they give back the text after
  // the prefix. The first character always agrees with itself, so each pass moves forward by at
  // least one.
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

// The pieces of a line of a book with a glyph table after its raw prefix:
// each glyph, each code page letter that is a fragment code, and the runs
// between them of characters that fragments may cover or may not.
enum class GlyphPart { Glyph, Letter, Coverable, Other };
template <typename Visit>
void ForEachGlyphPart(const BookLine& line, uint8_t marker, Visit visit) {
  const std::string_view text = line.Chars;
  auto glyphAt = [&](std::size_t i) -> uint16_t {
    return i < line.Glyphs.size() ? line.Glyphs[i] : 0;
  };
  for (std::size_t i = RawPrefixLength(text); i < text.size();) {
    const auto byte = static_cast<uint8_t>(text[i]);
    if (glyphAt(i) != 0) {
      visit(GlyphPart::Glyph, text.substr(i, 1), glyphAt(i));
      ++i;
      continue;
    }
    if (IsFragmentCode(byte)) {
      visit(GlyphPart::Letter, text.substr(i, 1), 0);
      ++i;
      continue;
    }
    std::size_t j = i;
    const bool coverable = Coverable(byte, marker);
    while (j < text.size() && glyphAt(j) == 0 &&
           !IsFragmentCode(static_cast<uint8_t>(text[j])) &&
           Coverable(static_cast<uint8_t>(text[j]), marker) == coverable) {
      ++j;
    }
    visit(coverable ? GlyphPart::Coverable : GlyphPart::Other,
          text.substr(i, j - i), 0);
    i = j;
  }
}

std::size_t EscapeByteIndex(char c) {
  return quire::EscapeByteIndex(static_cast<uint8_t>(c));
}

// A line of a book with a glyph table. Its glyphs become references, and so
// do the bytes that would begin an escape; its
// code page letters 128-254 character escapes, so that the fragments cover
// what lies between as in any other line. A line is literal only where the
// reader reads raw bytes (a program tag with letters, a first byte that is
// the literal marker) or holds a DEL, which no escape names; there the
// letters stand as themselves.
std::string EncodeGlyphText(const BookLine& line,
                            const FragmentEncoder* encoder, uint8_t marker,
                            const GlyphStore& glyphs) {
  const std::string_view text = line.Chars;
  const std::size_t prefix = RawPrefixLength(text);
  bool literal = false;
  if (encoder != nullptr) {
    literal = !text.empty() && static_cast<uint8_t>(text[0]) == LiteralMarker;
    for (std::size_t i = 0; i < prefix && !literal; ++i) {
      literal = IsFragmentCode(static_cast<uint8_t>(text[i]));
    }
    for (std::size_t i = prefix; i < text.size() && !literal; ++i) {
      literal = static_cast<uint8_t>(text[i]) == FirstFragmentCode &&
                (i >= line.Glyphs.size() || line.Glyphs[i] == NoGlyph);
    }
  }
  std::string out;
  if (literal) {
    out += static_cast<char>(LiteralMarker);
  }
  out += text.substr(0, prefix);
  const FragmentEncoder* fragments = literal ? nullptr : encoder;
  ForEachGlyphPart(
      line, marker, [&](GlyphPart kind, std::string_view part, uint16_t glyph) {
        switch (kind) {
          case GlyphPart::Glyph:
            if ((glyph & SecondHalfOfGlyph) == 0) {
              AppendGlyphReference(glyph, out);
            }
            break;
          case GlyphPart::Letter:
            if (fragments != nullptr) {
              AppendCharacterEscape(static_cast<uint8_t>(part[0]), out);
            } else {
              out += part;
            }
            break;
          case GlyphPart::Coverable:
            out +=
                fragments != nullptr ? fragments->Encode(part) : WithTabs(part);
            break;
          case GlyphPart::Other:
            for (std::size_t i = 0; i < part.size();) {
              const std::size_t escape = EscapeByteIndex(part[i]);
              if (escape < glyphs.EscapeByteGlyphs.size()) {
                AppendGlyphReference(glyphs.EscapeByteGlyphs[escape], out);
                ++i;
                continue;
              }
              std::size_t j = i + 1;
              while (j < part.size() &&
                     EscapeByteIndex(part[j]) == EscapeBytes.size()) {
                ++j;
              }
              out += WithTabs(part.substr(i, j - i));
              i = j;
            }
            break;
        }
      });
  return out;
}

std::string EncodeText(std::string_view text, const FragmentEncoder* encoder,
                       uint8_t marker) {
  // Literal lines get no fragments, but blanks are still shortened to TABs. The marker goes in
  // front of the raw prefix. Without an encoder no byte can be mistaken for a fragment, so this
  // branch is skipped.
  if (encoder != nullptr && NeedsLiteral(text)) {
    const std::size_t prefix = RawPrefixLength(text);
    return static_cast<char>(LiteralMarker) +
           std::string(text.substr(0, prefix)) + WithTabs(text.substr(prefix));
  }
  // The prefix is copied untouched because ForEachPart starts after it; leaving out either half
  // would lose or double those bytes.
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
  // The prefix test comes before the character scan because a prefixed line is acted on by the
  // reader even when its bytes are printable.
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

// The text must be no longer than N: the length and the bytes are taken as given, with no cut.
template <std::size_t N>
void SetString(ShortString<N>& slot, const std::string& text) {
  slot.Length = static_cast<uint8_t>(text.size());
  std::memcpy(slot.Chars, text.data(), text.size());
}

void CollectSegments(const std::vector<BookLine>& lines, uint8_t margin,
                     uint8_t marker, const GlyphStore& glyphs,
                     std::vector<Segment>* segments) {
  for (const BookLine& line : lines) {
    const bool ordinary = line.Kind == LineKind::Text ||
                          (line.Kind == LineKind::Runs &&
                           RunsCanReplace(line.Chars, margin, marker));
    if (ordinary && glyphs.GlyphBook) {
      ForEachGlyphPart(line, marker,
                       [&](GlyphPart kind, std::string_view part, uint16_t) {
                         if (kind == GlyphPart::Coverable &&
                             part.size() >= MinFragmentLength) {
                           segments->push_back({std::string(part), 1});
                         }
                       });
      continue;
    }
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

bool IsGlyphBook(const Manuscript& manuscript) {
  if (!manuscript.Glyphs.empty()) {
    return true;
  }
  if (!manuscript.GlyphsAllowed || !manuscript.Settings.Compressed ||
      !manuscript.CodePageLetters) {
    return false;
  }
  // An author's code page letter would make its line literal: the escapes
  // keep its fragments. (The lines the binder draws, a quote's bar or a
  // table's borders, do not make a book of plain text a glyph book: it
  // stays the book it always was.)
  for (const auto* lines : {&manuscript.Lines, &manuscript.PictureLines}) {
    for (const BookLine& line : *lines) {
      if (line.Kind == LineKind::Text && NeedsLiteral(line.Chars)) {
        return true;
      }
    }
  }
  return false;
}

std::string EncodeLine(const BookLine& line, const FragmentEncoder* encoder,
                       uint8_t leftMargin, uint8_t pageBreakMarker,
                       const GlyphStore& glyphs) {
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
  std::string plain =
      glyphs.GlyphBook ? EncodeGlyphText(line, encoder, pageBreakMarker, glyphs)
                       : EncodeText(line.Chars, encoder, pageBreakMarker);
  if (line.Glyphs.empty() &&
      RunsCanReplace(line.Chars, leftMargin, pageBreakMarker)) {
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

namespace {

// A volume's share of the manuscript: lines First to End - 1, and the
// picture in the first volume.
struct VolumeCut {
  std::size_t First = 0;
  std::size_t End = 0;
  bool Picture = false;
};

// The stored bytes of `lines`, each with its carriage return, in `total`.
std::vector<std::string> EncodeLines(std::span<const BookLine> lines,
                                     const FragmentEncoder* encoder,
                                     const BookSettings& s,
                                     const GlyphStore& glyphs,
                                     std::size_t* total) {
  std::vector<std::string> stored;
  stored.reserve(lines.size());
  for (const BookLine& line : lines) {
    stored.push_back(
        EncodeLine(line, encoder, s.LeftMargin, s.PageBreakMarker, glyphs));
    *total += stored.back().size() + 1;
  }
  return stored;
}

// The book-wide settings, the same in every volume's header.
void SetBookSettings(const BookSettings& s, std::span<const BookGlyph> glyphs,
                     DocumentHeader& h) {
  std::memset(static_cast<void*>(&h), FillerByte, sizeof h);
  h.LeftMargin = s.LeftMargin;
  h.StartScheme = s.StartScheme;
  std::memcpy(h.CustomScheme, s.CustomScheme, sizeof h.CustomScheme);
  std::memcpy(h.MenuColours, s.MenuColours, sizeof h.MenuColours);
  SetString(h.Banner, HeaderStandIns(s.Banner, glyphs));
  h.TitleLineCount = static_cast<uint8_t>(s.TitleLines.size());
  for (std::size_t i = 0; i < s.TitleLines.size(); ++i) {
    SetString(h.TitleLines[i], HeaderStandIns(s.TitleLines[i], glyphs));
  }
  h.MenuStyle = s.MenuStyle;
  h.Compressed = s.Compressed ? 1 : 0;
  h.InfoLineCount = static_cast<uint8_t>(s.InfoLines.size());
  for (std::size_t i = 0; i < s.InfoLines.size(); ++i) {
    SetString(h.InfoLines[i], HeaderStandIns(s.InfoLines[i], glyphs));
  }
  h.OutputPermission = s.OutputPermission;
  h.PageBreakMarker = s.PageBreakMarker;
  h.MenuPicture = 0;
  h.MenuPictureLines = 0;
}

// Fills `book` with the lines of `cut`, already stored as `stored` (the
// picture's after the text's), and the table they were stored with; checks
// it as the reader will, into `payload`.
bool FillVolume(const Manuscript& manuscript, const VolumeCut& cut,
                const std::vector<std::string>& stored,
                const FragmentList& fragments, BoundBook* book,
                std::vector<uint8_t>* payload, std::string* error) {
  DocumentHeader& h = book->Header;
  SetBookSettings(manuscript.Settings, manuscript.Glyphs, h);
  std::size_t sections = 0;
  for (const BookSection& section : manuscript.Sections) {
    if (section.FirstLine >= cut.First && section.FirstLine < cut.End) {
      SetString(h.SectionTitles[sections],
                HeaderStandIns(section.Title, manuscript.Glyphs));
      h.SectionStarts[sections].Set(
          static_cast<uint16_t>(section.FirstLine - cut.First + 1));
      ++sections;
    }
  }
  h.SectionCount = static_cast<uint8_t>(sections);
  h.SectionStartCount = h.SectionCount;
  h.LineCount.Set(static_cast<uint16_t>(cut.End - cut.First));
  if (cut.Picture) {
    h.MenuPicture = manuscript.PictureLines.empty() ? 0 : 1;
    h.MenuPictureLines = static_cast<uint8_t>(manuscript.PictureLines.size());
  }

  book->RawBytes = 0;
  for (std::size_t i = cut.First; i < cut.End; ++i) {
    book->RawBytes += manuscript.Lines[i].Chars.size() + 1;
  }
  if (cut.Picture) {
    for (const BookLine& line : manuscript.PictureLines) {
      book->RawBytes += line.Chars.size() + 1;
    }
  }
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

// The lines of `cut`, the picture's after the text's.
std::vector<BookLine> LinesOf(const Manuscript& manuscript,
                              const VolumeCut& cut) {
  std::vector<BookLine> lines(manuscript.Lines.begin() + cut.First,
                              manuscript.Lines.begin() + cut.End);
  if (cut.Picture) {
    lines.insert(lines.end(), manuscript.PictureLines.begin(),
                 manuscript.PictureLines.end());
  }
  return lines;
}

// The table for `lines`, chosen as a one-volume book's always was.
FragmentList ChooseFor(std::span<const BookLine> lines, const BookSettings& s,
                       const GlyphStore& glyphs, const ChoiceOptions& choice) {
  std::vector<Segment> segments;
  CollectSegments({lines.begin(), lines.end()}, s.LeftMargin, s.PageBreakMarker,
                  glyphs, &segments);
  return ChooseFragments(segments, choice);
}

// A table chosen from lines spread over the whole book, about `bytes` of
// them, so that its cost does not grow with the book.
FragmentList ChooseFromSample(const Manuscript& manuscript, std::size_t bytes,
                              const GlyphStore& glyphs,
                              const ChoiceOptions& choice) {
  std::size_t raw = 0;
  for (const BookLine& line : manuscript.Lines) {
    raw += line.Chars.size() + 1;
  }
  // Stretches of 64 lines, taken at even steps, keep the phrases of each
  // part of the book together.
  constexpr std::size_t stretch = 64;
  const std::size_t parts = std::max<std::size_t>(1, raw / bytes);
  std::vector<BookLine> sample;
  for (std::size_t i = 0; i < manuscript.Lines.size(); i += stretch) {
    if ((i / stretch) % parts == 0) {
      const std::size_t end = std::min(i + stretch, manuscript.Lines.size());
      sample.insert(sample.end(), manuscript.Lines.begin() + i,
                    manuscript.Lines.begin() + end);
    }
  }
  return ChooseFor(sample, manuscript.Settings, glyphs, choice);
}

// Where the volume that begins at line `first` ends, given each line's
// stored size: as full as the store, the line and section limits let it
// be, and cut at a section start when one leaves it at least half full.
template <typename SizeOf>
std::size_t VolumeEnd(const Manuscript& manuscript,
                      const std::vector<bool>& starts, std::size_t first,
                      bool picture, std::size_t pictureBytes, SizeOf sizeOf) {
  const std::size_t count = manuscript.Lines.size();
  std::size_t bytes = picture ? pictureBytes : 0;
  std::size_t lines = picture ? manuscript.PictureLines.size() : 0;
  std::size_t sections = 0;
  std::size_t end = first;
  std::size_t lastStart = first;
  std::size_t bytesAtLastStart = 0;
  for (; end < count; ++end) {
    const std::size_t size = sizeOf(end);
    if (bytes + size > TextStoreSize || lines + 1 > MaxLines ||
        (starts[end] && sections == MaxSections)) {
      break;
    }
    if (starts[end] && end > first) {
      lastStart = end;
      bytesAtLastStart = bytes;
    }
    bytes += size;
    ++lines;
    sections += starts[end] ? 1 : 0;
  }
  if (end < count && !starts[end] && lastStart > first &&
      2 * bytesAtLastStart >= TextStoreSize) {
    end = lastStart;
  }
  return end;
}

// How much of its text the search for a volume's table looks at, and of
// the book the search for the table the volumes are first cut with.
constexpr std::size_t VolumeSampleBytes = 32 * 1024;
constexpr std::size_t BookSampleBytes = 64 * 1024;

// Runs `work(k)` for k from 0 to `count` - 1, as many at once as the
// machine has processors, or as many threads as the system lets start:
// each takes up address space, and under a memory limit a thread that
// cannot start is no reason to stop (std::thread would abort).
template <typename Work>
void InParallel(std::size_t count, Work work) {
  const std::size_t workers = std::clamp<std::size_t>(
      std::thread::hardware_concurrency(), 1, std::max<std::size_t>(count, 1));
  struct Shared {
    std::atomic<std::size_t> Next = 0;
    std::size_t Count;
    Work* Job;
    void Run() {
      for (std::size_t k = Next++; k < Count; k = Next++) {
        (*Job)(k);
      }
    }
  } shared{.Count = count, .Job = &work};
  const auto start = [](void* state) -> void* {
    static_cast<Shared*>(state)->Run();
    return nullptr;
  };
  std::vector<pthread_t> threads;
  threads.reserve(workers);
  for (std::size_t t = 1; t < workers; ++t) {
    pthread_t thread;
    if (pthread_create(&thread, nullptr, start, &shared) != 0) {
      break;
    }
    threads.push_back(thread);
  }
  shared.Run();
  for (pthread_t thread : threads) {
    pthread_join(thread, nullptr);
  }
}

// Gives the bytes that begin an escape, wherever a line of a book with a
// glyph table holds one as itself, the glyph of their code page character:
// numbered after the manuscript's, in the order they are first met (in the
// lines, then in the header strings that hold glyphs), in `table`, so that
// a book binds the same whether its author wrote the character or its byte.
bool AddEscapeByteGlyphs(const Manuscript& manuscript, GlyphStore* glyphs,
                         std::vector<BookGlyph>* table, std::string* error) {
  bool full = false;
  const auto add = [&](std::size_t escape) {
    if (glyphs->EscapeByteGlyphs[escape] != 0 || full) {
      return;
    }
    if (table->size() >= MaxGlyphs) {
      full = true;
      return;
    }
    const char32_t code = Cp437ToUnicode(EscapeBytes[escape]);
    std::string text;
    AppendUtf8(code, text);
    table->push_back(
        {.Text = text,
         .Folded = FoldedUtf8Of(std::u32string(1, code)),
         .StandIn = std::string(1, static_cast<char>(EscapeBytes[escape])),
         .Width = 1});
    glyphs->EscapeByteGlyphs[escape] = static_cast<uint16_t>(table->size());
  };
  for (const auto* lines : {&manuscript.Lines, &manuscript.PictureLines}) {
    for (const BookLine& line : *lines) {
      if (line.Kind != LineKind::Text) {
        continue;
      }
      for (std::size_t i = RawPrefixLength(line.Chars); i < line.Chars.size();
           ++i) {
        const std::size_t escape = EscapeByteIndex(line.Chars[i]);
        if (escape < EscapeBytes.size() &&
            (i >= line.Glyphs.size() || line.Glyphs[i] == NoGlyph)) {
          add(escape);
        }
      }
    }
  }
  ForEachHeaderEscapeByte(manuscript, add);
  if (full) {
    *error = "the book holds more than the " + Grouped(MaxGlyphs) +
             " different characters beyond code page 437 a book holds";
  }
  return !full;
}

}  // namespace

bool BindVolumes(const Manuscript& manuscript,
                 std::vector<std::unique_ptr<BoundBook>>* volumes,
                 std::vector<uint8_t>* bytes, std::string* error,
                 const BindOptions& options) {
  // A glyph book's lines mean what they should only beside its table, and
  // the table makes the book a container that older readers refuse.
  GlyphStore glyphs{.GlyphBook = IsGlyphBook(manuscript)};
  std::vector<BookBlockBytes> blocks = options.Blocks;
  if (glyphs.GlyphBook) {
    std::vector<BookGlyph> table = manuscript.Glyphs;
    if (!AddEscapeByteGlyphs(manuscript, &glyphs, &table, error)) {
      return false;
    }
    // What find needs to fold a capital typed that the book never uses.
    AddCasePartners(manuscript, &table);
    blocks.push_back(
        {.Tag = std::string(GlyphTableTag), .Bytes = EncodeGlyphTable(table)});
  }
  // The header holds its strings' stand-ins; their glyphs beside it.
  if (const std::vector<HeaderStringEntry> strings =
          HeaderGlyphStrings(manuscript, glyphs.EscapeByteGlyphs);
      !strings.empty()) {
    blocks.push_back({.Tag = std::string(HeaderStringsTag),
                      .Bytes = EncodeHeaderStrings(strings)});
  }
  const bool glyphBook = glyphs.GlyphBook;
  const BookSettings& s = manuscript.Settings;
  if (glyphBook && s.PageBreakMarker != 0 &&
      ReadGlyphEscape(std::array<uint8_t, 3>{s.PageBreakMarker, 0x20, 0x20})
              .Length != 0) {
    *error =
        "the page-break character begins a glyph's bytes in a book with "
        "characters beyond code page 437; choose another (a form feed, \\x0C, "
        "is usual) or bind with --cp437-only";
    return false;
  }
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
  volumes->clear();
  std::vector<std::vector<uint8_t>> payloads;

  // What fits one volume is bound as a book always was, byte for byte. A
  // text more than four times a store is not tried so: no table stores
  // ordinary text in a quarter of its bytes, and the search would cost
  // seconds for nothing.
  std::size_t raw = 0;
  for (const auto* lines : {&manuscript.Lines, &manuscript.PictureLines}) {
    for (const BookLine& line : *lines) {
      raw += line.Chars.size() + 1;
    }
  }
  if (lineCount + pictureCount <= MaxLines &&
      manuscript.Sections.size() <= MaxSections &&
      (!s.Compressed || raw <= 4 * TextStoreSize)) {
    const VolumeCut whole{.First = 0, .End = lineCount, .Picture = true};
    const std::vector<BookLine> lines = LinesOf(manuscript, whole);
    FragmentList fragments;
    std::unique_ptr<FragmentEncoder> encoder;
    if (s.Compressed) {
      fragments = ChooseFor(lines, s, glyphs, options.Choice);
      encoder = std::make_unique<FragmentEncoder>(fragments);
    }
    std::size_t total = 0;
    const std::vector<std::string> stored =
        EncodeLines(lines, encoder.get(), s, glyphs, &total);
    if (total <= TextStoreSize) {
      auto book = std::make_unique<BoundBook>();
      // A payload alone is the book as it is: written where it goes, with
      // the memory that is already there.
      const bool alone = blocks.empty();
      std::vector<uint8_t>* payload = alone ? bytes : &payloads.emplace_back();
      if (!FillVolume(manuscript, whole, stored, fragments, book.get(), payload,
                      error)) {
        return false;
      }
      volumes->push_back(std::move(book));
      if (!alone) {
        *bytes = BookBytes(payloads, blocks);
      }
      return true;
    }
  }

  // A first cut with one table for the whole book, chosen from a sample of
  // it, tells which stretch of text each volume's own table is to be
  // chosen from; the tables are chosen side by side. The volumes are then
  // filled one after another, each with the table of the stretch it begins
  // in, or the book's where that stores more.
  std::vector<bool> starts(lineCount + 1, false);
  for (const BookSection& section : manuscript.Sections) {
    starts[std::min(section.FirstLine, lineCount)] = true;
  }
  std::vector<FragmentList> tables(1);
  std::vector<std::unique_ptr<FragmentEncoder>> encoders;
  std::vector<std::size_t> stretchStarts = {0};
  if (s.Compressed) {
    ChoiceOptions choice = options.Choice;
    choice.SampleBytes = std::min(choice.SampleBytes, BookSampleBytes);
    tables[0] = ChooseFromSample(manuscript, BookSampleBytes, glyphs, choice);
    const FragmentEncoder book(tables[0]);
    std::vector<std::size_t> sizes(lineCount);
    InParallel(lineCount, [&](std::size_t i) {
      sizes[i] = EncodeLine(manuscript.Lines[i], &book, s.LeftMargin,
                            s.PageBreakMarker, glyphs)
                     .size() +
                 1;
    });
    std::size_t pictureBytes = 0;
    for (const BookLine& line : manuscript.PictureLines) {
      pictureBytes +=
          EncodeLine(line, &book, s.LeftMargin, s.PageBreakMarker, glyphs)
              .size() +
          1;
    }
    for (std::size_t first = 0; first < lineCount;) {
      first = VolumeEnd(manuscript, starts, first, first == 0, pictureBytes,
                        [&](std::size_t i) { return sizes[i]; });
      if (first < lineCount) {
        stretchStarts.push_back(first);
      }
    }
    tables.resize(stretchStarts.size() + 1);
    choice.SampleBytes =
        std::min(options.Choice.SampleBytes, VolumeSampleBytes);
    InParallel(stretchStarts.size(), [&](std::size_t k) {
      const std::size_t end =
          k + 1 < stretchStarts.size() ? stretchStarts[k + 1] : lineCount;
      const VolumeCut stretch{
          .First = stretchStarts[k], .End = end, .Picture = k == 0};
      tables[k + 1] =
          ChooseFor(LinesOf(manuscript, stretch), s, glyphs, choice);
    });
  }
  for (const FragmentList& table : tables) {
    encoders.push_back(s.Compressed ? std::make_unique<FragmentEncoder>(table)
                                    : nullptr);
  }

  struct Candidate {
    std::size_t Table = 0;
    std::size_t End = 0;
    std::vector<std::string> Stored = {};  // Of lines First .. End - 1.
    std::vector<std::string> Picture = {};
    std::size_t Bytes = 0;
  };
  std::vector<VolumeCut> cuts;
  std::vector<Candidate> chosen;
  for (std::size_t first = 0; first < lineCount;) {
    const bool picture = first == 0;
    const std::size_t stretch = static_cast<std::size_t>(
        std::upper_bound(stretchStarts.begin(), stretchStarts.end(), first) -
        stretchStarts.begin());
    Candidate best;
    for (std::size_t table : {stretch, std::size_t{0}}) {
      if (table >= encoders.size()) {
        continue;  // A book without fragments has only the one way.
      }
      Candidate c{.Table = table};
      const FragmentEncoder* encoder = encoders[table].get();
      std::size_t pictureBytes = 0;
      if (picture) {
        c.Picture = EncodeLines(manuscript.PictureLines, encoder, s, glyphs,
                                &pictureBytes);
      }
      // Lines are stored as the cut asks for them: each once.
      const auto sizeOf = [&](std::size_t i) {
        const std::size_t k = i - first;
        if (k == c.Stored.size()) {
          c.Stored.push_back(EncodeLine(manuscript.Lines[i], encoder,
                                        s.LeftMargin, s.PageBreakMarker,
                                        glyphs));
        }
        return c.Stored[k].size() + 1;
      };
      c.End =
          VolumeEnd(manuscript, starts, first, picture, pictureBytes, sizeOf);
      c.Stored.resize(c.End - first);
      c.Bytes = pictureBytes;
      for (const std::string& line : c.Stored) {
        c.Bytes += line.size() + 1;
      }
      if (best.End == 0 || c.End > best.End ||
          (c.End == best.End && c.Bytes < best.Bytes)) {
        best = std::move(c);
      }
    }
    if (best.End == first) {
      *error = "the picture needs more than the " + Grouped(TextStoreSize) +
               " bytes of a volume's store, with the first line of text";
      return false;
    }
    cuts.push_back({.First = first, .End = best.End, .Picture = picture});
    first = best.End;
    chosen.push_back(std::move(best));
  }

  volumes->resize(cuts.size());
  payloads.resize(cuts.size());
  std::vector<std::string> errors(cuts.size());
  std::vector<char> bound(cuts.size(), 0);
  InParallel(cuts.size(), [&](std::size_t k) {
    (*volumes)[k] = std::make_unique<BoundBook>();
    std::vector<std::string>& stored = chosen[k].Stored;
    stored.insert(stored.end(), chosen[k].Picture.begin(),
                  chosen[k].Picture.end());
    bound[k] = FillVolume(manuscript, cuts[k], stored, tables[chosen[k].Table],
                          (*volumes)[k].get(), &payloads[k], &errors[k]);
  });
  for (std::size_t k = 0; k < cuts.size(); ++k) {
    if (!bound[k]) {
      *error = errors[k];
      return false;
    }
  }
  *bytes = BookBytes(payloads, blocks);
  return true;
}

bool BindManuscriptInto(const Manuscript& manuscript, BoundBook* book,
                        std::vector<uint8_t>* payload, std::string* error,
                        const BindOptions& options) {
  std::vector<std::unique_ptr<BoundBook>> volumes;
  if (!BindVolumes(manuscript, &volumes, payload, error, options)) {
    return false;
  }
  *book = *volumes.front();
  return true;
}

// Gives the bytes that are put behind the program: header, store and fragments, closed by the
// trailer through which LocatePayload finds them again.
std::vector<uint8_t> BookPayload(const BoundBook& book) {
  return PayloadWithTrailer(book.Header, book.Store, book.Fragments);
}

namespace {

// The book at the end of `file`: where it starts, and a problem when it is
// damaged. `found` is false when the file does not end in a book.
struct BookAtEnd {
  bool Found = false;
  std::size_t Start = 0;
  std::string Problem = {};
  ContainerDirectory Directory = {};  // Of a book of volumes.
  bool Container = false;
};

BookAtEnd FindBookAtEnd(std::span<const uint8_t> file) {
  BookAtEnd book;
  if (file.size() >= ContainerTrailerSize &&
      IsContainerTrailer(file.last(ContainerTrailerSize))) {
    book.Found = book.Container = true;
    bool unreadable = false;
    if (!ReadContainerDirectory(BytesInMemory(file), &book.Directory,
                                &book.Problem, &unreadable)) {
      return book;
    }
    book.Start = static_cast<std::size_t>(book.Directory.Start);
    return book;
  }
  const PayloadLocation location = LocatePayload(file);
  book.Found = location.HasTrailer;
  book.Start = location.Offset;
  if (location.HasTrailer && !location.TrailerValid) {
    book.Problem = location.Problem;
  }
  return book;
}

}  // namespace

std::vector<std::span<const uint8_t>> BookPayloads(
    std::span<const uint8_t> book) {
  const BookAtEnd found = FindBookAtEnd(book);
  if (!found.Container) {
    // A payload with its trailer, or without.
    return {
        (found.Found ? book.subspan(found.Start) : book).first(PayloadSize)};
  }
  std::vector<std::span<const uint8_t>> payloads;
  for (uint64_t offset : found.Directory.VolumeOffsets) {
    payloads.push_back(book.subspan(
        static_cast<std::size_t>(found.Directory.Start + offset), PayloadSize));
  }
  return payloads;
}

std::span<const uint8_t> BookBlockOf(std::span<const uint8_t> book,
                                     std::string_view tag) {
  const BookAtEnd found = FindBookAtEnd(book);
  if (!found.Container) {
    return {};
  }
  for (const BlockEntry& block : found.Directory.Blocks) {
    if (block.Tag == tag) {
      return book.subspan(
          static_cast<std::size_t>(found.Directory.Start + block.Offset),
          static_cast<std::size_t>(block.Length));
    }
  }
  return {};
}

bool ViewerLength(std::span<const uint8_t> file, std::size_t* length,
                  std::string* error) {
  // A reader may carry more than one book, stacked by an older binder, and
  // a book of volumes among them: all of them go.
  std::size_t end = file.size();
  for (;;) {
    const BookAtEnd book = FindBookAtEnd(file.first(end));
    if (!book.Found) {
      break;
    }
    if (!book.Problem.empty()) {
      *error =
          "it ends in a damaged book (" + book.Problem + "); use a fresh quire";
      return false;
    }
    end = book.Start;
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
  const BookAtEnd book = FindBookAtEnd(file);
  if (!book.Found) {
    *error = "it holds no book";
    return false;
  }
  if (!book.Problem.empty()) {
    *error = book.Problem;
    return false;
  }
  const auto bytes = file.subspan(book.Start);
  if (book.Container) {
    std::vector<BookBlockBytes> blocks;
    const PayloadCheck check = CheckContainer(
        BytesInMemory(file), book.Directory, [](uint32_t, const Volume&) {},
        &blocks);
    if (!check.PayloadValid) {
      *error = check.Problem;
      return false;
    }
    payload->assign(bytes.begin(), bytes.end());
    return true;
  }
  const PayloadCheck check = CheckPayload(bytes.first(PayloadSize));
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
  // A file known to be too large is not read to find it out.
  if (S_ISREG(info.st_mode) &&
      static_cast<uint64_t>(info.st_size) > limits.MaxBytes) {
    ::close(fd);
    *error =
        "larger than " + Grouped(limits.MaxBytes) + " bytes, " + limits.Why;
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

// Device and inode together identify a file, so hard links and different spellings of a path are
// recognised as the same one.
bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The file that `path` names once every symbolic link on it is followed, as
// writing through it would reach; it need not exist yet.
bool FollowLinks(const std::string& path, std::string* target,
                 std::string* error) {
  std::string current = path;
  // The bound on hops ends the search when links point at each other in a circle.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info;
    // A path that cannot be looked up counts as the end of the chain, which lets a link lead to a
    // file still to be created.
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      *target = current;
      return true;
    }
    // The spare room covers links that report size 0 or grow in between. A result that fills the
    // buffer may have been cut, so it is refused.
    std::vector<char> link(static_cast<std::size_t>(info.st_size) + 256);
    const ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= link.size()) {
      break;
    }
    std::string next(link.data(), static_cast<std::size_t>(n));
    const std::size_t slash = current.find_last_of('/');
    // A relative link is read from the directory that holds it: out/book pointing to ../b becomes
    // out/../b.
    if (next[0] != '/' && slash != std::string::npos) {
      next = current.substr(0, slash + 1) + next;
    }
    current = next;
  }
  *error = path + ": too many symbolic links, or one that cannot be read";
  return false;
}

}  // namespace

// Settles where output goes before anything is written. Links are followed here because
// WriteFileAtomically renames over its path, which would replace a link and not the file behind
// it.
bool ResolveOutput(const std::string& path, std::span<const std::string> inputs,
                   OutputTarget* target, std::string* error) {
  const bool standardOutput = path == "-";
  std::string file;
  struct stat info;
  if (standardOutput) {
    // Standard output may have been sent to an input (">> book.txt").
    *target = {.StandardOutput = true};
    // A pipe or a terminal cannot be one of the input files, so the comparison is needed for a
    // redirected regular file only.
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
    // An input that cannot be looked up is passed over here; reporting it is not the task of this
    // check.
    if (::stat(input.c_str(), &read) == 0 && SameFile(info, read)) {
      *error = "the output " +
               (standardOutput ? std::string("(standard output)") : path) +
               " is " + input + ", which this run reads; name another output";
      return false;
    }
  }
  return true;
}

// Parts are written in order as one stream. Standard output cannot be taken back, so a failure
// there may leave the earlier parts written, and the executable flag has no effect on it.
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
