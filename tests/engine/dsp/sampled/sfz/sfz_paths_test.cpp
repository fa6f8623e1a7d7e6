/*
 * Checks how a sample name written in an SFZ file is matched to a real file, first for spellings
 * that must be found and then for names that must give an empty result. Each test builds a small
 * tree and resolves names against its lib folder.
 */
#include "engine/dsp/sampled/sfz/sfz_paths.h"

#include <gtest/gtest.h>

#include "engine/dsp/sampled/sfz/sfz_test_folder.h"

namespace hm::sfz {
namespace {

using test::SfzFolder;
using namespace std::string_literals;

TEST(SfzPaths, FindsWrittenFormsOnACaseSensitiveDisk) {
  SfzFolder dir;
  const auto base = dir.root() / "lib";
  const auto a0 = dir.write("lib/Samples/Piano/A0.wav", "x");
  // This file lies beside lib, not in it, so finding it means following .. out of the base folder.
  const auto kick = dir.write("shared/kick.wav", "x");
  dir.write("lib/a/b.wav", "x");

  struct Case {
    std::string name;
    std::filesystem::path expected;
  };
  const Case cases[] = {
      {"Samples/Piano/A0.wav", a0},
      {"Samples\\Piano\\A0.wav", a0},
      {"\"Samples/Piano/A0.wav\"", a0},
      {"  Samples/Piano/A0.wav ", a0},
      // The on-disk case of every component matched without case.
      {"samples/PIANO/a0.WAV", a0},
      {"SAMPLES\\piano\\A0.wav", a0},
      {"../shared/kick.wav", kick},
      {"../SHARED/Kick.WAV", kick},
      {"a//b.wav", base / "a" / "b.wav"},
      {"./a/b.wav", base / "a" / "b.wav"},
      {"Samples/Piano", base / "Samples" / "Piano"},
      {(a0.string()), a0},
  };
  for (const Case& c : cases) {
    const auto found = resolve_sfz_path(base, c.name);
    // ASSERT, because the lines below dereference the result.
    ASSERT_TRUE(found.has_value()) << c.name;
    // Both sides are normalized, since a result may still contain the . or .. that was written.
    EXPECT_EQ(found->lexically_normal(), c.expected.lexically_normal()) << c.name;
    EXPECT_TRUE(std::filesystem::exists(*found)) << c.name;
  }
  // The on-disk spelling, not the written one, for a component found by listing.
  EXPECT_EQ(resolve_sfz_path(base, "samples/PIANO/a0.WAV")->filename(), "A0.wav");
}

TEST(SfzPaths, NothingFoundIsAnOrdinaryResult) {
  SfzFolder dir;
  const auto base = dir.root() / "lib";
  dir.write("lib/Samples/A0.wav", "x");
  dir.write("lib/q\"uote.wav", "x");
  // A NUL names no file, though the text before it does.
  for (const std::string& name : {""s, "  "s, "\"\""s, "SamplesA0.wav"s, "Samples/B0.wav"s, "Missing/A0.wav"s,
                                 "Samples/A0.wav/x"s, "Samples/A0.wav\0.flac"s, "Samples\0/A0.wav"s, "samples/a0.wav\0"s}) {
    EXPECT_FALSE(resolve_sfz_path(base, name).has_value()) << name;
  }
  EXPECT_TRUE(resolve_sfz_path(base, "Samples/A0.wav").has_value());  // default_path "Samples/"
  EXPECT_TRUE(resolve_sfz_path(base, "\"q\"uote.wav\"").has_value());  // inner quotes stay
}

}  // namespace
}  // namespace hm::sfz
