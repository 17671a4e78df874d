#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <type_traits>

namespace converter {

// A growable array of trivially copyable values, for the large arrays of a line list.
// Unlike std::vector it grows with realloc, which for large blocks moves pages instead of
// copying them (so growing never holds the old and the new array at once), and it can hand
// out uninitialised room at its end to be filled in place.
template <class T>
requires std::is_trivially_copyable_v<T>
class GrowableBuffer {
 public:
  GrowableBuffer() = default;
  GrowableBuffer(const GrowableBuffer& other) { append(other.view()); }
  GrowableBuffer(GrowableBuffer&& other) noexcept { swap(other); }
  GrowableBuffer& operator=(GrowableBuffer other) noexcept {
    swap(other);
    return *this;
  }
  ~GrowableBuffer() { std::free(data_); }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  std::span<const T> view() const { return {data_, size_}; }

  void push_back(T value) {
    if (size_ == capacity_) reserve(size_ + 1);
    data_[size_++] = value;
  }

  void append(std::span<const T> values) {
    if (values.empty()) return;
    std::memcpy(room(values.size()), values.data(), values.size() * sizeof(T));
    size_ += values.size();
  }

  // Room for at least n more values after the last one, uninitialised; valid until the next
  // change of the buffer. Values written there become part of the buffer with grow.
  T* room(std::size_t n) {
    if (capacity_ - size_ < n) reserve(size_ + n);
    return data_ + size_;
  }
  // Takes n values written into room() into the buffer.
  void grow(std::size_t n) { size_ += n; }

  // Drops every value from index n on.
  void truncate(std::size_t n) {
    if (n < size_) size_ = n;
  }

  void swap(GrowableBuffer& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

 private:
  // Grows the capacity geometrically to at least `needed` values.
  void reserve(std::size_t needed) {
    std::size_t capacity = capacity_ < 16 ? 16 : capacity_ + capacity_ / 2;
    if (capacity < needed) capacity = needed;
    if (capacity > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    void* grown = std::realloc(data_, capacity * sizeof(T));
    if (grown == nullptr) throw std::bad_alloc();
    data_ = static_cast<T*>(grown);
    capacity_ = capacity;
  }

  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace converter
