// GrowingArray: the index's arrays by segment, which grow in place where the memory allows
// and leave their new elements unwritten, so that growth neither copies what they hold nor
// touches memory the split pass has not reached yet.
#ifndef MERIDOT_GEOMETRY_GROWING_ARRAY_H_
#define MERIDOT_GEOMETRY_GROWING_ARRAY_H_

#include <cstddef>
#include <cstdlib>
#include <new>
#include <type_traits>

namespace meridot {

// An array of a trivial type that grows by std::realloc: the C library can move a large block
// by remapping its pages rather than copying them, and the new part is not written. With
// std::vector each growth wrote zeros over the new part and copied the old one into new pages:
// whole runs on the benchmarks' families of 30,000 segments took 3 to 5% more time (the grid's
// 589 page faults against 475).
template <typename T>
class GrowingArray {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_default_constructible_v<T>);

 public:
  GrowingArray() = default;
  GrowingArray(const GrowingArray&) = delete;
  GrowingArray& operator=(const GrowingArray&) = delete;
  ~GrowingArray() { std::free(data_); }

  // `count` elements, each `value`.
  void assign(std::size_t count, const T& value) {
    resize(count);
    for (std::size_t n = 0; n < count; ++n) data_[n] = value;
  }
  // `count` elements: those before kept, the new ones unwritten.
  void resize(std::size_t count) {
    if (count > capacity_) {
      void* const grown = std::realloc(data_, count * sizeof(T));
      if (grown == nullptr) throw std::bad_alloc();
      data_ = static_cast<T*>(grown);
      capacity_ = count;
    }
    size_ = count;
  }

  T& operator[](std::size_t n) { return data_[n]; }
  const T& operator[](std::size_t n) const { return data_[n]; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }

 private:
  T* data_ = nullptr;
  std::size_t size_ = 0, capacity_ = 0;
};

}  // namespace meridot

#endif  // MERIDOT_GEOMETRY_GROWING_ARRAY_H_
