#include "tools/bind/manuscript.h"

#include <algorithm>

#include "document/code_page_437.h"
#include "document/document_header.h"
#include "document/line_decoding.h"
#include "tools/bind/ansi_art.h"
#include "tools/bind/header_text.h"
#include "tools/bind/wrapping.h"

namespace quire {
namespace {

constexpr const char* StyleNames[3] = {"bold", "italic", "underline"};
constexpr char StyleMarkers[3] = {'*', '/', '_'};

// Each character beyond ASCII becomes one '?', so positions are kept, and a name that holds one
// matches no setting, directive or colour.
std::string AsciiOf(const SourceText& text, std::size_t from = 0,
                    std::size_t to = std::string::npos) {
  std::string out;
  to = std::min(to, text.size());
  for (std::size_t i = from; i < to; ++i) {
    out += text[i].Code < 0x80 ? static_cast<char>(text[i].Code) : '?';
  }
  return out;
}

bool StartsWith(const SourceText& text, std::string_view prefix) {
  if (text.size() < prefix.size()) {
    return false;
  }
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (text[i].Code != static_cast<unsigned char>(prefix[i])) {
      return false;
    }
  }
  return true;
}

// The characters that may begin markup inside a text line, or become
// something else (a TAB).
bool MayBeMarkup(char32_t code) {
  switch (code) {
    case '*':
    case '/':
    case '_':
    case '\\':
    case '\t':
      return true;
    default:
      return false;
  }
}

class Parser {
 public:
  Parser(const ManuscriptSource& source, Manuscript* out, std::string* error)
      : Source(source), Out(out), Error(error), Messages(source.FileName) {
    Messages.GlyphsAllowed = source.Glyphs;
  }

  bool Parse(std::string_view bytes);

 private:
  // Records an error; the parse goes on to find the others, up to a limit.
  bool Fail(int column, const std::string& message) {
    Messages.Error(LineNumber, column, message);
    return false;
  }

  void Warn(int column, const std::string& message) {
    Messages.Warning(LineNumber, column, message);
  }

  uint8_t ToCp437(const SourceChar& c) {
    return Messages.ToCp437(c.Code, LineNumber, c.Column);
  }

  void CheckStyles(const Pieces& pieces);

  bool ParseValue(const SourceText& text, std::size_t from,
                  std::string* value) {
    *value = SettingValue(text, from, LineNumber, &Messages);
    return true;
  }
  bool ParseSetting(const SourceText& text);
  bool ParseTextPieces(const SourceText& text, Pieces* pieces);
  bool AddTextLine(const SourceText& text);
  bool AddPieces(const Pieces& pieces);
  bool AddColourLine(const SourceText& text);
  bool AddDirective(const SourceText& text);
  bool AddSection(const SourceText& text);
  bool AddLine(BookLine line, int column);

  const ManuscriptSource& Source;
  Manuscript* Out;
  std::string* Error;
  ParseReport Messages;
  // What to say of the current source line when it is too long; the text
  // is made only then.
  enum class LineAdvice { Split, NeverWrapped, UnbreakableWord, Wrap };
  LineAdvice Advice = LineAdvice::Split;
  std::size_t LongestRun = 0;
  std::string AdviceText() const {
    switch (Advice) {
      case LineAdvice::NeverWrapped:
        return "; split it (a line that begins with a blank or a TAB is never "
               "wrapped)";
      case LineAdvice::UnbreakableWord:
        return "; it holds " + Grouped(LongestRun) +
               " characters without a blank, which no wrapping can break: "
               "split it";
      case LineAdvice::Wrap:
        return "; split it, or wrap it with \"Wrap: 76\"";
      case LineAdvice::Split:
        break;
    }
    return "; split it";
  }
  // The pieces of the current text line: their memory serves every line.
  Pieces LinePieces;
  int LineNumber = 0;
  bool InPicture = false;
  int PictureStart = 0;
  std::size_t WrapWidth = 0;
};

bool Parser::ParseSetting(const SourceText& text) {
  std::string name;
  switch (ReadSetting(text, LineNumber, &Messages, &Out->Settings, &name)) {
    case SettingLine::Taken:
      return true;
    case SettingLine::Refused:
      return false;
    case SettingLine::Unknown:
      return Fail(1, "unknown setting \"" + name +
                         "\" (a text that begins with such a line starts "
                         "with a backslash)");
    case SettingLine::NoColon:
      break;
  }
  return Fail(1,
              "expected a setting (Name: value), or a blank line to end the "
              "settings");
}

bool Parser::ParseTextPieces(const SourceText& text, Pieces* pieces) {
  std::size_t i = 0;
  if (StartsWith(text, ProgramTagPrefix)) {
    std::size_t close = 2;
    while (close < text.size() && text[close].Code != ']') {
      ++close;
    }
    if (close == text.size()) {
      return Fail(1,
                  "the program tag has no closing ] (write \\[X for a line "
                  "that shows [X)");
    }
    bool colon = false;
    for (std::size_t k = 2; k < close; ++k) {
      colon = colon || text[k].Code == ':';
    }
    if (!colon) {
      return Fail(1,
                  "the program tag needs a ':' before the program name, "
                  "as in [X:date]");
    }
    for (; i <= close; ++i) {
      pieces->push_back(
          {.Byte = ToCp437(text[i]), .Tag = true, .Column = text[i].Column});
    }
  }
  // A backslash that begins a line takes any character as itself, so that
  // a line can begin with what would otherwise make it something else.
  if (i == 0 && text.size() >= 2 && text[0].Code == '\\' &&
      !IsAsciiPunct(text[1].Code) && text[1].Code != 'x') {
    pieces->push_back({.Byte = ToCp437(text[1]), .Escaped = true, .Column = 1});
    i = 2;
  }
  bool on[3] = {false, false, false};  // Bold, italic, underline.
  while (i < text.size()) {
    const SourceChar& c = text[i];
    // Most characters are only themselves: one look for them.
    if (!MayBeMarkup(c.Code)) {
      Messages.AppendCell(c.Code, LineNumber, c.Column,
                          {.Escaped = c.StandIn, .Column = c.Column}, pieces);
      ++i;
      continue;
    }
    // Three or more marker characters in a row are a rule or a blank to
    // fill in ("*****", "______"), never markup.
    if (c.Code == '*' || c.Code == '/' || c.Code == '_') {
      std::size_t run = 1;
      while (i + run < text.size() && text[i + run].Code == c.Code) {
        ++run;
      }
      if (run >= 3) {
        for (std::size_t k = 0; k < run; ++k) {
          pieces->push_back({.Byte = static_cast<uint8_t>(c.Code),
                             .Column = text[i + k].Column});
        }
        i += run;
        continue;
      }
    }
    const bool doubled = i + 1 < text.size() && text[i + 1].Code == c.Code;
    int style = -1;
    if (doubled && c.Code == '*') {
      style = 0;
    } else if (doubled && c.Code == '/' &&
               (pieces->empty() || pieces->back().Byte != ':' ||
                pieces->back().Escaped || pieces->back().Style)) {
      style = 1;
    } else if (doubled && c.Code == '_') {
      style = 2;
    }
    if (style >= 0) {
      on[style] = !on[style];
      pieces->push_back(
          {.Byte = on[style] ? StyleOnCodes[style] : StyleOffCodes[style],
           .Style = true,
           .Column = c.Column});
      i += 2;
      continue;
    }
    uint8_t byte = 0;
    std::size_t length = 1;
    if (c.Code == '\\' && ReadEscape(text, i, &byte, &length)) {
      // \xHH may write the page-break marker, which then keeps its meaning.
      const uint8_t marker = Out->Settings.PageBreakMarker;
      const bool isMarker = length == 4 && marker != 0 && byte == marker;
      pieces->push_back(
          {.Byte = byte, .Escaped = !isMarker, .Column = c.Column});
    } else if (c.Code == '\t') {
      for (std::size_t k = 0; k < TabWidth; ++k) {
        pieces->push_back({.Byte = ' ', .Column = c.Column});
      }
    } else {
      Messages.AppendCell(c.Code, LineNumber, c.Column,
                          {.Escaped = c.StandIn, .Column = c.Column}, pieces);
    }
    i += length;
  }
  return true;
}

bool Parser::AddPieces(const Pieces& pieces) {
  BookLine line;
  line.SourceLine = LineNumber;
  int column = 1;
  std::string problem;
  if (!MakeLine(pieces, Out->Settings.PageBreakMarker, &line, &column,
                &problem)) {
    return Fail(column, problem);
  }
  return AddLine(std::move(line), column);
}

bool Parser::AddLine(BookLine line, int column) {
  if (line.Chars.size() > MaxLineLength) {
    return Fail(column, "the line is " + Grouped(line.Chars.size()) +
                            " characters long, more than " +
                            Grouped(MaxLineLength) + AdviceText());
  }
  StoreLine(std::move(line), InPicture, Out);
  return true;
}

void Parser::CheckStyles(const Pieces& pieces) {
  bool on[3] = {false, false, false};
  bool filled[3] = {false, false, false};
  int onColumn[3] = {0, 0, 0};
  for (const Piece& p : pieces) {
    // Most pieces are characters: one test for them, not one per style.
    if (!p.Style) {
      if (p.Byte != ' ') {
        for (int s = 0; s < 3; ++s) {
          filled[s] = filled[s] || on[s];
        }
      }
      continue;
    }
    for (int s = 0; s < 3; ++s) {
      if (p.Byte == StyleOnCodes[s]) {
        on[s] = true;
        filled[s] = false;
        onColumn[s] = p.Column;
      } else if (p.Byte == StyleOffCodes[s]) {
        on[s] = false;
        if (!filled[s]) {
          Warn(onColumn[s], std::string("the ") + StyleNames[s] +
                                " that starts here has nothing in it");
        }
      }
    }
  }
  for (int s = 0; s < 3; ++s) {
    if (on[s]) {
      const std::string marker(2, StyleMarkers[s]);
      const std::string escaped =
          std::string("\\") + StyleMarkers[s] + "\\" + StyleMarkers[s];
      Warn(onColumn[s], std::string(StyleNames[s]) +
                            " is switched on here and not off again: the "
                            "rest of the paragraph is " +
                            StyleNames[s] + " (close it with " + marker +
                            ", or write " + escaped + " for the characters)");
    }
  }
}

bool Parser::AddTextLine(const SourceText& text) {
  Pieces& pieces = LinePieces;
  pieces.clear();
  pieces.reserve(text.size() + TabWidth);
  if (!ParseTextPieces(text, &pieces)) {
    return false;
  }
  CheckStyles(pieces);
  const bool preformatted =
      text.empty() || text[0].Code == ' ' || text[0].Code == '\t';
  // Wrapping is suggested only where it would bring the line within bounds.
  constexpr std::size_t SuggestedWrap = 76;
  LongestRun = LongestWord(pieces, Messages.GlyphTable());
  Advice = preformatted                 ? LineAdvice::NeverWrapped
           : LongestRun > MaxLineLength ? LineAdvice::UnbreakableWord
           : WrapWidth == 0 && LongestRun <= SuggestedWrap ? LineAdvice::Wrap
                                                           : LineAdvice::Split;
  if (WrapWidth == 0 || preformatted) {
    return AddPieces(pieces);
  }
  for (const Pieces& part :
       WrapPieces(pieces, WrapWidth, Out->Settings.PageBreakMarker,
                  Messages.GlyphTable())) {
    if (!AddPieces(part)) {
      return false;
    }
  }
  return true;
}

bool Parser::AddColourLine(const SourceText& text) {
  BookLine line;
  line.SourceLine = LineNumber;
  line.Kind = LineKind::ColourRuns;
  uint8_t attr = ArtDefaultAttr;
  bool normal = false;
  bool coloured = false;
  for (std::size_t i = 0; i < text.size();) {
    const SourceChar& c = text[i];
    if (c.Code == '{') {
      std::size_t close = i + 1;
      while (close < text.size() && text[close].Code != '}') {
        ++close;
      }
      if (close == text.size()) {
        return Fail(c.Column,
                    "the colour has no closing } (write \\{ for a brace)");
      }
      const std::string colourName = Normalised(AsciiOf(text, i + 1, close));
      if (colourName == "normal") {
        normal = true;
      } else if (ParseColour(colourName, &attr)) {
        coloured = true;
      } else {
        return Fail(c.Column + 1,
                    "\"" + Normalised(Messages.SourceUtf8(text, i + 1, close)) +
                        "\" is not a colour (write, say, "
                        "{yellow on blue} or {1E})");
      }
      if (normal && coloured) {
        return Fail(c.Column,
                    "a line in the text colour ({normal}) cannot use other "
                    "colours");
      }
      i = close + 1;
      continue;
    }
    uint8_t byte = 0;
    std::size_t length = 1;
    std::size_t count = 1;
    if (c.Code == '\\' && ReadEscape(text, i, &byte, &length)) {
    } else if (c.Code == '\t') {
      byte = ' ';
      count = TabWidth;
    } else {
      byte = ToCp437(c);
    }
    line.Chars.append(count, static_cast<char>(byte));
    line.Attrs.append(count, static_cast<char>(attr));
    i += length;
  }
  if (normal) {
    line.Kind = LineKind::Runs;
    line.Attrs.clear();
  }
  return AddLine(std::move(line), text.empty() ? 1 : text.back().Column);
}

bool Parser::AddSection(const SourceText& text) {
  if (InPicture) {
    return Fail(1, "a section cannot start inside the picture");
  }
  BookSection section;
  if (!ParseValue(text, 1, &section.Title)) {
    return false;
  }
  if (const std::size_t columns =
          HeaderColumns(section.Title, Messages.GlyphTable());
      columns > TitleLength) {
    return Fail(3, "the section title is " + Grouped(columns) +
                       " characters long; shorten it to " +
                       Grouped(TitleLength));
  }
  section.FirstLine = Out->Lines.size();
  section.SourceLine = LineNumber;
  bool ok = true;
  if (!Out->Sections.empty() &&
      Out->Sections.back().FirstLine == section.FirstLine) {
    const int here = LineNumber;
    LineNumber = Out->Sections.back().SourceLine;
    ok = Fail(1, "section \"" +
                     HeaderTextUtf8(Out->Sections.back().Title,
                                    Messages.GlyphTable()) +
                     "\" has no lines");
    LineNumber = here;
  }
  Out->Sections.push_back(std::move(section));
  return ok;
}

bool Parser::AddDirective(const SourceText& text) {
  std::size_t end = 1;
  while (end < text.size() && text[end].Code != ' ' && text[end].Code != '\t') {
    ++end;
  }
  const std::string name = Lower(Messages.SourceUtf8(text, 1, end));
  std::string argument;
  if (!ParseValue(text, end, &argument)) {
    return false;
  }
  if (name == "picture") {
    if (InPicture) {
      return Fail(1, "the picture started at line " + Grouped(PictureStart) +
                         " has no @end yet");
    }
    InPicture = true;
    PictureStart = LineNumber;
    return true;
  }
  if (name == "end") {
    if (!InPicture) {
      return Fail(1, "@end without @picture");
    }
    InPicture = false;
    return true;
  }
  if (name == "wrap") {
    std::size_t width = 0;
    const std::string plain = Normalised(argument);
    if (plain != "off" &&
        !ParseNumber(plain, MinWrapWidth, MaxLineLength, &width)) {
      return Fail(static_cast<int>(end) + 2,
                  "@wrap takes \"off\" or a width from " +
                      Grouped(MinWrapWidth) + " to " + Grouped(MaxLineLength));
    }
    WrapWidth = width;
    return true;
  }
  if (name == "ansi") {
    std::string path = argument;
    int encoding = 0;  // 0: guess, 1: UTF-8, 2: code page 437.
    const std::size_t blank = path.find_last_of(' ');
    if (blank != std::string::npos) {
      const std::string last = Lower(path.substr(blank + 1));
      if (last == "utf8" || last == "utf-8" || last == "cp437") {
        encoding = last == "cp437" ? 2 : 1;
        path.erase(blank);
        while (!path.empty() && path.back() == ' ') {
          path.pop_back();
        }
      }
    }
    if (path.empty()) {
      return Fail(1, "@ansi needs the name of an art file");
    }
    if (path[0] != '/' && !Source.Directory.empty()) {
      path = Source.Directory + "/" + path;
    }
    std::string contents;
    std::string problem;
    Out->Includes.push_back(path);
    if (!Source.ReadInclude || !Source.ReadInclude(path, &contents, &problem)) {
      return Fail(
          static_cast<int>(end) + 2,
          "cannot read " + path + (problem.empty() ? "" : ": " + problem));
    }
    const bool utf8 =
        encoding == 1 || (encoding == 0 && LooksLikeUtf8(contents));
    std::vector<BookLine> art;
    if (!ParseAnsiArt(contents, utf8, path, &art, &problem)) {
      Messages.Error(problem);
      return false;
    }
    for (BookLine& line : art) {
      line.SourceLine = LineNumber;
      StoreLine(std::move(line), InPicture, Out);
    }
    return true;
  }
  return Fail(1, "unknown directive @" + name +
                     " (write \\@ for a line that begins with @)");
}

// Settings are there when the first line names one; any other first line
// is text, so that a book may begin with "Chapter one: ...".
bool LooksLikeSetting(const SourceText& text) {
  std::size_t colon = 0;
  while (colon < text.size() && text[colon].Code != ':') {
    ++colon;
  }
  if (colon == text.size()) {
    return false;
  }
  return IsSettingName(Normalised(AsciiOf(text, 0, colon)));
}

bool Parser::Parse(std::string_view bytes) {
  const bool utf8 = !Source.Cp437;
  std::size_t p = 0;
  if (utf8 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    p = 3;
  }
  // One line at a time, so that only the book's own lines are kept.
  SourceText text;
  auto next = [&]() {
    if (p >= bytes.size()) {
      return false;
    }
    ++LineNumber;
    Advice = LineAdvice::Split;
    const int bad = NextLine(bytes, utf8, &p, &text);
    if (bad != 0) {
      Fail(bad,
           utf8 ? "the bytes are not UTF-8 (a code page 437 manuscript needs "
                  "--cp437)"
                : "the bytes cannot be read");
      text.clear();
      return !Messages.Stopped();
    }
    for (const SourceChar& c : text) {
      if (c.Code == 0) {
        Fail(c.Column,
             "a NUL byte; write \\x00 where the book should hold character 0");
        text.clear();
        break;
      }
    }
    Messages.Compose(&text);
    if (utf8 && !Source.Strict && !StartsWith(text, "%%")) {
      Messages.PutStandIns(&text, LineNumber);
    }
    return !Messages.Stopped();
  };
  bool more = next();
  if (more && LooksLikeSetting(text)) {
    for (; more && !text.empty(); more = next()) {
      if (!StartsWith(text, "%%")) {
        ParseSetting(text);
      }
    }
    more = next();  // Past the blank line that ends the settings.
  }
  WrapWidth = Out->Settings.WrapWidth;
  for (; more; more = next()) {
    if (StartsWith(text, "%%")) {
      continue;
    } else if (StartsWith(text, "#")) {
      AddSection(text);
    } else if (StartsWith(text, "@")) {
      AddDirective(text);
    } else if (StartsWith(text, "{")) {
      AddColourLine(text);
    } else {
      AddTextLine(text);
    }
  }
  if (InPicture) {
    LineNumber = PictureStart;
    Fail(1, "the picture has no @end");
  }
  if (!Out->Sections.empty() &&
      Out->Sections.back().FirstLine == Out->Lines.size()) {
    LineNumber = Out->Sections.back().SourceLine;
    Fail(1,
         "section \"" +
             HeaderTextUtf8(Out->Sections.back().Title, Messages.GlyphTable()) +
             "\" has no lines");
  }
  return FinishParse(Out, "the manuscript has no text lines", Messages, Error);
}

}  // namespace

// The result is cleared first, so nothing from an earlier parse remains. When parsing fails, *out
// still holds what was read, and its warnings and replacements can be shown.
bool ParseManuscript(std::string_view bytes, const ManuscriptSource& source,
                     Manuscript* out, std::string* error) {
  *out = Manuscript{};
  Parser parser(source, out, error);
  return parser.Parse(bytes);
}

void StoreLine(BookLine line, bool picture, Manuscript* out) {
  (picture ? out->PictureLines : out->Lines).push_back(std::move(line));
}

bool FinishParse(Manuscript* out, std::string_view noText,
                 ParseReport& messages, std::string* error) {
  if (out->Lines.empty() && !messages.HasErrors()) {
    messages.Error(messages.FileName + ": " + std::string(noText));
  }
  out->Glyphs = messages.TakeGlyphs();
  out->GlyphsAllowed = messages.GlyphsAllowed;
  out->CodePageLetters = messages.CodePageLetters;
  *error = messages.Finish(&out->Warnings, &out->Replacements);
  return error->empty();
}

}  // namespace quire
