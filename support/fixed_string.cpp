#include "support/fixed_string.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

char g_thousandsSeparator = '.';
char g_decimalSeparator = ',';

int32_t ClampLength(int64_t n) { return static_cast<int32_t>(std::clamp<int64_t>(n, 0, FixedString::kCapacity)); }

// The whole part of value clamped to 0..limit, so that no group or digit of
// FormatReal leaves its range whatever representation error did.
unsigned long WholePart(double value, double limit) {
  return static_cast<unsigned long>(std::clamp(std::floor(value), 0.0, limit));
}

// 1000^exponent by repeated multiplication: exact up to 10^21, so the groups
// of everyday values divide by exact powers.
double PowerOfThousand(int exponent) {
  double power = 1.0;
  for (int i = 0; i < exponent; ++i) power *= 1000.0;
  return power;
}

}  // namespace

FixedString::FixedString(const char* source) {
  if (source) std::memcpy(text, source, std::min<std::size_t>(std::strlen(source), kCapacity));
}

// A buffer without an end within 255 characters reads as its first 255.
int32_t FixedString::Length() const {
  const void* end = std::memchr(text, '\0', kCapacity);
  return end ? static_cast<int32_t>(static_cast<const char*>(end) - text) : kCapacity;
}

void FixedString::EndAt(int32_t length) { text[length] = '\0'; }

void FixedString::Append(char c) {
  const int32_t length = Length();
  if (length == kCapacity) return;
  text[length] = c;
  EndAt(length + 1);
}

void FixedString::Append(const char* source) {
  for (; *source; ++source) Append(*source);
}

FixedString FixedString::Left(int32_t n) const {
  FixedString result = *this;
  return result.Truncate(n);
}

FixedString FixedString::Mid(int32_t n) const {
  FixedString result = *this;
  return result.DeleteLeft(n);
}

FixedString FixedString::DropRight(int32_t n) const {
  FixedString result = *this;
  return result.TruncateRight(n);
}

FixedString& FixedString::Truncate(int32_t n) {
  const int32_t length = Length();
  if (n >= 0) {
    EndAt(std::min(n, length));
    return *this;
  }
  return DeleteLeft(ClampLength(length + static_cast<int64_t>(n)));
}

FixedString& FixedString::DeleteLeft(int32_t n) {
  const int32_t length = Length();
  const int32_t removed = std::clamp(n, 0, length);
  std::memmove(text, text + removed, length - removed);
  EndAt(length - removed);
  return *this;
}

FixedString& FixedString::TruncateRight(int32_t n) {
  if (n < 0) return *this;
  EndAt(ClampLength(static_cast<int64_t>(Length()) - n));
  return *this;
}

FixedString& FixedString::TrimRight() {
  int32_t length = Length();
  while (length > 0 && text[length - 1] == ' ') --length;
  EndAt(length);
  return *this;
}

FixedString& FixedString::TrimLeft() {
  const int32_t length = Length();
  int32_t blanks = 0;
  while (blanks < length && text[blanks] == ' ') ++blanks;
  return DeleteLeft(blanks);
}

FixedString& FixedString::PadRight(int32_t width) {
  const int32_t target = ClampLength(width);
  for (int32_t i = Length(); i < target; ++i) text[i] = ' ';
  EndAt(target);
  return *this;
}

FixedString& FixedString::AlignRight(int32_t width) {
  const int32_t length = Length();
  if (length > width) return DeleteLeft(length - std::max(width, 0));
  return PadLeftWith(' ', width);
}

FixedString& FixedString::PadLeftWith(char c, int32_t width) {
  const int32_t length = Length();
  if (width < length) return *this;
  // Past 255 characters the end of the text is cut off, padding first.
  const int32_t padding = ClampLength(static_cast<int64_t>(width) - length);
  const int32_t kept = std::min(length, kCapacity - padding);
  std::memmove(text + padding, text, kept);
  std::memset(text, c, padding);
  EndAt(padding + kept);
  return *this;
}

FixedString& FixedString::PadRightWith(char c, int32_t width) {
  const int32_t length = Length();
  if (width < length) return *this;
  const int32_t target = ClampLength(width);
  std::memset(text + length, c, target - length);
  EndAt(target);
  return *this;
}

int32_t FixedString::Find(char c) const {
  const int32_t length = Length();
  const void* found = std::memchr(text, c, length);
  return found ? static_cast<int32_t>(static_cast<const char*>(found) - text) : length;
}

int32_t FixedString::ReverseFind(char c) const {
  for (int32_t i = Length() - 1; i >= 0; --i)
    if (text[i] == c) return i;
  return -1;
}

FixedString FixedString::LeftOf(char c) const { return Left(Find(c)); }

FixedString FixedString::RightOf(char c) const { return Mid(Find(c) + 1); }

FixedString& FixedString::CutAt(char c) { return Truncate(Find(c)); }

FixedString& FixedString::DeleteThrough(char c) { return DeleteLeft(Find(c) + 1); }

FixedString FixedString::TakeToken(char c) {
  FixedString token = LeftOf(c);
  DeleteThrough(c);
  return token;
}

FixedString FixedString::TakeTail(char c) {
  FixedString tail = RightOf(c);
  CutAt(c);
  return tail;
}

FixedString& FixedString::FormatInteger(int32_t value) {
  EndAt(0);
  // The magnitude in unsigned arithmetic, so INT32_MIN negates without overflow.
  uint32_t magnitude = static_cast<uint32_t>(value);
  if (value < 0) {
    Append('-');
    magnitude = 0u - magnitude;
  }
  uint32_t divisor = 1;
  while (magnitude / divisor >= 1000) divisor *= 1000;

  char group[16];
  std::snprintf(group, sizeof group, "%lu", static_cast<unsigned long>(magnitude / divisor));
  Append(group);
  uint32_t rest = magnitude % divisor;
  while (divisor / 1000 != 0) {
    divisor /= 1000;
    Append(g_thousandsSeparator);
    std::snprintf(group, sizeof group, "%03lu", static_cast<unsigned long>(rest / divisor));
    Append(group);
    rest %= divisor;
  }
  return *this;
}

// Rounding: the magnitude is rounded half up at the last decimal written, by
// adding half of its unit before anything is written; groups and digits are
// then the whole parts of what is left, clamped to 0..999 and 0..9. Each
// group's divisor is a power of 1000 built by multiplication (exact up to
// 10^21, and exactly 1 for the last group) rather than stepped down by
// * 0.001, whose error grows with the number of groups. Values without a
// grouped form are written as "nan", "inf" and "-inf".
FixedString& FixedString::FormatReal(double value, uint32_t decimals) {
  EndAt(0);
  if (std::isnan(value)) {
    Append("nan");
    return *this;
  }
  if (value < 0) {
    Append('-');
    value = -value;
  }
  if (std::isinf(value)) {
    Append("inf");
    return *this;
  }
  value += 0.5 * std::pow(10.0, -static_cast<double>(decimals));

  int exponent = 0;
  while (PowerOfThousand(exponent + 1) <= value) ++exponent;

  char group[16];
  for (bool leading = true; exponent >= 0; --exponent, leading = false) {
    const double divisor = PowerOfThousand(exponent);
    const unsigned long whole = WholePart(value / divisor, 999.0);
    if (!leading) Append(g_thousandsSeparator);
    std::snprintf(group, sizeof group, leading ? "%lu" : "%03lu", whole);
    Append(group);
    value -= static_cast<double>(whole) * divisor;
  }

  if (decimals > 0) Append(g_decimalSeparator);
  for (uint32_t i = 0; i < decimals && Length() < kCapacity; ++i) {
    value *= 10.0;
    const unsigned long digit = WholePart(value, 9.0);
    Append(static_cast<char>('0' + digit));
    value -= static_cast<double>(digit);
  }
  return *this;
}

namespace {

// Takes the leading digits off s; their value saturates at INT32_MAX.
int32_t TakeLeadingDigits(FixedString& s) {
  const int32_t length = s.Length();
  int32_t count = 0;
  int64_t value = 0;
  for (; count < length && s.text[count] >= '0' && s.text[count] <= '9'; ++count)
    value = std::min<int64_t>(value * 10 + (s.text[count] - '0'), INT32_MAX);
  s.DeleteLeft(count);
  return static_cast<int32_t>(value);
}

}  // namespace

uint16_t& ParseLeadingNumber(uint16_t& out, FixedString& s) {
  out = static_cast<uint16_t>(TakeLeadingDigits(s));
  return out;
}

int32_t& ParseLeadingNumber(int32_t& out, FixedString& s) {
  out = TakeLeadingDigits(s);
  return out;
}

uint32_t& ParseLeadingNumber(uint32_t& out, FixedString& s) {
  out = static_cast<uint32_t>(TakeLeadingDigits(s));
  return out;
}

void SetNumberSeparators(char thousands, char decimal) {
  g_thousandsSeparator = thousands;
  g_decimalSeparator = decimal;
}
