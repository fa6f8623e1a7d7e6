// Outside text as paths (no NUL, no climbing out of a folder) and reading regular files only.
#include "engine/util/user_files.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <fstream>

#include "support/fifo_reader.h"

namespace hm {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Gives each test a fresh temporary folder holding a.txt, ten bytes long, and deletes the folder
// with its contents afterwards.
class UserFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "hm-user-files-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so it needs a writable buffer and dir_
    // can be set only after it succeeds.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before a test reads it.
    std::ofstream(dir_ / "a.txt", std::ios::binary) << "0123456789";
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code form reports a failed removal without throwing out of the teardown.
    fs::remove_all(dir_, ec);
  }
  fs::path dir_;
};

TEST_F(UserFiles, TextBecomesAPathInsideItsFolderOnly) {
  struct Case {
    std::string text;
    bool path;    // path_from_text gives one
    bool inside;  // path_inside gives one
  };
  const Case cases[] = {
      {"a.txt", true, true},
      {"samples/k.wav", true, true},
      {"./a//b.wav", true, true},
      {"a/../b.wav", true, true},
      {"a/b/../..", true, true},
      {"../secret.wav", true, false},
      {"a/../../secret.wav", true, false},
      {"a/b/../../../x", true, false},
      {"/etc/passwd", true, false},
      {"a.txt\0.wav"s, false, false},
      {"\0"s, false, false},
      {"k\0/../../x"s, false, false},
  };
  // A NUL fails both functions, while an absolute path or one that climbs out fails only
  // path_inside. Climbing is judged over the whole path: "a/b/../.." ends at the folder itself and
  // passes, "a/b/../../../x" goes one level higher and fails. Most of the named files do not
  // exist, so existence plays no part.
  for (const Case& c : cases) {
    EXPECT_EQ(path_from_text(c.text).has_value(), c.path) << c.text;
    const auto inside = path_inside(dir_, c.text);
    EXPECT_EQ(inside.has_value(), c.inside) << c.text;
    if (inside) {
      // The accepted text is joined as written; its ".." parts are not folded away.
      EXPECT_EQ(*inside, dir_ / c.text);
    }
  }
  // The s suffix keeps the bytes after the NUL; a plain literal would end at it.
  EXPECT_TRUE(holds_nul(fs::path("a\0b"s)));
  EXPECT_FALSE(holds_nul(fs::path("ab")));
}

TEST_F(UserFiles, OnlyRegularFilesAreRead) {
  const auto read = read_regular_file(dir_ / "a.txt");
  ASSERT_TRUE(std::holds_alternative<std::string>(read));
  EXPECT_EQ(std::get<std::string>(read), "0123456789");
  EXPECT_FALSE(regular_file_fault(dir_ / "a.txt"));

  const fs::path fifo = dir_ / "pipe.wav";
  // A plain open of a FIFO for reading waits until a writer appears, so this case can hang a
  // reader instead of failing it.
  ASSERT_TRUE(testing::make_fifo(fifo));
  struct Case {
    fs::path path;
    std::string reason;
  };
  const Case cases[] = {
      {fifo, "not a regular file"},
      {"/dev/null", "not a regular file"},
      {dir_, "Is a directory"},
      {dir_ / "none.txt", "No such file or directory"},
      // The text before the NUL names a file; the whole text names none.
      {fs::path((dir_ / "a.txt").string() + "\0.wav"s), "No such file or directory"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(regular_file_fault(c.path), c.reason) << c.path;
    const auto opened = testing::read_beside_fifo(fifo, [&] { return open_regular_file(c.path); });
    // Here the string alternative is the reason for a refusal. In read_regular_file's result the
    // string is the file's content and a refusal is a FileReadFault, so the two must not be
    // handled alike.
    ASSERT_TRUE(std::holds_alternative<std::string>(opened)) << c.path;
    EXPECT_EQ(std::get<std::string>(opened), c.reason);
    const auto whole = testing::read_beside_fifo(fifo, [&] { return read_regular_file(c.path); });
    ASSERT_TRUE(std::holds_alternative<FileReadFault>(whole)) << c.path;
    EXPECT_EQ(std::get<FileReadFault>(whole).reason, c.reason);
    EXPECT_FALSE(std::get<FileReadFault>(whole).too_big);
  }
}

TEST_F(UserFiles, ALimitIsCheckedBeforeReading) {
  // The file has ten bytes: a limit of 9 refuses it and sets too_big, a limit of 10 still reads it
  // whole.
  const auto over = read_regular_file(dir_ / "a.txt", 9);
  ASSERT_TRUE(std::holds_alternative<FileReadFault>(over));
  EXPECT_TRUE(std::get<FileReadFault>(over).too_big);
  const auto at = read_regular_file(dir_ / "a.txt", 10);
  ASSERT_TRUE(std::holds_alternative<std::string>(at));
  EXPECT_EQ(std::get<std::string>(at).size(), 10u);
}

}  // namespace
}  // namespace hm
