/*
 * Maps tokenized SFZ regions and checks which are kept, which are skipped and why, and what key,
 * velocity, loop, level and tuning values come out. The fixture provides one WAV file without
 * sampler data and one with a root note and a loop; each mapping writes test.sfz beside them,
 * tokenizes it and fills a report. Helpers then expect either exactly one mapped region or none
 * with a single skip reason. The last test reads sampler data from WAV files directly.
 */
#include "engine/dsp/sampled/sfz/sfz_regions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/assets/audio_file.h"
#include "engine/dsp/sampled/sfz/sfz_test_folder.h"
#include "support/wav_smpl.h"

namespace hm::sfz {
namespace {

using test::SfzFolder;

struct Mapped {
  SfzRegionPass pass;
  ImportReport report;
};

class SfzRegions : public ::testing::Test {
 protected:
  // The root 57 differs from the default of 60, so a test can tell a root read from the file from
  // one that was filled in. The loop 1000 to 5000 lies inside the 6000 frames.
  SfzRegions() {
    const AudioChannels mono{std::vector<float>(6000, 0.25f)};
    EXPECT_FALSE(write_wav_file(dir_.root() / "a.wav", mono, 48000, 16));
    EXPECT_FALSE(write_wav_file(dir_.root() / "loop.wav", mono, 48000, 16));
    EXPECT_TRUE(testing::append_smpl_chunk(dir_.root() / "loop.wav", 57,
                                           std::pair<std::uint32_t, std::uint32_t>{1000, 5000}));
  }

  Mapped map(const std::string& sfz) {
    // Every call overwrites the same test.sfz, so only the latest text is on disk, while the WAV
    // files beside it stay.
    const auto path = dir_.write("test.sfz", sfz);
    auto doc = tokenize_sfz(path);
    EXPECT_TRUE(std::holds_alternative<SfzDocument>(doc));
    Mapped m;
    m.pass = map_sfz_region_pass(path, std::get<SfzDocument>(doc), m.report);
    return m;
  }

  // The one region `opcodes` make, or a failure naming the skip reason.
  MappedRegion one(const std::string& opcodes, const std::string& control = "") {
    const Mapped m = map("<control> " + control + "\n<region> " + opcodes + "\n");
    EXPECT_EQ(m.pass.regions.size(), 1u) << opcodes << " skipped: "
                                         << (m.report.skipped.empty() ? "" : m.report.skipped.begin()->first);
    // EXPECT_EQ does not leave the function on failure, so an empty list needs its own branch;
    // front() on it would be undefined.
    return m.pass.regions.empty() ? MappedRegion{} : m.pass.regions.front();
  }

  std::string skip_reason(const std::string& opcodes, const std::string& control = "") {
    const Mapped m = map("<control> " + control + "\n<region> " + opcodes + "\n");
    EXPECT_TRUE(m.pass.regions.empty()) << opcodes;
    // No reason or several give an empty string, which then fails the caller's comparison with the
    // expected reason.
    return m.report.skipped.size() == 1 ? m.report.skipped.begin()->first : "";
  }

  SfzFolder dir_;
};

TEST_F(SfzRegions, SkipsWithTheFirstReasonMet) {
  EXPECT_EQ(skip_reason("sample=   lokey=1"), "no sample");
  EXPECT_EQ(skip_reason("sample=*sine"), "built-in generator sample (*sine, *noise ...)");
  // Controller 64 starts at 0, below locc64=1. In the next case set_cc64 starts it at 127, above
  // hicc64=100.
  EXPECT_EQ(skip_reason("sample=a.wav locc64=1"), "needs a controller away from its default (locc/hicc)");
  EXPECT_EQ(skip_reason("sample=a.wav hicc64=100", "set_cc64=127"),
            "needs a controller away from its default (locc/hicc)");
  EXPECT_EQ(skip_reason("sample=b.wav"), "sample file not found");
  // c4 is 60 and b3 is 59, so the range ends before it starts. The two cases after it lie wholly
  // outside 0 to 127.
  EXPECT_EQ(skip_reason("sample=a.wav lokey=c4 hikey=b3"), "empty key range");
  EXPECT_EQ(skip_reason("sample=a.wav lokey=128"), "empty key range");
  EXPECT_EQ(skip_reason("sample=a.wav hikey=-1"), "empty key range");
  // A hostile note plus an offset must not wrap back into the key range.
  EXPECT_EQ(skip_reason("sample=a.wav key=c178956970", "octave_offset=1"), "empty key range");
  EXPECT_EQ(skip_reason("sample=a.wav lovel=100 hivel=20"), "empty velocity range");

  one("sample=a.wav locc64=0 hicc64=127");
  // A start value equal to the limit satisfies it. The condition on controller 200, beyond MIDI's
  // 0 to 127, does not cause a skip.
  one("sample=a.wav locc64=64 locc200=127", "set_cc64=64");
}

TEST_F(SfzRegions, CountsOpcodesOfEveryRegionWithASample) {
  const Mapped m = map(
      "<control> set_cc7=90 label_cc7=Volume set_hdcc11=1 label_cc8=Pan note_offset=1 x=1\n"
      "<group> locc64=0 amp_velcurve_1=1 lokey=1\n"
      "<region> sample=  \n"
      "<region> sample=*sine\n"
      "<region> sample=a.wav trigger=first\n");
  // The blank sample's region adds nothing here, though it is one of the 3 regions seen. The *sine
  // region counts even though it is skipped, so each opcode inherited from the group is counted
  // twice.
  EXPECT_EQ(m.report.used, (SfzCounts{{"loccN", 2}, {"lokey", 2}, {"sample", 2}, {"trigger", 1}}));
  EXPECT_EQ(m.report.ignored,
            (SfzCounts{{"amp_velcurve_N", 2}, {"trigger=first (played as attack)", 1}}));
  // Names are listed once, sorted and with their number replaced: label_cc7 and label_cc8 share
  // one entry. set_cc7 and note_offset take effect and are absent.
  EXPECT_EQ(m.report.ignored_control, (std::vector<std::string>{"label_ccN", "set_hdccN", "x"}));
  EXPECT_EQ(m.report.regions, 3u);
  EXPECT_EQ(m.report.imported_regions, 1u);
  ASSERT_EQ(m.pass.regions.size(), 1u);
  EXPECT_EQ(m.pass.regions[0].trigger, RegionTrigger::attack);
  EXPECT_EQ(normalize_opcode_name("locc64"), "loccN");
  // A name made of digits alone is left as it is.
  EXPECT_EQ(normalize_opcode_name("123"), "123");
  EXPECT_EQ(normalize_opcode_name("sample"), "sample");
}

TEST_F(SfzRegions, KeysVelocitiesAndRoots) {
  MappedRegion r = one("sample=a.wav lokey=-3 hikey=5");
  EXPECT_EQ(r.lokey, 0);
  EXPECT_EQ(r.hikey, 5);
  EXPECT_EQ(r.pitch_keycenter, 60);

  // The offset moves the key: 48 + 12 = 60 for both ends of the range.
  r = one("sample=a.wav key=48", "note_offset=12");
  EXPECT_EQ(r.lokey, 60);
  EXPECT_EQ(r.hikey, 60);
  EXPECT_EQ(r.pitch_keycenter, 60);

  // The word "sample" is matched in any case and takes the root from the file. That root, 57, is
  // not moved by note_offset, unlike a root written as a note.
  r = one("sample=loop.wav pitch_keycenter=SAMPLE", "note_offset=12");
  EXPECT_EQ(r.pitch_keycenter, 57);
  r = one("sample=a.wav pitch_keycenter=sample");
  EXPECT_EQ(r.pitch_keycenter, 60);
  // C#4 is 61, so the offset of -1 gives 60; likewise key 40 becomes 39 and c2, which is 36,
  // becomes 35.
  r = one("sample=a.wav pitch_keycenter=C#4 key=40 sw_last=c2 sw_default=d2", "note_offset=-1");
  EXPECT_EQ(r.pitch_keycenter, 60);
  EXPECT_EQ(r.lokey, 39);
  EXPECT_EQ(r.sw_last, 35);

  // Velocity 0 is raised to 1 at both ends, so the region is kept rather than skipped as empty.
  r = one("sample=a.wav lovel=0 hivel=0");
  EXPECT_EQ(r.lovel, 1);
  EXPECT_EQ(r.hivel, 1);
  // Fractions are cut off, so 20.9 gives 20, and upper limits beyond 127 are lowered to it.
  r = one("sample=a.wav lovel=20.9 hivel=400 hikey=200");
  EXPECT_EQ(r.lovel, 20);
  EXPECT_EQ(r.hivel, 127);
  EXPECT_EQ(r.hikey, 127);

  // The pass holds one sw_default for all regions; here the later one replaces c3, and 900 is
  // limited to 127.
  const Mapped m = map("<region> sample=a.wav sw_default=c3\n<region> sample=a.wav sw_default=900\n");
  EXPECT_EQ(m.pass.sw_default, 127);
}

TEST_F(SfzRegions, Loops) {
  EXPECT_FALSE(one("sample=a.wav loop_mode=loop_continuous").loop);
  MappedRegion r = one("sample=loop.wav");
  // The file's loop end is the last frame played, while the mapped end is one past it: 5000
  // becomes 5001. loop_end follows the same rule.
  EXPECT_EQ(r.loop, (std::pair<std::uint64_t, std::uint64_t>{1000, 5001}));
  EXPECT_FALSE(one("sample=loop.wav loop_mode=no_loop").loop);
  // one_shot drops the loop even though the file has one.
  r = one("sample=loop.wav loop_mode=one_shot");
  EXPECT_FALSE(r.loop);
  EXPECT_TRUE(r.one_shot);
  EXPECT_FALSE(one("sample=a.wav loop_mode=loop_sustain loop_start=100 loop_end=100").loop);
  EXPECT_EQ(one("sample=a.wav loopmode=loop_sustain loopstart=100 loopend=200").loop,
            (std::pair<std::uint64_t, std::uint64_t>{100, 201}));
  // An opcode replaces only its own half of the loop; the end still comes from the file.
  EXPECT_EQ(one("sample=loop.wav loop_start=2000").loop,
            (std::pair<std::uint64_t, std::uint64_t>{2000, 5001}));

  // Missing points and a start equal to the end are reported alike, once for each region.
  const Mapped m = map("<region> sample=a.wav loop_mode=loop_continuous\n"
                       "<region> sample=a.wav loop_mode=loop_sustain loop_start=5 loop_end=5\n");
  EXPECT_EQ(m.report.ignored, (SfzCounts{{"loop_mode without loop points", 2}}));
}

TEST_F(SfzRegions, LevelsTuningAndOtherValues) {
  // Amplitude is a percentage: 20 * log10(0.5) is -6.0206 dB. Zero percent has no finite level, so
  // it gives -80 dB.
  EXPECT_NEAR(one("sample=a.wav amplitude=50").gain_db, -6.0206f, 1e-3f);
  EXPECT_NEAR(one("sample=a.wav amplitude=0").gain_db, -80.0f, 1e-4f);
  // Volumes in decibels add up, -3 - 1 = -4, and an amplitude of 100 percent adds nothing.
  EXPECT_NEAR(one("sample=a.wav volume=-3 group_volume=-1 master_amplitude=100").gain_db, -4.0f, 1e-5f);

  MappedRegion r = one(
      "sample=a.wav tune=-20 transpose=2 pitch_keytrack=0 seq_position=3 lorand=0.25 "
      "offset=10 end=99 ampeg_release=0.5 group_label=  Soft \n");
  // Transpose counts semitones of 100 cents: -20 + 2 * 100 = 180.
  EXPECT_EQ(r.tune_cents, 180);
  EXPECT_EQ(r.pitch_keytrack, 0);
  EXPECT_EQ(r.seq_position, 3);
  EXPECT_EQ(r.lorand_milli, 250);
  EXPECT_EQ(r.offset, 10u);
  // end names the last frame to play, so the stored value is one more: 99 becomes 100.
  EXPECT_EQ(r.end, 100u);
  EXPECT_EQ(r.ampeg_release, 0.5f);
  EXPECT_EQ(r.label, "Soft");
  EXPECT_EQ(r.sample, dir_.root() / "a.wav");

  // Values that are not finite numbers within 32-bit float take the opcode's default, so the
  // saved manifest can be read back; ends saturate rather than wrap to a silent 0.
  r = one("sample=a.wav tune=nan volume=inf amplitude=-inf pitch_keytrack=1e300 end=1e30 "
          "offset=0 seq_position=1e12 lorand=nan ampeg_release=inf");
  EXPECT_EQ(r.tune_cents, 0);
  EXPECT_EQ(r.gain_db, 0);
  EXPECT_EQ(r.pitch_keytrack, 100);
  EXPECT_EQ(r.end, std::numeric_limits<std::uint64_t>::max());
  // An offset of 0 is left unset rather than stored as 0.
  EXPECT_FALSE(r.offset);
  EXPECT_EQ(r.seq_position, std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(r.lorand_milli, 0);
  EXPECT_FALSE(r.ampeg_release);
}

TEST_F(SfzRegions, MissingFilesListTheFirstTwentyInByteOrder) {
  std::string sfz = "<control> default_path=Samples\\\n";
  // Files are named from m24 down to m00, twice each, so a sorted list without repeats can't come
  // from the input order. All 50 regions count as skipped, but only 20 of the 25 names are listed.
  for (int i = 24; i >= 0; --i) {
    const char n[3] = {static_cast<char>('0' + i / 10), static_cast<char>('0' + i % 10), 0};
    sfz += "<region> sample=sub\\m" + std::string(n) + ".wav\n<region> sample=sub\\m" + n + ".wav\n";
  }
  const Mapped m = map(sfz);
  EXPECT_EQ(m.report.skipped, (SfzCounts{{"sample file not found", 50}}));
  ASSERT_EQ(m.report.missing_files.size(), 20u);
  EXPECT_EQ(m.report.missing_files.front(), "Samples/sub/m00.wav");
  EXPECT_EQ(m.report.missing_files.back(), "Samples/sub/m19.wav");
}

TEST(SfzSmpl, ReadsRootAndLoopOrNothing) {
  SfzFolder dir;
  const AudioChannels mono{std::vector<float>(100, 0.0f)};
  const auto wav = dir.root() / "x.wav";
  ASSERT_FALSE(write_wav_file(wav, mono, 44100, 24));
  EXPECT_FALSE(read_wav_smpl(wav).root);
  // The root 200 is no MIDI note and the loop ends at 10, before its start at 50; neither is
  // returned.
  ASSERT_TRUE(testing::append_smpl_chunk(wav, 200, std::pair<std::uint32_t, std::uint32_t>{50, 10}));
  const SampleLoopInfo bad = read_wav_smpl(wav);
  EXPECT_FALSE(bad.root);
  EXPECT_FALSE(bad.loop);
  const auto plain = dir.root() / "y.wav";
  ASSERT_FALSE(write_wav_file(plain, mono, 44100, 16));
  ASSERT_TRUE(testing::append_smpl_chunk(plain, 64, std::nullopt));
  EXPECT_EQ(read_wav_smpl(plain).root, 64);
  EXPECT_FALSE(read_wav_smpl(plain).loop);
  // A wrong file signature and, in the next check, an absent file both give an empty result
  // instead of an error.
  EXPECT_FALSE(read_wav_smpl(dir.write("z.wav", "RIFX....WAVE")).root);
  EXPECT_FALSE(read_wav_smpl(dir.root() / "none.wav").root);
}

}  // namespace
}  // namespace hm::sfz
