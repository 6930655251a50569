// How the settings files turn a value into the text they store and into the
// 32-bit whole number a number read falls back to. Pure text and arithmetic,
// apart from the platform's profile calls that use them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "WIN32API_Library/value.h"

namespace WIN32API_Library::filekit {

// A floating-point number in the shortest digits that read back exactly, "."
// as the decimal point: plain digits from 1e-7 up to 1e21, so that a number
// read of the text finds the number's whole part; an exponent outside that.
std::u16string DecimalText(double number);

// A date value as YYYY-MM-DD, with " hh:mm:ss" when it has a time of day (the
// time rounded to the second, as the calendar arithmetic breaks a value); a
// value that names no date is written as a number.
std::u16string DateText(double days);

// The text a value is stored as: a text unchanged, an integer in decimal, a
// floating-point number by DecimalText, a Boolean as -1 or 0, a date by
// DateText, bytes as their code units, the empty value as the empty text.
struct TextOfValue {
  std::u16string operator()(std::monostate) const;
  std::u16string operator()(const std::u16string& text) const;
  std::u16string operator()(std::int32_t n) const;
  std::u16string operator()(std::int16_t n) const;
  std::u16string operator()(std::uint8_t n) const;
  std::u16string operator()(double n) const;
  std::u16string operator()(bool b) const;
  std::u16string operator()(DateValue d) const;
  std::u16string operator()(const Value::Bytes& bytes) const;
};

// The leading whole number of a text, read as the platform reads a stored
// value: blanks, an optional sign, decimal digits up to the first other
// character. 0 when there is none or it does not fit 32 bits.
std::int32_t LeadingWholeNumber(std::u16string_view text);

// Rounded half to even, as whole-number conversions of such values do; 0 when
// not a number or out of range.
std::int32_t RoundedToInt32(double number);

// The 32-bit whole number of a value: an integer as it is, a text by its
// leading whole number, a floating-point number or a date value rounded to
// even, a Boolean as -1 or 0, the empty value 0.
struct NumberOfValue {
  std::int32_t operator()(std::monostate) const;
  std::int32_t operator()(const std::u16string& text) const;
  std::int32_t operator()(std::int32_t n) const;
  std::int32_t operator()(std::int16_t n) const;
  std::int32_t operator()(std::uint8_t n) const;
  std::int32_t operator()(double n) const;
  std::int32_t operator()(bool b) const;
  std::int32_t operator()(DateValue d) const;
  std::int32_t operator()(const Value::Bytes& bytes) const;
};

}  // namespace WIN32API_Library::filekit
