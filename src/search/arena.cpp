#include "search/arena.h"

#include <cstdint>
#include <cstdlib>

#include "host/console.h"

// Under AddressSanitizer the free part of every block is poisoned and each
// record unpoisoned to its exact size, so that a record overrun, or a read
// of scratch memory after a rewind, is reported like a heap error.
#if defined(__SANITIZE_ADDRESS__)
#define VTRAIL_POISON_ARENAS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VTRAIL_POISON_ARENAS 1
#endif
#endif
#if defined(VTRAIL_POISON_ARENAS)
#include <sanitizer/asan_interface.h>
#else
#define ASAN_POISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#endif

Arena recordArena;
Arena scratchArena;

namespace {

constexpr std::size_t kAlignment = alignof(std::max_align_t);
constexpr std::size_t kBlockSize = 64 * 1024;

struct BlockHeader {
  char* next;
  std::size_t size;  // usable bytes after the header
};
constexpr std::size_t kHeaderSize = (sizeof(BlockHeader) + kAlignment - 1) & ~(kAlignment - 1);

BlockHeader* Header(char* block) { return reinterpret_cast<BlockHeader*>(block); }

void UseBlock(Arena* arena, char* block) {
  arena->currentBlock = block;
  arena->cursor = block + kHeaderSize;
  arena->limit = arena->cursor + Header(block)->size;
}

}  // namespace

void FailOutOfMemory() {
  host::ConsoleWrite("Not enough memory for the search.\n\r");
  host::EndProcess(1);
}

void* ArenaAllocate(Arena* arena, std::size_t size) {
  const std::size_t requested = size;
  size = (size + kAlignment - 1) & ~(kAlignment - 1);
  if (size == 0) size = kAlignment;
  // Walk on to a kept block (after a rewind) or add a new one.
  while (static_cast<std::size_t>(arena->limit - arena->cursor) < size) {
    char* next = arena->currentBlock ? Header(arena->currentBlock)->next : nullptr;
    if (next && Header(next)->size >= size) {
      UseBlock(arena, next);
      continue;
    }
    if (size > SIZE_MAX - kHeaderSize - kBlockSize) FailOutOfMemory();
    std::size_t usable = size > kBlockSize ? size : kBlockSize;
    char* block = static_cast<char*>(std::malloc(kHeaderSize + usable));
    if (!block) FailOutOfMemory();
    Header(block)->size = usable;
    ASAN_POISON_MEMORY_REGION(block + kHeaderSize, usable);
    // A kept block too small for this request stays in the chain behind
    // the new one.
    Header(block)->next = next;
    if (arena->currentBlock)
      Header(arena->currentBlock)->next = block;
    else
      arena->firstBlock = block;
    UseBlock(arena, block);
  }
  void* result = arena->cursor;
  arena->cursor += size;
  ASAN_UNPOISON_MEMORY_REGION(result, requested);
  return result;
}

void ArenaRewind(Arena* arena) {
  if (arena->firstBlock) UseBlock(arena, arena->firstBlock);
#if defined(VTRAIL_POISON_ARENAS)
  for (char* block = arena->firstBlock; block; block = Header(block)->next)
    ASAN_POISON_MEMORY_REGION(block + kHeaderSize, Header(block)->size);
#endif
}
