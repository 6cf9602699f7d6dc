#include "tools/bind/bind_book.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "document/book_loading.h"
#include "document/book_payload.h"
#include "document/code_page_437.h"
#include "document/document_header.h"
#include "document/glyph_table.h"
#include "document/line_decoding.h"
#include "document/packed_book.h"
#include "document/payload_trailer.h"
#include "tests/support/disk_log.h"
#include "tests/support/line_bytes.h"
#include "tests/support/scratch_directory.h"
#include "tools/bind/html.h"
#include "tools/bind/markdown.h"

namespace quire {
namespace {

// The line as the reader sees it: the text of an ordinary line with its
// style codes, or the characters and attributes of an attribute-coded one.
struct Decoded {
  std::string Chars;
  // One attribute per character when the line starts with EscByte; empty for ordinary text and for
  // lines that start with NulByte.
  std::string Attrs;
  bool AttributeCoded = false;
};

Decoded DecodeInstalled(uint16_t line) {
  Decoded out;
  const uint16_t start = LineStart(line);
  const uint8_t first = TextStore[start];
  if (first != EscByte && first != NulByte) {
    out.Chars = GetLineText(line, true).Text;
    return out;
  }
  out.AttributeCoded = true;
  const bool esc = first == EscByte;
  for (uint16_t p = start + 1; TextStore[p] != CarriageReturn;) {
    const Run run = ReadRun(TextStore, p, esc);
    out.Chars.append(run.Count, static_cast<char>(run.Character));
    if (esc) {
      out.Attrs.append(run.Count, static_cast<char>(run.Attr));
    }
    p = run.Next;
  }
  return out;
}

// Binds, checks the payload as the reader does, installs it and compares
// every line, picture lines included, with what was bound.
void ExpectRoundTrip(const Manuscript& manuscript) {
  std::string error;
  const auto book = BindManuscript(manuscript, &error);
  ASSERT_NE(book, nullptr) << error;
  const std::vector<uint8_t> payload = BookPayload(*book);
  // BookPayload ends with a trailer, which the check and the installation do not take, so both get
  // the first PayloadSize bytes.
  const auto bytes = std::span<const uint8_t>(payload).first(PayloadSize);
  const PayloadCheck check = CheckPayload(bytes);
  ASSERT_TRUE(check.PayloadValid) << check.Problem;
  InstallPayload(bytes);
  // Pointers in stored order, text lines first and picture lines after them, so that entry i is
  // line i + 1 of the store.
  std::vector<const BookLine*> lines;
  for (const BookLine& line : manuscript.Lines)
    lines.push_back(&line);
  for (const BookLine& line : manuscript.PictureLines)
    lines.push_back(&line);
  // The installed count covers the text lines alone, although the picture lines lie behind them in
  // the same store.
  ASSERT_EQ(LineCount, manuscript.Lines.size());
  // Picture lines are read like any other once the count takes them in.
  LineCount = static_cast<uint16_t>(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const BookLine& want = *lines[i];
    const Decoded got = DecodeInstalled(static_cast<uint16_t>(i + 1));
    ASSERT_EQ(want.Chars, got.Chars) << "line " << i + 1;
    // Attributes have no place in ordinary text, so a ColourRuns line must come back
    // attribute-coded. The form of Text and Runs lines is left open, because the binder may pick a
    // shorter kind; their characters must match all the same.
    if (want.Kind == LineKind::ColourRuns) {
      ASSERT_TRUE(got.AttributeCoded) << "line " << i + 1;
      ASSERT_EQ(want.Attrs, got.Attrs) << "line " << i + 1;
    }
    if (want.Kind == LineKind::Text) {
      // What the reader acts on must be stored as itself, never inside a
      // fragment: the screen-only mark and a program tag.
      const uint16_t start = LineStart(static_cast<uint16_t>(i + 1));
      // In a compressed book a line may open with LiteralMarker, which is not part of its text.
      // The comparison then starts one byte later.
      const std::size_t skip =
          Header.Compressed != 0 && TextStore[start] == LiteralMarker ? 1 : 0;
      for (const char* prefix : {ScreenOnlyPrefix, ProgramTagPrefix}) {
        if (want.Chars.starts_with(prefix)) {
          const std::string_view stored(
              reinterpret_cast<const char*>(TextStore.data() + start + skip),
              std::string_view(prefix).size());
          ASSERT_EQ(prefix, stored) << "line " << i + 1;
        }
      }
    }
  }
}

// Manuscripts of every line kind and character the parser can give.
class RandomBook {
 public:
  // The seed fixes the whole sequence of picks, so a failing seed gives the same book again.
  // Adding, removing or reordering a Pick call changes the books of all seeds.
  explicit RandomBook(uint32_t seed) : Random(seed) {}

  Manuscript Make(std::size_t lines) {
    Manuscript m;
    m.Settings.Compressed = Pick(4) != 0;
    // The margin is zero in a little over a third of the books and otherwise 1 to 7.
    m.Settings.LeftMargin = Pick(3) == 0 ? 0 : static_cast<uint8_t>(Pick(8));
    m.Settings.PageBreakMarker = Pick(2) == 0 ? 0 : 12;
    for (std::size_t i = 0; i < lines; ++i) {
      m.Lines.push_back(Line(m.Settings.PageBreakMarker));
      if (Pick(40) == 0 && m.Sections.size() < MaxSections) {
        // A section names its line by index from 0, here the line just added.
        m.Sections.push_back({"Section", m.Lines.size() - 1, 0});
      }
    }
    // At most one section is kept, the earliest.
    if (!m.Sections.empty()) {
      m.Sections.erase(m.Sections.begin() + 1, m.Sections.end());
    }
    // Two books in three have no picture; the others get 0 to 4 picture lines.
    for (std::size_t i = Pick(3) == 0 ? Pick(5) : 0; i > 0; --i) {
      m.PictureLines.push_back(Line(m.Settings.PageBreakMarker));
    }
    return m;
  }

 private:
  // A number from 0 to n - 1; n must not be zero.
  std::size_t Pick(std::size_t n) { return Random() % n; }

  // One character for an ordinary line: 14 times in 20 a printable one from 32 to 126, twice a
  // high one, twice a control character and otherwise a blank. NUL, tab and carriage return are
  // not produced, since in a stored line these bytes have meanings of their own.
  char TextChar(uint8_t marker) {
    static const std::string Words[] = {"the ", "and ", "reader ",  "book ",
                                        "of ",  "in ",  "section ", "        ",
                                        ", ",   ". ",   "ing ",     "tion "};
    const std::size_t kind = Pick(20);
    if (kind < 14) {
      return static_cast<char>(' ' + Pick(95));
    }
    if (kind < 16) {
      return static_cast<char>(127 + Pick(129));  // 127 .. 255.
    }
    if (kind < 18) {
      // Control characters an ordinary line can hold as themselves.
      static const uint8_t Controls[] = {1,  2,  7,  8,  10, 11,
                                         14, 15, 18, 26, 27, 31};
      const uint8_t c = Controls[Pick(std::size(Controls))];
      return static_cast<char>(c == marker ? 2 : c);
    }
    return ' ';
  }

  // Seven lines in ten are Text, two are Runs and one is ColourRuns. One in six aims at a length
  // of up to 255, the rest at up to 89, so both long and everyday lines occur.
  BookLine Line(uint8_t marker) {
    static const uint8_t Styles[] = {BoldOn,    BoldOff,     ItalicOn,
                                     ItalicOff, UnderlineOn, UnderlineOff};
    static const std::string Words[] = {"the ", "and ", "reader ",  "book ",
                                        "of ",  "in ",  "section ", "        ",
                                        ", ",   ". ",   "ing ",     "tion "};
    BookLine line;
    const std::size_t kind = Pick(10);
    const std::size_t length = Pick(6) == 0 ? Pick(256) : Pick(90);
    if (kind < 7) {
      // Three values in eight open the line with something the reader treats specially, two of
      // them being the prefixes that ExpectRoundTrip looks for in the store. The prefix stays
      // whole even when it is longer than the length picked.
      const std::size_t prefix = Pick(8);
      if (prefix == 0)
        line.Chars = "-C-";
      if (prefix == 1)
        line.Chars = "[X:date -u]";
      if (prefix == 2)
        line.Chars = "\x01";
      while (line.Chars.size() < length) {
        const std::size_t what = Pick(10);
        if (what < 5) {
          line.Chars += Words[Pick(std::size(Words))];
        } else if (what < 9) {
          line.Chars += TextChar(marker);
        } else if (marker != 0 && Pick(3) == 0) {
          line.Chars += static_cast<char>(marker);
        } else {
          line.Chars += static_cast<char>(Styles[Pick(std::size(Styles))]);
        }
      }
      // A word of eight characters can overshoot: a line aiming at 255 that stands at 254 grows to
      // 262 and is cut back here.
      line.Chars.resize(std::min(line.Chars.size(), MaxLineLength));
      // An Esc in first place would make an ordinary line look attribute-coded to the reader, so
      // it is replaced there. Further along it stays.
      if (!line.Chars.empty() &&
          static_cast<uint8_t>(line.Chars[0]) == EscByte) {
        line.Chars[0] = 'E';
      }
      return line;
    }
    line.Kind = kind < 9 ? LineKind::Runs : LineKind::ColourRuns;
    while (line.Chars.size() < length) {
      // One character in three is drawn from all 256 values. The others come from eight picks that
      // favour NUL, tab, carriage return and Esc, the bytes likeliest to collide with the run
      // coding.
      const char c = Pick(3) == 0
                         ? static_cast<char>(Pick(256))
                         : static_cast<char>("\0\t\r\x1b a=#"[Pick(8)]);
      // A quarter of the picks repeat 1 to 40 times, which makes runs whose counts can themselves
      // equal a special byte such as 13.
      const std::size_t count = Pick(4) == 0 ? 1 + Pick(40) : 1;
      const char attr = static_cast<char>(
          Pick(3) == 0 ? Pick(256) : "\x07\x00\x0d\x1e"[Pick(4)]);
      for (std::size_t k = 0; k < count && line.Chars.size() < length; ++k) {
        line.Chars += c;
        // Attrs grows together with Chars, so a ColourRuns line has exactly one attribute for each
        // character.
        if (line.Kind == LineKind::ColourRuns)
          line.Attrs += attr;
      }
    }
    return line;
  }

  std::mt19937 Random;
};

TEST(BindManuscript, EveryLineDecodesToWhatWasBound) {
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    RandomBook random(seed);
    // The books grow with the seed, from 8 lines at seed 1 to 281 at seed 40.
    ExpectRoundTrip(random.Make(1 + seed * 7));
    // A failed ASSERT leaves ExpectRoundTrip but not its caller, so the loop has to stop by
    // itself.
    if (HasFatalFailure())
      return;
  }
}

TEST(BindManuscript, FixedCasesDecodeToWhatWasBound) {
  struct Case {
    const char* Name;
    BookLine Line;
    bool Compressed;
    uint8_t Margin;
  };
  // Strings that contain NUL are given with an explicit length, since a plain literal would end at
  // the NUL. Thirteen tabs make a run whose count has the value of a carriage return, the byte
  // that ends a stored line.
  const Case cases[] = {
      {"EmptyLine", {LineKind::Text, "", "", 0}, true, 0},
      {"SixteenBlanksAsTabs",
       {LineKind::Text, std::string(16, ' ') + "x"},
       true,
       0},
      {"LeadingLiteralMarkerCharacter",
       {LineKind::Text, Lit + " starts"},
       true,
       0},
      {"FragmentCodeCharacters",
       {LineKind::Text, "caf\x82 \xc8\xfe\xff"},
       true,
       0},
      {"HighCharactersUncompressed",
       {LineKind::Text, "\x01\xc8\xfe"},
       false,
       0},
      {"StyleCodes", {LineKind::Text, Bold + "the reader" + Unbold}, true, 2},
      {"RunsOfEveryCollidingByte",
       {LineKind::Runs, std::string("\0\t\n\r\x1a\x1b\x03\x06", 8)},
       true,
       0},
      {"RunCountOfThirteen", {LineKind::Runs, std::string(13, '\t')}, true, 0},
      {"LongRunIsSplit", {LineKind::Runs, std::string(255, '\xcd')}, true, 0},
      {"ColourRunsWithEscapedAttributes",
       {LineKind::ColourRuns, "ab\r", std::string("\0\r\x1b", 3)},
       true,
       0},
      {"NormalLineThatCouldBePlain",
       {LineKind::Runs, std::string(70, '=')},
       true,
       0},
      {"NormalLineWithMargin", {LineKind::Runs, std::string(70, '=')}, true, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Manuscript m;
    m.Settings.Compressed = c.Compressed;
    m.Settings.LeftMargin = c.Margin;
    // The second line is compared as well, so a case that upsets the place where the next line
    // starts also fails.
    m.Lines = {c.Line, {LineKind::Text, "the reader and the book"}};
    ExpectRoundTrip(m);
  }
}

// Written out, 70 dashes and a carriage return take 71 bytes, against 4 as a run. With a margin
// set the binder must give up that saving.
TEST(BindManuscript, RepeatedCharactersTakeTheShorterLineKind) {
  Manuscript m;
  m.Lines = {{LineKind::Text, std::string(70, '-')}};
  std::string error;
  const auto book = BindManuscript(m, &error);
  ASSERT_NE(book, nullptr) << error;
  // NUL, the dash, its count and the carriage return.
  EXPECT_EQ(4u, book->StoredBytes);

  m.Settings.LeftMargin = 2;  // Runs would lose the margin.
  const auto margined = BindManuscript(m, &error);
  ASSERT_NE(margined, nullptr) << error;
  EXPECT_NE(NulByte, margined->Store[0]);
}

// Each filled part of the header is checked together with the first slot behind it, which must
// hold FillerByte. "Banner" fills characters 0 to 5, so index 6 is filler.
TEST(BindManuscript, HeaderHoldsSettingsAndFillerElsewhere) {
  Manuscript m;
  m.Settings.Banner = "Banner";
  m.Settings.TitleLines = {"One", "Two"};
  m.Settings.InfoLines = {"Info"};
  m.Settings.StartScheme = 5;
  m.Settings.OutputPermission = 1;
  m.Settings.PageBreakMarker = 12;
  m.Lines = {
      {LineKind::Text, "a"}, {LineKind::Text, "b"}, {LineKind::Text, "c"}};
  m.Sections = {{"First", 0, 0}, {"Second", 2, 0}};
  m.PictureLines = {{LineKind::ColourRuns, "P", "\x1e"}};
  std::string error;
  const auto book = BindManuscript(m, &error);
  ASSERT_NE(book, nullptr) << error;
  const DocumentHeader& h = book->Header;
  EXPECT_EQ("Banner", h.Banner.View());
  EXPECT_EQ(FillerByte, h.Banner.Chars[6]);
  EXPECT_EQ(2, h.TitleLineCount);
  EXPECT_EQ(FillerByte, h.TitleLines[2].Length);
  EXPECT_EQ(2, h.SectionStartCount);
  // The manuscript's line index 2 is stored as line number 3, counted from 1.
  EXPECT_EQ(3, h.SectionStarts[1].Value());
  EXPECT_EQ(FillerByte, h.SectionStarts[2].Bytes[0]);
  EXPECT_EQ(3, h.LineCount.Value());
  // Three text lines and one picture line use offsets 0 to 3, while the line count above stays at
  // 3.
  EXPECT_EQ(FillerByte, h.LineOffsets[4].Bytes[0]);
  EXPECT_EQ(1, h.MenuPicture);
  EXPECT_EQ(1, h.MenuPictureLines);
  EXPECT_EQ(5, h.StartScheme);
  EXPECT_EQ(1, h.OutputPermission);
  EXPECT_EQ(12, h.PageBreakMarker);
  EXPECT_EQ(' ', book->Store[TextStoreSize - 1]);
}

TEST(BindManuscript, RefusesBooksBeyondTheLimits) {
  auto lines = [](std::size_t n, std::size_t length) {
    std::vector<BookLine> out;
    std::mt19937 random(7);
    for (std::size_t i = 0; i < n; ++i) {
      std::string text;
      for (std::size_t k = 0; k < length; ++k) {
        text += static_cast<char>(33 + random() % 94);
      }
      out.push_back({.Kind = LineKind::Text,
                     .Chars = text,
                     .SourceLine = static_cast<int>(i + 1)});
    }
    return out;
  };
  struct Case {
    const char* Name;
    std::vector<BookLine> Lines;
    std::vector<BookLine> Picture;
    bool Compressed;
    std::string Message;
  };
  const Case cases[] = {
      {"NoLines", {}, {}, true, "no text lines"},
      {"TooManyPictureLines", lines(1, 1), lines(256, 1), true,
       "the picture has 256 lines"},
      // 255 lines of 254 random characters and their line ends: 65,025.
      {"PictureLargerThanAStore", lines(1, 1), lines(255, 254), false,
       "the picture needs more than the 64,512 bytes of a volume's store"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Manuscript m;
    m.Lines = c.Lines;
    m.PictureLines = c.Picture;
    m.Settings.Compressed = c.Compressed;
    BindOptions quick;
    quick.Choice.SwapRounds = 0;
    std::string error;
    EXPECT_EQ(nullptr, BindManuscript(m, &error, quick));
    EXPECT_NE(std::string::npos, error.find(c.Message)) << error;
  }
}

// `count` uncompressed lines of 255 characters: with its carriage return
// each stores in 256 bytes, so that 252 fill a store exactly.
Manuscript FullLines(std::size_t count) {
  Manuscript m;
  for (std::size_t i = 0; i < count; ++i) {
    std::string text = std::to_string(i + 1) + " ";
    text += std::string(255 - text.size(), static_cast<char>('!' + i % 90));
    m.Lines.push_back({LineKind::Text, text});
  }
  m.Settings.Compressed = false;
  return m;
}

// Binds `m` into volumes, installs the book as the reader would and checks
// that every line reads back.
std::vector<std::unique_ptr<BoundBook>> BindAndInstall(
    const Manuscript& m, std::vector<uint8_t>* bytes,
    const BindOptions& options = {}) {
  std::vector<std::unique_ptr<BoundBook>> volumes;
  std::string error;
  EXPECT_TRUE(BindVolumes(m, &volumes, bytes, &error, options)) << error;
  const PayloadCheck check = InstallBook(*bytes);
  EXPECT_TRUE(check.PayloadValid) << check.Problem;
  EXPECT_EQ(volumes.size(), VolumeCount());
  EXPECT_EQ(m.Lines.size(), LineCount);
  for (uint32_t line = 1; line <= LineCount; ++line) {
    if (GetLineText(line, true).Text != m.Lines[line - 1].Chars) {
      ADD_FAILURE() << "line " << line << " reads back as "
                    << GetLineText(line, true).Text;
      break;
    }
  }
  return volumes;
}

TEST(BindVolumes, AFullStoreIsOneVolumeAndOneLineMoreIsTwo) {
  std::vector<uint8_t> bytes;
  const auto full = BindAndInstall(FullLines(252), &bytes);
  ASSERT_EQ(1u, full.size());
  EXPECT_EQ(TextStoreSize, full[0]->StoredBytes);
  // The one volume is the payload and its trailer alone, as always.
  EXPECT_EQ(BookPayload(*full[0]), bytes);

  const auto more = BindAndInstall(FullLines(253), &bytes);
  ASSERT_EQ(2u, more.size());
  EXPECT_EQ(252, more[0]->Header.LineCount.Value());
  EXPECT_EQ(1, more[1]->Header.LineCount.Value());
  EXPECT_EQ(253u, LinesOfVolume(1).FirstLine);
}

TEST(BindVolumes, CutAtASectionStartWhereOneLeavesTheVolumeHalfFull) {
  const struct {
    const char* Name;
    std::vector<std::size_t> Starts;   // Lines from 0.
    std::vector<uint32_t> FirstLines;  // Of each volume, from 1.
  } cases[] = {
      {"NoSections", {}, {1, 253}},
      {"SectionPastHalfTheStore", {0, 199}, {1, 200}},
      // Too early to cut at: the section runs across the volume end.
      {"SectionTooEarlyToCutAt", {0, 20}, {1, 253}},
      {"SectionRightAtTheEnd", {0, 252}, {1, 253}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Manuscript m = FullLines(400);
    for (std::size_t start : c.Starts) {
      m.Sections.push_back({"Part " + std::to_string(start), start, 0});
    }
    std::vector<uint8_t> bytes;
    BindAndInstall(m, &bytes);
    ASSERT_EQ(c.FirstLines.size(), VolumeCount());
    for (uint32_t v = 0; v < VolumeCount(); ++v) {
      EXPECT_EQ(c.FirstLines[v], LinesOfVolume(v).FirstLine);
    }
    ASSERT_EQ(c.Starts.size(), BookSectionCount());
    for (std::size_t s = 0; s < c.Starts.size(); ++s) {
      EXPECT_EQ(c.Starts[s] + 1, SectionStart(static_cast<uint32_t>(s + 1)));
    }
  }
}

TEST(BindVolumes, AVolumeHoldsAtMostTheSectionsOfOneHeader) {
  for (std::size_t sections : {57u, 300u}) {
    SCOPED_TRACE(sections);
    Manuscript m;
    m.Settings.Compressed = false;
    for (std::size_t i = 0; i < sections; ++i) {
      m.Sections.push_back({"Section " + std::to_string(i + 1), i * 2, 0});
      m.Lines.push_back({LineKind::Text, "Heading " + std::to_string(i + 1)});
      m.Lines.push_back({LineKind::Text, "text"});
    }
    std::vector<uint8_t> bytes;
    BindAndInstall(m, &bytes);
    EXPECT_EQ((sections + MaxSections - 1) / MaxSections, VolumeCount());
    ASSERT_EQ(sections, BookSectionCount());
    const auto last = static_cast<uint32_t>(sections);
    EXPECT_EQ("Section " + std::to_string(sections), SectionTitle(last).View());
    EXPECT_EQ(2 * last - 1, SectionStart(last));
    // Volume 2 begins with section 57.
    EXPECT_EQ(2 * MaxSections + 1, LinesOfVolume(1).FirstLine);
  }
}

TEST(BindVolumes, CompressedVolumesEachReadBackWithTheirOwnTable) {
  // Words in a new order on each line: text that compresses as prose does.
  static const char* const Words[] = {
      "the",   "reader", "turns", "every",   "page",    "of",
      "a",     "long",   "book",  "without", "pause",   "and",
      "finds", "what",   "it",    "seeks",   "in",      "volumes",
      "bound", "as",     "one",   "story",   "through", "winter"};
  std::mt19937 random(11);
  Manuscript m;
  m.Settings.Compressed = true;
  m.PictureLines = {{LineKind::Runs, std::string(40, '\xdb')}};
  for (int i = 0; i < 5000; ++i) {
    std::string text;
    while (text.size() < 60) {
      text += std::string(Words[random() % std::size(Words)]) + " ";
    }
    m.Lines.push_back({LineKind::Text, text});
    if (i % 1000 == 0) {
      m.Sections.push_back({"Chapter", static_cast<std::size_t>(i), 0});
    }
  }
  BindOptions quick;
  quick.Choice.SwapRounds = 0;
  quick.Choice.PoolSize = 500;
  quick.Choice.SampleBytes = 8192;
  std::vector<uint8_t> bytes;
  const auto volumes = BindAndInstall(m, &bytes, quick);
  EXPECT_GE(volumes.size(), 2u);
  EXPECT_EQ(1u, PictureLineCount());
  EXPECT_EQ(1, volumes[0]->Header.MenuPictureLines);
  for (std::size_t v = 1; v < volumes.size(); ++v) {
    EXPECT_EQ(0, volumes[v]->Header.MenuPictureLines);
    EXPECT_EQ(1, volumes[v]->Header.Compressed);
  }
  EXPECT_EQ(5u, BookSectionCount());
}

std::vector<uint8_t> Bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

// The payload of a one-line book.
std::vector<uint8_t> HelloPayload() {
  Manuscript m;
  m.Lines = {{LineKind::Text, "hello"}};
  std::string error;
  const auto book = BindManuscript(m, &error);
  // EXPECT is used because ASSERT needs a function that returns void. A failed bind gives an empty
  // payload.
  EXPECT_NE(book, nullptr) << error;
  return book == nullptr ? std::vector<uint8_t>() : BookPayload(*book);
}

TEST(ViewerLength, DropsEveryBookAReaderCarries) {
  const std::vector<uint8_t> payload = HelloPayload();
  std::string error;
  // A reader: an ELF program with its built-in guide, payload and trailer
  // packed, inside.
  std::vector<uint8_t> file = Bytes(
      "\x7f"
      "ELF code");
  const std::vector<uint8_t> guide = PackBook(payload);
  file.insert(file.end(), guide.begin(), guide.end());
  // Bytes after the packed guide keep it away from the end of the file, so it belongs to the
  // program and must not be cut off.
  const std::vector<uint8_t> tail = Bytes("more code");
  file.insert(file.end(), tail.begin(), tail.end());
  const std::size_t reader = file.size();
  std::size_t length = 0;
  ASSERT_TRUE(ViewerLength(file, &length, &error)) << error;
  EXPECT_EQ(reader, length);

  // Two books stacked by an older binder: both go.
  for (int i = 0; i < 2; ++i) {
    file.insert(file.end(), payload.begin(), payload.end());
  }
  ASSERT_TRUE(ViewerLength(file, &length, &error)) << error;
  EXPECT_EQ(reader, length);

  // The byte lies in the lower of the two stacked books. The upper one is intact, so the damage
  // shows once the search has gone on to the book beneath it.
  file[reader + 10] ^= 0xFF;  // The checksum no longer matches.
  EXPECT_FALSE(ViewerLength(file, &length, &error));
  EXPECT_NE(std::string::npos, error.find("damaged")) << error;
}

TEST(ViewerLength, RefusesWhatIsNotAReader) {
  const std::vector<uint8_t> payload = HelloPayload();
  std::string error;
  // The five files fail in different ways: marker words in plain text, a book without a program, a
  // program without a guide, a script instead of an ELF file, and a guide whose checksum is wrong.
  std::vector<uint8_t> notes = Bytes("notes about QUIREBK1 and QUIREPK1");
  std::vector<uint8_t> bareBook = payload;  // A payload alone, no program.
  // The literal is split after \x7f because the E that follows is a hexadecimal digit and would be
  // read as part of the escape.
  std::vector<uint8_t> program = Bytes(
      "\x7f"
      "ELF without a guide inside");
  program.insert(program.end(), payload.begin(), payload.end());
  std::vector<uint8_t> script = Bytes("#!/bin/sh\n");
  script.insert(script.end(), payload.begin(), payload.end());
  script.insert(script.end(), payload.begin(), payload.end());
  std::vector<uint8_t> damaged = payload;
  damaged[TextStoreOffset] ^= 0x20;  // The guide's checksum no longer matches.
  const std::vector<uint8_t> damagedGuide = PackBook(damaged);
  std::vector<uint8_t> damagedReader = Bytes(
      "\x7f"
      "ELF code");
  damagedReader.insert(damagedReader.end(), damagedGuide.begin(),
                       damagedGuide.end());
  const std::vector<uint8_t> more = Bytes("more code");
  damagedReader.insert(damagedReader.end(), more.begin(), more.end());
  for (const auto* file :
       {&notes, &bareBook, &program, &script, &damagedReader}) {
    std::size_t length = 0;
    EXPECT_FALSE(ViewerLength(*file, &length, &error));
    EXPECT_NE(std::string::npos, error.find("not a Quire reader")) << error;
  }
}

class FileTest : public testing::Test {
 protected:
  // Must stay above Directory: members are initialised in the order they are declared, and
  // Directory takes its value from this one.
  ScratchDirectory Scratch;
  const std::string Directory = Scratch.Path().string();
};

TEST_F(FileTest, WritesAtomicallyWithTheExecuteBit) {
  const std::string path = Directory + "/book";
  const std::vector<uint8_t> a = Bytes("abc"), b = Bytes("def");
  const std::span<const uint8_t> parts[] = {a, b};
  std::string error;
  ClearDiskLog();
  ASSERT_TRUE(WriteFileAtomically(path, parts, true, &error)) << error;
  EXPECT_EQ("", CheckDurablyReplaced(path));
  std::vector<uint8_t> read;
  ASSERT_TRUE(ReadWholeFile(path, &read, &error));
  EXPECT_EQ(Bytes("abcdef"), read);
  struct stat info = {};
  ASSERT_EQ(0, ::stat(path.c_str(), &info));
  EXPECT_NE(0u, info.st_mode & S_IXUSR);
  // Nothing but the book is left in the directory.
  const std::string count = "test $(ls -A '" + Directory + "' | wc -l) -eq 1";
  EXPECT_EQ(0, std::system(count.c_str()));
}

TEST_F(FileTest, FailedWriteLeavesTheOldFile) {
  const std::string path = Directory + "/book";
  const std::vector<uint8_t> old = Bytes("old");
  const std::span<const uint8_t> oldParts[] = {old};
  std::string error;
  ASSERT_TRUE(WriteFileAtomically(path, oldParts, false, &error));
  // A directory in the way of the rename makes the write fail at the end.
  const std::string blocked = Directory + "/blocked";
  // A file cannot be renamed over a directory, so this write gets as far as its last step. The one
  // into "/missing" fails earlier, as there is no directory for its temporary file.
  ASSERT_EQ(0, ::mkdir(blocked.c_str(), 0755));
  const std::string inner = blocked + "/x";
  ASSERT_EQ(0, ::mkdir(inner.c_str(), 0755));
  EXPECT_FALSE(WriteFileAtomically(blocked, oldParts, false, &error));
  EXPECT_FALSE(WriteFileAtomically(Directory + "/missing/book", oldParts, false,
                                   &error));
  std::vector<uint8_t> read;
  ASSERT_TRUE(ReadWholeFile(path, &read, &error));
  EXPECT_EQ(old, read);
  // The two entries are the book and the blocked directory; a temporary file left behind by the
  // failed rename would make three.
  const std::string count = "test $(ls -A '" + Directory + "' | wc -l) -eq 2";
  EXPECT_EQ(0, std::system(count.c_str()));
}

// A book's line as a reader shows it: each cell's glyph in UTF-8, or its
// code page 437 character.
std::string ShownLine(uint32_t line, std::size_t* columns) {
  std::string decoded;
  std::vector<GlyphCell> glyphs;
  GetLineTextInto(line, false, decoded, glyphs);
  *columns = decoded.size();
  std::string shown;
  for (std::size_t k = 0; k < decoded.size(); ++k) {
    const GlyphCell cell = k < glyphs.size() ? glyphs[k] : NoGlyph;
    if (const BookGlyph* glyph = GlyphOfCell(cell); glyph != nullptr) {
      shown += (cell & SecondHalfOfGlyph) != 0 ? "" : glyph->Text;
    } else {
      AppendUtf8(Cp437ToUnicode(static_cast<uint8_t>(decoded[k])), shown);
    }
  }
  return shown;
}

// Characters beyond code page 437, with the glyph table on: the book carries
// its table, and a reader that loads it as it loads any book shows each line
// as written, in the columns it takes. Lines of code page letters keep their
// fragments; where the reader reads raw bytes (a program tag) or a byte no
// escape names stands (DEL), the line is literal; the bytes that begin an
// escape, written as bytes or as characters, are glyphs.
TEST(BindManuscript, AGlyphBookShowsItsLinesFromItsOwnBytes) {
  const struct {
    const char* Source;  // The manuscript's line.
    const char* Shown;   // As the reader shows it.
    std::size_t Columns;
  } lines[] = {
      {"Привет, мир", "Привет, мир", 11},
      {"日本語の本 abc", "日本語の本 abc", 14},
      {"I ❤️ books, “quoted” 📚", "I ❤️ books, “quoted” 📚",
       23},
      {"café crème brûlée, café crème", "café crème brûlée, café crème", 29},
      {"café crème brûlée, café crème", "café crème brûlée, café crème", 29},
      {"[X:café.sh]Run it", "[X:café.sh]Run it", 17},
      {"a\\x0Eb\\x02c\\x0Fd ☻", "a♫b☻c☼d ☻", 9},
      {"DEL \\x7F ⌂ and é", "DEL ⌂ ⌂ and é", 13},
      {"\\x01 at the start", "☺ at the start", 14},
      // Drawn alike in code page 437, kept as themselves: β is not ß.
      {"βιβλίο, μ, ß and µ", "βιβλίο, μ, ß and µ", 18},
  };
  std::string text;
  for (const auto& line : lines) {
    text += std::string(line.Source) + "\n";
  }
  ManuscriptSource source{.FileName = "book.txt", .Glyphs = true};
  Manuscript m;
  std::string error;
  ASSERT_TRUE(ParseManuscript(text, source, &m, &error)) << error;
  ASSERT_TRUE(IsGlyphBook(m));
  BoundBook book;
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(BindManuscriptInto(m, &book, &bytes, &error)) << error;
  const PayloadCheck check = InstallBook(bytes);
  ASSERT_TRUE(check.PayloadValid) << check.Problem;
  ASSERT_TRUE(LoadBookGlyphs(&error)) << error;
  ASSERT_TRUE(BookHasGlyphTable);
  // The manuscript's glyphs, then those of the escape bytes as first met,
  // then the other cased forms of its letters, for find.
  ASSERT_LT(m.Glyphs.size() + 3, BookGlyphs.size());
  EXPECT_TRUE(std::equal(m.Glyphs.begin(), m.Glyphs.end(), BookGlyphs.begin()));
  EXPECT_EQ("♫", BookGlyphs[m.Glyphs.size()].Text);
  EXPECT_EQ("☻", BookGlyphs[m.Glyphs.size() + 1].Text);
  EXPECT_EQ("\x0F", BookGlyphs[m.Glyphs.size() + 2].StandIn);
  for (std::size_t i = 0; i < std::size(lines); ++i) {
    SCOPED_TRACE(lines[i].Source);
    std::size_t columns = 0;
    EXPECT_EQ(lines[i].Shown,
              ShownLine(static_cast<uint32_t>(i + 1), &columns));
    EXPECT_EQ(lines[i].Columns, columns);
  }
  // The French lines: not literal, and fragments between the escapes.
  const uint32_t french = LineStart(4);
  EXPECT_NE(LiteralMarker, TextStore[french]);
  EXPECT_LT(LineStart(5) - french, lines[3].Columns);
  // The program tag is stored as the reader reads it.
  const std::string tag = "\x01[X:caf\x82.sh]";
  EXPECT_EQ(tag, std::string(reinterpret_cast<const char*>(TextStore.data()) +
                                 LineStart(6),
                             tag.size()));
  EXPECT_EQ("\u043F", BookGlyphs.front().Folded);  // Found by its folded form.
  BookGlyphs.clear();
  BookHasGlyphTable = false;
}

// A book of code page 437 alone, from every source, is the book it always
// was, byte for byte, whether the binder may keep other characters or not.
TEST(BindManuscript, ABookOfCodePageCharactersIsTheSameWithGlyphsOn) {
  const struct {
    const char* Name;
    bool (*Parse)(std::string_view, const ManuscriptSource&, Manuscript*,
                  std::string*);
    const char* Text;
  } cases[] = {
      {"manuscript", ParseManuscript,
       "Banner: Plain\nPage break: \\x0C\n\n@picture\n{white on blue}  Menu "
       "\\xB0\\xB1\\xDB\n@end\n# One\n**bold** and //italic// text\n\\x0C\n"
       "{yellow on blue}coloured \\xC9\\xCD\\xBB\n{normal}==========\n"
       "-C-screen only\n[X:date -u]Run\n"},
      {"Markdown", ParseMarkdown,
       "# Notes\n\nSome *text* and a [link](https://example.com).\n\n"
       "| a | b |\n|---|---|\n| 1 | 2 |\n\n> A quote.\n\n---\n\n"
       "```\ncode\n```\n"},
      {"HTML", ParseHtml,
       "<html><head><title>Page</title></head><body><h1>Page</h1><p>Some "
       "<b>text</b> &amp; more.</p><ul><li>one</li></ul></body></html>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<uint8_t> books[2];
    for (const bool glyphs : {false, true}) {
      ManuscriptSource source{.FileName = "book", .Glyphs = glyphs};
      Manuscript m;
      std::string error;
      ASSERT_TRUE(c.Parse(c.Text, source, &m, &error)) << error;
      BoundBook book;
      ASSERT_TRUE(BindManuscriptInto(m, &book, &books[glyphs], &error))
          << error;
    }
    EXPECT_EQ(books[0], books[1]);
    EXPECT_EQ(PayloadSize + TrailerSize, books[1].size());
  }
}

}  // namespace
}  // namespace quire
