/*
 * Runs the SFZ preprocessor on files written to a temporary folder and checks the text it yields
 * once comments, $ definitions and #include lines are resolved. A shared helper starts each run
 * with an empty define list and returns text, warnings and error together. An include that isn't
 * found is expected as a warning that lets the run go on, while an unreadable file, deep nesting
 * or too much reading is expected as an error that names a path.
 */
#include "engine/dsp/sampled/sfz/sfz_preprocess.h"

#include <gtest/gtest.h>

#include "engine/dsp/sampled/sfz/sfz_test_folder.h"

namespace hm::sfz {
namespace {

using test::SfzFolder;

struct Preprocessed {
  std::optional<std::string> error;
  std::string text;
  std::vector<std::string> warnings;
};

// Passes the file's own folder as the root folder, so where a test writes its main file decides
// where includes are looked up first.
Preprocessed preprocess(const std::filesystem::path& path) {
  Preprocessed run;
  SfzDefineList defines;
  run.error = preprocess_sfz(path, path.parent_path(), defines, run.text, 0, run.warnings);
  return run;
}

// "d" and 3 give "d3.sfz".
std::string numbered(std::string_view stem, int n) {
  std::string name(stem);
  name += std::to_string(n);
  name += ".sfz";
  return name;
}

std::string preprocess_text(std::string_view sfz) {
  SfzFolder dir;
  // The streamed message is evaluated only when the expectation fails, so *run.error is read only
  // while it holds a value.
  const Preprocessed run = preprocess(dir.write("a.sfz", sfz));
  EXPECT_FALSE(run.error) << *run.error;
  return run.text;
}

TEST(SfzPreprocess, LinesDefinesAndComments) {
  struct Case {
    std::string_view sfz;
    std::string_view expected;
  };
  // A definition line leaves no output line, but newlines inside a block comment stay. With A=1
  // and AB=2, $ABC gives 2C and $A_B gives 1_B: the longest defined name that starts the word is
  // replaced and the rest is kept. $X stays "$Y" because Y had no value when X was defined, and
  // inserted text is not expanded again. A missing final newline is added, except to empty input.
  const Case cases[] = {
      {"\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF<region> a=1\n", "<region> a=1\n"},
      {"   #define $NOTE 60\nkey=$NOTE\n#DEFINE NOTE 61\n", "key=60\n#DEFINE NOTE 61\n"},
      {"#define $A 1\n#define $AB 2\n$AB $ABC $A_B $X $ x$\n", "2 2C 1_B $X $ x$\n"},
      {"#define $X $Y\n#define $Y 5\n$X $Y\n", "$Y 5\n"},
      {"#define $V 1\n$V\n#define $V 2\n$V\n", "1\n2\n"},
      {"#define $D\na$D.wav\n", "a.wav\n"},
      {"#define\n#define $$$\n#definefoo 1\n$foo\n", "1\n"},
      {"sample=a//b.wav\n", "sample=a\n"},
      {"a=1\n/* one\ntwo\nthree */b=2\nc=3", "a=1\n\n\nb=2\nc=3\n"},
      {"a=1 /* never closed\nb=2\n", "a=1 \n\n"},
      {"a/b /\n", "a/b /\n"},
      {"a=1\r\nb=2\r\nc\r=3", "a=1\nb=2\nc\r=3\n"},
      {"", ""},
      {"\n\n", "\n\n"},
      {"#  define x\n", "#  define x\n"},
      {"\xFF<region>\n", "\xEF\xBF\xBD<region>\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(preprocess_text(c.sfz), c.expected) << c.sfz;
}

TEST(SfzPreprocess, ExpandDefinesTakesTheLongestNameAndNeverRescans) {
  // "A.B" can be stored but is not matched: in $A.B the name stops at the dot, so A's value "$B"
  // is inserted before ".B".
  const SfzDefineList defines = {{"A", "$B"}, {"B", "x"}, {"A.B", "no"}};
  EXPECT_EQ(expand_defines("$A $B $A.B", defines), "$B x $B.B");
  EXPECT_EQ(expand_defines("$A", {}), "$A");
  // A redefinition replaces the value; the empty name starts every word, the longest name wins.
  SfzDefineList many = {{"", "e"}, {"N", "1"}, {"NOTE", "2"}, {"NOTE1", "3"}};
  many.define("NOTE", "4");
  // $NOTE12 takes NOTE1 (3) and keeps the 2, $NOT takes N (1) and keeps OT, and a lone $ takes the
  // empty name's value.
  EXPECT_EQ(expand_defines("$NOTE $NOTE1 $NOTE12 $NOT $x $", many), "4 3 32 1OT ex e");
  const auto found = many.longest_prefix("NOTE9");
  ASSERT_TRUE(found);
  // The first member is the length of the matched name, 4 for NOTE, and not its index in the list.
  EXPECT_EQ(found->first, 4u);
  EXPECT_EQ(*found->second, "4");
  EXPECT_FALSE(SfzDefineList({{"B", "x"}}).longest_prefix("A"));
}

TEST(SfzPreprocess, IncludesFindTheirFilesAndCarryDefinitions) {
  SfzFolder dir;
  // Definitions flow both ways: $KEY comes down from main.sfz, and $VEL is still defined there
  // after the include returns.
  dir.write("keys/keys.sfz", "#define $VEL 100\n<region> key=$KEY\n#include \"sub.sfz\"\n");
  dir.write("keys/sub.sfz", "from=subfolder\n");
  dir.write("sub.sfz", "from=root\n");
  const auto root = dir.write("main.sfz",
                              "#define $DIR keys\n#define $KEY 60\n"
                              "#include \"$DIR/keys.sfz\"\n"
                              "vel=$VEL\n"
                              "#include missing.sfz\n"
                              "#include \"gone.sfz\"\n"
                              "end=1\n");
  const Preprocessed run = preprocess(root);
  ASSERT_FALSE(run.error) << *run.error;
  // The root folder is searched before the including file's own folder.
  EXPECT_EQ(run.text, "<region> key=60\nfrom=root\nvel=100\nend=1\n");
  EXPECT_EQ(run.warnings, (std::vector<std::string>{"#include \"missing.sfz\" not found",
                                                    "#include \"gone.sfz\" not found"}));
}

TEST(SfzPreprocess, FailuresNameTheFile) {
  SfzFolder dir;
  const auto self = dir.write("self.sfz", "a=1\n#include \"self.sfz\"\n");
  EXPECT_EQ(preprocess(self).error, "#include nests too deep at " + self.string());

  // Sixteen levels below the root read; a seventeenth fails.
  for (int i = 0; i < 17; ++i) {
    // Each file includes the next, d0 to d17. From d1, d17 lies sixteen levels down and is read;
    // from d0 it lies seventeen down and is the file named in the error.
    dir.write(numbered("d", i), "#include " + numbered("d", i + 1) + "\n");
  }
  dir.write("d17.sfz", "deeper=1\n");
  EXPECT_FALSE(preprocess(dir.root() / "d1.sfz").error);
  EXPECT_EQ(preprocess(dir.root() / "d0.sfz").error,
            "#include nests too deep at " + (dir.root() / "d17.sfz").string());

  const auto missing = dir.root() / "nope.sfz";
  const auto err = preprocess(missing).error;
  ASSERT_TRUE(err);
  // rfind with position 0 tests for a prefix only, leaving the reason after the colon open.
  EXPECT_EQ(err->rfind("cannot read " + missing.string() + ": ", 0), 0u) << *err;
  const auto include_folder = dir.write("dir.sfz", "#include sub\n");
  // The include is found but is a folder, so reading it fails the run instead of adding a "not
  // found" warning.
  std::filesystem::create_directories(dir.root() / "sub");
  const auto folder_err = preprocess(include_folder).error;
  ASSERT_TRUE(folder_err);
  EXPECT_EQ(folder_err->rfind("cannot read " + (dir.root() / "sub").string() + ": ", 0), 0u);
}

TEST(SfzPreprocess, ARunThatReadsTooMuchFails) {
  SfzFolder dir;
  // Ten includes a level, six levels deep: well inside the nesting limit, 10^6 reads.
  for (int level = 0; level < 6; ++level) {
    std::string fan;
    for (int i = 0; i < 10; ++i) fan += "#include " + numbered("f", level + 1) + "\n";
    dir.write(numbered("f", level), fan);
  }
  dir.write("f6.sfz", "<region>\n");
  const auto root = dir.root() / "f0.sfz";
  // The error names the root file, not the include that was being read when the limit was met.
  EXPECT_EQ(preprocess(root).error, root.string() + " includes too much");

  // A definition that doubles itself grows past any budget in a few dozen lines.
  std::string doubling = "#define $A xxxxxxxxxxxxxxxx\n";
  // Growth comes from expanding the value as each definition is read: 16 characters doubled 40
  // times would be 2^44.
  for (int i = 0; i < 40; ++i) doubling += "#define $A $A$A\n";
  const auto grow = dir.write("grow.sfz", doubling + "$A\n");
  EXPECT_EQ(preprocess(grow).error, grow.string() + " includes too much");
}

}  // namespace
}  // namespace hm::sfz
