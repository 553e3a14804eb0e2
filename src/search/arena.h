// Allocation for records that live until the process ends. One heap call
// serves many records; running out of memory ends the process with a
// console message.
#ifndef VTRAIL_SEARCH_ARENA_H_
#define VTRAIL_SEARCH_ARENA_H_

#include <cstddef>

struct Arena {
  char* cursor;
  char* limit;
  // Start of the first block and of the block in use; each block begins
  // with a link to the next one so that Rewind can reuse them.
  char* firstBlock;
  char* currentBlock;
};

// Records kept for the whole search.
extern Arena recordArena;
// Working memory of one expansion, rewound at the start of the next.
extern Arena scratchArena;

// `size` bytes aligned for any record. Never returns null.
void* ArenaAllocate(Arena* arena, std::size_t size);
// Makes all of the arena's memory available again, keeping its blocks.
void ArenaRewind(Arena* arena);

// Writes the out-of-memory message and ends the process with status 1: the
// one end of the process below the program's entry, since no caller could
// go on without the memory it asked for.
[[noreturn]] void FailOutOfMemory();

#endif  // VTRAIL_SEARCH_ARENA_H_
