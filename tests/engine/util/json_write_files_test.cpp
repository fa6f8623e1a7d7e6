/*
 * Checks JSON output, whole-file replacement on disk and a few Unicode text helpers. The file
 * tests each work in a folder of their own and look at both the returned result and what is left
 * in that folder. write_file_atomically returns an error or nothing, so a false result means that
 * the write succeeded.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <thread>

#include "engine/util/atomic_file.h"
#include "engine/util/json_write.h"
#include "engine/util/unicode_text.h"

namespace hm {
namespace {

namespace fs = std::filesystem;

TEST(JsonWrite, NumbersGoThroughTheSharedFormatter) {
  // Whole doubles keep `.0`, so they read back as floating point, and values JSON cannot express
  // become null.
  struct Case { double v; const char* text; } cases[] = {
      {1.0, "1.0"}, {0.5, "0.5"}, {300.0, "300.0"}, {-2.0, "-2.0"}, {1e-7, "1e-7"}, {1e21, "1e21"},
      {std::numeric_limits<double>::infinity(), "null"}, {std::nan(""), "null"}};
  for (auto c : cases) EXPECT_EQ(json_float_text(c.v), c.text) << c.v;
  // Json sorts its keys, so `a` comes out first, and the integer 2 gets no `.0`. OrderedJson in
  // the next test keeps the order of insertion.
  Json doc = {{"b", 1.0}, {"a", 2}, {"c", {true, nullptr, "x\"\n"}}};
  EXPECT_EQ(write_json(doc), R"({"a":2,"b":1.0,"c":[true,null,"x\"\n"]})");
}

TEST(JsonWrite, PrettyLayoutKeepsOrderedKeys) {
  OrderedJson doc;
  doc["z"] = Json::array();
  doc["a"] = OrderedJson::object();
  doc["m"] = {1, 2.5};
  EXPECT_EQ(write_json_pretty(doc), "{\n  \"z\": [],\n  \"a\": {},\n  \"m\": [\n    1,\n    2.5\n  ]\n}");
  EXPECT_EQ(write_json_pretty(Json("\xC3\xA9")), "\"\xC3\xA9\"");  // UTF-8 stays as it is
}

class AtomicFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place, so it needs a writable string.
    std::string tmpl = (fs::temp_directory_path() / "hm-util-XXXXXX").string();
    dir = mkdtemp(tmpl.data());
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(AtomicFile, ReplacesWholeAndLeavesNoTemporary) {
  fs::path f = dir / "a.json";
  ASSERT_FALSE(write_file_atomically(f, "old"));
  ASSERT_FALSE(write_file_atomically(f, "new text"));
  EXPECT_EQ(read_file_text(f), "new text");
  EXPECT_FALSE(fs::exists(dir / "a.json.tmp"));
}

TEST_F(AtomicFile, FailuresNameTheFileThatFailed) {
  auto no_folder = write_file_atomically(dir / "missing" / "a.json", "x");
  ASSERT_TRUE(no_folder);
  // When the temporary file cannot be created the error names that file: `a.json.`, then a part
  // left open here, then `.tmp`. When the final rename fails, as below, it names the target.
  EXPECT_EQ(no_folder->path.parent_path(), dir / "missing");
  EXPECT_TRUE(no_folder->path.filename().string().starts_with("a.json."));
  EXPECT_EQ(no_folder->path.extension(), ".tmp");
  EXPECT_EQ(no_folder->reason, "No such file or directory");

  fs::create_directories(dir / "b.json" / "inside");  // a non-empty folder cannot be replaced
  auto rename_failed = write_file_atomically(dir / "b.json", "x");
  ASSERT_TRUE(rename_failed);
  EXPECT_EQ(rename_failed->path, dir / "b.json");
  EXPECT_FALSE(fs::exists(dir / "b.json.tmp"));
}

TEST_F(AtomicFile, WritersAtOnceEachReplaceTheFileWhole) {
  const fs::path f = dir / "shared.json";
  // The texts differ in both letter and length, so a mixed or cut-off file would equal neither.
  const std::string a(300000, 'a'), b(200000, 'b');
  for (int round = 0; round < 10; ++round) {
    std::thread ta([&] { EXPECT_FALSE(write_file_atomically(f, a)); });
    std::thread tb([&] { EXPECT_FALSE(write_file_atomically(f, b)); });
    ta.join();
    tb.join();
    const auto text = read_file_text(f);
    ASSERT_TRUE(text);
    EXPECT_TRUE(*text == a || *text == b);
  }
  // After all rounds the shared file is the only entry, so no writer left a temporary behind.
  for (const auto& item : fs::directory_iterator(dir)) EXPECT_EQ(item.path(), f);
}

TEST_F(AtomicFile, KeepAsideNeverOverwritesAnEarlierCopy) {
  fs::path f = dir / "sounds.json";
  for (const char* text : {"first", "second"}) {
    std::ofstream(f) << text;
    // keep_aside moves the file instead of copying it, which is why the name is free again for the
    // second round and gone afterwards. A taken `.corrupt` name leads to `.corrupt-2`.
    ASSERT_TRUE(keep_aside(f));
  }
  EXPECT_EQ(read_file_text(dir / "sounds.json.corrupt"), "first");
  EXPECT_EQ(read_file_text(dir / "sounds.json.corrupt-2"), "second");
  EXPECT_FALSE(fs::exists(f));
  EXPECT_FALSE(keep_aside(f));
  EXPECT_FALSE(read_file_text(dir / "nothing"));
  // A folder gives no text, just like a missing file.
  EXPECT_FALSE(read_file_text(dir));
}

TEST(UnicodeText, TrimLowerAndClassify) {
  EXPECT_EQ(trim_unicode("\xC2\xA0 \t Pad\xE3\x80\x80"), "Pad");  // no-break and ideographic spaces
  EXPECT_EQ(trim_unicode("  "), "");
  EXPECT_EQ(to_lower_unicode("\xC3\x89T\xC3\x89 Ab"), "\xC3\xA9t\xC3\xA9 ab");
  // The literals are split because B is a hex digit and would otherwise be read as part of the
  // `\xFF` escape.
  EXPECT_EQ(to_lower_unicode("a\xFF" "B"), "a\xFF" "b");  // invalid bytes pass through
  EXPECT_TRUE(is_unicode_alphanumeric(U'\u00E9'));
  EXPECT_TRUE(is_unicode_alphanumeric(U'\u0663'));  // Arabic-Indic digit three
  EXPECT_FALSE(is_unicode_alphanumeric(U'\u2192'));
  EXPECT_TRUE(equals_ignoring_ascii_case("Calmyr ORGAN", "calmyr organ"));
  // These are the capital and small forms of one accented letter; only ASCII letters are folded,
  // so they stay different.
  EXPECT_FALSE(equals_ignoring_ascii_case("\xC3\x89", "\xC3\xA9"));
}

}  // namespace
}  // namespace hm
