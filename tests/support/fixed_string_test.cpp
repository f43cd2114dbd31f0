// The fixed-capacity string: cutting, searching, trimming, padding, parsing
// a leading number and grouped number formatting.
#include "support/fixed_string.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace {

// A string with bytes behind it, so that a write past its buffer shows.
struct GuardedString {
  // This stays the first member, so that a write running off its end lands in the guard bytes that
  // follow it.
  FixedString string;
  char guard[16];
};

// This works only when the test has filled the guard with '#' before the call it checks. A stray
// '#' would go unseen, so the padding characters in these tests are a space and 'x'.
testing::AssertionResult GuardIntact(const GuardedString& g) {
  for (char c : g.guard)
    if (c != '#') return testing::AssertionFailure() << "bytes behind the buffer were written";
  return testing::AssertionSuccess();
}

// Each separator set by a test is put back for the next one.
class NumberFormatTest : public testing::Test {
 protected:
  // The separators outlive the string that is formatted with them, so a change would leak into the
  // next test. The first argument goes between groups and the second before the decimals, and the
  // other tests of this fixture expect this pair without setting it.
  void TearDown() override { SetNumberSeparators('.', ','); }
};

TEST(FixedStringTest, CuttingTrimmingAndPadding) {
  struct Case {
    const char* name;
    const char* input;
    // The lambdas capture nothing and so convert to a plain function pointer. Taking and returning
    // the string by value gives each case its own copy, and the result outlives the parameter it
    // was made from.
    FixedString (*apply)(FixedString);
    const char* expected;
  };
  // A negative count means different things: Left and Truncate then keep that many characters from
  // the end, so -2 turns "abcdef" into "ef", while Mid starts at 0. INT32_MIN has a case of its
  // own because its negation does not fit into int32_t.
  const Case cases[] = {
      {"Left 3", "abcdef", [](FixedString s) { return s.Left(3); }, "abc"},
      {"Left beyond the length", "abcdef", [](FixedString s) { return s.Left(10); }, "abcdef"},
      {"Left -2 takes the last two", "abcdef", [](FixedString s) { return s.Left(-2); }, "ef"},
      {"Left -10 takes all", "abcdef", [](FixedString s) { return s.Left(-10); }, "abcdef"},
      {"Left INT32_MIN takes all", "abcdef", [](FixedString s) { return s.Left(INT32_MIN); }, "abcdef"},
      {"Mid 2", "abcdef", [](FixedString s) { return s.Mid(2); }, "cdef"},
      {"Mid beyond the length", "abcdef", [](FixedString s) { return s.Mid(10); }, ""},
      {"Mid negative starts at 0", "abcdef", [](FixedString s) { return s.Mid(-1); }, "abcdef"},
      {"DropRight 2", "abcdef", [](FixedString s) { return s.DropRight(2); }, "abcd"},
      {"DropRight all", "abcdef", [](FixedString s) { return s.DropRight(6); }, ""},
      {"DropRight more than all", "abcdef", [](FixedString s) { return s.DropRight(7); }, ""},
      {"Truncate 2", "abcdef", [](FixedString s) { return s.Truncate(2); }, "ab"},
      {"Truncate -2 keeps the last two", "abcdef", [](FixedString s) { return s.Truncate(-2); }, "ef"},
      {"Truncate -10 keeps all", "abcdef", [](FixedString s) { return s.Truncate(-10); }, "abcdef"},
      {"DeleteLeft 2", "abcdef", [](FixedString s) { return s.DeleteLeft(2); }, "cdef"},
      {"DeleteLeft beyond the length", "abcdef", [](FixedString s) { return s.DeleteLeft(9); }, ""},
      {"TruncateRight 2", "abcdef", [](FixedString s) { return s.TruncateRight(2); }, "abcd"},
      {"TruncateRight leaving one", "abcdef", [](FixedString s) { return s.TruncateRight(5); }, "a"},
      {"TruncateRight leaving none", "abcdef", [](FixedString s) { return s.TruncateRight(6); }, ""},
      {"TruncateRight beyond the length", "abcdef", [](FixedString s) { return s.TruncateRight(100); }, ""},
      {"TrimRight", "  ab  ", [](FixedString s) { return s.TrimRight(); }, "  ab"},
      {"TrimLeft", "  ab  ", [](FixedString s) { return s.TrimLeft(); }, "ab  "},
      {"TrimLeft of blanks only", "   ", [](FixedString s) { return s.TrimLeft(); }, ""},
      {"Trim leaves tabs", "\tab\t", [](FixedString s) { return s.TrimLeft().TrimRight(); }, "\tab\t"},
      {"PadRight cuts a longer string", "abcdef", [](FixedString s) { return s.PadRight(3); }, "abc"},
      {"PadRight pads with spaces", "ab", [](FixedString s) { return s.PadRight(5); }, "ab   "},
      {"AlignRight keeps the last width", "abcdef", [](FixedString s) { return s.AlignRight(3); }, "def"},
      {"AlignRight moves the text right", "ab", [](FixedString s) { return s.AlignRight(5); }, "   ab"},
      {"AlignRight to the length", "ab", [](FixedString s) { return s.AlignRight(2); }, "ab"},
      {"PadLeftWith", "42", [](FixedString s) { return s.PadLeftWith('0', 5); }, "00042"},
      {"PadLeftWith a shorter width", "42", [](FixedString s) { return s.PadLeftWith('0', 1); }, "42"},
      {"PadRightWith", "ab", [](FixedString s) { return s.PadRightWith('*', 4); }, "ab**"},
      {"PadRightWith a shorter width", "ab", [](FixedString s) { return s.PadRightWith('*', 1); }, "ab"},
      {"CutAt", "10,20", [](FixedString s) { return s.CutAt(','); }, "10"},
      {"CutAt an absent character", "1020", [](FixedString s) { return s.CutAt(','); }, "1020"},
      {"DeleteThrough", "10,20", [](FixedString s) { return s.DeleteThrough(','); }, "20"},
      {"DeleteThrough an absent character", "1020", [](FixedString s) { return s.DeleteThrough(','); }, ""},
  };
  // The returned temporary lives until the comparison is done, so its text can be read in place.
  for (const Case& c : cases) EXPECT_STREQ(c.apply(FixedString(c.input)).text, c.expected) << c.name;
}

TEST(FixedStringTest, FindAndReverseFind) {
  struct Case {
    const char* input;
    char c;
    // The two searches report a missing character differently: Find gives the length and
    // ReverseFind gives -1. For 'x' in "banana" that is 6 and -1, so a caller of Find must compare
    // with the length, and in an empty string 0 means absent.
    int32_t first;
    int32_t last;
  };
  const Case cases[] = {
      {"", 'a', 0, -1},
      {"banana", 'a', 1, 5},
      {"banana", 'b', 0, 0},
      {"banana", 'x', 6, -1},
  };
  for (const Case& c : cases) {
    const FixedString s(c.input);
    EXPECT_EQ(s.Find(c.c), c.first) << '"' << c.input << "\" '" << c.c << "'";
    EXPECT_EQ(s.ReverseFind(c.c), c.last) << '"' << c.input << "\" '" << c.c << "'";
  }
}

TEST(FixedStringTest, LeftOfAndRightOfSplitAtTheFirstSeparator) {
  const FixedString pair("key=value=more");
  EXPECT_STREQ(pair.LeftOf('=').text, "key");
  EXPECT_STREQ(pair.RightOf('=').text, "value=more");
  // Splitting leaves the source as it was, unlike TakeToken and TakeTail, which shorten the string
  // they are called on.
  EXPECT_STREQ(pair.text, "key=value=more");

  const FixedString plain("plain");
  EXPECT_STREQ(plain.LeftOf('=').text, "plain");
  EXPECT_STREQ(plain.RightOf('=').text, "");
}

TEST(FixedStringTest, TakeTokenTakesTheFieldsOffTheFront) {
  FixedString list("10,20,30");
  // Without a separator the whole remaining text becomes the token, as with "30". The last row
  // takes from an empty list and gets an empty token, so an empty token alone does not tell a
  // caller whether a field was there.
  const char* const expected[][2] = {{"10", "20,30"}, {"20", "30"}, {"30", ""}, {"", ""}};
  // The rows depend on each other: each call works on what the previous one left in the list.
  for (const auto& [token, rest] : expected) {
    EXPECT_STREQ(list.TakeToken(',').text, token);
    EXPECT_STREQ(list.text, rest);
  }
}

TEST(FixedStringTest, TakeTailReturnsTheTextAfterTheFirstSeparator) {
  FixedString file("name.tar.gz");
  EXPECT_STREQ(file.TakeTail('.').text, "tar.gz");
  EXPECT_STREQ(file.text, "name");
  // With no separator left, the tail is empty and the string keeps its text, the opposite of
  // TakeToken, which would hand out everything.
  EXPECT_STREQ(file.TakeTail('.').text, "");
  EXPECT_STREQ(file.text, "name");
}

TEST(FixedStringTest, ResultsBeyondTheCapacityAreCutAt255Characters) {
  struct Case {
    const char* name;
    // These cases change the string in place, because only writes into the guarded object itself
    // can reach its guard.
    void (*apply)(FixedString&);
    std::string expected;
  };
  // Padding "ab" to 300 on the left takes 298 characters, more than the 255 that fit, so the text
  // itself falls off and only padding is left. INT32_MAX checks that the largest possible width is
  // cut in the same way.
  const Case cases[] = {
      {"PadRight", [](FixedString& s) { s.PadRight(300); }, "ab" + std::string(253, ' ')},
      {"PadRightWith", [](FixedString& s) { s.PadRightWith('x', 300); }, "ab" + std::string(253, 'x')},
      {"PadLeftWith cuts the text after the padding", [](FixedString& s) { s.PadLeftWith('x', 300); },
       std::string(255, 'x')},
      {"AlignRight cuts the text after the spaces", [](FixedString& s) { s.AlignRight(INT32_MAX); },
       std::string(255, ' ')},
  };
  for (const Case& c : cases) {
    GuardedString g;
    std::memset(g.guard, '#', sizeof g.guard);
    g.string = FixedString("ab");
    c.apply(g.string);
    // The comparison reads up to the terminating zero, so a match of 255 characters also shows
    // that the zero follows directly at index 255.
    EXPECT_EQ(g.string.text, c.expected) << c.name;
    EXPECT_TRUE(GuardIntact(g)) << c.name;
  }

  EXPECT_EQ(FixedString(std::string(400, 'a').c_str()).text, std::string(255, 'a'));
}

TEST(FixedStringTest, ParseLeadingNumberTakesTheDigitsOffTheFront) {
  struct Case {
    const char* input;
    int32_t value;
    // The rest separates "no digits" from a parsed number: "abc" gives 0 and stays whole, while
    // "007x" loses its leading zeros too.
    const char* rest;
  };
  const Case cases[] = {
      {"42abc", 42, "abc"},
      {"abc", 0, "abc"},
      {"", 0, ""},
      {"-5", 0, "-5"},  // no sign is accepted
      {"007x", 7, "x"},
      {"12 34", 12, " 34"},
  };
  for (const Case& c : cases) {
    FixedString s(c.input);
    // Starting at -1 shows that 0 is really stored when there are no digits.
    int32_t out = -1;
    // The result is a reference to the caller's own variable. This call must come before the two
    // checks below, since it fills the value and shortens the text.
    EXPECT_EQ(&ParseLeadingNumber(out, s), &out);
    EXPECT_EQ(out, c.value) << c.input;
    EXPECT_STREQ(s.text, c.rest) << c.input;
  }
}

TEST(FixedStringTest, ParseLeadingNumberStoresInTheWidthOfItsForm) {
  FixedString wide("70000;");
  uint16_t narrow = 0;
  // The 16-bit form wraps instead of saturating: 70000 becomes 4464. The digits are still all
  // removed, although the value did not fit.
  EXPECT_EQ(ParseLeadingNumber(narrow, wide), 70000 % 65536);
  EXPECT_STREQ(wide.text, ";");

  FixedString unsignedText("123456789");
  uint32_t unsignedOut = 0;
  EXPECT_EQ(ParseLeadingNumber(unsignedOut, unsignedText), 123456789u);

  // Beyond int32, the conversion saturates as atoi's does.
  FixedString huge("99999999999999999999z");
  int32_t signedOut = 0;
  EXPECT_EQ(ParseLeadingNumber(signedOut, huge), INT32_MAX);
  EXPECT_STREQ(huge.text, "z");
}

TEST_F(NumberFormatTest, FormatIntegerGroupsThousands) {
  struct Case {
    int32_t value;
    const char* expected;
  };
  // The sign does not count as a digit, so -1000 becomes "-1.000". The magnitude of INT32_MIN is
  // one more than INT32_MAX, so it cannot be negated as an int32_t before its digits are taken.
  const Case cases[] = {
      {0, "0"},
      {999, "999"},
      {1000, "1.000"},
      {1001, "1.001"},
      {-5, "-5"},
      {-1000, "-1.000"},
      {1234567, "1.234.567"},
      {1000000, "1.000.000"},
      {INT32_MAX, "2.147.483.647"},
      {INT32_MIN, "-2.147.483.648"},
  };
  for (const Case& c : cases) {
    // The old text must vanish completely, since formatting overwrites the string and does not
    // append.
    FixedString s("replaced");
    EXPECT_STREQ(s.FormatInteger(c.value).text, c.expected) << c.value;
  }
}

TEST_F(NumberFormatTest, SeparatorsApplyToEveryLaterFormat) {
  SetNumberSeparators(',', '.');
  FixedString s;
  EXPECT_STREQ(s.FormatInteger(1234567).text, "1,234,567");
  EXPECT_STREQ(s.FormatReal(1234.5, 2).text, "1,234.50");
}

TEST_F(NumberFormatTest, FormatRealGroupsAndRoundsAtTheLastDecimal) {
  struct Case {
    const char* name;
    double value;
    uint32_t decimals;
    const char* expected;
  };
  // Grouping has to follow rounding: 999.999 with two decimals becomes 1000.00 and gains a digit
  // and a separator. The double nearest 0.3 lies just below it, so plain cutting would give
  // "0,29". 1e21 exceeds any 64-bit integer, and the values that are not finite ignore the
  // decimals.
  const Case cases[] = {
      {"zero", 0.0, 0, "0"},
      {"zero with decimals", 0.0, 2, "0,00"},
      {"groups and decimals", 1234567.891, 2, "1.234.567,89"},
      {"negative", -1000.5, 1, "-1.000,5"},
      {"three decimals", 123.456, 3, "123,456"},
      {"a decimal below its binary value rounds up", 0.3, 2, "0,30"},
      {"rounding carries into a new group", 999.999, 2, "1.000,00"},
      {"half rounds up", 2.5, 0, "3"},
      {"below the last decimal", 1e-7, 3, "0,000"},
      {"an exact power of a thousand", 1e21, 0, "1.000.000.000.000.000.000.000"},
      {"not a number", std::nan(""), 2, "nan"},
      {"infinity", std::numeric_limits<double>::infinity(), 2, "inf"},
      {"minus infinity", -std::numeric_limits<double>::infinity(), 0, "-inf"},
  };
  for (const Case& c : cases) {
    FixedString s("replaced");
    EXPECT_STREQ(s.FormatReal(c.value, c.decimals).text, c.expected) << c.name;
  }
}

// Checks "[-]d{1,3}(.ddd)*[,d{decimals}]", cut at 255 characters.
testing::AssertionResult IsGroupedNumber(const FixedString& s, uint32_t decimals) {
  const std::string text = s.text;
  // Indexing an empty std::string at 0 yields a zero character, so empty text gets past here and
  // fails as a leading group without digits.
  std::size_t i = text[0] == '-' ? 1 : 0;
  std::size_t leading = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++leading;
  if (leading < 1 || leading > 3) return testing::AssertionFailure() << "leading group of \"" << text << '"';
  // At full capacity the text may end anywhere, so a short last group or fraction is then
  // accepted.
  const bool cut = text.size() == 255;
  while (i < text.size() && text[i] == '.') {
    for (std::size_t digit = i + 1; digit <= i + 3; ++digit) {
      // The message binds to the failure alone, because << comes before ?: in precedence.
      if (digit >= text.size()) return cut ? testing::AssertionSuccess() : testing::AssertionFailure() << "short group";
      if (!std::isdigit(static_cast<unsigned char>(text[digit])))
        return testing::AssertionFailure() << "group at " << i << " of \"" << text << '"';
    }
    // One separator and three digits make a step of 4: in "1.234.567,89" the index goes from 1 to
    // 5 to 9, where the comma stands.
    i += 4;
  }
  if (i >= text.size()) return testing::AssertionSuccess();
  if (decimals == 0 || text[i] != ',') return testing::AssertionFailure() << "stray text in \"" << text << '"';
  const std::string fraction = text.substr(i + 1);
  for (char c : fraction)
    if (!std::isdigit(static_cast<unsigned char>(c)))
      return testing::AssertionFailure() << "digit of \"" << text << '"';
  if (!cut && fraction.size() != decimals)
    return testing::AssertionFailure() << fraction.size() << " decimals in \"" << text << '"';
  return testing::AssertionSuccess();
}

TEST_F(NumberFormatTest, FormatRealKeepsEveryGroupAndDigitInRange) {
  // These values sit at the edges: some round up into a new group when few decimals are asked for,
  // the smallest rounds to zero, and the largest has 309 digits before the decimals and cannot
  // fit.
  const double values[] = {0.9999999999,
                           999.9999999,
                           1e15 - 0.001,
                           123456789.987654321,
                           4.35,
                           1e100,
                           std::numeric_limits<double>::max(),
                           std::nextafter(1000.0, 0.0),
                           std::numeric_limits<double>::denorm_min()};
  for (double value : values)
    for (uint32_t decimals : {0u, 1u, 2u, 6u, 17u, 300u}) {
      GuardedString g;
      std::memset(g.guard, '#', sizeof g.guard);
      // Negating adds the sign, which makes each text one character longer. With 300 decimals
      // every value runs into the capacity.
      g.string.FormatReal(-value, decimals);
      // Only the shape is checked here, not the digits, so the same test can serve all pairs of
      // value and decimals.
      EXPECT_TRUE(IsGroupedNumber(g.string, decimals)) << value << " with " << decimals;
      EXPECT_TRUE(GuardIntact(g)) << value << " with " << decimals;
    }
}

}  // namespace
