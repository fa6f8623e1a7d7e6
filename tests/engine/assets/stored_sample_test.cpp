// Files decoded straight into their stored form, and the budget of what loads may hold.
#include "engine/assets/stored_sample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <bit>
#include <limits>

#include "engine/assets/audio_limits.h"
#include "engine/assets/load_budget.h"
#include "tests/engine/assets/fixtures.h"

namespace hm {
namespace {

class StoredSampleTest : public testing::AudioFixtureDir {};

// The ASSERT on the channel count leaves only this helper, not the calling test. Both channel
// slots are read even for a mono buffer, so samples(1) and scales(1) must be answerable there too.
void expect_same(const PcmBuffer& a, const PcmBuffer& b) {
  EXPECT_EQ(a.frames(), b.frames());
  ASSERT_EQ(a.channels(), b.channels());
  EXPECT_EQ(a.stereo(), b.stereo());
  EXPECT_EQ(a.rate(), b.rate());
  for (std::size_t c = 0; c < 2; ++c) {
    EXPECT_TRUE(std::ranges::equal(a.samples(c), b.samples(c))) << c;
    // Scales are compared by bit pattern, which is stricter than ==: 0.0 and -0.0 count as
    // different, and a NaN matches an identical NaN.
    EXPECT_TRUE(std::ranges::equal(a.scales(c), b.scales(c), [](float x, float y) {
      return std::bit_cast<std::uint32_t>(x) == std::bit_cast<std::uint32_t>(y);
    })) << c;
  }
}

// What the players stored before: the whole file as floats, converted, then packed.
PcmBuffer whole_then_packed(const std::filesystem::path& file, double stored_rate) {
  DecodedAudio d = std::get<DecodedAudio>(decode_audio_file(file));
  const double rate = stored_rate > 0 ? stored_rate : d.sample_rate;
  return PcmBuffer::from_channels(resample_channels(std::move(d.channels), d.sample_rate, rate), static_cast<float>(rate));
}

TEST_F(StoredSampleTest, StreamedEqualsTheWholeFileConvertedAndPacked) {
  struct Case {
    const char* name;
    double rate;
    std::size_t frames, channels;
    float loud, offset;  // a sample now and then; added to the second channel
    double stored;       // the rate kept at (0: the file's own)
  };
  // The lengths 255, 256 and 257 sit either side of a block's end, where a partly filled last
  // block has to be packed as well. With an offset of 0 the second channel equals the first sample
  // for sample; any other offset makes them differ.
  const Case cases[] = {{"mono", 44100, 3000, 1, 0.0f, 0.0f, 0},
                        {"stereo", 48000, 3000, 2, 0.0f, 0.01f, 0},
                        {"equal stereo", 48000, 3000, 2, 0.0f, 0.0f, 0},
                        {"a frame short of a block", 48000, 255, 1, 0.0f, 0.0f, 0},
                        {"a block", 48000, 256, 2, 0.0f, 0.01f, 0},
                        {"a frame over a block", 48000, 257, 2, 0.0f, 0.0f, 0},
                        {"held to +-4", 48000, 2000, 2, 1e30f, 0.0f, 0},
                        {"mono converted up", 44100, 30000, 1, 0.0f, 0.0f, 48000},
                        {"stereo converted down", 96000, 30001, 2, 0.0f, 0.02f, 48000},
                        {"equal stereo converted", 22050, 5000, 2, 0.0f, 0.0f, 48000},
                        {"held to +-4, converted", 44100, 9000, 1, 50.0f, 0.0f, 48000},
                        {"within 0.5 Hz, stated as asked", 48000, 1000, 1, 0.0f, 0.0f, 48000.3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AudioChannels ch(c.channels, std::vector<float>(c.frames));
    for (std::size_t k = 0; k < c.channels; ++k)
      for (std::size_t i = 0; i < c.frames; ++i) {
        ch[k][i] = 0.4f * std::sin(0.013f * static_cast<float>(i)) + (k == 1 ? c.offset : 0.0f);
        // Loud samples replace the sine at frames 7, 338, 669 and so on. The step of 331 is odd,
        // so they alternate in sign: +loud at 7, -loud at 338.
        if (c.loud != 0.0f && i % 331 == 7) ch[k][i] = i % 2 ? c.loud : -c.loud;
      }
    const auto file = path("case.wav");
    // Written as 32-bit float, so the loud values reach the decoder unclamped; an integer width
    // would limit them to full scale first.
    ASSERT_FALSE(write_wav_file(file, ch, c.rate, 32));
    StoreOptions options;
    // Left unset when the case keeps the file's own rate. The lambda refers to the current case,
    // so the options must not outlive this pass of the loop.
    if (c.stored > 0) options.stored_rate = [&](double) { return c.stored; };
    auto streamed = decode_stored_sample(file, options);
    ASSERT_TRUE(std::holds_alternative<StoredSample>(streamed)) << std::get<std::string>(streamed);
    EXPECT_EQ(std::get<StoredSample>(streamed).file_rate, c.rate);
    expect_same(std::get<StoredSample>(streamed).buffer, whole_then_packed(file, c.stored));
  }
}

TEST_F(StoredSampleTest, ALoadHoldsNoMoreThanItsBudget) {
  // Three seconds of 48 kHz stereo: 567 KB stored, as its header states.
  AudioChannels ch(2, std::vector<float>(3 * 48000));
  for (std::size_t i = 0; i < ch[0].size(); ++i) ch[0][i] = 0.5f * std::sin(0.02f * static_cast<float>(i)), ch[1][i] = 0.1f;
  const auto file = path("three.wav");
  ASSERT_FALSE(write_wav_file(file, ch, 48000, 16));
  const std::uint64_t stored = PcmBuffer::stored_bytes(3 * 48000, 2);
  {
    // The flag picks the verb of the refusal text: true gives "samples need", false gives
    // "recording needs". The last argument is this load's own limit in bytes.
    LoadAccount account("the kit's samples", true, 500 * 1024);
    StoreOptions options;
    options.account = &account;
    EXPECT_EQ(std::get<std::string>(decode_stored_sample(file, options)),
              "the kit's samples need 567 KB, more than the 500 KB a load may hold");
    // A refused load still counts what its other files would need, for the text to name.
    EXPECT_TRUE(account.reserve(1024 * 1024).has_value());
    // The total continues from the refused file: 567 KB + 1024 KB = 1591 KB, or 1.55 MB, shown as
    // 2 MB. Nothing is held, because refused requests add to the figure in the text but not to the
    // budget.
    EXPECT_EQ(account.fault(), "the kit's samples need 2 MB, more than the 500 KB a load may hold");
    EXPECT_EQ(account.held(), 0u);
  }
  LoadAccount account("the recording", false);
  StoreOptions options;
  // The options keep a plain pointer, so the account is declared first and outlives both them and
  // the load.
  options.account = &account;
  auto loaded = decode_stored_sample(file, options);
  ASSERT_TRUE(std::holds_alternative<StoredSample>(loaded));
  EXPECT_EQ(std::get<StoredSample>(loaded).buffer.bytes(), stored);
  EXPECT_EQ(account.held(), stored);
  // The total in use covers all accounts alive in the process; it equals this load's size only
  // because the refused account above holds nothing.
  EXPECT_EQ(load_budget_in_use(), stored);
}

TEST_F(StoredSampleTest, AHeaderThatStatesNoLengthReservesAsFramesCome) {
  // A FLAC whose STREAMINFO says its length is unknown.
  auto bytes = read_bytes(make("real.flac", "-f lavfi -i sine=f=100:d=1:r=48000 -c:a flac"));
  ASSERT_GT(bytes.size(), 26u);
  // The 36-bit frame count takes the low half of byte 21 and bytes 22 to 25, and zero means
  // unknown. The high half of byte 21 belongs to the bit depth and must stay, or the stream would
  // be described wrongly.
  bytes[21] &= 0xF0;
  std::fill(bytes.begin() + 22, bytes.begin() + 26, 0);
  write_bytes(path("unstated.flac"), bytes);
  {
    LoadAccount account("the instrument's samples", true, 50 * 1024);
    StoreOptions options;
    options.account = &account;
    // Only the first 28 characters are compared, which leaves the size named in the text open. One
    // second of mono needs roughly 94 KB, going by 567 KB for 288000 samples, so a 50 KB limit
    // must refuse it.
    EXPECT_EQ(std::get<std::string>(decode_stored_sample(path("unstated.flac"), options)).substr(0, 28),
              "the instrument's samples nee");
    EXPECT_TRUE(account.refused());
  }
  LoadAccount account("the instrument's samples");
  StoreOptions options;
  options.account = &account;
  auto loaded = decode_stored_sample(path("unstated.flac"), options);
  ASSERT_TRUE(std::holds_alternative<StoredSample>(loaded));
  EXPECT_EQ(std::get<StoredSample>(loaded).buffer.frames(), 48000u);
  // Whatever was reserved along the way, the account ends up holding exactly the size of the
  // finished buffer.
  EXPECT_EQ(account.held(), PcmBuffer::stored_bytes(48000, 1));
}

TEST(LoadBudget, LoadsAtOnceShareOneBudget) {
  EXPECT_EQ(load_budget_in_use(), 0u);
  {
    LoadAccount big("the kit's samples");
    // A reserve that succeeds returns no text. This one takes all but 100 MB of the 1024 MB
    // budget, leaving 924 MB held, so the 200 MB asked for next cannot fit.
    EXPECT_FALSE(big.reserve(kLoadBudgetBytes - (100 << 20)));
    LoadAccount other("the recording", false);
    EXPECT_EQ(other.reserve(200 << 20),
              "the recording needs 200 MB while other loads hold 924 MB, more than the 1 GB loads may hold at once");
    big.release(400 << 20);
    // 924 - 400 = 524 MB remain held here. The third account's 200 MB then fit, for 724 MB in
    // total, which is 300 MB below the budget.
    EXPECT_EQ(big.held(), kLoadBudgetBytes - (500 << 20));
    LoadAccount third("the recording", false);
    EXPECT_FALSE(third.reserve(200 << 20));
    EXPECT_EQ(load_budget_in_use(), kLoadBudgetBytes - (300 << 20));
  }
  EXPECT_EQ(load_budget_in_use(), 0u);  // every account gives back all it held
  LoadAccount alone("the kit's samples");
  // 1024 + 200 = 1224 MB reads as 1.2 GB. This load could not fit even with nothing else held, so
  // the text names the limit of a single load, not other loads.
  EXPECT_EQ(alone.reserve(kLoadBudgetBytes + (200 << 20)), "the kit's samples need 1.2 GB, more than the 1 GB a load may hold");
  // Units are powers of 1024: 4179600000 / 2^30 = 3.89, shown with one decimal, while megabytes
  // are rounded to whole numbers (664.3 to 664).
  EXPECT_EQ(byte_size_text(4179600000ull), "3.9 GB");
  EXPECT_EQ(byte_size_text(696600000ull), "664 MB");
}

}  // namespace
}  // namespace hm
