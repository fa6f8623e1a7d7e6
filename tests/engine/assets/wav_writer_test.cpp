/*
 * Checks the bytes that write_wav_file puts on disk at each sample width, and the errors it
 * returns. Most tests write a file through the fixture, read it back and take it apart with a
 * small RIFF parser of their own, so a mistake shared by the engine's writer and decoder would not
 * hide. The last test goes through the engine's decoder instead.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>

#include "engine/assets/audio_file.h"
#include "engine/assets/fixtures.h"

namespace hm {
namespace {

using testing::AudioFixtureDir;

// The fields hold what the file states, and data holds the raw sample bytes with channels
// interleaved. sample() and count() need a parsed format chunk, since bits starts at 0 and count()
// divides by it.
struct WavFile {
  std::uint16_t format = 0, channels = 0, bits = 0;
  std::uint32_t rate = 0, byte_rate = 0;
  std::vector<unsigned char> data;

  // Sample i of the data as a signed integer (8-bit is stored unsigned).
  std::int32_t sample(std::size_t i) const {
    const std::size_t w = bits / 8;
    const unsigned char* p = data.data() + i * w;
    if (bits == 8) return std::int32_t(p[0]) - 128;
    std::int32_t v = 0;
    for (std::size_t k = 0; k < w; ++k) v |= std::int32_t(p[k]) << (8 * k);
    // Moves the sample's top bit to bit 31 and back to extend its sign. For 24 bits the bytes 00
    // 00 C0 give 0x00C00000; shifted left by 8 and right again that is -4194304.
    const int shift = 32 - bits;
    return (v << shift) >> shift;
  }
  float float_sample(std::size_t i) const {
    float f;
    std::memcpy(&f, data.data() + 4 * i, 4);
    return f;
  }
  std::size_t count() const { return data.size() / (bits / 8); }
};

WavFile parse(const std::vector<unsigned char>& b) {
  auto u16 = [&](std::size_t at) { return std::uint16_t(b[at] | b[at + 1] << 8); };
  auto u32 = [&](std::size_t at) { return std::uint32_t(u16(at)) | std::uint32_t(u16(at + 2)) << 16; };
  WavFile w;
  EXPECT_EQ(std::memcmp(b.data(), "RIFF", 4), 0);
  EXPECT_EQ(std::memcmp(b.data() + 8, "WAVE", 4), 0);
  EXPECT_EQ(u32(4), b.size() - 8);
  // Chunks follow the 12-byte RIFF header, each with an 8-byte header of its own. Unknown chunks
  // are stepped over by their size.
  for (std::size_t at = 12; at + 8 <= b.size();) {
    const std::uint32_t size = u32(at + 4);
    if (std::memcmp(b.data() + at, "fmt ", 4) == 0) {
      w.format = u16(at + 8), w.channels = u16(at + 10), w.rate = u32(at + 12);
      w.byte_rate = u32(at + 16), w.bits = u16(at + 22);
    } else if (std::memcmp(b.data() + at, "data", 4) == 0) {
      w.data.assign(b.begin() + at + 8, b.begin() + at + 8 + size);
    }
    // Chunks start at even offsets, so an odd size is followed by a pad byte it does not count: 3
    // bytes of data advance by 8 + 3 + 1 = 12.
    at += 8 + size + (size & 1);
  }
  return w;
}

class WavWriterTest : public AudioFixtureDir {
 protected:
  WavFile write(const std::string& name, const AudioChannels& ch, double rate, std::uint16_t bits) {
    const auto p = path(name);
    const auto err = write_wav_file(p, ch, rate, bits);
    // EXPECT is used because ASSERT cannot return from a function that yields a value. The error
    // is dereferenced only when the check fails, and then it is set.
    EXPECT_FALSE(err) << *err;
    return parse(read_bytes(p));
  }
};

TEST_F(WavWriterTest, TwentyFourBitsAreExactAndUndithered) {
  const AudioChannels ch{{0.0f, 0.5f, -0.5f, 1.5f, -2.0f}, {0.25f, 1.0f, -1.0f, 0.0f, std::nanf("")}};
  const auto w = write("w24.wav", ch, 48000, 24);
  EXPECT_EQ(w.format, 1);
  EXPECT_EQ(w.channels, 2);
  EXPECT_EQ(w.rate, 48000u);
  EXPECT_EQ(w.bits, 24);
  ASSERT_EQ(w.count(), 10u);
  // Frame by frame, first channel before second. The scale is 8388607 both ways, so -2.0 stops at
  // -8388607, one above the lowest 24-bit value. 0.25 gives 2097151.75, rounded to 2097152, and
  // NaN becomes 0.
  const std::int32_t want[] = {0, 2097152, 4194304, 8388607, -4194304, -8388607, 8388607, 0, -8388607, 0};
  for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(w.sample(i), want[i]) << i;
}

TEST_F(WavWriterTest, SixteenAndEightBitsAreDitheredAndClamped) {
  const auto silent = write("silent16.wav", {std::vector<float>(20000, 0.0f)}, 44100, 16);
  std::set<std::int32_t> seen;
  for (std::size_t i = 0; i < silent.count(); ++i) seen.insert(silent.sample(i));
  // Dither moves silence by at most one step either way, and 20000 samples are enough for all
  // three values to turn up.
  EXPECT_EQ(seen, (std::set<std::int32_t>{-1, 0, 1}));

  const auto loud = write("loud16.wav", {{1.5f, -1.5f, 1.0f, 0.5f}}, 44100, 16);
  EXPECT_EQ(loud.sample(0), 32767);
  EXPECT_EQ(loud.sample(1), -32767);
  // At exactly full scale dither may pull the sample one step down, while 1.5 lies so far beyond
  // the limit that it clamps to an exact value.
  EXPECT_GE(loud.sample(2), 32766);
  EXPECT_NEAR(loud.sample(3), 16384, 1);

  const auto eight = write("eight.wav", {{0.0f, 1.5f, -1.5f, 0.5f}}, 8000, 8);
  EXPECT_EQ(eight.bits, 8);
  EXPECT_EQ(eight.data[1], 255);  // full scale 127 stored as 127 + 128
  EXPECT_EQ(eight.data[2], 1);
  EXPECT_NEAR(eight.data[0], 128, 1);
  EXPECT_NEAR(eight.sample(3), 64, 1);
}

TEST_F(WavWriterTest, ThirtyTwoBitsAreFloatsUnchanged) {
  const std::vector<float> x{0.1f, -3.5f, 1e-9f, 2.0f};
  const auto w = write("f32.wav", {x}, 96000, 32);
  // Format 3 is IEEE float, where integer samples use 1. Values beyond full scale such as -3.5
  // must come back bit for bit, without clamping or dither.
  EXPECT_EQ(w.format, 3);
  ASSERT_EQ(w.count(), 4u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(w.float_sample(i), x[i]);
}

TEST_F(WavWriterTest, SampleRateIsLimitedToThirtyTwoBits) {
  struct Case {
    double rate;
    std::uint32_t want;
  };
  // Negative rates become 0, too large ones the highest 32-bit value, and fractions are dropped.
  // 3e9 exceeds a signed 32-bit integer, so it shows that the conversion is unsigned.
  for (const auto& c : {Case{-5, 0}, Case{1e12, 4294967295u}, Case{44100.9, 44100},
                        Case{3e9, 3000000000u}}) {
    const auto w = write("rate.wav", {{0.0f, 0.0f}}, c.rate, 24);
    EXPECT_EQ(w.rate, c.want) << c.rate;
    EXPECT_EQ(w.bits, 24);
    EXPECT_EQ(w.count(), 2u);
  }
}

TEST_F(WavWriterTest, CreatesFoldersAndRefusesOtherWidths) {
  const auto deep = path("a/b/c/take.wav");
  EXPECT_FALSE(write_wav_file(deep, {{0.1f, 0.2f}}, 48000, 16));
  EXPECT_TRUE(std::filesystem::exists(deep));

  const auto bad = write_wav_file(path("w12.wav"), {{0.1f}}, 48000, 12);
  ASSERT_TRUE(bad);
  EXPECT_FALSE(bad->empty());

  // A plain file stands where a folder is needed, so the folder cannot be created; the failure
  // must come back as an error text, not as an exception.
  write_bytes(path("file-not-folder"), {1});
  EXPECT_TRUE(write_wav_file(path("file-not-folder/x.wav"), {{0.1f}}, 48000, 16));
}

TEST_F(WavWriterTest, RoundTripsThroughTheDecoder) {
  const AudioChannels ch{{0.25f, -0.5f, 0.75f}, {0.125f, 0.0f, -0.25f}};
  ASSERT_FALSE(write_wav_file(path("trip.wav"), ch, 44100, 24));
  auto r = decode_audio_file(path("trip.wav"));
  ASSERT_TRUE(std::holds_alternative<DecodedAudio>(r)) << std::get<std::string>(r);
  const auto& a = std::get<DecodedAudio>(r);
  EXPECT_EQ(a.sample_rate, 44100.0);
  ASSERT_EQ(a.channels.size(), 2u);
  // One 24-bit step is allowed for rounding: 0.75 * 8388607 = 6291455.25 is stored as 6291455. The
  // two channels differ, so swapped channels would fail as well.
  for (std::size_t c = 0; c < 2; ++c)
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(a.channels[c][i], ch[c][i], 1.0 / 8388607);
}

}  // namespace
}  // namespace hm
