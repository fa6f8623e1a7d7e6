/*
 * Checks how SFZ text is cut into header and opcode tokens and how those are grouped into regions
 * with their inherited values, key offset and default path. Most tests pass strings straight to
 * the cutter and the grouper and need no files. The last one goes through tokenize_sfz with files
 * on disk, so that definitions, includes and warnings are covered as well.
 */
#include "engine/dsp/sampled/sfz/sfz_tokenizer.h"

#include <gtest/gtest.h>

#include "engine/dsp/sampled/sfz/sfz_test_folder.h"

namespace hm::sfz {
namespace {

using test::SfzFolder;

// The brackets make empty values and stray blanks visible in a comparison; each token is followed
// by one space.
std::string show(const std::vector<SfzToken>& tokens) {
  std::string out;
  for (const SfzToken& t : tokens) {
    out += t.is_header ? "<" + t.name + ">" : t.name + "=[" + t.value + "]";
    out += ' ';
  }
  return out;
}

TEST(SfzTokenizer, CutsHeadersAndOpcodes) {
  struct Case {
    std::string_view line;
    std::string_view tokens;
  };
  // A value runs to the next word that is joined to "=", to a header or to the line's end, so
  // "Piano C4.wav" keeps its blank but "my file key=1.wav" splits before key. Names are lowercased
  // and aliases unified, such as loopstart to loop_start, while values keep their case. An
  // unclosed header takes the rest of its line as its name.
  const Case cases[] = {
      {"<region> sample=Piano C4.wav lokey=60", "<region> sample=[Piano C4.wav] lokey=[60] "},
      {"sample=a.wav<region>", "sample=[a.wav] <region> "},
      {"Sample=KICK.WAV", "sample=[KICK.WAV] "},
      {"LoopStart=100 loopend=2 LOOPMODE=one_shot polyphony_group=2",
       "loop_start=[100] loop_end=[2] loop_mode=[one_shot] group=[2] "},
      {"< Region >", "<region> "},
      {"<region sample=a.wav", "<region sample=a.wav> "},
      {"junk<region> a=1", "a=[1] "},
      {"x=1=2", "x=[1=2] "},
      {"sample=my file key=1.wav", "sample=[my file] key=[1.wav] "},
      {"sample= lokey=1", "sample=[] lokey=[1] "},
      {"lokey = 60", ""},
      {"<>", "<> "},
      {"a=1\t\tb=x y\r\nc=3", "a=[1] b=[x y] c=[3] "},
      {"sample=a b=<region>", "sample=[a] b=[] <region> "},
      {"=5 -x=1 a=", "a=[] "},
  };
  for (const Case& c : cases) EXPECT_EQ(show(cut_sfz_tokens(c.line)), c.tokens) << c.line;
}

SfzDocument group(std::string_view text) { return group_sfz_tokens(cut_sfz_tokens(text)); }

TEST(SfzTokenizer, RegionsInheritGlobalMasterAndGroupValues) {
  const SfzDocument doc = group(
      "<global> lokey=10 vel=1\n<group> lokey=20\n<region> sample=a.wav\n"
      "<region> lokey=30 lokey=31\n"
      "<global> hikey=90\n<region>\n"
      "<master> m=1\n<group> g=1\n<master>\n<region>\n"
      "<curve> lokey=99\n<effect>\n<region sample=x.wav\nlokey=98\n<>\n<curve>\n"
      "<group> dropped=1\n");
  ASSERT_EQ(doc.regions.size(), 4u);
  // The group's lokey=20 overrides the global 10, while vel still comes from the global header.
  EXPECT_EQ(doc.regions[0].opcodes,
            (SfzOpcodes{{"lokey", "20"}, {"sample", "a.wav"}, {"vel", "1"}}));
  // The region's own value beats the group's, and of two in one region the last wins.
  EXPECT_EQ(doc.regions[1].opcodes, (SfzOpcodes{{"lokey", "31"}, {"vel", "1"}}));
  // A new <global> clears the group's values as well as its own.
  EXPECT_EQ(doc.regions[2].opcodes, (SfzOpcodes{{"hikey", "90"}}));
  // The second <master> is empty, yet it clears both m and the g of the group under the first one;
  // the global hikey stays.
  EXPECT_EQ(doc.regions[3].opcodes, (SfzOpcodes{{"hikey", "90"}}));
  // Skipped headers are counted by name. The unclosed <region is counted under its whole line, so
  // it makes no fifth region.
  EXPECT_EQ(doc.skipped_headers,
            (std::map<std::string, std::uint64_t, std::less<>>{
                {"", 1}, {"curve", 2}, {"effect", 1}, {"region sample=x.wav", 1}}));

  // Opcodes before the first header are global ones, and a <global> clears them.
  EXPECT_EQ(group("pan=5 <group> a=1 <region>").regions.at(0).opcodes,
            (SfzOpcodes{{"a", "1"}, {"pan", "5"}}));
  EXPECT_EQ(group("pan=5 <global> <region>").regions.at(0).opcodes, SfzOpcodes{});
}

TEST(SfzTokenizer, ControlOffsetsAndDefaultPath) {
  struct Case {
    std::string_view control;
    std::int32_t key_offset;
  };
  // An offset is one optional sign followed by digits that fit 32 bits; anything else counts as 0.
  // Octaves add twelve keys each: 3 - 12 = -9.
  const Case cases[] = {
      {"note_offset=+3", 3},
      {"note_offset=-3", -3},
      {"note_offset=1.5", 0},
      {"note_offset=+-3", 0},
      {"note_offset=- 3", 0},
      {"note_offset=", 0},
      {"note_offset=3 octave_offset=-1", -9},
      {"note_offset=2147483648", 0},
      // Wide sums saturate rather than wrap.
      {"note_offset=2147483647 octave_offset=2147483647", 2147483647},
      {"note_offset=-2147483648 octave_offset=-1", -2147483647 - 1},
  };
  for (const Case& c : cases) {
    const SfzDocument doc = group("<control> " + std::string(c.control) + "\n<region>\n");
    ASSERT_EQ(doc.regions.size(), 1u);
    EXPECT_EQ(doc.regions[0].key_offset, c.key_offset) << c.control;
  }

  // A region takes the control values in force where it stands, so the first gets neither path nor
  // offset. Neither a later <control> without note_offset nor a <global> resets the offset of 2.
  const SfzDocument doc = group(
      "<region> a=1\n<control> default_path=Samples\\Piano\\ note_offset=2\n<region> b=1\n"
      "<control> x=1\n<global> g=1\n<region>\n");
  ASSERT_EQ(doc.regions.size(), 3u);
  EXPECT_EQ(doc.regions[0].default_path, "");
  EXPECT_EQ(doc.regions[0].key_offset, 0);
  EXPECT_EQ(doc.regions[1].default_path, "Samples/Piano/");
  EXPECT_EQ(doc.regions[2].key_offset, 2);
  EXPECT_EQ(doc.regions[2].opcodes, (SfzOpcodes{{"g", "1"}}));
  // The document keeps control values as written, with backslashes, and gathers them over both
  // <control> headers; only the region's path is turned to forward slashes.
  EXPECT_EQ(doc.control, (SfzOpcodes{{"default_path", "Samples\\Piano\\"},
                                     {"note_offset", "2"},
                                     {"x", "1"}}));
}

TEST(SfzTokenizer, ReadsAFileWithItsIncludes) {
  SfzFolder dir;
  // The included region relies on its includer twice: for $NAME and for the lokey of the group
  // that is still open at the #include line.
  dir.write("lib/regions.sfz", "<region> sample=$NAME.wav // the one region\n");
  const auto path = dir.write("lib/piano.sfz",
                              "#define $NAME Piano C4\r\n<group> lokey=60\r\n"
                              "#include \"regions.sfz\"\r\n#include \"lost.sfz\"\r\n");
  const auto result = tokenize_sfz(path);
  // The variant holds either the document or an error message, and the message is read only if
  // this check fails.
  ASSERT_TRUE(std::holds_alternative<SfzDocument>(result)) << std::get<std::string>(result);
  const SfzDocument& doc = std::get<SfzDocument>(result);
  ASSERT_EQ(doc.regions.size(), 1u);
  EXPECT_EQ(doc.regions[0].opcodes, (SfzOpcodes{{"lokey", "60"}, {"sample", "Piano C4.wav"}}));
  EXPECT_EQ(doc.warnings, std::vector<std::string>{"#include \"lost.sfz\" not found"});
  EXPECT_EQ(doc.folder, (dir.root() / "lib").string());

  const auto missing = tokenize_sfz(dir.root() / "none.sfz");
  ASSERT_TRUE(std::holds_alternative<std::string>(missing));
  EXPECT_EQ(std::get<std::string>(missing).rfind("cannot read ", 0), 0u);
}

}  // namespace
}  // namespace hm::sfz
