/*
 * Recycles malloc blocks within a thread: give files a released block in a store sorted by size,
 * and take hands the closest fit back out. Growth through grown tries that store before it falls
 * back on realloc. A block has one owner at a time, the store or the caller.
 */
#include "frame/growing_array.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <new>

namespace meridot {
namespace {

// Set when this thread's store is gone, at the thread's end: an array freed later (one that
// outlives the thread's storage) frees its block itself.
thread_local bool storeGone = false;

// The blocks in order of their bytes.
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
  if (least < kLeastBytes || storeGone) return {};
  Store& s = store();
  Block* const begin = s.blocks.data();
  Block* const end = begin + s.count;
  Block* const found = std::lower_bound(
      begin, end, least, [](const Block& b, std::size_t bytes) { return b.bytes < bytes; });
  // The first block large enough is also the tightest, so if it wastes over an eighth, so do those
  // after it. A request for 8000000 bytes accepts at most 9000000.
  if (found == end || found->bytes - least > least / 8) return {};
  const Block taken = *found;
  std::copy(found + 1, end, found);
  --s.count;
  s.bytes -= taken.bytes;
  return taken;
}

KeptBlocks::Block KeptBlocks::grown(Block block, std::size_t used, std::size_t bytes) {
  const Block kept = take(bytes);
  if (kept.data != nullptr) {
    // An empty array may have a null block, which memcpy must not be given.
    if (used != 0) std::memcpy(kept.data, block.data, used);
    give(block);
    return kept;
  }
  void* const data = std::realloc(block.data, bytes);
  // A failed realloc leaves the old block intact, and the caller still owns it.
  if (data == nullptr) throw std::bad_alloc();
  return {data, bytes};
}

void KeptBlocks::give(Block block) {
  if (block.data == nullptr) return;
  if (storeGone || block.bytes < kLeastBytes) {
    std::free(block.data);
    return;
  }
  Store& s = store();
  // Checking the count first also guarantees the free slot that the shift below moves into.
  if (s.count == kMostBlocks || s.bytes + block.bytes > kMostBytes) {
    std::free(block.data);
    return;
  }
  // Kept in order of size, for take's binary search.
  Block* const begin = s.blocks.data();
  Block* const end = begin + s.count;
  Block* const at = std::upper_bound(
      begin, end, block.bytes, [](std::size_t bytes, const Block& b) { return bytes < b.bytes; });
  std::copy_backward(at, end, end + 1);
  *at = block;
  ++s.count;
  s.bytes += block.bytes;
}

void KeptBlocks::freeAll() {
  if (!storeGone) store().freeAll();
}

std::size_t KeptBlocks::blocksKept() { return storeGone ? 0 : store().count; }
std::size_t KeptBlocks::bytesKept() { return storeGone ? 0 : store().bytes; }

}  // namespace meridot
