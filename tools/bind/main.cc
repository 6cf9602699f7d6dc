// quire-bind: binds a manuscript into a self-displaying book, writes its
// payload alone, describes a book, or turns a book back into a manuscript.

#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "document/book_container.h"
#include "document/book_file.h"
#include "document/book_payload.h"
#include "document/code_page_437.h"
#include "platform/input_file.h"
#include "platform/search_path.h"
#include "tools/bind/bind_book.h"
#include "tools/bind/epub.h"
#include "tools/bind/html.h"
#include "tools/bind/manuscript.h"
#include "tools/bind/markdown.h"
#include "tools/bind/out_of_memory.h"
#include "tools/bind/readers.h"
#include "tools/bind/unbind.h"
#include "tools/bind/web_page.h"

#ifndef QUIRE_VERSION
#define QUIRE_VERSION "unknown"
#endif
#ifndef QUIRE_DOC_DIRECTORY
#define QUIRE_DOC_DIRECTORY "/usr/local/share/doc/quire"
#endif

namespace quire {
namespace {

// A script can tell a refused file (1, by way of Failed) from a badly formed command line (2, by
// way of Usage).
constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

constexpr char HelpText[] =
    "Usage: quire-bind MANUSCRIPT -o BOOK [--for ARCH | --viewer PATH] "
    "[OPTIONS]\n"
    "       quire-bind MANUSCRIPT --payload FILE [OPTIONS]\n"
    "       quire-bind --html -o PAGE (MANUSCRIPT | BOOK) [--help-file FILE]\n"
    "       quire-bind --info BOOK\n"
    "       quire-bind --unbind BOOK [-o MANUSCRIPT]\n"
    "\n"
    "Binds a manuscript into a self-displaying book: a copy of the quire\n"
    "reader with the book appended, ready to run. A MANUSCRIPT ending in .md\n"
    "or .markdown is Markdown (CommonMark with tables, strikethrough, task\n"
    "lists and autolinks): its headings make the section menu, its code is\n"
    "kept line for line, its links are numbered and listed at the end of\n"
    "each section, and front matter between --- lines takes the settings.\n"
    "A book has no limit on its length: a text longer than one volume of\n"
    "the reader (about 130 KB of prose) is bound into as many volumes as it\n"
    "needs, which read as one book.\n"
    "A web page (.html, .htm, .xhtml) and an EPUB book (.epub) are read\n"
    "into the same layout: an EPUB's table of contents is the menu.\n"
    "A book holds any character a terminal shows: letters of every script,\n"
    "CJK (two columns wide), emoji, symbols; those beyond code page 437 go\n"
    "into the book's glyph table (--info counts them). A character no\n"
    "terminal shows (a private-use or unassigned one) is refused.\n"
    "\n"
    "  -o, --output PATH   where to write the book (or, with --unbind, the\n"
    "                      manuscript; standard output without it); - is\n"
    "                      standard output\n"
    "  --viewer PATH       the reader to copy (default: the quire beside\n"
    "                      quire-bind); a book it already carries is replaced\n"
    "  --for ARCH          bind onto the installed reader for ARCH, for\n"
    "                      readers on another processor: x86_64 (amd64),\n"
    "                      aarch64 (arm64), armhf (armv7l) or riscv64\n"
    "  --payload FILE      write only the book (its payload and trailer, or\n"
    "                      its volumes and their directory)\n"
    "  --html              write the web edition: one HTML page that reads\n"
    "                      the book in any browser (from a manuscript, or\n"
    "                      from a bound BOOK as it is)\n"
    "  --help-file FILE    the help the book shows on F1 where no HELP.DOC\n"
    "                      is found (with --html, the help of the page)\n"
    "  --from FORMAT       the manuscript's format, whatever its name:\n"
    "                      manuscript, markdown, html or epub\n"
    "  --markdown          the manuscript is Markdown (--from markdown)\n"
    "  --cp437             the manuscript is code page 437, not UTF-8\n"
    "  --cp437-only        bind a book of code page 437 alone, as readers\n"
    "                      before glyph tables read it: other characters\n"
    "                      are refused, typographic ones replaced\n"
    "  --strict            refuse the characters the binder would replace\n"
    "                      (invisible ones; with --cp437-only, curly quotes,\n"
    "                      dashes, ...) instead of replacing them\n"
    "  --werror            warnings are errors\n"
    "  --info BOOK         what a book holds: volumes, lines, sections,\n"
    "                      stored bytes (of each volume too), glyphs\n"
    "  --unbind BOOK       write a manuscript that binds back to BOOK\n"
    "  -h, --help          this help\n"
    "  --version           the version\n"
    "\n"
    "The formats are described in\n"
    "  " QUIRE_DOC_DIRECTORY
    "/manuscript-format.md and sources.md\n"
    "(docs/ in Quire's source).\n"
    "Exit status: 0 done, 1 the input or a file was refused, 2 bad usage.\n";

struct Options {
  std::string Manuscript = {};
  std::string Output = {};
  std::string Viewer = {};
  std::string For = {};
  std::string Payload = {};
  std::string Info = {};
  std::string Unbind = {};
  std::string HelpFile = {};
  std::string From = {};
  bool Html = false;
  bool Markdown = false;
  bool Cp437 = false;
  bool Cp437Only = false;
  bool Strict = false;
  bool Werror = false;
  bool Help = false;
  bool Version = false;
};

// Messages name files, options and what manuscripts hold: no control
// among them may act on the terminal they are shown on.
int Usage(const std::string& problem) {
  std::fprintf(stderr, "quire-bind: %s\nTry 'quire-bind --help'.\n",
               WithControlsShownAsQuestionMarks(problem).c_str());
  return ExitUsage;
}

// Every line of `problem` is a message of its own.
void Report(const std::string& problem) {
  std::size_t from = 0;
  while (from < problem.size()) {
    std::size_t end = problem.find('\n', from);
    end = end == std::string::npos ? problem.size() : end;
    const std::string shown = WithControlsShownAsQuestionMarks(
        std::string_view(problem).substr(from, end - from));
    std::fprintf(stderr, "quire-bind: %s\n", shown.c_str());
    from = end + 1;
  }
}

int Failed(const std::string& problem) {
  Report(problem);
  return ExitFailed;
}

// A book has no limit on its length, but the binder holds the whole text,
// several times over, while it binds: a quarter of a GB of text (some
// 100,000 pages) is as much as it takes.
constexpr ReadLimits ManuscriptLimits = {
    .MaxBytes = 256u << 20, .Why = "more than the binder takes in one book"};
// An art file adds a line for each row of 80 columns.
constexpr ReadLimits ArtLimits = {.MaxBytes = 32u << 20,
                                  .Why = "far more than any art a book shows",
                                  .RegularOnly = true};
// An EPUB carries its pictures and fonts beside the text.
constexpr ReadLimits EpubLimits = {
    .MaxBytes = 256u << 20, .Why = "more than an EPUB of a book's text is"};
// ReadBook uses this limit for the books of --info and --unbind; the reader that Bind copies has
// the same size limit but asks for RegularOnly as well.
constexpr ReadLimits ProgramLimits = {
    .MaxBytes = 256u << 20, .Why = "more than a Quire reader or book is"};
constexpr ReadLimits ViewerLimits = {.MaxBytes = ProgramLimits.MaxBytes,
                                     .Why = ProgramLimits.Why,
                                     .RegularOnly = true};

// Fills `options`; returns an empty string or the usage problem.
std::string ParseArguments(int argc, char** argv, Options* options) {
  struct Valued {
    const char* Long;
    const char* Short;
    std::string Options::*Field;
  };
  const Valued valued[] = {
      {"--output", "-o", &Options::Output},
      {"--viewer", nullptr, &Options::Viewer},
      {"--for", nullptr, &Options::For},
      {"--payload", nullptr, &Options::Payload},
      {"--info", nullptr, &Options::Info},
      {"--unbind", nullptr, &Options::Unbind},
      {"--help-file", nullptr, &Options::HelpFile},
      {"--from", nullptr, &Options::From},
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      options->Help = true;
      continue;
    }
    if (arg == "--version") {
      options->Version = true;
      continue;
    }
    bool Options::*flag = arg == "--cp437"        ? &Options::Cp437
                          : arg == "--cp437-only" ? &Options::Cp437Only
                          : arg == "--markdown"   ? &Options::Markdown
                          : arg == "--strict"     ? &Options::Strict
                          : arg == "--werror"     ? &Options::Werror
                          : arg == "--html"       ? &Options::Html
                                                  : nullptr;
    if (flag != nullptr) {
      options->*flag = true;
      continue;
    }
    bool matched = false;
    for (const Valued& v : valued) {
      std::string value;
      const std::string prefix = std::string(v.Long) + "=";
      if (arg == v.Long || (v.Short != nullptr && arg == v.Short)) {
        if (i + 1 >= argc) {
          return std::string(arg) + " needs a value";
        }
        value = argv[++i];
      } else if (arg.starts_with(prefix)) {
        value = arg.substr(prefix.size());
      } else {
        continue;
      }
      if (value.empty()) {
        return std::string(v.Long) + " needs a value";
      }
      if (!(options->*v.Field).empty()) {
        return std::string(v.Long) + " given twice";
      }
      options->*v.Field = value;
      matched = true;
      break;
    }
    if (matched) {
      continue;
    }
    if (arg.size() > 1 && arg[0] == '-') {
      return "unknown option " + std::string(arg);
    }
    if (!options->Manuscript.empty()) {
      return "one manuscript at a time (" + options->Manuscript + " and " +
             std::string(arg) + ")";
    }
    options->Manuscript = arg;
  }
  const std::string& from = options->From;
  if (!from.empty() && from != "manuscript" && from != "markdown" &&
      from != "html" && from != "epub") {
    return "--from takes manuscript, markdown, html or epub, not " + from;
  }
  if (options->Markdown && !from.empty() && from != "markdown") {
    return "--markdown and --from " + from + " name two formats";
  }
  return {};
}

// The format of the source: as --from or --markdown names it, else by the
// file's name.
std::string SourceFormat(const Options& options) {
  if (!options.From.empty()) {
    return options.From;
  }
  const std::string& name = options.Manuscript;
  return options.Markdown || IsMarkdownName(name) ? "markdown"
         : IsHtmlName(name)                       ? "html"
         : IsEpubName(name)                       ? "epub"
                                                  : "manuscript";
}

// A file of the payload alone, by its name.
bool IsPayloadName(const std::string& name) {
  return name.size() > PayloadFileExtension.size() &&
         name.ends_with(PayloadFileExtension) &&
         name[name.size() - PayloadFileExtension.size() - 1] != '/';
}

// The quire beside this program.
std::string DefaultViewer() {
  const std::string directory = ExecutableDirectory();
  if (directory.empty()) {
    return "quire";
  }
  // The root directory is dropped before the slash is added: "/" gives "/quire", not "//quire",
  // and "/usr/bin" gives "/usr/bin/quire".
  return (directory == "/" ? "" : directory) + "/quire";
}

// The book in the file `path`, in any form a book travels in, its payload
// and trailer checked as the reader checks them. Problem names the file.
BookInFile ReadBookFile(const std::string& path) {
  InputFile file;
  const InputFileOpening opening = OpenInputFile(path, &file);
  if (!opening.Opened) {
    return {.Problem = path + " " + opening.Problem};
  }
  BookInFile found = FindBookInFile(
      {.Size = file.Size,
       .ReadAt = [&file](uint64_t offset, std::span<uint8_t> out) {
         return ReadInputFileAt(file, offset, out);
       }});
  CloseInputFile(&file);
  if (found.Form == BookFileForm::None) {
    found.Problem = path + " " + found.Problem;
  }
  return found;
}

bool ReadBook(const std::string& path, std::vector<uint8_t>* payload,
              std::string* error) {
  BookInFile found = ReadBookFile(path);
  if (found.Form == BookFileForm::None) {
    *error = found.Problem;
    return false;
  }
  *payload = std::move(found.Book);
  return true;
}

int Describe(const Options& options) {
  std::vector<uint8_t> payload;
  std::string error;
  if (!ReadBook(options.Info, &payload, &error)) {
    return Failed(error);
  }
  std::fputs(DescribePayload(payload).c_str(), stdout);
  return ExitOk;
}

int Unbind(const Options& options) {
  std::vector<uint8_t> payload;
  std::string error;
  if (!ReadBook(options.Unbind, &payload, &error)) {
    return Failed(error);
  }
  if (const std::string problem = BookGlyphsProblem(payload);
      !problem.empty()) {
    return Failed(options.Unbind + " is a damaged book: " + problem);
  }
  const std::string inputs[] = {options.Unbind};
  OutputTarget target;
  if (!ResolveOutput(options.Output.empty() ? "-" : options.Output, inputs,
                     &target, &error)) {
    return Failed(error);
  }
  const std::string text = UnbindPayload(payload);
  const std::span<const uint8_t> parts[] = {
      {reinterpret_cast<const uint8_t*>(text.data()), text.size()}};
  return WriteOutput(target, parts, false, &error) ? ExitOk : Failed(error);
}

// The web edition of `book` (a payload and its trailer), written to -o.
int WriteWebPage(const Options& options, std::span<const uint8_t> book,
                 std::span<const std::string> inputs) {
  const std::string reader =
      options.Viewer.empty() ? DefaultPageReader() : options.Viewer;
  std::vector<uint8_t> readerBytes;
  std::string error;
  if (!ReadWholeFile(reader, &readerBytes, &error, ViewerLimits)) {
    return Failed("cannot read the page reader " + reader + ": " + error +
                  (options.Viewer.empty() ? " (make web builds it)" : ""));
  }
  std::vector<uint8_t> help;
  if (!options.HelpFile.empty() &&
      !ReadWholeFile(options.HelpFile, &help, &error, ArtLimits)) {
    return Failed("cannot read " + options.HelpFile + ": " + error);
  }
  std::string page;
  if (!MakeWebPage({reinterpret_cast<const char*>(readerBytes.data()),
                    readerBytes.size()},
                   book, help, &page, &error)) {
    return Failed(reader + ": " + error);
  }
  OutputTarget target;
  if (!ResolveOutput(options.Output, inputs, &target, &error)) {
    return Failed(error);
  }
  const std::span<const uint8_t> parts[] = {
      {reinterpret_cast<const uint8_t*>(page.data()), page.size()}};
  return WriteOutput(target, parts, false, &error) ? ExitOk : Failed(error);
}

// Writes `payload` (a payload and its trailer): as a page with --html, alone
// with --payload or to a .quire file, else bound onto the reader
// `viewerPath`. `inputs` are the files the run read.
int WriteBook(const Options& options, const std::string& viewerPath,
              std::span<const uint8_t> payload,
              std::vector<std::string> inputs) {
  if (!options.HelpFile.empty()) {
    inputs.push_back(options.HelpFile);
  }
  if (options.Html) {
    return WriteWebPage(options, payload, inputs);
  }
  std::string error;
  const bool payloadOnly =
      !options.Payload.empty() || IsPayloadName(options.Output);
  std::vector<uint8_t> viewer;
  std::size_t length = 0;
  if (!payloadOnly) {
    if (!ReadWholeFile(viewerPath, &viewer, &error, ViewerLimits)) {
      return Failed("cannot read the reader " + viewerPath + ": " + error +
                    (options.Viewer.empty() && options.For.empty()
                         ? " (name one with --viewer)"
                         : ""));
    }
    if (!ViewerLength(viewer, &length, &error)) {
      return Failed(viewerPath + ": " + error);
    }
    // A book may be bound again in place, but a reader without a book is
    // not the binder's to replace.
    if (length == viewer.size()) {
      inputs.push_back(viewerPath);
    }
  }
  OutputTarget target;
  if (!ResolveOutput(
          !options.Payload.empty() ? options.Payload : options.Output, inputs,
          &target, &error)) {
    return Failed(error);
  }
  if (target.StandardOutput && isatty(STDOUT_FILENO)) {
    return Failed("standard output is a terminal; send the book to a file");
  }
  if (payloadOnly) {
    const std::span<const uint8_t> parts[] = {payload};
    return WriteOutput(target, parts, false, &error) ? ExitOk : Failed(error);
  }
  const std::span<const uint8_t> parts[] = {
      std::span<const uint8_t>(viewer).first(length), payload};
  return WriteOutput(target, parts, true, &error) ? ExitOk : Failed(error);
}

int Bind(const Options& options) {
  // The reader first: a processor without one is refused before the
  // manuscript says anything.
  std::string viewerPath =
      options.Viewer.empty() ? DefaultViewer() : options.Viewer;
  std::string error;
  if (!options.For.empty() &&
      !FindTerminalReader(ReadersDirectory(ExecutableDirectory()), options.For,
                          &viewerPath, &error)) {
    return Failed(error);
  }
  // A book, in any form it travels in, is written again as it is: onto
  // another reader, alone, or as a page.
  BookInFile found = ReadBookFile(options.Manuscript);
  if (found.Form != BookFileForm::None) {
    return WriteBook(options, viewerPath, found.Book, {options.Manuscript});
  }
  if (found.Damaged) {
    return Failed(found.Problem);
  }
  std::vector<uint8_t> bytes;
  const std::string format = SourceFormat(options);
  if (!ReadWholeFile(options.Manuscript, &bytes, &error,
                     format == "epub" ? EpubLimits : ManuscriptLimits)) {
    return Failed("cannot read " + options.Manuscript + ": " + error);
  }
  ManuscriptSource source;
  source.FileName = options.Manuscript;
  const std::size_t slash = options.Manuscript.find_last_of('/');
  source.Directory =
      slash == std::string::npos ? "." : options.Manuscript.substr(0, slash);
  source.Cp437 = options.Cp437;
  source.Strict = options.Strict;
  source.Glyphs = !options.Cp437Only;
  source.ReadInclude = [](const std::string& path, std::string* contents,
                          std::string* problem) {
    std::vector<uint8_t> file;
    if (!ReadWholeFile(path, &file, problem, ArtLimits)) {
      return false;
    }
    contents->assign(file.begin(), file.end());
    return true;
  };
  Manuscript manuscript;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()),
                              bytes.size());
  if (format == "html" && QuirePageOf(text) != QuirePage::None) {
    // Reading the book such a page carries belongs to the book file's
    // reader; until then the page is only told apart from a source.
    return Failed(options.Manuscript +
                  (QuirePageOf(text) == QuirePage::Book
                       ? ": a Quire book (a page that quire-bind --html "
                         "wrote), not a source to bind"
                       : ": the Quire reader page, not a source to bind"));
  }
  bool parsed = false;
  if (format == "markdown") {
    // Handed over: a long manuscript is held once while it is parsed.
    std::string owned(text);
    std::vector<uint8_t>().swap(bytes);
    parsed = ParseMarkdownOwned(std::move(owned), source, &manuscript, &error);
  } else if (format == "html") {
    parsed = ParseHtml(text, source, &manuscript, &error);
  } else if (format == "epub") {
    parsed = ParseEpub(text, source, &manuscript, &error);
  } else {
    parsed = ParseManuscript(text, source, &manuscript, &error);
  }
  for (const std::string& warning : manuscript.Warnings) {
    Report(warning);
  }
  for (const std::string& replaced : manuscript.Replacements) {
    Report(replaced);
  }
  if (!parsed) {
    return Failed(error);
  }
  if (options.Werror && !manuscript.Warnings.empty()) {
    return Failed("the warnings are errors (--werror)");
  }
  // The help a terminal book carries; the web page carries its own.
  BindOptions bindOptions;
  if (!options.HelpFile.empty() && !options.Html) {
    std::vector<uint8_t> help;
    if (!ReadWholeFile(options.HelpFile, &help, &error, ArtLimits)) {
      return Failed("cannot read " + options.HelpFile + ": " + error);
    }
    bindOptions.Blocks.push_back(
        {.Tag = std::string(HelpBlockTag), .Bytes = std::move(help)});
  }
  const auto book = std::make_unique<BoundBook>();
  std::vector<uint8_t> payload;
  if (!BindManuscriptInto(manuscript, book.get(), &payload, &error,
                          bindOptions)) {
    return Failed(options.Manuscript + ": " + error);
  }
  std::vector<std::string> inputs = manuscript.Includes;
  inputs.push_back(options.Manuscript);
  return WriteBook(options, viewerPath, payload, std::move(inputs));
}

int Run(int argc, char** argv) {
  Options options;
  const std::string problem = ParseArguments(argc, argv, &options);
  if (!problem.empty()) {
    return Usage(problem);
  }
  if (options.Help) {
    std::fputs(HelpText, stdout);
    return ExitOk;
  }
  if (options.Version) {
    std::puts("quire-bind " QUIRE_VERSION);
    return ExitOk;
  }
  const int modes = !options.Info.empty() + !options.Unbind.empty() +
                    !options.Manuscript.empty();
  if (modes != 1) {
    return Usage(modes == 0 ? "no manuscript given"
                            : "give one of MANUSCRIPT, --info or --unbind");
  }
  if (!options.Info.empty()) {
    return options.Output.empty() && options.Payload.empty()
               ? Describe(options)
               : Usage("--info takes no other file");
  }
  if (!options.Unbind.empty()) {
    return options.Payload.empty() && options.Viewer.empty() &&
                   options.For.empty()
               ? Unbind(options)
               : Usage("--unbind takes only -o");
  }
  if (options.Html && (options.Output.empty() || !options.Payload.empty() ||
                       !options.For.empty())) {
    return Usage("--html writes a page: give -o PAGE");
  }
  if (options.Output.empty() == options.Payload.empty()) {
    return Usage("give either -o BOOK or --payload FILE");
  }
  if (!options.Payload.empty() && !options.Viewer.empty()) {
    return Usage("--viewer goes with -o, not --payload");
  }
  if (IsPayloadName(options.Output) &&
      (!options.Viewer.empty() || !options.For.empty())) {
    return Usage(
        "a .quire file holds the book alone: --for and --viewer go "
        "with a bound book");
  }
  if (!options.For.empty() &&
      (!options.Payload.empty() || !options.Viewer.empty())) {
    return Usage("--for goes with -o, not --payload or --viewer");
  }
  if (!options.For.empty()) {
    const std::string processor = ReaderProcessor(options.For);
    if (processor.empty()) {
      return Usage("no such processor for --for: " + options.For +
                   " (x86_64 or amd64, aarch64 or arm64, armhf or armv7l, "
                   "riscv64)");
    }
    options.For = processor;
  }
  return Bind(options);
}

}  // namespace
}  // namespace quire

int main(int argc, char** argv) {
  // A manuscript larger than the memory the binder may take is refused
  // with a message, as any other.
  std::set_new_handler(quire::OutOfMemory);
  quire::EndOnLibraryOutOfMemory();
#if defined(__GLIBC__)
  // Large blocks come from the system and go back to it when freed. Left to
  // itself, glibc raises this threshold to 32 MB once the manuscript's
  // buffer is freed, and md4c's growing arrays then leave the heap high.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
  return quire::Run(argc, argv);
}
