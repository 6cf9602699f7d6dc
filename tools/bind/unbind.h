// A book back into a manuscript: the settings, sections, lines and picture
// of a payload written in the manuscript format, so that binding the result
// gives the same book again.

#ifndef QUIRE_TOOLS_BIND_UNBIND_H_
#define QUIRE_TOOLS_BIND_UNBIND_H_

#include <cstdint>
#include <span>
#include <string>

namespace quire {

// The manuscript (UTF-8) of a checked book (ReadBookPayload): one
// manuscript for all its volumes, which binds to the same book.
std::string UnbindPayload(std::span<const uint8_t> payload);

// What is wrong with a checked book's glyph table or header strings, as
// the reader would refuse them; empty for a sound book or one without.
std::string BookGlyphsProblem(std::span<const uint8_t> book);

// A few lines on what a checked book holds: volumes, lines, sections,
// stored bytes (of each volume too) and compression.
std::string DescribePayload(std::span<const uint8_t> payload);

}  // namespace quire

#endif  // QUIRE_TOOLS_BIND_UNBIND_H_
