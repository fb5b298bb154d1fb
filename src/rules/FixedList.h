#pragma once
// A list of at most N values held in place: the rules core's lists (a roll's movable pawns,
// a move's cells passed and captures, the pawns on a cell) have small known bounds, and a
// computer match makes hundreds of them, so they never allocate. It offers the part of std::vector its callers use
// (size, empty, [], begin/end, data, push_back, front/back, clear, assign) and compares equal
// to a vector with the same values. Standard library only.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <type_traits>
#include <vector>

namespace quorvana::rules {

template <typename T, std::size_t N>
class FixedList {
  static_assert(N > 0 && N <= 255, "the count is held in one byte");
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>, "values are copied as bytes");

 public:
  using value_type = T;
  using size_type = std::size_t;
  using iterator = T*;
  using const_iterator = const T*;
  using reference = T&;
  using const_reference = const T&;

  // The places past the count are left unset: an outcome is made for every step, and
  // filling its empty places cost more than the step's rule.
  FixedList() {}
  FixedList(std::initializer_list<T> values) { assign(values.begin(), values.end()); }

  static constexpr std::size_t capacity() { return N; }
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }

  T& operator[](std::size_t i) { return items_[i]; }
  const T& operator[](std::size_t i) const { return items_[i]; }
  T& front() { return items_[0]; }
  const T& front() const { return items_[0]; }
  T& back() { return items_[count_ - 1]; }
  const T& back() const { return items_[count_ - 1]; }
  T* data() { return items_; }
  const T* data() const { return items_; }
  T* begin() { return items_; }
  T* end() { return items_ + count_; }
  const T* begin() const { return items_; }
  const T* end() const { return items_ + count_; }

  // The callers' bounds hold N; a value past it is not written (the list stays N long).
  void push_back(const T& value) {
    if (count_ < N) items_[count_++] = value;
  }
  void clear() { count_ = 0; }
  // Takes every `value` out, keeping the others' order.
  void remove(const T& value) { count_ = static_cast<std::uint8_t>(std::remove(begin(), end(), value) - begin()); }
  template <typename It>
  void assign(It first, It last) {
    count_ = 0;
    for (; first != last; ++first) push_back(*first);
  }

  friend bool operator==(const FixedList& a, const FixedList& b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }
  friend bool operator==(const FixedList& a, const std::vector<T>& b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }

 private:
  union {
    T items_[N];
  };
  std::uint8_t count_ = 0;
};

}  // namespace quorvana::rules
