#include "tools/bind/manuscript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "document/line_decoding.h"
#include "tests/support/line_bytes.h"
#include "tools/bind/markdown.h"

namespace quire {
namespace {

// Included files, by path, for @ansi.
std::map<std::string, std::string> Files;

// The file name is the prefix that expected messages begin with, and the directory is joined to an
// included name, so "@ansi art.ans" asks for the key "dir/art.ans". Strict stays false here; a
// test that wants it sets it on the returned copy.
ManuscriptSource Source(bool cp437 = false) {
  ManuscriptSource source;
  source.FileName = "book.txt";
  source.Directory = "dir";
  source.Cp437 = cp437;
  // The lambda captures nothing and reads Files when it is called, so the entries have to be there
  // by the time of the parse, not when Source runs.
  source.ReadInclude = [](const std::string& path, std::string* contents,
                          std::string* error) {
    const auto found = Files.find(path);
    // The text set here ends up behind the path in the parser's own message: "cannot read
    // dir/none.ans: no such file".
    if (found == Files.end()) {
      *error = "no such file";
      return false;
    }
    *contents = found->second;
    return true;
  };
  return source;
}

// A failed parse is reported with its error text but does not end the test: the fatal ASSERT
// macros need a function that returns void, and this one returns the manuscript.
Manuscript Parse(const std::string& text, bool cp437 = false) {
  Manuscript m;
  std::string error;
  EXPECT_TRUE(ParseManuscript(text, Source(cp437), &m, &error)) << error;
  return m;
}

// Expected lines leave out trailing members, which then take their defaults. Attrs is still
// compared, so a Text or Runs case that names only its characters also checks that the line
// carries no attributes.
struct LineCase {
  const char* Name;
  std::string Manuscript;
  std::vector<BookLine> Lines;  // SourceLine is not compared.
};

TEST(ParseManuscript, ReadsLines) {
  const LineCase cases[] = {
      {"PlainAndBlank",
       "one\n\ntwo\n",
       {{LineKind::Text, "one"},
        {LineKind::Text, ""},
        {LineKind::Text, "two"}}},
      {"CombiningMarksAreComposedFirst",
       "cafe\u0301 A\u030Angstro\u0308m",
       {{LineKind::Text, "caf\x82 \x8Fngstr\x94m"}}},
      {"CrLfLineEnds",
       "one\r\ntwo",
       {{LineKind::Text, "one"}, {LineKind::Text, "two"}}},
      {"Styles",
       "**b** //i// __u__",
       {{LineKind::Text, Bold + "b" + Unbold + " " + Italic + "i" + Unitalic +
                             " " + Under + "u" + Ununder}}},
      {"StyleLeftOpen",
       "**bold to the end",
       {{LineKind::Text, Bold + "bold to the end"}}},
      {"SingleMarkersAreText",
       "a*b /c/ d_e",
       {{LineKind::Text, "a*b /c/ d_e"}}},
      {"RunsOfThreeMarkersAreText",
       "****** rule\nThe Code is ______. ///x/// and **b**",
       {{LineKind::Text, "****** rule"},
        {LineKind::Text,
         "The Code is ______. ///x/// and " + Bold + "b" + Unbold}}},
      {"WrapCarriesNoStyleTheLineEndsAtOnce",
       "Wrap: 10\n\n**aaaaaaa **bbbbbbb",
       {{LineKind::Text, Bold + "aaaaaaa"},
        {LineKind::Text, Unbold + "bbbbbbb"}}},
      {"TypographicStandIns",
       "\u201cHi,\u201d it\u2019s 5\u20ac \u2014 so\u2026\u200b end",
       {{LineKind::Text, "\"Hi,\" it's 5EUR -- so... end"}}},
      {"LettersLoseTheMarksCodePage437Lacks",
       "Dvo\u0159\u00e1k \u0141\u00f3d\u017a Vi\u1ec7t",
       {{LineKind::Text,
         "Dvor\xa0"
         "k L\xa2"
         "dz Viet"}}},
      {"StandInsAreNeverMarkup",
       "\u2013C-shown",
       {{LineKind::Runs, "-C-shown"}}},
      {"Escapes",
       "\\*\\*x\\\\ \\x41\\xe9 C:\\UTIL \\q",
       {{LineKind::Text, "**x\\ A\xe9 C:\\UTIL \\q"}}},
      {"UrlIsNotItalic",
       "see https://example.org//x",
       {{LineKind::Text, "see https://example.org" + Italic + "x"}}},
      {"EscapedColonBeforeItalic",
       "a\\://b//",
       {{LineKind::Text, "a:" + Italic + "b" + Unitalic}}},
      {"TabIsEightBlanks", "a\tb", {{LineKind::Text, "a        b"}}},
      {"Cp437Glyphs", "é ñ ░ ☺", {{LineKind::Text, "\x82 \xa4 \xb0 \x01"}}},
      {"CollidingGlyphNeedsRuns",
       "suit ♥ and ○",
       {{LineKind::Runs, "suit \x03 and \x09"}}},
      {"NulNeedsRuns", "a\\x00b", {{LineKind::Runs, std::string("a\0b", 3)}}},
      {"LeadingEscNeedsRuns", "← back", {{LineKind::Runs, "\x1b back"}}},
      {"MiddleEscIsPlain", "go ←", {{LineKind::Text, "go \x1b"}}},
      {"ScreenOnly",
       "-C-only **here**",
       {{LineKind::Text, "-C-only " + Bold + "here" + Unbold}}},
      {"EscapedScreenOnlyIsShown",
       "\\-C-shown",
       {{LineKind::Runs, "-C-shown"}}},
      {"ProgramTagIsNotMarkup",
       "[X:tool a**b]**run**",
       {{LineKind::Text, "[X:tool a**b]" + Bold + "run" + Unbold}}},
      {"EscapedTagIsShown", "\\[X:date]", {{LineKind::Runs, "[X:date]"}}},
      {"CommentsAndEscapedStarts",
       "%% gone\n\\# kept\n\\%% kept\n\\@ kept\n\\{ kept",
       {{LineKind::Text, "# kept"},
        {LineKind::Text, "%% kept"},
        {LineKind::Text, "@ kept"},
        {LineKind::Text, "{ kept"}}},
      {"ColourLine",
       "{white on red}AB{1E}\\{C\t",
       {{LineKind::ColourRuns, "AB{C        ",
         "\x4f\x4f\x1e\x1e" + std::string(8, '\x1e')}}},
      {"NormalLine", "{normal}♥ **x**", {{LineKind::Runs, "\x03 **x**"}}},
      {"HexEscapeOfTheMarkerMarksAPageBreak",
       "Page break: \\x0C\n\n\\x0C\nup\\x0Cdown",
       {{LineKind::Text, "\x0C"},
        {LineKind::Text,
         "up\x0C"
         "down"}}},
      {"EscapedPunctuationMarkerIsShown",
       "Page break: ~\n\n\\~",
       {{LineKind::Runs, "~"}}},
      {"WrapWithStylesCarried",
       "Wrap: 12\n\nthe **bold word here** ends\n  kept as it is, however long",
       {{LineKind::Text, "the " + Bold + "bold"},
        {LineKind::Text, Bold + "word here" + Unbold},
        {LineKind::Text, "ends"},
        {LineKind::Text, "  kept as it is, however long"}}},
      {"WrapKeepsScreenOnlyAndTag",
       "Wrap: 10\n\n-C-aaaa bbbb cccc\n[X:date]dddd eeee ffff",
       {{LineKind::Text, "-C-aaaa bbbb"},
        {LineKind::Text, "-C-cccc"},
        {LineKind::Text, "[X:date]dddd eeee"},
        {LineKind::Text, "ffff"}}},
      {"WrapNeverStartsALineWithAMark",
       "Wrap: 10\n\naaaa bb -C-x",
       {{LineKind::Text, "aaaa"}, {LineKind::Text, "bb -C-x"}}},
      {"WrapKeepsAMarkBehindALongWord",
       "Wrap: 10\n\naaaaaaaaaaaa -C-bbbbbbbbb cc\nxxxxxxxxxxxx [X:d]y -C-z",
       {{LineKind::Text, "aaaaaaaaaaaa -C-bbbbbbbbb"},
        {LineKind::Text, "cc"},
        {LineKind::Text, "xxxxxxxxxxxx [X:d]y -C-z"}}},
      {"WrapDirective",
       "aaaa bbbb\n@wrap 10\naaaa bbbb cccc\n@wrap off\naaaa bbbb cccc",
       {{LineKind::Text, "aaaa bbbb"},
        {LineKind::Text, "aaaa bbbb"},
        {LineKind::Text, "cccc"},
        {LineKind::Text, "aaaa bbbb cccc"}}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const Manuscript m = Parse(c.Manuscript);
    ASSERT_EQ(c.Lines.size(), m.Lines.size());
    for (std::size_t i = 0; i < c.Lines.size(); ++i) {
      EXPECT_EQ(c.Lines[i].Kind, m.Lines[i].Kind) << "line " << i + 1;
      EXPECT_EQ(c.Lines[i].Chars, m.Lines[i].Chars) << "line " << i + 1;
      EXPECT_EQ(c.Lines[i].Attrs, m.Lines[i].Attrs) << "line " << i + 1;
    }
  }
}

// The input also covers the rules of the header: names match in either case ("title:"), a comment
// does not end the settings, and the blank line does.
TEST(ParseManuscript, ReadsSettings) {
  const Manuscript m = Parse(
      "Banner: My Book\n"
      "Title: One\n"
      "title:   \"  Two  \"\n"
      "Info: first\n"
      "Info:\n"
      "%% a comment among the settings\n"
      "Scheme: 12\n"
      "Custom bar: black on cyan\n"
      "Custom text: 1F\n"
      "Custom bold: yellow\n"
      "Custom italic: light gray on dark grey\n"
      "Custom underline: 0x70\n"
      "Menu style: 41\n"
      "Menu colours: white on blue, black on light green\n"
      "Margin: 3\n"
      "Output: print\n"
      "Page break: \\x0C\n"
      "Compression: off\n"
      "\n"
      "text\n");
  const BookSettings& s = m.Settings;
  EXPECT_EQ("My Book", s.Banner);
  // Blanks around a value are dropped unless straight quotes enclose it, which is how the second
  // title keeps its two on each side.
  EXPECT_EQ((std::vector<std::string>{"One", "  Two  "}), s.TitleLines);
  // An information line with no value is kept as an empty line, not skipped.
  EXPECT_EQ((std::vector<std::string>{"first", ""}), s.InfoLines);
  EXPECT_EQ(12, s.StartScheme);
  // The order is bar, text, bold, italic, underline. An attribute is background times 16 plus
  // foreground: black on cyan is 3 * 16 + 0 = 0x30, and light gray on dark grey is 8 * 16 + 7 =
  // 0x87. A colour without "on" gets a black background, so yellow is 0x0E.
  const uint8_t custom[5] = {0x30, 0x1F, 0x0E, 0x87, 0x70};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(custom[i], s.CustomScheme[i]) << i;
  }
  EXPECT_EQ(41, s.MenuStyle);
  EXPECT_EQ(0x1F, s.MenuColours[0]);
  EXPECT_EQ(0xA0, s.MenuColours[1]);
  EXPECT_EQ(3, s.LeftMargin);
  // Differs from the default of 2, so the value can only have come from the manuscript; the same
  // goes for the compression flag below.
  EXPECT_EQ(1, s.OutputPermission);
  EXPECT_EQ(12, s.PageBreakMarker);
  EXPECT_FALSE(s.Compressed);
  // Neither the settings nor the blank line that ends them become lines of the book.
  ASSERT_EQ(1u, m.Lines.size());
  EXPECT_EQ("text", m.Lines[0].Chars);
}

// The header begins only if the first line names a known setting, so a colon in ordinary prose is
// harmless. Once a setting has been read, an unknown name is an error instead, as the
// UnknownSetting case shows. A backslash in front keeps a line that looks like a setting as text,
// and is itself dropped.
TEST(ParseManuscript, WithoutSettingsTheFirstLineIsText) {
  const Manuscript m = Parse("Chapter 1: The storm\n");
  ASSERT_EQ(1u, m.Lines.size());
  EXPECT_EQ("Chapter 1: The storm", m.Lines[0].Chars);
  EXPECT_EQ("Note: x", Parse("Note: x").Lines[0].Chars);
  EXPECT_EQ("Title: x", Parse("\\Title: x").Lines[0].Chars);
  // The manuscript holds two backslashes and an x; the pair stands for one.
  EXPECT_EQ("\\x", Parse("\\\\x").Lines[0].Chars);
}

// FirstLine counts stored lines from 0, not lines of the manuscript. Headings are not stored, so
// "before", "one", "two" and "three" are 0 to 3 and the second section starts at 3. Picture lines
// go to their own list, which leaves "four" at index 4.
TEST(ParseManuscript, SectionsAndPicture) {
  const Manuscript m = Parse(
      "before\n# First\none\ntwo\n#  Second  \nthree\n"
      "@picture\n{yellow on blue}pic\nplain pic\n@end\nfour\n");
  ASSERT_EQ(2u, m.Sections.size());
  EXPECT_EQ("First", m.Sections[0].Title);
  EXPECT_EQ(1u, m.Sections[0].FirstLine);
  EXPECT_EQ("Second", m.Sections[1].Title);
  EXPECT_EQ(3u, m.Sections[1].FirstLine);
  ASSERT_EQ(5u, m.Lines.size());
  EXPECT_EQ("four", m.Lines[4].Chars);
  ASSERT_EQ(2u, m.PictureLines.size());
  EXPECT_EQ(LineKind::ColourRuns, m.PictureLines[0].Kind);
  EXPECT_EQ("plain pic", m.PictureLines[1].Chars);
}

// With the flag set, bytes above 127 pass through unchanged; the same input read as UTF-8 would be
// refused as malformed.
TEST(ParseManuscript, Cp437Input) {
  const Manuscript m = Parse("\x82t\xe9 \xb0\xdb", true);
  ASSERT_EQ(1u, m.Lines.size());
  EXPECT_EQ("\x82t\xe9 \xb0\xdb", m.Lines[0].Chars);
}

TEST(ParseManuscript, IncludesAnsiArt) {
  Files = {
      {"dir/art.ans",
       "\x1b[1;33;44mAB\x1b[0m C\x1b[2Cd\r\n\x1b[5;31mX\x1a SAUCE"},
      {"dir/wide.ans",
       std::string(85, '=') + "\n" + std::string(80, '-') + "\nz"},
      {"dir/utf8.ans", "\x1b[32m\xe2\x96\x88\xe2\x96\x91"},
      // Bright colours, and the low sixteen of the extended ones.
      {"dir/bright.ans",
       "\x1b[91mA\x1b[104mB\x1b[0m\x1b[38;5;14mC\x1b[48;5;1mD"},
  };
  const Manuscript m = Parse(
      "@ansi art.ans\n@ansi wide.ans\n@ansi utf8.ans\n@ansi bright.ans\n");
  ASSERT_EQ(8u, m.Lines.size());
  EXPECT_EQ(LineKind::ColourRuns, m.Lines[0].Kind);
  EXPECT_EQ("AB C  d", m.Lines[0].Chars);
  EXPECT_EQ("\x1e\x1e\x07\x07\x07\x07\x07", m.Lines[0].Attrs);
  EXPECT_EQ("X", m.Lines[1].Chars);
  EXPECT_EQ("\x84", m.Lines[1].Attrs);  // Blink is a bright background.
  // 85 characters break at 80; a row of exactly 80 makes no empty row.
  EXPECT_EQ(std::string(80, '='), m.Lines[2].Chars);
  EXPECT_EQ("=====", m.Lines[3].Chars);
  EXPECT_EQ(std::string(80, '-'), m.Lines[4].Chars);
  EXPECT_EQ("z", m.Lines[5].Chars);
  EXPECT_EQ("\xdb\xb0", m.Lines[6].Chars);
  EXPECT_EQ("\x02\x02", m.Lines[6].Attrs);
  EXPECT_EQ("ABCD", m.Lines[7].Chars);
  EXPECT_EQ("\x0c\x9c\x0b\x4b", m.Lines[7].Attrs);
  Files.clear();
}

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) {
    out += text;
  }
  return out;
}

// Error is a part of the expected message, not the whole, so a case can state only the place or
// only the advice that matters to it.
struct ErrorCase {
  const char* Name;
  std::string Manuscript;
  std::string Error;
};

TEST(ParseManuscript, RefusesWithPlaceAndRemedy) {
  Files = {{"dir/moves.ans", "ab\x1b[2Ax"}};
  const ErrorCase cases[] = {
      {"NoCodePage437Form", "ok\nab\xe4\xb8\xad",
       "book.txt:2:3: character \"中\" U+4E2D has no code page 437 form"},
      {"NotUtf8", "ab\xff", "book.txt:1:3: the bytes are not UTF-8"},
      {"UnknownSetting", "Title: x\nSubtitle: y\n\ntext",
       "book.txt:2:1: unknown setting \"subtitle\""},
      {"SettingsNotEnded", "Banner: x\ntext",
       "book.txt:2:1: expected a setting"},
      {"LongBanner", "Banner: " + std::string(31, 'b') + "\n\nx",
       "book.txt:1:9: the banner is 31 characters long; shorten it to 30"},
      {"LongTitle", "Title: " + std::string(41, 't') + "\n\nx",
       "shorten it to 40"},
      {"FourTitles", "Title: a\nTitle: b\nTitle: c\nTitle: d\n\nx",
       "book.txt:4:1: more than 3 title lines"},
      {"LongInfo", "Info: " + std::string(59, 'i') + "\n\nx",
       "shorten it to 58"},
      {"ElevenInfos", Repeat("Info: i\n", 11) + "\nx",
       "book.txt:11:1: more than 10 information lines"},
      {"BadScheme", "Scheme: 19\n\nx", "from 0 to 18"},
      {"BadColour", "Custom bar: mauve\n\nx", "\"mauve\" is not a colour"},
      {"BadMargin", "Margin: 41\n\nx",
       "the margin must be a number from 0 to 40"},
      {"BadPageBreak", "Page break: \\x05\n\nx", "cannot mark page breaks"},
      // At the start of a line it would make the line attribute-coded.
      {"EscCannotMarkPageBreaks", "Page break: ←\n\n←x",
       "book.txt:1:13: this character cannot mark page breaks"},
      {"LongLine", std::string(256, 'x'),
       "book.txt:1:256: the line is 256 characters long"},
      {"LongLineOfWordsCanBeWrapped", Repeat("word ", 60),
       "255; split it, or wrap it with \"Wrap: 76\""},
      {"LongWordCannotBeWrapped", "Wrap: 76\n\n" + std::string(300, 'w'),
       "255; it holds 300 characters without a blank, which no wrapping"},
      {"LongLineOfTabsIsNeverWrapped", std::string(40, '\t'),
       "255; split it (a line that begins with a blank or a TAB is never "
       "wrapped)"},
      {"RawNul", std::string("ab\0c", 4),
       "book.txt:1:3: a NUL byte; write \\x00"},
      {"LongSectionTitle", "# " + std::string(41, 's') + "\nx",
       "shorten it to 40"},
      {"EmptySection", "# One\n# Two\nx",
       "book.txt:1:1: section \"One\" has no lines"},
      {"EmptyLastSection", "# One\nx\n# Two\n",
       "book.txt:3:1: section \"Two\" has no lines"},
      {"NoLines", "%% nothing\n", "book.txt: the manuscript has no text lines"},
      {"TagWithoutBracket", "[X:date", "the program tag has no closing ]"},
      {"TagWithoutColon", "[Xdate]", "needs a ':' before the program name"},
      {"RunsWithStyles", "**♥**",
       "book.txt:1:3: this character can only be stored"},
      {"RunsWithScreenOnlyMark", "-C-tab glyph ○",
       "book.txt:1:14: this character can only be stored"},
      {"RunsWithProgramTag", "[X:date]note ♪",
       "book.txt:1:14: this character can only be stored"},
      {"WrappedStyleNamesWhereItBegan", "Wrap: 10\n\n**aaaa bbbb ○**",
       "book.txt:3:13: this character can only be stored in a line without "
       "bold, italic, underline, page breaks, a screen-only mark or a "
       "program tag (the markup at column 1)"},
      {"WrappedRunsKeepTheScreenOnlyMark", "Wrap: 10\n\n-C-aaaa bbbb ♥",
       "book.txt:3:14: this character can only be stored"},
      {"UnclosedColour", "{red", "the colour has no closing }"},
      {"MixedNormal", "{normal}a{red}b", "cannot use other colours"},
      {"UnknownDirective", "@include x", "unknown directive @include"},
      {"EndWithoutPicture", "x\n@end", "@end without @picture"},
      {"PictureNotEnded", "x\n@picture\ny",
       "book.txt:2:1: the picture has no @end"},
      {"SectionInPicture", "x\n@picture\n# S\n@end",
       "cannot start inside the picture"},
      {"MissingArt", "@ansi none.ans",
       "cannot read dir/none.ans: no such file"},
      {"ArtMovesUp", "@ansi moves.ans",
       "dir/moves.ans:1:3: ESC [ ... A moves the cursor"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Manuscript m;
    std::string error;
    EXPECT_FALSE(ParseManuscript(c.Manuscript, Source(), &m, &error));
    EXPECT_NE(std::string::npos, error.find(c.Error)) << error;
  }
  Files.clear();
}

// What a message quotes of the book is UTF-8, whatever the book stores it
// as: code page 437 letters, glyphs, the bytes that begin an escape.
TEST(ParseManuscript, MessagesQuoteTheTextInUtf8) {
  struct Case {
    const char* Name;
    bool Markdown;
    bool Glyphs;
    std::string Text;
    std::string Message;
  };
  const Case cases[] = {
      {"ColourSetting", false, false, "Custom bar: jaune \u00E9 \u00F1\n\nx",
       "book.txt:1:13: \"jaune \u00E9 \u00F1\" is not a colour"},
      {"ColourSettingOfAGlyphBook", false, true,
       "Custom bar: \u0436 \u00E9 \\x02\n\nx",
       "\"\u0436 \u00E9 \u263B\" is not a colour"},
      {"ColourInALine", false, true, "{rouge \u00E9}x",
       "book.txt:1:2: \"rouge \u00E9\" is not a colour"},
      {"UnknownSetting", false, true, "Banner: x\nT\u00EFtle: y\n\nx",
       "book.txt:2:1: unknown setting \"t\u00EFtle\""},
      {"UnknownDirective", false, false, "@includ\u00E9 x",
       "book.txt:1:1: unknown directive @includ\u00E9 "},
      // A cluster that does not compose stands in as its code page letter.
      {"StandInOfAColouredLine", false, true, "{white on red}\u00F1\u0303\n",
       "which hold code page 437 only; it is shown as \"\u00F1\""},
      {"FrontMatterName", true, true,
       "---\ntitle: x\nt\u00EFtle \u00E9: y\n---\n\ntext\n",
       "book.md:3:1: warning: \"t\u00EFtle \u00E9\" is not a setting"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const ManuscriptSource source{
        .FileName = c.Markdown ? "book.md" : "book.txt", .Glyphs = c.Glyphs};
    Manuscript m;
    std::string messages;
    if (c.Markdown) {
      ParseMarkdown(c.Text, source, &m, &messages);
    } else {
      ParseManuscript(c.Text, source, &m, &messages);
    }
    for (const std::string& warning : m.Warnings) {
      messages += "\n" + warning;
    }
    EXPECT_NE(std::string::npos, messages.find(c.Message)) << messages;
  }
}

TEST(ParseManuscript, ReportsEveryErrorOfARun) {
  const std::string text = "Title: " + std::string(41, 'a') +
                           "\nTitle: " + std::string(42, 'b') +
                           "\n\n\xe4\xb8\xad\n" + "# " + std::string(45, 's') +
                           "\nx \xe4\xb8\xad \xe2\x80\x9c\n";
  Manuscript m;
  std::string error;
  EXPECT_FALSE(ParseManuscript(text, Source(), &m, &error));
  EXPECT_EQ(
      "book.txt:1:8: the title line is 41 characters long; shorten it to 40\n"
      "book.txt:2:8: the title line is 42 characters long; shorten it to 40\n"
      "book.txt:4:1: character \"中\" U+4E2D has no code page 437 form (2 "
      "times)\n"
      "book.txt:5:3: the section title is 45 characters long; shorten it to "
      "40",
      error);
  // Past the limit the parse stops and says so.
  EXPECT_FALSE(ParseManuscript(Repeat("\xff\n", 60), Source(), &m, &error));
  EXPECT_EQ(MaxReportedErrors + 1,
            static_cast<std::size_t>(
                std::count(error.begin(), error.end(), '\n') + 1));
  EXPECT_NE(std::string::npos, error.find("book.txt: stopped after 50 errors"));
}

TEST(ParseManuscript, StandInsAreCountedOnceForEachKind) {
  Manuscript m = Parse("a \u201cb\u201d\n\u201cc\u201d \u2026\n");
  EXPECT_EQ((std::vector<std::string>{
                "book.txt:1:3: U+201C left double quotation mark replaced by "
                "'\"' (2 times)",
                "book.txt:1:5: U+201D right double quotation mark replaced by "
                "'\"' (2 times)",
                "book.txt:2:5: U+2026 horizontal ellipsis replaced by \"...\" "
                "(1 time)"}),
            m.Replacements);
  EXPECT_TRUE(m.Warnings.empty());
  // A title in curly quotes keeps them: they are not the quotes that keep
  // blanks.
  EXPECT_EQ("\"Hi\"",
            Parse("Title: \u201cHi\u201d\n\nx").Settings.TitleLines[0]);

  ManuscriptSource strict = Source();
  strict.Strict = true;
  std::string error;
  EXPECT_FALSE(ParseManuscript("a \u201cb\n", strict, &m, &error));
  EXPECT_EQ(
      "book.txt:1:3: character \"“\" U+201C has no code page 437 form (without "
      "--strict it becomes '\"')",
      error);
}

// Each case compares the whole list, so an empty one asserts that no warning is given. Styles are
// judged over the paragraph: the wrapped case opens italic on its first stored line and closes it
// on its last without a warning.
TEST(ParseManuscript, WarnsOfEmptyAndUnclosedStyles) {
  const struct {
    const char* Name;
    std::string Text;
    std::vector<std::string> Warnings;
  } cases[] = {
      {.Name = "Closed", .Text = "**a** //b// __c__", .Warnings = {}},
      {.Name = "Unclosed",
       .Text = "x **never closed",
       .Warnings = {"book.txt:1:3: warning: bold is switched on here and not "
                    "off again: the rest of the paragraph is bold (close it "
                    "with **, or write \\*\\* for the characters)"}},
      {.Name = "Empty",
       .Text = "a __ __ b",
       .Warnings = {"book.txt:1:3: warning: the underline that starts here "
                    "has nothing in it"}},
      {.Name = "WrappedParagraphClosesOnItsLastLine",
       .Text = "Wrap: 10\n\n//aaaa bbbb cccc//",
       .Warnings = {}},
      {.Name = "RunsAreNoStyle", .Text = "**** ____ ////", .Warnings = {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Warnings, Parse(c.Text).Warnings);
  }
}

// More lines and sections than one volume holds: the binder cuts them
// into as many as they need.
TEST(ParseManuscript, TakesAnyNumberOfLinesAndSections) {
  std::string text;
  for (int i = 1; i <= 300; ++i) {
    text += "# S" + std::to_string(i) + "\n" + Repeat("line\n", 60);
  }
  Manuscript m;
  std::string error;
  ASSERT_TRUE(ParseManuscript(text, Source(), &m, &error)) << error;
  EXPECT_EQ(18000u, m.Lines.size());
  ASSERT_EQ(300u, m.Sections.size());
  EXPECT_EQ("S300", m.Sections.back().Title);
  EXPECT_EQ(17940u, m.Sections.back().FirstLine);
}

TEST(ParseColour, NamesAndHexReadBack) {
  // The counter is an int because a uint8_t would wrap to 0 after 255 and the loop would not end.
  for (int attr = 0; attr < 256; ++attr) {
    uint8_t parsed = 0;
    ASSERT_TRUE(ParseColour(ColourName(static_cast<uint8_t>(attr)), &parsed))
        << ColourName(static_cast<uint8_t>(attr));
    EXPECT_EQ(attr, parsed);
  }
  uint8_t attr = 0;
  // Case and extra blanks do not matter. Light green is 10 and blue is 1, which gives 1 * 16 + 10
  // = 0x1A.
  EXPECT_TRUE(ParseColour("  Light  Green on  BLUE ", &attr));
  EXPECT_EQ(0x1A, attr);
  // An "on" must have a background behind it, and the short form must be hexadecimal in both
  // digits.
  EXPECT_FALSE(ParseColour("green on", &attr));
  EXPECT_FALSE(ParseColour("1G", &attr));
}

}  // namespace
}  // namespace quire
