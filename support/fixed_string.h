// A string of at most 255 characters in a fixed 256-byte buffer, with the
// cutting, searching, trimming and padding operations of the text toolkit,
// the parsing of a leading decimal number, and grouped number formatting.
//
// Positions count from 0. Operations named for a new string return one by
// value; the others change the string in place and return it. A result
// that would be longer than 255 characters is cut at 255: nothing is ever
// written outside the buffer.
#pragma once

#include <cstdint>

struct FixedString {
  static constexpr int32_t kCapacity = 255;

  FixedString() = default;
  // Takes at most the first 255 characters of text (null gives an empty string).
  explicit FixedString(const char* source);

  int32_t Length() const;

  // n >= 0: the first min(n, len) characters; n < 0: the last -n (all of
  // them when -n >= len).
  FixedString Left(int32_t n) const;
  // From position min(n, len) to the end; a negative n counts as 0.
  FixedString Mid(int32_t n) const;
  // Without the last n characters (empty when n >= len); a negative n drops nothing.
  FixedString DropRight(int32_t n) const;

  // n >= 0: keeps the first min(n, len) characters; n < 0: the last -n.
  FixedString& Truncate(int32_t n);
  // Removes the first min(n, len) characters; a negative n removes nothing.
  FixedString& DeleteLeft(int32_t n);
  // Removes the last n characters, leaving an empty string when fewer than
  // one would remain; a negative n removes nothing.
  FixedString& TruncateRight(int32_t n);
  // Blanks are the space character only.
  FixedString& TrimRight();
  FixedString& TrimLeft();
  // Pads with spaces to width characters, or cuts a longer string to width.
  FixedString& PadRight(int32_t width);
  // Exactly width characters: the last width of a longer string, or the
  // text moved right behind leading spaces.
  FixedString& AlignRight(int32_t width);
  // When width >= len: width - len copies of c in front (PadLeftWith) or
  // behind (PadRightWith); a shorter width changes nothing.
  FixedString& PadLeftWith(char c, int32_t width);
  FixedString& PadRightWith(char c, int32_t width);

  // Position of the first c; len when c is absent (so 0 on an empty string).
  int32_t Find(char c) const;
  // Position of the last c; -1 when c is absent.
  int32_t ReverseFind(char c) const;
  // The text before the first c (all of it when c is absent).
  FixedString LeftOf(char c) const;
  // The text after the first c (empty when c is absent).
  FixedString RightOf(char c) const;
  // Keeps the text before the first c.
  FixedString& CutAt(char c);
  // Removes everything up to and including the first c (all when absent).
  FixedString& DeleteThrough(char c);
  // Takes the first field of a c-separated list off the front and returns it.
  FixedString TakeToken(char c);
  // Returns the text after the first c and keeps the text before it.
  FixedString TakeTail(char c);

  // The value with the thousands separator between groups of three digits:
  // 1234567 gives "1.234.567" with the starting separators.
  FixedString& FormatInteger(int32_t value);
  // The value grouped as FormatInteger does, then the decimal separator and
  // that many decimal digits.
  FixedString& FormatReal(double value, uint32_t decimals);

  char text[256] = {};

 private:
  // Ends the string at length, which the caller keeps within 0..255.
  void EndAt(int32_t length);
  void Append(char c);
  void Append(const char* source);
};

static_assert(sizeof(FixedString) == 256, "a FixedString is its buffer alone");

// Takes the decimal digits at the front of s off it and stores their value
// in out (0 when s starts with no digit; no sign is accepted). The value is
// converted as atoi does, saturating at INT32_MAX, and then stored in the
// width of out.
uint16_t& ParseLeadingNumber(uint16_t& out, FixedString& s);
int32_t& ParseLeadingNumber(int32_t& out, FixedString& s);
uint32_t& ParseLeadingNumber(uint32_t& out, FixedString& s);

// The separators that FormatInteger and FormatReal write, for the whole
// module: '.' between thousands and ',' before the decimals at start.
void SetNumberSeparators(char thousands, char decimal);
