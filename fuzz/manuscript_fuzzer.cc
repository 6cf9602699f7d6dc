// Any bytes as a manuscript or a Markdown document: the parser must refuse
// or accept without harm, whatever it accepts must bind into a book the
// reader accepts, of one volume or of many (or be refused for a limit),
// every line must decode to what was parsed, and the unbound manuscript
// must parse again.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "document/book_loading.h"
#include "document/book_payload.h"
#include "document/document_header.h"
#include "document/glyph_table.h"
#include "document/line_decoding.h"
#include "document/payload_trailer.h"
#include "tools/bind/bind_book.h"
#include "tools/bind/manuscript.h"
#include "tools/bind/markdown.h"
#include "tools/bind/unbind.h"

namespace {

using namespace quire;

void Check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

std::string Decode(uint32_t line, std::string* attrs,
                   std::vector<GlyphCell>* glyphs) {
  glyphs->clear();
  const StoredLine stored = LocateLine(line);
  const TextStoreBlock& store = *stored.Store;
  const uint8_t first = store[stored.Start];
  std::string chars;
  if (first != EscByte && first != NulByte) {
    GetLineTextInto(line, true, chars, *glyphs);
    return chars;
  }
  for (uint16_t p = stored.Start + 1; store[p] != CarriageReturn;) {
    const Run run = ReadRun(store, p, first == EscByte);
    chars.append(run.Count, static_cast<char>(run.Character));
    attrs->append(run.Count, static_cast<char>(run.Attr));
    p = run.Next;
  }
  return chars;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  // The first byte picks the encoding, the format and whether characters
  // beyond code page 437 go into a glyph table; the rest is the
  // manuscript, and also the art file that an @ansi line names.
  const std::string_view text(reinterpret_cast<const char*>(data + 1),
                              size - 1);
  const bool markdown = (data[0] & 0x10) != 0;
  ManuscriptSource source;
  source.FileName = markdown ? "fuzz.md" : "fuzz.txt";
  source.Cp437 = (data[0] & 1) != 0;
  source.Strict = (data[0] & 0x20) != 0;
  source.Glyphs = (data[0] & 0x40) != 0;
  source.ReadInclude = [text](const std::string&, std::string* contents,
                              std::string*) {
    *contents = std::string(text);
    return true;
  };
  Manuscript manuscript;
  std::string error;
  const bool parsed = markdown
                          ? ParseMarkdown(text, source, &manuscript, &error)
                          : ParseManuscript(text, source, &manuscript, &error);
  if (!parsed) {
    Check(!error.empty());
    return 0;
  }
  // A bounded search still gives a table that every line is encoded with;
  // the payload's memory is kept from run to run.
  BindOptions quick;
  quick.Choice.PoolSize = FragmentCount;
  quick.Choice.SwapRounds = 0;
  quick.Choice.SampleBytes = 256;
  std::vector<std::unique_ptr<BoundBook>> volumes;
  static std::vector<uint8_t> bytes;
  if (!BindVolumes(manuscript, &volumes, &bytes, &error, quick)) {
    Check(error.find("report") == std::string::npos);
    return 0;
  }
  // Every volume was checked by the binder as the reader checks it. A
  // payload alone is installed as it is; a book of volumes or with blocks
  // (a glyph table) goes through the loader, which checks it as a whole.
  const bool payloadAlone =
      volumes.size() == 1 && bytes.size() == PayloadSize + TrailerSize;
  if (payloadAlone) {
    InstallPayload(std::span<const uint8_t>(bytes).first(PayloadSize));
  } else {
    Check(InstallBook(bytes).PayloadValid);
  }
  std::string problem;
  Check(LoadBookGlyphs(&problem));
  Check(BookHasGlyphTable == IsGlyphBook(manuscript));
  Check(LineCount == manuscript.Lines.size());
  Check(PictureLineCount() == manuscript.PictureLines.size());
  std::vector<const BookLine*> lines;
  for (const BookLine& line : manuscript.Lines) {
    lines.push_back(&line);
  }
  // GetLineText reads document lines: in a book of one volume the
  // picture's, stored after them, are taken for some while they are
  // decoded. (In a longer one they lie in the first volume just the same.)
  if (volumes.size() == 1) {
    for (const BookLine& line : manuscript.PictureLines) {
      lines.push_back(&line);
    }
    LineCount = static_cast<uint32_t>(lines.size());
  }
  std::string attrs;
  std::vector<GlyphCell> glyphs;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    attrs.clear();
    const BookLine& line = *lines[i];
    Check(Decode(static_cast<uint32_t>(i + 1), &attrs, &glyphs) == line.Chars);
    if (line.Kind == LineKind::ColourRuns) {
      Check(attrs == line.Attrs);
    }
    // Glyphs are a text line's: a line of runs is stored with its code page
    // 437 characters alone.
    for (std::size_t k = 0; line.Kind == LineKind::Text &&
                            k < std::max(glyphs.size(), line.Glyphs.size());
         ++k) {
      const GlyphCell got = k < glyphs.size() ? glyphs[k] : NoGlyph;
      const GlyphCell want = k < line.Glyphs.size() ? line.Glyphs[k] : NoGlyph;
      if (want == NoGlyph && got != NoGlyph) {
        // A glyph book stores a byte that would begin an escape as the
        // glyph of its table that shows that byte.
        const auto byte = static_cast<uint8_t>(line.Chars[k]);
        const BookGlyph* glyph = GlyphOfCell(got);
        Check(byte == CharacterEscape || byte == ShortGlyphReference ||
              byte == LongGlyphReference);
        Check(glyph != nullptr && glyph->StandIn == line.Chars.substr(k, 1));
      } else {
        Check(got == want);
      }
    }
  }
  const std::string again = UnbindPayload(bytes);
  Manuscript reparsed;
  ManuscriptSource plain;
  plain.FileName = "unbound.txt";
  plain.Glyphs = BookHasGlyphTable;  // Its characters come back in UTF-8.
  Check(ParseManuscript(again, plain, &reparsed, &error));
  Check(reparsed.Lines.size() == manuscript.Lines.size());
  return 0;
}
