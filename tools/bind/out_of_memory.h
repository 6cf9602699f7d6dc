// What the binder does when memory runs out, in its own code (the new
// handler) or in a library's (md4c gives up): a message and exit code 1,
// never an abort. Nothing has been written then: the book is written last.

#ifndef QUIRE_TOOLS_BIND_OUT_OF_MEMORY_H_
#define QUIRE_TOOLS_BIND_OUT_OF_MEMORY_H_

namespace quire {

[[noreturn]] void OutOfMemory();

// libxml2 allocates through functions that end in OutOfMemory when memory
// runs out: left to itself it gives up the parse and hands back the part of
// the tree it had, which would make a book of what it had read.
void EndOnLibraryOutOfMemory();

}  // namespace quire

#endif  // QUIRE_TOOLS_BIND_OUT_OF_MEMORY_H_
