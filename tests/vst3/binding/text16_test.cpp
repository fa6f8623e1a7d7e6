// The UTF-16 texts of the VST 3 interface: whole characters only, surrogate pairs both ways.
#include <gtest/gtest.h>

#include <string>

#include "vst3/text16.h"

namespace hm::vst3 {
namespace {

TEST(Text16, CopiesWholeCharactersAndReadsBack) {
  struct Case {
    std::string utf8;
    std::size_t capacity;
    std::u16string expected;
  } cases[] = {
      {"Sothren", 128, u"Sothren"},
      {"Gr\xC3\xBC\xC3\x9F" "e", 128, u"Gr\u00FC\u00DFe"},
      {"a\xF0\x9F\x8E\xB5" "b", 128, u"a\U0001F3B5b"},  // a pair of surrogates
      {"a\xF0\x9F\x8E\xB5" "b", 3, u"a"},                // no half of a pair
      {"abc", 1, u""},
      {"x\xFFy", 128, u"x\uFFFDy"},                       // an invalid byte
  };
  for (const Case& c : cases) {
    char16 out[128];
    std::fill(std::begin(out), std::end(out), u'#');
    copy_utf16(c.utf8, out, c.capacity);
    EXPECT_EQ(std::u16string(out), c.expected) << c.utf8;
  }
  const char16 pair[] = u"a\U0001F3B5b";
  EXPECT_EQ(utf8_from_utf16(pair, 128), "a\xF0\x9F\x8E\xB5" "b");
  const char16 lone[] = {u'a', 0xD800, u'b', 0};
  EXPECT_EQ(utf8_from_utf16(lone, 128), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(utf8_from_utf16(pair, 1), "a");  // stops at the limit without a NUL
}

}  // namespace
}  // namespace hm::vst3
