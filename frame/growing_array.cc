#include "frame/growing_array.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <new>

namespace meridot {
namespace {

// Set when this thread's store is gone, at the thread's end: an array freed later (one that
// outlives the thread's storage) frees its block itself.
thread_local bool storeGone = false;

struct Store {
  std::array<KeptBlocks::Block, KeptBlocks::kMostBlocks> blocks;
  std::size_t count = 0;
  std::size_t bytes = 0;

  ~Store() {
    freeAll();
    storeGone = true;
  }
  void freeAll() {
    for (std::size_t n = 0; n < count; ++n) std::free(blocks[n].data);
    count = 0, bytes = 0;
  }
};

Store& store() {
  thread_local Store kept;
  return kept;
}

}  // namespace

KeptBlocks::Block KeptBlocks::take(std::size_t least) {
  if (storeGone) return {};
  Store& s = store();
  std::size_t best = s.count;
  for (std::size_t n = 0; n < s.count; ++n) {
    const std::size_t bytes = s.blocks[n].bytes;
    if (bytes >= least && bytes / 2 <= least && (best == s.count || bytes < s.blocks[best].bytes)) {
      best = n;
    }
  }
  if (best == s.count) return {};
  const Block found = s.blocks[best];
  s.blocks[best] = s.blocks[--s.count];
  s.bytes -= found.bytes;
  return found;
}

KeptBlocks::Block KeptBlocks::grown(Block block, std::size_t used, std::size_t bytes) {
  const Block kept = take(bytes);
  if (kept.data != nullptr) {
    if (used != 0) std::memcpy(kept.data, block.data, used);
    give(block);
    return kept;
  }
  void* const data = std::realloc(block.data, bytes);
  if (data == nullptr) throw std::bad_alloc();
  return {data, bytes};
}

void KeptBlocks::give(Block block) {
  if (block.data == nullptr) return;
  if (storeGone) {
    std::free(block.data);
    return;
  }
  Store& s = store();
  if (s.count == kMostBlocks || s.bytes + block.bytes > kMostBytes) {
    std::free(block.data);
    return;
  }
  s.blocks[s.count++] = block;
  s.bytes += block.bytes;
}

void KeptBlocks::freeAll() {
  if (!storeGone) store().freeAll();
}

std::size_t KeptBlocks::blocksKept() { return storeGone ? 0 : store().count; }
std::size_t KeptBlocks::bytesKept() { return storeGone ? 0 : store().bytes; }

}  // namespace meridot
