// One sample file of a kit: conversion by rate, sharing while a kit holds it, refused files.
#include "engine/dsp/druvon/kit/kit_sample.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

#include "engine/dsp/druvon/kit/kit_fixture.h"
#include "engine/util/number_text.h"

namespace hm {
namespace {

std::shared_ptr<const PcmBuffer> buffer_of(const KitSample& s) {
  if (const auto* error = std::get_if<std::string>(&s)) ADD_FAILURE() << *error;
  const auto* b = std::get_if<std::shared_ptr<const PcmBuffer>>(&s);
  return b ? *b : nullptr;
}

TEST(KitSample, HigherRatesAreConvertedLowerAndNearOnesKept) {
  testing::KitFolder kit;
  const auto hi = kit.wav("hi.wav", 96000, 0.1);
  const auto cd = kit.wav("cd.wav", 44100, 0.1);
  const auto same = kit.wav("same.wav", 48000, 0.1);
  const auto a = buffer_of(load_kit_sample(hi, 48000));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->rate(), 48000.0f);
  EXPECT_EQ(a->frames(), 4800u);
  const auto b = buffer_of(load_kit_sample(cd, 48000));
  ASSERT_TRUE(b);
  EXPECT_EQ(b->rate(), 44100.0f);
  EXPECT_EQ(b->frames(), 4410u);
  // 0.3 Hz above the device's rate: kept as it is, at its own rate.
  const auto c = buffer_of(load_kit_sample(same, 47999.7));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->rate(), 48000.0f);
  EXPECT_EQ(c->frames(), 4800u);
}

// The rates a file may state are the decoder's: outside them the reason is the sample's error.
TEST(KitSample, RatesThatCannotBePlayedAreRefused) {
  testing::KitFolder kit;
  for (const double rate : {1.0, 1000000.0}) {
    const KitSample s = load_kit_sample(kit.wav("t.wav", rate, 2000 / rate), 768000);
    ASSERT_TRUE(std::holds_alternative<std::string>(s)) << rate;
    EXPECT_EQ(std::get<std::string>(s),
              "t.wav has a sample rate of " + format_plain(rate) + " Hz; 8000 to 768000 Hz can be played");
  }
}

TEST(KitSample, SharedWhileHeldAndDecodedAgainWhenTheFileChanges) {
  testing::KitFolder kit;
  const auto path = kit.wav("kick.wav", 48000, 0.05);
  reset_kit_decode_tally();
  auto first = buffer_of(load_kit_sample(path, 48000));
  // The same file by another spelling of its path, at a rate that rounds alike.
  auto again = buffer_of(load_kit_sample(kit.root().string() + "//kick.wav", 48000.2));
  EXPECT_EQ(first, again);
  EXPECT_EQ(kit_decode_tally().decodes, 1u);
  EXPECT_NE(buffer_of(load_kit_sample(path, 44100)), first);  // another rounded rate
  EXPECT_EQ(kit_decode_tally().decodes, 2u);

  // A kit saved again puts new audio of the same length under the same path: the held buffer is
  // not taken for it.
  kit.wav("kick.wav", 48000, 0.05, 1, 0.25f);
  std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(2));
  const auto fresh = buffer_of(load_kit_sample(path, 48000));
  ASSERT_TRUE(fresh);
  EXPECT_NE(fresh, first);
  EXPECT_NEAR(fresh->value(0, 100), first->value(0, 100) / 2, 1e-4);
  EXPECT_EQ(kit_decode_tally().decodes, 3u);
  EXPECT_EQ(buffer_of(load_kit_sample(path, 48000)), fresh);
}

TEST(KitSample, ReleasedBuffersAreDecodedAgain) {
  testing::KitFolder kit;
  const auto path = kit.wav("snare.wav", 48000, 0.05);
  reset_kit_decode_tally();
  std::weak_ptr<const PcmBuffer> weak = buffer_of(load_kit_sample(path, 48000));
  EXPECT_TRUE(weak.expired());
  EXPECT_TRUE(buffer_of(load_kit_sample(path, 48000)));
  EXPECT_EQ(kit_decode_tally().decodes, 2u);
}

TEST(KitSample, OnlyRegularFilesAreOpened) {
  testing::KitFolder kit;
  const auto fifo = kit.root() / "pipe.wav";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const KitSample piped = load_kit_sample(fifo, 48000);  // would block in the decoder
  ASSERT_TRUE(std::holds_alternative<std::string>(piped));
  EXPECT_EQ(std::get<std::string>(piped), "cannot open " + fifo.string() + ": not a regular file");
  const KitSample folder = load_kit_sample(kit.root(), 48000);
  EXPECT_TRUE(std::holds_alternative<std::string>(folder));
  // A missing file keeps the decoder's own message.
  const KitSample missing = load_kit_sample(kit.root() / "none.wav", 48000);
  ASSERT_TRUE(std::holds_alternative<std::string>(missing));
  EXPECT_EQ(std::get<std::string>(missing).rfind("cannot open " + (kit.root() / "none.wav").string() + ": ", 0), 0u);
}

}  // namespace
}  // namespace hm
