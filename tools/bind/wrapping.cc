#include "tools/bind/wrapping.h"

#include <algorithm>

#include "document/document_header.h"
#include "tools/bind/manuscript.h"

namespace quire {
namespace {

// Characters that an ordinary line would read as something else, looked
// up rather than compared with each in turn: every character asks.
struct RunsTable {
  bool Needs[256] = {};
  constexpr RunsTable() {
    for (int b = 0; b < 256; ++b) {
      const auto byte = static_cast<uint8_t>(b);
      Needs[b] = byte == NulByte || byte == Tab || byte == CarriageReturn ||
                 IsStyleCode(byte);
    }
  }
};
constexpr RunsTable RunsBytes;

bool NeedsRuns(uint8_t byte) {
  return RunsBytes.Needs[byte];
}

}  // namespace

bool BeginsWith(const Pieces& pieces, std::size_t from, std::string_view text) {
  if (from > pieces.size() || pieces.size() - from < text.size()) {
    return false;
  }
  for (std::size_t k = 0; k < text.size(); ++k) {
    const Piece& p = pieces[from + k];
    if (p.Style || p.Byte != static_cast<uint8_t>(text[k])) {
      return false;
    }
  }
  return true;
}

namespace {

// Words with the blanks before them; blanks at a break are dropped. Where
// a line may break between two characters, the second begins a word with
// no blanks before it.
struct Span {
  std::size_t BlanksFrom, From, To, BlankWidth, Width;
};

// The marks a line neither begins nor ends with, beside a wide character:
// closing ones (full stops, commas, closing brackets and quotes, the
// iteration and prolonged sound marks, small kana) keep to the character
// before them, opening ones to the character after.
constexpr std::string_view ClosingMarks[] = {
    "\u3001", "\u3002", "\uFF0C", "\uFF0E", "\uFF1A", "\uFF1B", "\uFF01",
    "\uFF1F", "\uFF09", "\uFF3D", "\uFF5D", "\u300D", "\u300F", "\u3011",
    "\u3015", "\u3009", "\u300B", "\u3017", "\u3019", "\u301F", "\u30FB",
    "\u30FC", "\u3005", "\u309D", "\u309E", "\u30FD", "\u30FE", "\u3041",
    "\u3043", "\u3045", "\u3047", "\u3049", "\u3063", "\u3083", "\u3085",
    "\u3087", "\u308E", "\u30A1", "\u30A3", "\u30A5", "\u30A7", "\u30A9",
    "\u30C3", "\u30E3", "\u30E5", "\u30E7", "\u30EE", "\u30F5", "\u30F6",
    "\u2026", "\u2025", "\u201D", "\u2019"};
constexpr std::string_view OpeningMarks[] = {
    "\uFF08", "\uFF3B", "\uFF5B", "\u300C", "\u300E", "\u3010", "\u3014",
    "\u3008", "\u300A", "\u3016", "\u3018", "\u301D", "\u201C", "\u2018"};
constexpr std::string_view AsciiClosing = ",.;:!?)]}%";
constexpr std::string_view AsciiOpening = "([{";

bool IsMark(const Piece& p, std::span<const BookGlyph> glyphs,
            std::span<const std::string_view> marks, std::string_view ascii) {
  if (p.Glyph == 0) {
    return ascii.find(static_cast<char>(p.Byte)) != std::string_view::npos;
  }
  const std::size_t number = GlyphNumberOf(p.Glyph);
  return number <= glyphs.size() &&
         std::find(marks.begin(), marks.end(), glyphs[number - 1].Text) !=
             marks.end();
}

bool IsWide(const Piece& p, std::span<const BookGlyph> glyphs) {
  const std::size_t number = GlyphNumberOf(p.Glyph);
  return number != 0 && number <= glyphs.size() &&
         glyphs[number - 1].Width == 2;
}

bool IsCharacter(const Piece& p) {
  return !p.Style && !p.Tag;
}

// Whether a line may break between character pieces `a` and `b` (the first
// piece of each) of one word.
bool BreaksBetween(const Piece& a, const Piece& b,
                   std::span<const BookGlyph> glyphs) {
  return (b.Glyph & SecondHalfOfGlyph) == 0 &&
         (IsWide(a, glyphs) || IsWide(b, glyphs)) &&
         !IsMark(b, glyphs, ClosingMarks, AsciiClosing) &&
         !IsMark(a, glyphs, OpeningMarks, AsciiOpening);
}

// The words of pieces[start ..], `visible` telling which pieces take a
// column.
template <typename Visible>
std::vector<Span> SplitWords(const Pieces& pieces, std::size_t start,
                             std::span<const BookGlyph> glyphs,
                             Visible visible) {
  std::vector<Span> words;
  for (std::size_t i = start; i < pieces.size();) {
    Span w{i, i, i, 0, 0};
    while (i < pieces.size() && IsBlank(pieces[i])) {
      ++i, ++w.BlankWidth;
    }
    w.From = i;
    std::size_t last = i;  // The first piece of the character before.
    std::size_t lastEnd = i;
    while (i < pieces.size() && !IsBlank(pieces[i])) {
      const Piece& p = pieces[i];
      if (IsCharacter(p) && lastEnd > w.From && !glyphs.empty() &&
          BreaksBetween(pieces[last], p, glyphs)) {
        // Style codes that end with the character before stay with it.
        std::size_t at = lastEnd;
        while (at < i && pieces[at].Style &&
               std::find(std::begin(StyleOffCodes), std::end(StyleOffCodes),
                         pieces[at].Byte) != std::end(StyleOffCodes)) {
          ++at;
        }
        Span rest{at, at, at, 0, 0};
        for (std::size_t k = at; k < i; ++k) {
          const std::size_t width = visible(pieces[k]) ? 1 : 0;
          w.Width -= width;
          rest.Width += width;
        }
        w.To = at;
        words.push_back(w);
        w = rest;
      }
      w.Width += visible(p) ? 1 : 0;
      if (IsCharacter(p)) {
        if ((p.Glyph & SecondHalfOfGlyph) == 0) {
          last = i;
        }
        lastEnd = i + 1;
      }
      ++i;
    }
    w.To = i;
    words.push_back(w);
  }
  return words;
}

// How WrapPieces breaks `pieces`: what goes in front of its lines, and its
// lines as ranges of words. Fits: it is one line as it stands.
struct WrapPlan {
  Pieces Prefix = {};
  bool ScreenOnly = false;
  bool Fits = false;
  std::vector<Span> Words = {};
  std::vector<std::pair<std::size_t, std::size_t>> Ranges = {};
};

WrapPlan PlanWrap(const Pieces& pieces, std::size_t wrapWidth,
                  uint8_t pageBreakMarker, std::span<const BookGlyph> glyphs) {
  WrapPlan plan;
  Pieces& prefix = plan.Prefix;
  std::vector<Span>& words = plan.Words;
  std::vector<std::pair<std::size_t, std::size_t>>& ranges = plan.Ranges;
  const uint8_t marker = pageBreakMarker;
  auto visible = [marker](const Piece& p) {
    return !p.Style && !p.Tag &&
           !(p.Byte == marker && marker != 0 && !p.Escaped);
  };
  std::size_t start = 0;
  while (start < pieces.size() && pieces[start].Tag) {
    prefix.push_back(pieces[start++]);
  }
  const bool screenOnly = prefix.empty() && BeginsWith(pieces, 0, "-C-") &&
                          !pieces[0].Escaped && !pieces[1].Escaped &&
                          !pieces[2].Escaped;
  if (screenOnly) {
    prefix.assign(pieces.begin(), pieces.begin() + 3);
    start = 3;
  }
  plan.ScreenOnly = screenOnly;
  std::size_t width = 0;
  for (std::size_t i = start; i < pieces.size(); ++i) {
    width += visible(pieces[i]) ? 1 : 0;
  }
  if (width <= wrapWidth) {
    plan.Fits = true;
    return plan;
  }
  words = SplitWords(pieces, start, glyphs, visible);
  // Lines as ranges of words, filled greedily.
  std::size_t first = 0;
  std::size_t used = words[0].BlankWidth + words[0].Width;
  for (std::size_t k = 1; k < words.size(); ++k) {
    if (used + words[k].BlankWidth + words[k].Width > wrapWidth) {
      ranges.push_back({first, k});
      first = k;
      used = words[k].Width;
    } else {
      used += words[k].BlankWidth + words[k].Width;
    }
  }
  ranges.push_back({first, words.size()});
  // A continuation that began with "-C-" or "[X" would change what the
  // line is: the last word of the line before moves down in front of it,
  // or, when that cannot help, the word joins the line before, overlong.
  const auto marked = [&](std::size_t k) {
    return BeginsWith(pieces, words[k].From, ScreenOnlyPrefix) ||
           BeginsWith(pieces, words[k].From, ProgramTagPrefix);
  };
  for (std::size_t r = 1; r < ranges.size();) {
    auto& before = ranges[r - 1];
    if (!marked(ranges[r].first)) {
      ++r;
    } else if (before.second - before.first > 1 && !marked(before.second - 1)) {
      --before.second;
      --ranges[r].first;
      ++r;
    } else {
      ++before.second;
      if (++ranges[r].first == ranges[r].second) {
        ranges.erase(ranges.begin() + static_cast<std::ptrdiff_t>(r));
      }
    }
  }
  return plan;
}

}  // namespace

std::size_t LongestWord(const Pieces& pieces,
                        std::span<const BookGlyph> glyphs) {
  std::size_t longest = 0;
  // Style codes and tags are neither blanks nor characters of a word.
  for (const Span& w : SplitWords(pieces, 0, glyphs, IsCharacter)) {
    longest = std::max(longest, w.Width);
  }
  return longest;
}

std::vector<std::size_t> WrapStarts(const Pieces& pieces, std::size_t width,
                                    uint8_t pageBreakMarker,
                                    std::span<const BookGlyph> glyphs) {
  const WrapPlan plan = PlanWrap(pieces, width, pageBreakMarker, glyphs);
  std::vector<std::size_t> starts{0};
  for (std::size_t r = 1; r < plan.Ranges.size(); ++r) {
    starts.push_back(plan.Words[plan.Ranges[r].first].From);
  }
  return starts;
}

std::vector<Pieces> WrapPieces(const Pieces& pieces, std::size_t wrapWidth,
                               uint8_t pageBreakMarker,
                               std::span<const BookGlyph> glyphs) {
  const WrapPlan plan = PlanWrap(pieces, wrapWidth, pageBreakMarker, glyphs);
  if (plan.Fits) {
    return {pieces};
  }
  const Pieces& prefix = plan.Prefix;
  const bool screenOnly = plan.ScreenOnly;
  const std::vector<Span>& words = plan.Words;
  const std::vector<std::pair<std::size_t, std::size_t>>& ranges = plan.Ranges;
  std::vector<Pieces> lines;
  bool on[3] = {false, false, false};
  int onColumn[3] = {0, 0, 0};  // Where the author switched it on.
  for (std::size_t r = 0; r < ranges.size(); ++r) {
    Pieces line = r == 0 || screenOnly ? prefix : Pieces{};
    const Span& head = words[ranges[r].first];
    const std::size_t from = r == 0 ? head.BlanksFrom : head.From;
    if (r > 0) {
      for (int s = 0; s < 3; ++s) {
        // A style the line switches off at once is not carried into it:
        // the pair would unbind as four markers, which are text.
        const bool endsAtOnce = from < pieces.size() && pieces[from].Style &&
                                pieces[from].Byte == StyleOffCodes[s];
        if (on[s] && !endsAtOnce) {
          line.push_back(
              {.Byte = StyleOnCodes[s], .Style = true, .Column = onColumn[s]});
        }
      }
    }
    const std::size_t to = words[ranges[r].second - 1].To;
    for (std::size_t i = from; i < to; ++i) {
      line.push_back(pieces[i]);
    }
    for (std::size_t i = from; i < words[ranges[r].second - 1].To; ++i) {
      const Piece& p = pieces[i];
      if (!p.Style) {
        continue;
      }
      for (int s = 0; s < 3; ++s) {
        if (p.Byte == StyleOnCodes[s] || p.Byte == StyleOffCodes[s]) {
          on[s] = p.Byte == StyleOnCodes[s];
          onColumn[s] = p.Column;
        }
      }
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

bool MakeLine(const Pieces& pieces, uint8_t pageBreakMarker, BookLine* out,
              int* column, std::string* problem) {
  const uint8_t marker = pageBreakMarker;
  BookLine& line = *out;
  line.Kind = LineKind::Text;
  line.Chars.resize(pieces.size());
  line.Glyphs.clear();
  char* chars = line.Chars.data();
  bool runs = false;
  int runsColumn = 1;
  const Piece* markup = nullptr;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const Piece& p = pieces[i];
    chars[i] = static_cast<char>(p.Byte);
    if (p.Glyph != 0) {
      line.Glyphs.resize(pieces.size(), 0);
      line.Glyphs[i] = p.Glyph;
    }
    if (p.Style || (p.Byte == marker && marker != 0 && !p.Escaped)) {
      markup = markup ? markup : &p;
      continue;
    }
    const bool collides = NeedsRuns(p.Byte) ||
                          (p.Byte == marker && p.Escaped) ||
                          (i == 0 && p.Byte == EscByte);
    if (collides && !runs) {
      runs = true;
      runsColumn = p.Column;
    }
  }
  // An escaped "-C-" or "[X" is shown, not obeyed: only runs can show it.
  for (const char* prefix : {ScreenOnlyPrefix, ProgramTagPrefix}) {
    const std::size_t n = std::string_view(prefix).size();
    if (BeginsWith(pieces, 0, prefix)) {
      for (std::size_t k = 0; k < n; ++k) {
        if (pieces[k].Escaped && !runs) {
          runs = true;
          runsColumn = pieces[k].Column;
        }
      }
    }
  }
  // The NUL form has no screen-only mark or program tag: the reader would
  // show them as text.
  const bool obeyedPrefix =
      (!pieces.empty() && pieces[0].Tag) ||
      (BeginsWith(pieces, 0, ScreenOnlyPrefix) && !pieces[0].Escaped &&
       !pieces[1].Escaped && !pieces[2].Escaped);
  if (obeyedPrefix) {
    markup = &pieces[0];
  }
  if (runs) {
    if (markup != nullptr) {
      *column = runsColumn;
      *problem =
          "this character can only be stored in a line without bold, italic, "
          "underline, page breaks, a screen-only mark or a program tag (the "
          "markup at column " +
          std::to_string(markup->Column) + ")";
      return false;
    }
    line.Kind = LineKind::Runs;
  }
  *column = pieces.empty() ? 1 : pieces.back().Column;
  return true;
}

}  // namespace quire
