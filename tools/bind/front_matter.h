// The settings a source gives in front of its text, as Markdown writers put
// them: "Name: value" lines between "---" lines, the names those of the
// manuscript's settings, and a title and an author as most tools name them.

#ifndef QUIRE_TOOLS_BIND_FRONT_MATTER_H_
#define QUIRE_TOOLS_BIND_FRONT_MATTER_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "tools/bind/manuscript.h"

namespace quire {

struct FrontMatter {
  bool WrapOff = false;  // "Wrap: 0": paragraphs keep their lines.
  std::string Author = {};
};

// Reads the front matter at the start of `document` into `settings` and
// `front`. Returns where the text after it begins: 0 when there is none.
std::size_t ReadFrontMatter(std::string_view document,
                            const ManuscriptSource& source,
                            ParseReport* messages, BookSettings* settings,
                            FrontMatter* front);

// The title of the front matter stands in for a banner the settings leave
// out; called before the text is laid out, whose title comes second.
void FillBanner(ParseReport* messages, BookSettings* settings);

// The title (the text's own, else the front matter's) and the author stand
// in for the information screen the settings leave out; called once the
// text is laid out.
void FillInformation(const std::string& author, ParseReport* messages,
                     BookSettings* settings);

}  // namespace quire

#endif  // QUIRE_TOOLS_BIND_FRONT_MATTER_H_
