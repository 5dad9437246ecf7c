// Counted strings: a length byte followed by a fixed capacity of 8-bit
// (Windows-1252) characters. The engine's keys (`IsamKeyStr`, capacity 30)
// and every text field of the application records have this form.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace kv {

template <size_t Capacity>
class CountedString {
  static_assert(Capacity >= 1 && Capacity <= 255);

 public:
  static constexpr size_t kCapacity = Capacity;
  static constexpr size_t kByteSize = Capacity + 1;

  CountedString() { bytes_.fill(0); }
  // Text longer than the capacity is cut.
  CountedString(std::string_view text) {  // NOLINT: implicit by design
    bytes_.fill(0);
    Assign(text);
  }

  // Sets the text; the tail bytes after it keep what they held, as an
  // assignment to a counted string does.
  void Assign(std::string_view text) {
    size_t n = std::min(text.size(), Capacity);
    bytes_[0] = uint8_t(n);
    if (n) std::memcpy(bytes_.data() + 1, text.data(), n);
  }

  // The length byte as stored (a damaged file may hold more than the capacity;
  // `size()` never exceeds it).
  uint8_t stored_length() const { return bytes_[0]; }
  size_t size() const { return std::min<size_t>(bytes_[0], Capacity); }
  bool empty() const { return size() == 0; }
  std::string_view view() const {
    return {reinterpret_cast<const char*>(bytes_.data() + 1), size()};
  }
  std::string str() const { return std::string(view()); }
  char operator[](size_t i) const { return char(bytes_[1 + i]); }

  // The whole block of `kByteSize` bytes, length byte first.
  const uint8_t* data() const { return bytes_.data(); }
  uint8_t* data() { return bytes_.data(); }
  void LoadFrom(const uint8_t* p) { std::memcpy(bytes_.data(), p, kByteSize); }
  void StoreTo(uint8_t* p) const { std::memcpy(p, bytes_.data(), kByteSize); }

  friend bool operator==(const CountedString& a, const CountedString& b) {
    return a.view() == b.view();
  }

 private:
  std::array<uint8_t, kByteSize> bytes_;
};

using IsamKeyStr = CountedString<30>;

}  // namespace kv
