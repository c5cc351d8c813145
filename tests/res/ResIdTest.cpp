// Resource type and name values.
#include <gtest/gtest.h>

#include "res/ResFile.h"

using res::ResId;

namespace {

TEST(ResId, OrdinalsAndNames) {
  EXPECT_EQ(ResId::Ordinal(24).ToString(), "24");
  EXPECT_EQ(ResId::FromAscii("TFRMMANIFESTFORM").ToString(), "\"TFRMMANIFESTFORM\"");
  // ToString gives UTF-8 in quotes: U+00FC becomes C3 BC, and the surrogate pair of U+1F600 joins
  // into one four-byte sequence, F0 9F 98 80.
  EXPECT_EQ(ResId::FromName(u"Gr\u00fc\u00df"
                            u"\U0001F600")
                .ToString(),
            "\"Gr\xc3\xbc\xc3\x9f\xf0\x9f\x98\x80\"");
  // Half a surrogate pair has no UTF-8 form, so it prints as U+FFFD (EF BF BD) instead of
  // throwing.
  EXPECT_EQ(ResId::FromName(std::u16string(1, u'\xD800')).ToString(), "\"\xef\xbf\xbd\"");
  EXPECT_EQ(ResId().ordinal(), 0);
  EXPECT_THROW(ResId::FromAscii("X").ordinal(), std::logic_error);
  EXPECT_THROW(ResId::Ordinal(1).name(), std::logic_error);
  EXPECT_THROW(ResId::FromAscii("caf\xc3\xa9"), std::invalid_argument);
}

TEST(ResId, MatchesIgnoresAsciiCaseOnly) {
  // The two answers differ on purpose: "Manifest" and "MANIFEST" match, yet == says they are not
  // equal.
  struct Row {
    ResId a, b;
    bool matches, equal;
  } rows[] = {
      {ResId::Ordinal(1), ResId::Ordinal(1), true, true},
      {ResId::Ordinal(1), ResId::Ordinal(2), false, false},
      {ResId::Ordinal(1), ResId::FromAscii("1"), false, false},
      {ResId::FromAscii("Manifest"), ResId::FromAscii("MANIFEST"), true, false},
      {ResId::FromAscii("MANIFEST"), ResId::FromAscii("MANIFEST "), false, false},
      {ResId::FromName(u"\u00e9"), ResId::FromName(u"\u00c9"), false, false},
      {ResId::FromAscii(""), ResId::FromAscii(""), true, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.a.ToString() + " vs " + r.b.ToString());
    // Asked both ways round, because a match must not depend on which side is the argument.
    EXPECT_EQ(r.a.Matches(r.b), r.matches);
    EXPECT_EQ(r.b.Matches(r.a), r.matches);
    EXPECT_EQ(r.a == r.b, r.equal);
  }
}

}  // namespace
