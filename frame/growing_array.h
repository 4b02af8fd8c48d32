// GrowingArray: the segment table's columns and the index's arrays by segment. They grow
// without writing their new elements, and take their blocks from, and give them back to, a
// store of this thread's blocks (KeptBlocks), so that a run after the first in one process
// finds its memory already in place.
#ifndef MERIDOT_FRAME_GROWING_ARRAY_H_
#define MERIDOT_FRAME_GROWING_ARRAY_H_

#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

namespace meridot {

// The blocks that this thread's growing arrays gave back, kept for the next array that asks
// for about as much. The C library gives large blocks back to the system when they are freed,
// so that each run in a process that runs many (the benchmarks, a caller noding drawing after
// drawing) touched every page of its table and index afresh, a page fault each: the grid of
// lines at 10,000 segments 145 faults a pass, a tenth of its time. Kept here, the pages stay
// in place from one run to the next. Blocks of a page or more are kept (smaller ones cost no
// faults worth keeping them for), at most kMostBlocks blocks and kMostBytes bytes; a block
// given back beyond that is freed. The blocks left are freed when the thread ends.
class KeptBlocks {
 public:
  static constexpr std::size_t kLeastBytes = 4096;
  // A run on 30,000 segments gives back some fifty blocks of a page or more: the index's seven
  // arrays by segment grow from the segments read to the table's capacity, doubling.
  static constexpr std::size_t kMostBlocks = 128;
  static constexpr std::size_t kMostBytes = std::size_t{16} << 20;

  struct Block {
    void* data = nullptr;
    std::size_t bytes = 0;
  };

  // The smallest kept block of `least` bytes up to an eighth more, or a block of no bytes
  // when none is kept: a larger block would hold memory the array never asked for (with
  // blocks up to twice the size, the index of 3,000 hatched segments took 123 bytes a segment
  // rather than 97.5). The runs of one input ask for the same sizes each time.
  static Block take(std::size_t least);
  // `block`'s content moved to a block of `bytes` bytes (`block` may be empty): a kept one
  // when there is one (take), and `block` given back; else `block` grown by the C library,
  // which may extend it in place or move a large one by remapping its pages, so that a run in
  // a fresh process pays no more than without a store. Throws std::bad_alloc when there is no
  // memory. REQUIRES: bytes > block.bytes >= `used`, the bytes of `block` to move.
  static Block grown(Block block, std::size_t used, std::size_t bytes);
  // Keeps `block` for a later take, or frees it (under kLeastBytes, or past the store's
  // limits). A block without data is ignored.
  static void give(Block block);
  // Frees every block kept, for a caller that wants the memory back between runs.
  static void freeAll();
  // The blocks kept now, and their bytes.
  static std::size_t blocksKept();
  static std::size_t bytesKept();
};

// An array of a trivially copyable type whose growth leaves the new elements unwritten: each
// growth moves the elements to a block of at least the new size (KeptBlocks::grown).
template <typename T>
class GrowingArray {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  GrowingArray() = default;
  GrowingArray(const GrowingArray& other) { *this = other; }
  GrowingArray(GrowingArray&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  GrowingArray& operator=(const GrowingArray& other) {
    if (this != &other) {
      size_ = 0;
      resize(other.size_);
      if (size_ != 0) std::memcpy(data_, other.data_, size_ * sizeof(T));
    }
    return *this;
  }
  GrowingArray& operator=(GrowingArray&& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
    return *this;
  }
  ~GrowingArray() { KeptBlocks::give({data_, capacity_ * sizeof(T)}); }

  // `count` elements, each `value`.
  void assign(std::size_t count, const T& value) {
    resize(count);
    for (std::size_t n = 0; n < count; ++n) data_[n] = value;
  }
  // `count` elements: those before kept, the new ones unwritten.
  void resize(std::size_t count) {
    reserve(count);
    size_ = count;
  }
  // Room for `count` elements, so that no resize up to it moves them.
  void reserve(std::size_t count) {
    if (count <= capacity_) return;
    const KeptBlocks::Block block =
        KeptBlocks::grown({data_, capacity_ * sizeof(T)}, size_ * sizeof(T), count * sizeof(T));
    data_ = static_cast<T*>(block.data);
    capacity_ = block.bytes / sizeof(T);
  }

  T& operator[](std::size_t n) { return data_[n]; }
  const T& operator[](std::size_t n) const { return data_[n]; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }

 private:
  T* data_ = nullptr;
  std::size_t size_ = 0, capacity_ = 0;
};

}  // namespace meridot

#endif  // MERIDOT_FRAME_GROWING_ARRAY_H_
