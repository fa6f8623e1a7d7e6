#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/assets/audio_file.h"
#include "engine/assets/audio_limits.h"
#include "engine/assets/fixtures.h"
#include "support/fifo_reader.h"

namespace hm {
namespace {

using testing::AudioFixtureDir;

class DecodeTest : public AudioFixtureDir {
 protected:
  static DecodedAudio decoded(const std::filesystem::path& p) {
    auto r = decode_audio_file(p);
    if (auto* e = std::get_if<std::string>(&r)) {
      ADD_FAILURE() << p << ": " << *e;
      return {};
    }
    return std::get<DecodedAudio>(std::move(r));
  }
  static std::string error_of(const std::filesystem::path& p) {
    auto r = decode_audio_file(p);
    if (auto* e = std::get_if<std::string>(&r)) return *e;
    return "(decoded)";
  }
};

double rms(const std::vector<float>& x, std::size_t from, std::size_t to) {
  double s = 0;
  for (std::size_t i = from; i < to; ++i) s += double(x[i]) * x[i];
  return std::sqrt(s / double(to - from));
}

// One second of 440 Hz at 44.1 kHz, left at 0.5 and right at 0.25, in every container and codec.
TEST_F(DecodeTest, EveryContainerAndCodec) {
  const std::string source =
      "-f lavfi -i aevalsrc=exprs=0.5*sin(2*PI*440*t)|0.25*sin(2*PI*440*t):s=44100:d=1";
  struct Case {
    const char* file;
    const char* codec;
    bool lossless;
  };
  const Case cases[] = {
      {"pcm16.wav", "-c:a pcm_s16le", true},     {"float.wav", "-c:a pcm_f32le", true},
      {"adpcm.wav", "-c:a adpcm_ima_wav", false}, {"pcm.aiff", "-c:a pcm_s16be", true},
      {"alac.caf", "-c:a alac", true},            {"aac.m4a", "-c:a aac -b:a 160k", false},
      {"flac.mkv", "-c:a flac", true},            {"vorbis.ogg", "-c:a libvorbis", false},
      {"plain.flac", "-c:a flac", true},          {"lame.mp3", "-c:a libmp3lame -b:a 192k", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const auto audio = decoded(make(c.file, source + " " + c.codec));
    ASSERT_EQ(audio.channels.size(), 2u);
    EXPECT_EQ(audio.sample_rate, 44100.0);
    const std::size_t n = audio.channels[0].size();
    EXPECT_EQ(audio.channels[1].size(), n);
    if (c.lossless)
      EXPECT_EQ(n, 44100u);
    else
      EXPECT_NEAR(double(n), 44100.0, 2200.0);
    ASSERT_GT(n, 30000u);
    EXPECT_NEAR(rms(audio.channels[0], 5000, 30000), 0.5 / std::sqrt(2.0), c.lossless ? 1e-3 : 0.02);
    EXPECT_NEAR(rms(audio.channels[1], 5000, 30000), 0.25 / std::sqrt(2.0), c.lossless ? 1e-3 : 0.02);
    if (c.lossless) {
      for (std::size_t i = 0; i < 1000; i += 37)
        ASSERT_NEAR(audio.channels[0][i], 0.5 * std::sin(2 * M_PI * 440 * i / 44100.0), 1e-4) << i;
    }
  }
}

TEST_F(DecodeTest, KeepsTheFirstTwoOfSixChannelsAndMonoStaysMono) {
  for (const char* file : {"six.wav", "six.flac"}) {
    SCOPED_TRACE(file);
    const auto six = decoded(make(file, "-f lavfi -i aevalsrc=exprs=0.1|0.2|0.3|0.4|0.5|0.6:s=48000:d=0.25"));
    ASSERT_EQ(six.channels.size(), 2u);
    EXPECT_EQ(six.sample_rate, 48000.0);
    ASSERT_EQ(six.channels[0].size(), 12000u);
    EXPECT_NEAR(six.channels[0][6000], 0.1f, 1e-4f);
    EXPECT_NEAR(six.channels[1][6000], 0.2f, 1e-4f);
  }
  const auto mono = decoded(make("mono.wav", "-f lavfi -i aevalsrc=exprs=0.25:s=22050:d=0.1"));
  ASSERT_EQ(mono.channels.size(), 1u);
  EXPECT_EQ(mono.sample_rate, 22050.0);
  EXPECT_EQ(mono.channels[0].size(), 2205u);
}

TEST_F(DecodeTest, ExtensionIsOnlyAHint) {
  const auto wav = make("hinted.wav", "-f lavfi -i aevalsrc=exprs=0.3:s=32000:d=0.1 -c:a pcm_s16le");
  const auto flac = make("hinted.flac", "-f lavfi -i aevalsrc=exprs=0.3:s=32000:d=0.1");
  std::filesystem::copy_file(wav, path("sound.xyz"));
  std::filesystem::copy_file(wav, path("noextension"));
  std::filesystem::copy_file(flac, path("flac-named.wav"));
  for (const char* name : {"sound.xyz", "noextension", "flac-named.wav"}) {
    SCOPED_TRACE(name);
    const auto audio = decoded(path(name));
    ASSERT_EQ(audio.channels.size(), 1u);
    EXPECT_EQ(audio.channels[0].size(), 3200u);
  }
}

TEST_F(DecodeTest, FailuresAreShortTexts) {
  const auto missing = path("missing.wav");
  EXPECT_EQ(error_of(missing), "cannot open " + missing.string() + ": No such file or directory");
  std::filesystem::create_directory(path("folder.wav"));
  EXPECT_EQ(error_of(path("folder.wav")), "cannot open " + path("folder.wav").string() + ": Is a directory");
  // Regular files only: a FIFO would block the first read for ever, a device is no file.
  ASSERT_TRUE(testing::make_fifo(path("fifo.wav")));
  EXPECT_EQ(testing::read_beside_fifo(path("fifo.wav"), [&] { return error_of(path("fifo.wav")); }),
            "cannot open " + path("fifo.wav").string() + ": not a regular file");
  std::filesystem::remove(path("fifo.wav"));  // the folder is the suite's: no later writer may meet it
  EXPECT_EQ(error_of("/dev/zero"), "cannot open /dev/zero: not a regular file");
  // The text before the NUL names a file; the whole text names none.
  write_bytes(path("short.wav"), {'h', 'i'});
  const std::filesystem::path nul(path("short.wav").string() + std::string(1, '\0') + ".flac");
  EXPECT_EQ(error_of(nul), "cannot open " + nul.string() + ": No such file or directory");

  write_bytes(path("text.wav"), {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'});
  const std::string text = error_of(path("text.wav"));
  EXPECT_EQ(text.rfind("unsupported audio file: ", 0), 0u) << text;
  EXPECT_GT(text.size(), std::string("unsupported audio file: ").size());

  EXPECT_EQ(error_of(make("picture.png", "-f lavfi -i color=c=red:s=16x16 -frames:v 1")),
            "no audio track in file");

  // A WAV whose format tag names no codec anyone decodes, and one with no frames.
  auto wav_header = [](std::uint16_t tag, std::uint32_t data_bytes) {
    std::vector<unsigned char> b;
    auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xFF); };
    auto u16 = [&](std::uint16_t v) { b.push_back(v & 0xFF), b.push_back(v >> 8); };
    auto id = [&](const char* s) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(s[i])); };
    id("RIFF"), u32(36 + data_bytes), id("WAVE"), id("fmt "), u32(16);
    u16(tag), u16(1), u32(44100), u32(88200), u16(2), u16(16);
    id("data"), u32(data_bytes);
    b.resize(b.size() + data_bytes, 0x11);
    return b;
  };
  write_bytes(path("odd-codec.wav"), wav_header(0x7777, 4000));
  EXPECT_EQ(error_of(path("odd-codec.wav")).rfind("no decoder: ", 0), 0u) << error_of(path("odd-codec.wav"));
  write_bytes(path("empty.wav"), wav_header(1, 0));
  EXPECT_EQ(error_of(path("empty.wav")), "file decoded to zero samples");
}

// FLAC frames of 4096 samples in Matroska: one frame's sync code destroyed loses exactly
// that frame, and the samples on both sides are the clean file's.
TEST_F(DecodeTest, CorruptPacketLosesOnlyItsOwnSamples) {
  const auto clean_path = make("clean.mkv", "-f lavfi -i sine=f=440:d=2:r=44100 -c:a flac -frame_size 4096");
  const auto clean = decoded(clean_path);
  ASSERT_EQ(clean.channels.size(), 1u);
  ASSERT_EQ(clean.channels[0].size(), 88200u);

  auto bytes = read_bytes(clean_path);
  std::vector<std::size_t> syncs;  // frame sync code with the 4096-sample block size
  for (std::size_t i = 0; i + 2 < bytes.size(); ++i)
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xF8 && (bytes[i + 2] >> 4) == 0xC) syncs.push_back(i);
  ASSERT_EQ(syncs.size(), 21u);  // the short last frame has another size code
  const std::size_t bad = 10;
  bytes[syncs[bad]] = 0x00;
  bytes[syncs[bad] + 1] = 0x00;
  write_bytes(path("corrupt.mkv"), bytes);

  const auto broken = decoded(path("corrupt.mkv"));
  ASSERT_EQ(broken.channels.size(), 1u);
  const auto& c = clean.channels[0];
  const auto& b = broken.channels[0];
  ASSERT_EQ(b.size(), c.size() - 4096);
  const std::size_t cut = bad * 4096;
  for (std::size_t i = 0; i < cut; ++i) ASSERT_EQ(b[i], c[i]) << i;
  for (std::size_t i = cut; i < b.size(); ++i) ASSERT_EQ(b[i], c[i + 4096]) << i;
}

// What ffmpeg writes to a pipe: a header that gives no length, so the length is what decodes.
TEST_F(DecodeTest, StreamsWrittenToAPipeDecodeToTheirEnd) {
  struct Case {
    const char* name;
    const char* format;
    const char* seconds;
    std::size_t frames;
  };
  for (const Case c : {Case{"pipe.flac", "flac", "0.5", 24000}, Case{"one-frame.flac", "flac", "0.01", 480},
                       Case{"pipe.wav", "wav", "0.5", 24000}}) {
    SCOPED_TRACE(c.name);
    const auto run = testing::run_capturing({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-f", "lavfi",
                                             "-i", std::string("sine=f=440:r=48000:d=") + c.seconds, "-f", c.format,
                                             "pipe:1"});
    ASSERT_EQ(run.status, 0);
    write_bytes(path(c.name), {run.out.begin(), run.out.end()});
    const auto audio = decoded(path(c.name));
    ASSERT_EQ(audio.channels.size(), 1u);
    EXPECT_EQ(audio.channels[0].size(), c.frames);
  }
}

// Damaged MP3 and FLAC streams: what decodes, or a short text; FFmpeg's own notes on the
// damage never reach the caller's error stream.
TEST_F(DecodeTest, DamagedStreamsDecodeQuietly) {
  const auto mp3 = read_bytes(make("clean.mp3", "-f lavfi -i sine=f=440:d=2:r=44100"));
  const auto flac = read_bytes(make("clean.flac", "-f lavfi -i sine=f=440:d=2:r=44100 -frame_size 4096"));
  ASSERT_GT(mp3.size(), 10000u);
  ASSERT_GT(flac.size(), 10000u);
  auto tag_only_mp3 = mp3, no_sync_flac = flac, middle_mp3 = mp3;
  ASSERT_EQ(std::string(mp3.begin(), mp3.begin() + 3), "ID3");
  const std::size_t tag = 10 + ((mp3[6] << 21) | (mp3[7] << 14) | (mp3[8] << 7) | mp3[9]);
  std::fill(tag_only_mp3.begin() + static_cast<std::ptrdiff_t>(tag), tag_only_mp3.end(), 0);
  for (std::size_t i = 0; i + 1 < no_sync_flac.size(); ++i)
    if (no_sync_flac[i] == 0xFF && no_sync_flac[i + 1] == 0xF8) no_sync_flac[i] = no_sync_flac[i + 1] = 0;
  for (std::size_t i = middle_mp3.size() / 2; i < middle_mp3.size() / 2 + 3000; i += 3) middle_mp3[i] ^= 0xFF;
  write_bytes(path("tag-only.mp3"), tag_only_mp3);
  write_bytes(path("no-sync.flac"), no_sync_flac);
  write_bytes(path("middle.mp3"), middle_mp3);

  ::testing::internal::CaptureStderr();
  const std::string mp3_error = error_of(path("tag-only.mp3"));
  const std::string flac_error = error_of(path("no-sync.flac"));
  auto middle = decode_audio_file(path("middle.mp3"));
  const std::string noise = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(noise, "");
  EXPECT_EQ(mp3_error.rfind("unsupported audio file: ", 0), 0u) << mp3_error;
  EXPECT_EQ(flac_error, "file decoded to zero samples");
  ASSERT_TRUE(std::holds_alternative<DecodedAudio>(middle));
  const std::size_t n = std::get<DecodedAudio>(middle).channels.at(0).size();
  EXPECT_GT(n, 44100u);  // the damage sits in the second half
  EXPECT_LT(n, 88200u + 2000u);
}

// Truncated and scrambled files of every kind end in audio or a text, never a crash.
TEST_F(DecodeTest, DamagedFilesNeverStopTheProcess) {
  const std::string source = "-f lavfi -i sine=f=330:d=0.5:r=44100";
  std::mt19937 rng(7);
  for (const char* file : {"d.wav", "d.m4a", "d.caf", "d.ogg", "d.mp3", "d.flac", "d.mkv", "d.aiff"}) {
    const auto good = read_bytes(make(file, file == std::string("d.caf") ? source + " -c:a alac" : source));
    ASSERT_GT(good.size(), 100u) << file;
    for (int trial = 0; trial < 12; ++trial) {
      auto bytes = good;
      if (trial % 3 == 0) bytes.resize(bytes.size() * (trial + 1) / 13);
      for (int k = 0; k < 1 + trial * 4; ++k)
        bytes[std::uniform_int_distribution<std::size_t>(0, bytes.size() - 1)(rng)] ^= 0xA5;
      const auto damaged = path(std::string("damaged-") + file);
      write_bytes(damaged, bytes);
      auto r = decode_audio_file(damaged);
      if (auto* e = std::get_if<std::string>(&r)) {
        EXPECT_FALSE(e->empty());
      } else {
        EXPECT_FALSE(std::get<DecodedAudio>(r).channels.at(0).empty());
      }
    }
  }
}

// 16-bit mono PCM of `frames` frames at `rate`, the header as a careless or hostile writer left it.
std::vector<unsigned char> pcm_wav(std::uint32_t rate, std::uint32_t frames) {
  std::vector<unsigned char> b;
  auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xFF); };
  auto u16 = [&](std::uint16_t v) { b.push_back(v & 0xFF), b.push_back(v >> 8); };
  auto id = [&](const char* s) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(s[i])); };
  const std::uint32_t data = 2 * frames;
  id("RIFF"), u32(36 + data), id("WAVE"), id("fmt "), u32(16);
  u16(1), u16(1), u32(rate), u32(2 * rate), u16(2), u16(16);
  id("data"), u32(data);
  for (std::uint32_t i = 0; i < frames; ++i) u16(static_cast<std::uint16_t>(i % 2 ? 0x2000 : 0xE000));
  return b;
}

// A rate outside the playable ones is refused with its reason before a single packet is read (the
// stop is asked before each packet), so nothing is decoded or made for the file; the rates at the
// edges decode.
TEST_F(DecodeTest, RatesThatCannotBePlayedAreRefusedBeforeDecoding) {
  struct Case {
    std::uint32_t rate;
    bool plays;
  };
  for (const Case c : {Case{1, false}, Case{7999, false}, Case{768001, false}, Case{1000000000, false},
                       Case{8000, true}, Case{768000, true}}) {
    const auto file = path("t.wav");
    write_bytes(file, pcm_wav(c.rate, 2000));
    int asked = 0;
    auto r = decode_audio_file(file, [&] { return ++asked, false; });
    if (c.plays) {
      ASSERT_TRUE(std::holds_alternative<DecodedAudio>(r)) << c.rate << ": " << std::get<std::string>(r);
      EXPECT_EQ(std::get<DecodedAudio>(r).sample_rate, c.rate);
      EXPECT_EQ(std::get<DecodedAudio>(r).channels.at(0).size(), 2000u);
      EXPECT_GT(asked, 0);
    } else {
      ASSERT_TRUE(std::holds_alternative<std::string>(r)) << c.rate;
      EXPECT_EQ(std::get<std::string>(r),
                "t.wav has a sample rate of " + std::to_string(c.rate) + " Hz; 8000 to 768000 Hz can be played");
      EXPECT_EQ(asked, 0) << c.rate;
    }
  }
  // The same for a rate a compressed file's own header states.
  const auto flac = make("low.flac", "-f lavfi -i sine=f=100:d=0.5:r=4000 -c:a flac");
  int asked = 0;
  EXPECT_EQ(std::get<std::string>(decode_audio_file(flac, [&] { return ++asked, false; })),
            "low.flac has a sample rate of 4000 Hz; 8000 to 768000 Hz can be played");
  EXPECT_EQ(asked, 0);
}

// A length the header states past the longest playable one, at the file's rate or at the rate it
// will play at, is refused before a packet is read; what a decode keeps can bring it back within.
TEST_F(DecodeTest, LengthsStatedPastTheLimitAreRefusedBeforeDecoding) {
  // Real FLACs of a tenth of a second whose STREAMINFO states another length.
  const auto stating = [&](const std::string& name, int rate, std::uint64_t total) {
    const auto real = make("real.flac", "-f lavfi -i sine=f=100:d=0.1:r=" + std::to_string(rate) + " -c:a flac");
    auto bytes = read_bytes(real);
    EXPECT_GT(bytes.size(), 26u);
    bytes[21] = static_cast<unsigned char>((bytes[21] & 0xF0) | ((total >> 32) & 0x0F));
    for (int i = 0; i < 4; ++i) bytes[22 + i] = static_cast<unsigned char>(total >> (24 - 8 * i));
    write_bytes(path(name), bytes);
    return path(name);
  };
  int asked = 0;
  DecodeOptions options;
  options.stopped = [&] { return ++asked, false; };
  const auto refusal = [&](const std::filesystem::path& file) {
    asked = 0;
    auto r = decode_audio_file(file, options);
    if (!std::holds_alternative<std::string>(r)) return std::string("(decoded)");
    EXPECT_EQ(asked, 0) << file;
    return std::get<std::string>(r);
  };
  // One frame more than an hour at 48 kHz.
  EXPECT_EQ(refusal(stating("hour.flac", 48000, kLongestPlayableFrames + 1)),
            "hour.flac is longer than 172800000 frames, the most that can be played");

  // 30 M frames at 8 kHz are within the limit as they stand, but not once played at 48 kHz.
  const auto low = stating("long.flac", 8000, 30'000'000);
  options.play_rate = 48000;
  EXPECT_EQ(refusal(low), "long.flac is longer than 172800000 frames at 48000 Hz, the most that can be played");
  options.play_rate = 0;
  EXPECT_EQ(refusal(low), "(decoded)");
  // Keeping a part of it keeps within.
  options.play_rate = 48000;
  auto kept = decode_audio_part(low, [](double rate) { return FrameSpan{0, static_cast<std::uint64_t>(0.05 * rate)}; }, options);
  ASSERT_TRUE(std::holds_alternative<DecodedPart>(kept)) << std::get<std::string>(kept);
  EXPECT_EQ(std::get<DecodedPart>(kept).channels.at(0).size(), 400u);
}

// Only what a decode keeps is read: it ends at the kept length as at the file's end.
TEST_F(DecodeTest, KeepsNoMoreThanAsked) {
  const auto file = make("tone.wav", "-f lavfi -i sine=f=300:d=3:r=44100 -ac 2 -c:a pcm_s16le");
  struct Case {
    double seconds;
    std::size_t frames;
  };
  for (const Case c : {Case{1.0, 44100}, Case{0.5, 22050}, Case{10.0, 132300}}) {
    const auto keep = [&](double rate) { return FrameSpan{0, static_cast<std::uint64_t>(c.seconds * rate)}; };
    auto r = decode_audio_part(file, keep);
    ASSERT_TRUE(std::holds_alternative<DecodedPart>(r)) << std::get<std::string>(r);
    const DecodedPart& a = std::get<DecodedPart>(r);
    ASSERT_EQ(a.channels.size(), 2u);
    EXPECT_EQ(a.channels[0].size(), c.frames) << c.seconds;
    EXPECT_EQ(a.channels[1].size(), c.frames) << c.seconds;
  }
}

// A part decode keeps the frames the whole decode holds there, chosen at the file's rate, and
// reads no packet past them; a part past the file's end keeps its channels with no frames.
TEST_F(DecodeTest, APartIsTheWholeDecodesFramesThere) {
  const auto file = make("part.flac", "-f lavfi -i aevalsrc=exprs=sin(40*t)|cos(40*t):s=44100:d=3 -c:a flac");
  const DecodedAudio whole = decoded(file);
  ASSERT_EQ(whole.channels.size(), 2u);
  struct Case {
    FrameSpan span;
    std::uint64_t from;
    std::size_t frames;
  };
  const Case cases[] = {{{1000, 5000}, 1000, 4000},          {{0, std::nullopt}, 0, 132300},
                        {{130000, std::nullopt}, 130000, 2300}, {{130000, 999999}, 130000, 2300},
                        {{200000, 300000}, 132300, 0},        {{5000, 1000}, 5000, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.span.first));
    double asked_rate = 0;
    auto r = decode_audio_part(file, [&](double rate) { return asked_rate = rate, c.span; });
    ASSERT_TRUE(std::holds_alternative<DecodedPart>(r)) << std::get<std::string>(r);
    const DecodedPart& part = std::get<DecodedPart>(r);
    EXPECT_EQ(asked_rate, 44100.0);
    EXPECT_EQ(part.sample_rate, 44100.0);
    EXPECT_EQ(part.from, c.from);
    ASSERT_EQ(part.channels.size(), 2u);
    for (std::size_t ch = 0; ch < 2; ++ch) {
      ASSERT_EQ(part.channels[ch].size(), c.frames);
      const auto at = whole.channels[ch].begin() + static_cast<std::ptrdiff_t>(c.from);
      EXPECT_TRUE(std::equal(part.channels[ch].begin(), part.channels[ch].end(), at));
    }
  }
  // The first tenth of a second reads a few packets, not the file's.
  int packets = 0;
  DecodeOptions counting;
  counting.stopped = [&] { return ++packets, false; };
  ASSERT_TRUE(std::holds_alternative<DecodedPart>(decode_audio_part(file, [](double) { return FrameSpan{0, 4410}; }, counting)));
  const int part_packets = packets;
  packets = 0;
  decode_audio_file(file, counting);
  EXPECT_LT(part_packets * 5, packets);
}

// A chained Ogg whose second part is at another rate would play at one part's rate: it is refused,
// whichever way round the parts come.
TEST_F(DecodeTest, AFileWhoseRateChangesIsRefused) {
  const auto a = make("a.ogg", "-f lavfi -i sine=f=440:d=1:r=48000 -ac 1 -c:a libvorbis -serial_offset 10");
  const auto b = make("b.ogg", "-f lavfi -i sine=f=440:d=1:r=8000 -ac 2 -c:a libvorbis -serial_offset 20");
  auto first = read_bytes(a), second = read_bytes(b);
  std::vector<unsigned char> ab = first, ba = second;
  ab.insert(ab.end(), second.begin(), second.end());
  ba.insert(ba.end(), first.begin(), first.end());
  write_bytes(path("ab.ogg"), ab);
  write_bytes(path("ba.ogg"), ba);
  EXPECT_EQ(error_of(path("ab.ogg")),
            "ab.ogg changes its sample rate from 48000 Hz to 8000 Hz; a file of one rate can be played");
  EXPECT_EQ(error_of(path("ba.ogg")),
            "ba.ogg changes its sample rate from 8000 Hz to 48000 Hz; a file of one rate can be played");
  // Each part alone plays at its own rate.
  EXPECT_EQ(decoded(a).sample_rate, 48000);
  EXPECT_EQ(decoded(b).sample_rate, 8000);
}

}  // namespace
}  // namespace hm
