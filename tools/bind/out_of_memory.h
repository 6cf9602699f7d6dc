// What the binder does when memory runs out, in its own code (the new
// handler) or in a library's (md4c gives up): a message and exit code 1,
// never an abort. Nothing has been written then: the book is written last.

#ifndef QUIRE_TOOLS_BIND_OUT_OF_MEMORY_H_
#define QUIRE_TOOLS_BIND_OUT_OF_MEMORY_H_

namespace quire {

[[noreturn]] void OutOfMemory();

}  // namespace quire

#endif  // QUIRE_TOOLS_BIND_OUT_OF_MEMORY_H_
