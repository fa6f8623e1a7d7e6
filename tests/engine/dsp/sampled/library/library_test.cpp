/*
 * Tests how instrument folders are found on disk, listed, and looked up by a loosely typed name.
 * The fixture gives each test an empty library in the temp folder; the tests fill it through write
 * and instrument, then run scan_instrument_folders or find_instrument on it. The environment
 * variable that names the library belongs to the whole process, so the fixture saves it before a
 * test and puts it back afterwards. match_key, which turns a text into a form that can be
 * compared, is tested at the end without a folder.
 */
#include "engine/dsp/sampled/library/library.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>

namespace fs = std::filesystem;
using namespace hm::sampled;

namespace {

class Library : public ::testing::Test {
 protected:
  void SetUp() override {
    lib_ = fs::temp_directory_path() /
           ("hm-library-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // An earlier run with the same process id may have left this folder behind, and its manifests
    // would turn up in the scan.
    fs::remove_all(lib_);
    fs::create_directories(lib_);
    if (const char* old = std::getenv("QUORVANE_INSTRUMENTS_DIR")) saved_ = old;
  }
  void TearDown() override {
    fs::remove_all(lib_);
    if (saved_) ::setenv("QUORVANE_INSTRUMENTS_DIR", saved_->c_str(), 1);
    else ::unsetenv("QUORVANE_INSTRUMENTS_DIR");
  }
  void write(const fs::path& file, std::string_view text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }
  // The texts go into the JSON unescaped, so they must not hold quotes or backslashes.
  void instrument(const fs::path& folder, std::string_view id, std::string_view name) {
    write(folder / "instrument.json",
          "{\"id\": \"" + std::string(id) + "\", \"name\": \"" + std::string(name) + "\"}");
  }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const auto& e : scan_instrument_folders(lib_)) out.push_back(e.name);
    return out;
  }
  fs::path lib_;
  // Empty when the variable was not set, so that TearDown unsets it instead of setting an empty
  // text.
  std::optional<std::string> saved_;
};

}  // namespace

TEST_F(Library, FolderFromTheEnvironment) {
  ::setenv("QUORVANE_INSTRUMENTS_DIR", "/nowhere/lib", 1);
  EXPECT_EQ(instruments_dir(), fs::path("/nowhere/lib"));
  EXPECT_TRUE(scan_instrument_folders(instruments_dir()).empty());
  ::setenv("QUORVANE_INSTRUMENTS_DIR", "", 1);
  // An empty variable counts as unset: both give the same default path.
  const fs::path by_default = instruments_dir();
  EXPECT_EQ(by_default.filename(), "Instruments");
  EXPECT_EQ(by_default.parent_path().filename(), "Quorvane");
  EXPECT_TRUE(by_default.is_absolute());
  ::unsetenv("QUORVANE_INSTRUMENTS_DIR");
  EXPECT_EQ(instruments_dir(), by_default);
}

TEST_F(Library, ListingOrderAndGroups) {
  instrument(lib_ / "b", "", "alpha");
  instrument(lib_ / "a", "", "Beta");
  instrument(lib_ / "z", "", "Piano");
  // piano and Piano are equal without case. Byte order would put Piano first, but the expected
  // list has folder p ahead of folder z.
  instrument(lib_ / "p", "", "piano");
  // An empty name falls back to the folder's name. The scan looks inside a group folder such as
  // Strings, but Ensemble lies one level deeper, so Deep is not listed.
  instrument(lib_ / "Strings" / "Violin", "", "");
  instrument(lib_ / "Strings" / "Cello", "", "");
  instrument(lib_ / "Strings" / "Ensemble" / "Violins", "", "Deep");
  // A folder with a manifest of its own, even an unreadable one, is not searched as a group, so
  // Hidden stays out along with Broken.
  write(lib_ / "Broken" / "instrument.json", "{");
  instrument(lib_ / "Broken" / "Inner", "", "Hidden");
  write(lib_ / "loose.json", "{}");
  EXPECT_EQ(names(), (std::vector<std::string>{"alpha", "Beta", "Cello", "piano", "Piano", "Violin"}));
}

TEST_F(Library, EntryFields) {
  write(lib_ / "Gtr" / "instrument.json", R"({"id": "gtr", "family": "guitar",
    "fretted": {"strings": [{"name": "E", "open": 40}, {"name": "A", "open": 45}]},
    "art": {"thumb": "thumb.png", "hero": "sub"},
    "articulations": [
      {"id": "sus", "kind": "sustain", "zones": [{"root": 40, "layers": [
        {"vel": [1, 100], "rr": [{"files": {"main": "a.wav"}}, {"files": {"main": "b.wav"}}]}]}]},
      {"id": "stk", "kind": "oneshot", "mode": "stack"},
      {"id": "rel", "kind": "release"},
      {"id": "leg", "kind": "legato"},
      {"id": "one", "kind": "oneshot", "mode": "Stack"}]})");
  write(lib_ / "Gtr" / "a.wav", std::string(1000, 'a'));
  // b.wav is not where the manifest points, yet the problem count below stays at 1: the scan does
  // not count missing samples.
  write(lib_ / "Gtr" / "deep" / "er" / "b.wav", std::string(500, 'b'));
  write(lib_ / "outside.bin", std::string(100000, 'o'));
  // A link counts as the length of its target text. Following them would add 100000 bytes for the
  // file and lead the walk back into the library through loop.
  fs::create_symlink(lib_ / "outside.bin", lib_ / "Gtr" / "deep" / "link.bin");
  fs::create_directory_symlink(lib_, lib_ / "Gtr" / "loop");
  const auto list = scan_instrument_folders(lib_);
  ASSERT_EQ(list.size(), 1u);
  const LibraryEntry& e = list[0];
  // Without a name the id is used, not the folder name Gtr.
  EXPECT_EQ(e.name, "gtr");
  EXPECT_EQ(e.family, "guitar");
  // stk is left out for its mode stack, while one stays: the mode is compared with case, so Stack
  // is an ordinary oneshot.
  EXPECT_EQ(e.articulations, (std::vector<std::string>{"sus", "one"}));
  EXPECT_EQ(e.strings, (std::vector<std::string>{"E", "A"}));
  EXPECT_EQ(e.samples, 2u);
  EXPECT_EQ(e.problems, 1u);  // the layers stop at 100
  // The manifest names thumb.png, but the entry gets a path only when the file exists, as the
  // second scan shows.
  EXPECT_FALSE(e.thumb);
  const std::uint64_t links = fs::read_symlink(lib_ / "Gtr" / "deep" / "link.bin").native().size() +
                              fs::read_symlink(lib_ / "Gtr" / "loop").native().size();
  EXPECT_EQ(e.disk_bytes, fs::file_size(lib_ / "Gtr" / "instrument.json") + 1000 + 500 + links);
  write(lib_ / "Gtr" / "thumb.png", "png");
  EXPECT_EQ(scan_instrument_folders(lib_).at(0).thumb, lib_ / "Gtr" / "thumb.png");
}

TEST_F(Library, FindInstrument) {
  instrument(lib_ / "ng", "nylon-guitar", "Classical");
  instrument(lib_ / "sg", "steel-guitar", "Steel");
  instrument(lib_ / "pn", "grand", "Grand Piano");
  // An array is read as the fields in order, so the number 2 stands where the id text belongs and
  // the manifest cannot be read.
  write(lib_ / "Bad" / "instrument.json", "[1, 2]");
  // This folder lies beside the library, where TearDown does not reach, so the test removes it
  // itself.
  const fs::path outside = lib_.string() + "-outside";
  instrument(outside / "Harp", "", "");

  auto id_of = [&](std::string_view ref) {
    auto e = find_instrument(lib_, ref);
    return e ? e->id : std::string("(nothing)");
  };
  EXPECT_EQ(id_of("Nylon Guitar"), "nylon-guitar");
  // Part of a name is enough when one instrument matches. guitar fits both nylon-guitar and
  // steel-guitar, so it finds nothing.
  EXPECT_EQ(id_of("nylon"), "nylon-guitar");
  EXPECT_EQ(id_of("GRAND_piano"), "grand");
  EXPECT_EQ(id_of("guitar"), "(nothing)");
  // A text without letters or digits has an empty key, which must not count as a part of every
  // name.
  EXPECT_EQ(id_of("---"), "(nothing)");
  EXPECT_EQ(id_of(""), "(nothing)");
  EXPECT_EQ(id_of((outside / "Harp").string()), "Harp");
  EXPECT_EQ(find_instrument(lib_, (outside / "Harp").string())->path, outside / "Harp");
  // a broken manifest named directly finds nothing, though "bad" would match nothing else anyway
  write(lib_ / "Grand" / "instrument.json", "{");
  EXPECT_EQ(id_of((lib_ / "Grand").string()), "(nothing)");
  fs::remove_all(outside);
}

TEST(MatchKey, LettersAndDigitsLowerCased) {
  EXPECT_EQ(match_key("Nylon Guitar"), "nylonguitar");
  EXPECT_EQ(match_key("NYLON_GUITAR"), "nylonguitar");
  // Letters beyond ASCII are kept and lower-cased too, while the sharp sign is neither a letter
  // nor a digit and is dropped.
  EXPECT_EQ(match_key("Épinette-2 ♯"), "épinette2");
  EXPECT_EQ(match_key("---"), "");
}
