/*
 * Checks the FLAC writer from two sides: header fields are unpacked from the raw bytes, and
 * samples are decoded again and compared as 24-bit integers. Further tests cover the channel
 * limit, missing parent folders and the error texts, with the full-disk text also asked of the WAV
 * writer. The writers return a text only on failure, so ASSERT_FALSE on a result means the write
 * succeeded.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <variant>

#include "engine/assets/audio_file.h"
#include "engine/assets/fixtures.h"

namespace hm {
namespace {

using testing::AudioFixtureDir;

// What STREAMINFO says of a FLAC file.
struct StreamInfo {
  std::uint32_t rate = 0, channels = 0, bits = 0;
  std::uint64_t total = 0;
};

// Unpacks the fields by shifting. The 42 bytes required are the 4-byte marker, a 4-byte block
// header and the 34 bytes of STREAMINFO.
StreamInfo stream_info(const std::vector<unsigned char>& b) {
  StreamInfo s;
  EXPECT_GE(b.size(), 42u);
  // EXPECT_GE does not leave the function, so this return is what prevents reads past the end.
  if (b.size() < 42) return s;
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "fLaC");
  EXPECT_EQ(b[4] & 0x7F, 0);  // the first block is STREAMINFO
  // Skips the marker and block header (8), then the block and frame size limits (10).
  const unsigned char* p = b.data() + 8 + 10;
  // The rate takes 20 bits: 48000 is 0x0BB80, so 0x0B << 12 gives 45056 and 0xB8 << 4 adds 2944.
  s.rate = std::uint32_t(p[0]) << 12 | std::uint32_t(p[1]) << 4 | p[2] >> 4;
  s.channels = ((p[2] >> 1) & 7) + 1;
  // The depth is stored minus one across two bytes: for 24 bits, 1 and 7 join to 23.
  s.bits = (std::uint32_t(p[2] & 1) << 4 | p[3] >> 4) + 1;
  s.total = std::uint64_t(p[3] & 0xF) << 32 | std::uint64_t(p[4]) << 24 | std::uint64_t(p[5]) << 16 |
            std::uint64_t(p[6]) << 8 | p[7];
  return s;
}

class FlacWriterTest : public AudioFixtureDir {
 protected:
  // The file decoded back as 24-bit integers per channel.
  std::vector<std::vector<std::int32_t>> decoded(const std::filesystem::path& p) {
    auto r = decode_audio_file(p);
    if (auto* e = std::get_if<std::string>(&r)) {
      ADD_FAILURE() << *e;
      return {};
    }
    std::vector<std::vector<std::int32_t>> out;
    for (const auto& ch : std::get<DecodedAudio>(r).channels) {
      out.emplace_back();
      // A float holds each 24-bit step of 1 / 2^23 exactly, so scaling back restores the integer.
      for (float x : ch) out.back().push_back(static_cast<std::int32_t>(std::lround(double(x) * 8388608.0)));
    }
    return out;
  }
};

TEST_F(FlacWriterTest, SamplesAreTruncatedOntoTwentyFourBitsAndDecodeExactly) {
  const float nan = std::nanf("");
  const AudioChannels ch{{1.5f, -1.0f, nan, 0.5f, -0.3f, 1.0f, -2.0f, 0.0f},
                         {0.0f, 0.25f, -0.25f, 1e-9f, -1e-7f, 0.999999f, 3.0f, -0.5f}};
  const auto p = path("values.flac");
  ASSERT_FALSE(write_flac(p, ch, 48000));
  const StreamInfo s = stream_info(read_bytes(p));
  EXPECT_EQ(s.rate, 48000u);
  EXPECT_EQ(s.channels, 2u);
  EXPECT_EQ(s.bits, 24u);
  EXPECT_EQ(s.total, 8u) << "the total counts frames, not frames times channels";
  // Values beyond full scale are clamped, 1.5 to 8388607 and -2 to -8388608, and NaN becomes 0.
  // -0.3f scales to -2516582.5 and is cut towards zero, where lround would give -2516583.
  const std::vector<std::vector<std::int32_t>> want{
      {8388607, -8388608, 0, 4194304, -2516582, 8388607, -8388608, 0},
      {0, 2097152, -2097152, 0, 0, 8388599, 8388607, -4194304}};
  EXPECT_EQ(decoded(p), want);
}

TEST_F(FlacWriterTest, ChannelCountIsOneOrTwo) {
  std::vector<float> a(20000), b(20000), c(20000, 0.75f);
  for (std::size_t i = 0; i < a.size(); ++i) {
    a[i] = static_cast<float>(std::sin(0.01 * double(i)) * 0.9);
    b[i] = static_cast<float>(static_cast<int>(i % 97) - 48) / 64.0f;
  }
  const auto three = path("three.flac");
  ASSERT_FALSE(write_flac(three, {a, b, c}, 44100));
  const StreamInfo s = stream_info(read_bytes(three));
  EXPECT_EQ(s.channels, 2u);
  EXPECT_EQ(s.total, 20000u);
  const auto back = decoded(three);
  ASSERT_EQ(back.size(), 2u);
  // Samples 21 frames per channel; the cast cuts towards zero, as the writer's conversion has to.
  for (std::size_t i = 0; i < a.size(); i += 997) {
    EXPECT_EQ(back[0][i], static_cast<std::int32_t>(double(a[i]) * 8388608.0)) << i;
    EXPECT_EQ(back[1][i], static_cast<std::int32_t>(double(b[i]) * 8388608.0)) << i;
  }

  const auto none = path("none.flac");
  // No channels at all is no error: the header then states one channel and zero frames.
  ASSERT_FALSE(write_flac(none, {}, 48000));
  const StreamInfo e = stream_info(read_bytes(none));
  EXPECT_EQ(e.channels, 1u);
  EXPECT_EQ(e.total, 0u);
}

TEST_F(FlacWriterTest, FoldersAreMadeAndFailuresNamed) {
  const auto deep = path("x/y/z.flac");
  ASSERT_FALSE(write_flac(deep, {{0.1f}}, 48000));
  EXPECT_EQ(stream_info(read_bytes(deep)).total, 1u);

  // A regular file stands where the next path needs a folder, so the parent cannot be made.
  write_bytes(path("plain-file"), {1});
  const auto parent = write_flac(path("plain-file/a.flac"), {{0.1f}}, 48000);
  ASSERT_TRUE(parent);
  EXPECT_EQ(parent->find("cannot write"), std::string::npos) << "the system's text alone: " << *parent;

  std::filesystem::create_directories(path("a-folder.flac"));
  const auto folder = write_flac(path("a-folder.flac"), {{0.1f}}, 48000);
  ASSERT_TRUE(folder);
  EXPECT_EQ(*folder, "cannot write " + path("a-folder.flac").string() + ": Is a directory");

  const auto rate = write_flac(path("rate0.flac"), {{0.1f}}, 0);
  ASSERT_TRUE(rate);
  EXPECT_EQ(rate->rfind("FLAC encoding failed: ", 0), 0u) << *rate;
}

// A full disk is named with the file and the system's text, by both writers, whether the
// refusal comes while samples are fed or only as the file is finished.
TEST_F(FlacWriterTest, AFullDiskIsNamed) {
  const std::filesystem::path full = "/dev/full";  // every write to it fails with ENOSPC
  if (!std::filesystem::is_character_file(full)) GTEST_SKIP() << "no /dev/full here";
  struct Case {
    const char* writer;
    std::size_t frames;
  };
  // Ten frames may still sit in a buffer after the last sample is fed, so their error can surface
  // as late as closing; the text must not differ.
  for (const Case& c : {Case{"flac", 10}, Case{"flac", 100000}, Case{"wav", 10}, Case{"wav", 100000}}) {
    const AudioChannels ch(2, std::vector<float>(c.frames, 0.25f));
    const auto fault = std::string(c.writer) == "flac" ? write_flac(full, ch, 48000) : write_wav_file(full, ch, 48000, 24);
    ASSERT_TRUE(fault) << c.writer << " " << c.frames;
    EXPECT_EQ(*fault, "cannot write /dev/full: No space left on device") << c.writer << " " << c.frames;
  }
}

}  // namespace
}  // namespace hm
