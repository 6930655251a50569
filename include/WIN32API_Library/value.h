// The library's shared vocabulary: window handles, file times, the one value
// type for arguments that may be a text, a number or another kind, and the one
// error type raised to callers by the few procedures that raise at all.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "WIN32API_Library/text_view.h"

namespace WIN32API_Library {

// A window handle as the platform gives it; 0 means none.
using WindowHandle = std::intptr_t;

// A file time: 100-nanosecond intervals since 1 January 1601, held as two
// unsigned 32-bit halves, low half first, as the platform's FILETIME.
struct FileTime {
  std::uint32_t dwLowDateTime = 0;
  std::uint32_t dwHighDateTime = 0;
  friend bool operator==(const FileTime&, const FileTime&) = default;
};

// A date value as a kind of its own (days since 30 December 1899, the fraction
// the time of day), so that a caller can hand over a date where a value of any
// kind is taken and have it read as a date rather than as a number.
struct DateValue {
  double days = 0;
  friend bool operator==(const DateValue&, const DateValue&) = default;
};

// A text, a number or another kind of value. Texts and 32-bit integers convert
// implicitly, so `GetSpecialFolder(0, u"DESKTOP")` and `GetSpecialFolder(0, 5)`
// read naturally; the other kinds have constructors of their own type, and
// anything else (a narrow string, a bool, an unsigned or 64-bit integer) does
// not compile rather than turn silently into some kind.
class Value {
 public:
  using Bytes = std::vector<std::uint8_t>;
  // The kinds in the order of `Storage`'s alternatives.
  enum class Kind { Empty, Text, Int32, Int16, Byte, Double, Boolean, Date, Bytes };
  using Storage = std::variant<std::monostate, std::u16string, std::int32_t, std::int16_t,
                               std::uint8_t, double, bool, DateValue, Bytes>;

  Value() = default;  // the empty value
  Value(const char16_t* text) : storage_(std::u16string(text)) {}
  Value(std::u16string text) : storage_(std::move(text)) {}
  Value(std::u16string_view text) : storage_(std::u16string(text)) {}
  Value(TextView text) : storage_(std::u16string(text)) {}
#ifdef _WIN32
  Value(const wchar_t* text) : Value(TextView(text)) {}
  Value(std::wstring_view text) : Value(TextView(text)) {}
  Value(const std::wstring& text) : Value(TextView(text)) {}
#endif
  Value(std::int32_t number) : storage_(number) {}
  Value(std::int16_t number) : storage_(number) {}
  Value(std::uint8_t oneByte) : storage_(oneByte) {}
  Value(double number) : storage_(number) {}
  Value(DateValue date) : storage_(date) {}
  Value(Bytes bytes) : storage_(std::move(bytes)) {}
  template <class T>
  Value(T) = delete;

  static Value Boolean(bool b) {
    Value v;
    v.storage_ = b;
    return v;
  }

  Kind kind() const { return static_cast<Kind>(storage_.index()); }
  const Storage& storage() const { return storage_; }

  bool IsEmpty() const { return kind() == Kind::Empty; }
  // The text, or null for any other kind.
  const std::u16string* Text() const { return std::get_if<std::u16string>(&storage_); }
  // A 16- or 32-bit integer.
  bool IsInteger() const { return kind() == Kind::Int32 || kind() == Kind::Int16; }
  // The integer's value; 0 for any other kind.
  std::int32_t Integer() const {
    if (const auto* n = std::get_if<std::int32_t>(&storage_)) return *n;
    if (const auto* n = std::get_if<std::int16_t>(&storage_)) return *n;
    return 0;
  }

  friend bool operator==(const Value&, const Value&) = default;

 private:
  Storage storage_;
};

namespace detail {
// UTF-16 to UTF-8, an unpaired surrogate becoming U+FFFD: for what() only.
inline std::string Utf8FromText(std::u16string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}
}  // namespace detail

// An error raised to the caller: a number in the numbering callers of such a
// toolkit know (5 invalid procedure call or argument, 53 file not found, or the
// automation object's own) and its description.
class Error : public std::runtime_error {
 public:
  Error(int number, std::u16string description)
      : std::runtime_error(detail::Utf8FromText(description)),
        number_(number),
        description_(std::move(description)) {}
  int number() const noexcept { return number_; }
  const std::u16string& description() const noexcept { return description_; }

 private:
  int number_;
  std::u16string description_;
};

// The error numbers the library raises itself.
inline constexpr int kInvalidArgumentError = 5;
inline constexpr int kFileNotFoundError = 53;
inline constexpr int kCannotCreateObjectError = 429;  // an automation object

}  // namespace WIN32API_Library
