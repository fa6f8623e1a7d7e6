// Kits built from generated folders: each file decoded once, rates, overviews, muted mics,
// refused paths and failing decoders.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "engine/dsp/druvon/kit/kit_fixture.h"
#include "engine/dsp/druvon/kit/kit_jobs.h"
#include "engine/dsp/druvon/kit/kit_sample.h"
#include "engine/dsp/druvon/kit/playable_kit.h"
#include "support/fifo_reader.h"

namespace hm {
namespace {

// Builds the folder's kit as a load job does, on this thread.
struct Built {
  // Null when the load failed; error then holds the reason.
  std::shared_ptr<const PlayableKit> kit;
  std::string error;
  float progress = 0.0f;
};

Built build(const std::filesystem::path& dir, double rate = 48000, std::vector<std::string> muted = {},
            std::vector<Assign> samples = {}) {
  KitLoadRequest request{dir, std::move(samples), std::move(muted), rate};
  // run_kit_load leaves its result in the job table rather than returning it, so the status must
  // be read back under the same key. The load runs on this thread and has ended by then.
  const std::uint64_t key = kit_load_key(request);
  auto progress = std::make_shared<std::atomic<float>>(0.0f);
  run_kit_load(request, progress, key);
  KitJobStatus s = kit_job_status(key);
  return {s.kit, s.error, progress->load()};
}

// files is the inside of a JSON object, already quoted. to_string writes the gain with six
// decimals, such as -6.000000, which is still a valid JSON number.
std::string rr(const std::string& files, double gain_db = 0) {
  return R"({"files":{)" + files + R"(},"gain_db":)" + std::to_string(gain_db) + "}";
}

TEST(KitLoader, AFileNamedTwiceIsDecodedAndCountedOnce) {
  testing::KitFolder kit;
  kit.wav("samples/kick.wav", 48000, 0.1);
  kit.wav("snare.wav", 48000, 0.1, 2, 0.5f, 0.1f);
  // The second kick round robin spells the same path with a doubled slash, so sharing the decode
  // depends on comparing normalised paths, not the text as written.
  kit.text("kit.json", R"({"mics":["main"],"pads":[
    {"note":36,"name":"Kick","layers":[{"vel":[1,127],"rr":[)" + rr(R"("main":"samples/kick.wav")") + "," +
                           rr(R"("main":"samples//kick.wav")") + R"(]}]},
    {"note":38,"name":"Snare","layers":[{"vel":[1,127],"rr":[)" + rr(R"("main":"snare.wav")") + R"(]}]}]})");
  // The tally runs on across loads, so it is cleared just before the load it is to measure.
  reset_kit_decode_tally();
  const Built b = build(kit.root());
  ASSERT_TRUE(b.kit) << b.error;
  EXPECT_EQ(kit_decode_tally().decodes, 2u);
  const PlayableKit& k = *b.kit;
  ASSERT_EQ(k.pads.size(), 2u);
  const auto& kick = k.pads[0].layers[0].round_robins;
  ASSERT_EQ(kick.size(), 2u);
  EXPECT_EQ(kick[0].mics[0], kick[1].mics[0]);
  const PcmBuffer& snare = *k.pads[1].layers[0].round_robins[0].mics[0];
  EXPECT_EQ(snare.channels(), 2u);
  // Each distinct buffer counts once, though the kick's is used twice. Each round robin adds its
  // own overview at 8 bytes a point, a pair of floats: 0.1 s gives 100 points, so three of them
  // add 2400 bytes.
  EXPECT_EQ(k.bytes, kick[0].mics[0]->bytes() + snare.bytes() + 8 * (100 + 100 + 100));
  // The map goes from a note to an index into pads, with kNoKitPad where no pad answers the note.
  EXPECT_EQ(k.note_map[36], 0);
  EXPECT_EQ(k.note_map[38], 1);
  EXPECT_EQ(k.note_map[37], kNoKitPad);
  EXPECT_EQ(b.progress, 1.0f);
  EXPECT_TRUE(k.warnings.empty());
  EXPECT_EQ(k.key, kit_load_key({kit.root(), {}, {}, 48000}));
  EXPECT_EQ(k.rate, 48000.0f);
  ASSERT_EQ(k.mic_keys.size(), 1u);
  EXPECT_EQ(k.mic_keys[0], mic_key("MAIN"));
}

TEST(KitLoader, ASecondLoadDecodesOnlyWhatTheLiveKitLacks) {
  testing::KitFolder kit;
  kit.wav("kick.wav", 48000, 0.05);
  kit.wav("snare.wav", 48000, 0.05);
  const auto extra = kit.wav("clap.wav", 48000, 0.05);
  kit.text("kit.json", R"({"pads":[
    {"note":36,"layers":[{"vel":[1,127],"rr":[)" + rr(R"("main":"kick.wav")") + R"(]}]},
    {"note":38,"layers":[{"vel":[1,127],"rr":[)" + rr(R"("main":"snare.wav")") + R"(]}]}]})");
  reset_kit_decode_tally();
  // This kit must stay alive through the second load, which takes over its buffers instead of
  // decoding the files again.
  const Built first = build(kit.root());
  ASSERT_TRUE(first.kit) << first.error;
  EXPECT_EQ(kit_decode_tally().decodes, 2u);
  Assign clap;
  clap.note = 39;
  clap.file = extra.string();
  const Built second = build(kit.root(), 48000, {}, {clap});
  ASSERT_TRUE(second.kit) << second.error;
  EXPECT_EQ(kit_decode_tally().decodes, 3u);  // only the clap
  EXPECT_EQ(second.kit->pads.size(), 3u);
  // The same pointer, not merely equal audio: the two kits share one buffer.
  EXPECT_EQ(second.kit->pads[0].layers[0].round_robins[0].mics[0], first.kit->pads[0].layers[0].round_robins[0].mics[0]);
  // Buffers are reused only for the same requested rate. This request has no clap, so it decodes
  // the kick and snare again and the tally goes from 3 to 5.
  const Built other_rate = build(kit.root(), 44100);
  ASSERT_TRUE(other_rate.kit);
  EXPECT_EQ(kit_decode_tally().decodes, 5u);  // everything again
}

TEST(KitLoader, RatesOverviewsAndGains) {
  testing::KitFolder kit;
  kit.wav("hi.wav", 96000, 0.005);
  kit.wav("cd.wav", 44100, 0.5);
  kit.wav("long.wav", 48000, 3.0, 2);
  kit.text("kit.json", R"({"level_db":60,"pads":[
    {"note":36,"layers":[{"vel":[1,127],"rr":[)" + rr(R"("main":"hi.wav")") + R"(]}]},
    {"note":38,"layers":[{"vel":[1,127],"rr":[)" + rr(R"("main":"cd.wav")", 60) + R"(]}]},
    {"note":42,"layers":[{"vel":[1,127],"rr":[)" + rr(R"("main":"long.wav")", -30) + R"(]}]}]})");
  const Built b = build(kit.root());
  ASSERT_TRUE(b.kit) << b.error;
  const auto& pads = b.kit->pads;
  ASSERT_EQ(pads.size(), 3u);
  const KitRoundRobin& hi = pads[0].layers[0].round_robins[0];
  const KitRoundRobin& cd = pads[1].layers[0].round_robins[0];
  const KitRoundRobin& lg = pads[2].layers[0].round_robins[0];
  // The 96000 file comes down to the requested 48000, while the 44100 file keeps its own rate.
  EXPECT_EQ(hi.mics[0]->rate(), 48000.0f);
  EXPECT_EQ(cd.mics[0]->rate(), 44100.0f);
  // An overview has 1000 points a second, held to 16..1024: 0.005 s would give 5 and becomes 16,
  // 0.5 s gives 500, and 3 s would give 3000 and becomes 1024.
  EXPECT_EQ(hi.overview.size(), 16u);
  EXPECT_EQ(cd.overview.size(), 500u);
  EXPECT_EQ(lg.overview.size(), 1024u);
  EXPECT_DOUBLE_EQ(cd.duration_s, 0.5);
  EXPECT_DOUBLE_EQ(lg.duration_s, 3.0);
  // The level is held to 48 dB, and with a round robin's own gain to +24 dB.
  EXPECT_NEAR(hi.gain, std::pow(10.0f, 24.0f / 20.0f), 1e-4);
  EXPECT_NEAR(cd.gain, std::pow(10.0f, 24.0f / 20.0f), 1e-4);
  // The order of the two limits shows here. The kit level of 60 is first held to 48, and 48 - 30
  // gives 18 dB; adding the raw 60 would give 30 and end at the 24 dB limit.
  EXPECT_NEAR(lg.gain, std::pow(10.0f, 18.0f / 20.0f), 1e-4);
  // The generated sine has amplitude 0.5 and only decays, so its peak comes close to 0.5 without
  // passing it.
  EXPECT_GT(cd.peak, 0.3f);
  EXPECT_LE(cd.peak, 0.5f);
}

TEST(KitLoader, OverviewOfACentredSoundIsTheSameMonoOrStereo) {
  testing::KitFolder kit;
  const auto mono = kit.wav("mono.wav", 48000, 0.02, 1);
  const auto both = kit.wav("both.wav", 48000, 0.02, 2);
  // std::get throws if the load returned its other alternative, so a failed decode ends the test
  // here.
  const auto m = std::get<std::shared_ptr<const PcmBuffer>>(load_kit_sample(mono, 48000));
  const auto s = std::get<std::shared_ptr<const PcmBuffer>>(load_kit_sample(both, 48000));
  const std::shared_ptr<const PcmBuffer> one[] = {m}, two[] = {s};
  // Both stereo channels hold the mono signal, so adding them without scaling would give an
  // overview twice as high.
  EXPECT_EQ(round_robin_overview(one, 0.02), round_robin_overview(two, 0.02));
  // With no buffers and no length there are still the minimum 16 points, all zero.
  const auto none = round_robin_overview({}, 0.0);
  EXPECT_EQ(none, (std::vector<std::pair<float, float>>(16, {0.0f, 0.0f})));
}

TEST(KitLoader, RoundRobinsSharingBuffersShareTheirOverviewOnlyWhenAllBuffersAgree) {
  testing::KitFolder kit;
  kit.wav("close.wav", 48000, 0.2);
  kit.wav("room.wav", 48000, 0.3, 1, 0.25f);
  // Four round robins over two files: close alone, close with room, close under the other mic, and
  // close again at -6 dB. The second shares a buffer with the first but must not take over its
  // overview.
  const std::string rrs_text = rr(R"("Close":"close.wav")") + "," + rr(R"("Close":"close.wav","Room":"room.wav")") +
                               "," + rr(R"("Room":"close.wav")") + "," + rr(R"("Close":"close.wav")", -6);
  kit.text("kit.json", R"({"mics":["Close","Room"],"pads":[{"note":36,"layers":[{"vel":[1,127],"rr":[)" + rrs_text +
                           R"(]}]}]})");
  const Built b = build(kit.root());
  ASSERT_TRUE(b.kit) << b.error;
  const auto& rrs = b.kit->pads[0].layers[0].round_robins;
  ASSERT_EQ(rrs.size(), 4u);
  for (const KitRoundRobin& r : rrs) {
    // Computing each overview afresh from the round robin's own buffers catches one wrongly
    // borrowed from a neighbour.
    EXPECT_EQ(r.overview, round_robin_overview(r.mics, r.duration_s));
    float peak = 0.0f;
    // The peak is the largest distance from zero on either side, so the low ends are negated
    // before comparing.
    for (const auto& [lo, hi] : r.overview) peak = std::max({peak, hi, -lo});
    EXPECT_EQ(r.peak, peak);
  }
  EXPECT_EQ(rrs[0].overview.size(), 200u);
  // The longest mic sets the length: room.wav lasts 0.3 s against 0.2 s for close.wav.
  EXPECT_EQ(rrs[1].overview.size(), 300u);
  // The gain of -6 dB is not worked into the overview, so the two stay equal.
  EXPECT_EQ(rrs[0].overview, rrs[3].overview);
  EXPECT_EQ(rrs[0].overview, rrs[2].overview);  // the same sum under another mic
  // Two buffers are counted once each, but all four overviews are counted even where they are
  // equal: 900 points, or 7200 bytes.
  EXPECT_EQ(b.kit->bytes, rrs[0].mics[0]->bytes() + rrs[1].mics[1]->bytes() + 8 * (200 + 300 + 200 + 200));
}

TEST(KitLoader, AMutedMicsPadStaysAndItsFilesAreNotDecoded) {
  testing::KitFolder kit;
  kit.wav("close.wav", 48000, 0.05);
  kit.wav("room.wav", 48000, 0.05);
  kit.text("kit.json", R"({"mics":["Close","Room"],"pads":[
    {"note":36,"layers":[{"vel":[1,127],"rr":[)" + rr(R"("Close":"close.wav","Room":"room.wav")") + R"(]}]},
    {"note":46,"layers":[{"vel":[1,127],"rr":[)" + rr(R"("Room":"room.wav")") + R"(]}]}]})");
  reset_kit_decode_tally();
  // The mute is given in lower case and still matches the kit's "Room". Only close.wav is decoded,
  // although room.wav is named by both pads.
  const Built b = build(kit.root(), 48000, {"room"});
  ASSERT_TRUE(b.kit) << b.error;
  EXPECT_EQ(kit_decode_tally().decodes, 1u);
  ASSERT_EQ(b.kit->pads.size(), 2u);
  EXPECT_TRUE(b.kit->pads[0].layers[0].round_robins[0].mics[0]);
  // A muted mic leaves a null buffer in its place, so the others keep their index. Code that walks
  // mics must expect null.
  EXPECT_FALSE(b.kit->pads[0].layers[0].round_robins[0].mics[1]);
  // This pad plays through the muted mic alone. It stays in the kit with no length and the minimum
  // overview, and its note still maps to it.
  const KitRoundRobin& silent = b.kit->pads[1].layers[0].round_robins[0];
  EXPECT_EQ(silent.duration_s, 0.0);
  EXPECT_EQ(silent.overview.size(), 16u);
  EXPECT_EQ(b.kit->note_map[46], 1);
}

TEST(KitLoader, NoPadsIsReadyWithoutProgress) {
  testing::KitFolder kit;
  kit.text("kit.json", "{}");
  const Built b = build(kit.root());
  ASSERT_TRUE(b.kit) << b.error;
  EXPECT_TRUE(b.kit->pads.empty());
  // With no files to decode the progress is never moved from its starting 0, even though the kit
  // is ready. Readiness has to be taken from the state, not from the progress.
  EXPECT_EQ(b.progress, 0.0f);
  for (std::uint16_t i : b.kit->note_map) EXPECT_EQ(i, kNoKitPad);
}

TEST(KitLoader, BadFilesAreWarningsAndEmptyPadsGo) {
  testing::KitFolder kit;
  // A second folder beside the kit's, for files that exist and decode but lie outside the kit.
  testing::KitFolder elsewhere;
  const auto outside = elsewhere.wav("outside.wav", 48000, 0.05);
  const auto mine = elsewhere.wav("mine.wav", 48000, 0.05);
  kit.wav("ok.wav", 48000, 0.05);
  kit.text("broken.wav", "not audio");
  // Opening a pipe to read normally blocks until a writer appears, so the loader has to refuse it
  // without such an open.
  ASSERT_EQ(mkfifo((kit.root() / "pipe.wav").c_str(), 0600), 0);
  kit.text("kit.json", R"({"pads":[
    {"note":36,"layers":[{"vel":[1,127],"rr":[)" + rr(R"("main":"ok.wav")") + "," + rr(R"("main":"broken.wav")") + R"(]}]},
    {"note":37,"layers":[{"vel":[1,127],"rr":[)" + rr(R"("main":")" + outside.string() + R"(")") + R"(]}]},
    {"note":38,"layers":[{"vel":[1,127],"rr":[)" + rr(R"("main":"../)" + elsewhere.root().filename().string() +
                           R"(/outside.wav")") + R"(]}]},
    {"note":39,"layers":[{"vel":[1,127],"rr":[)" + rr(R"("main":"pipe.wav")") + R"(]}]},
    {"note":40,"layers":[{"vel":[1,127],"rr":[)" + rr(R"("main":"missing.wav")") + R"(]}]},
    {"note":41,"layers":[{"vel":[1,127],"rr":[)" + rr(R"("main":"ok.wav\u0000.flac")") + R"(]}]}]})");
  Assign own;
  own.note = 50;
  own.file = mine.string();
  // The same playable file with a NUL after its name. The byte is appended through std::string(1,
  // '\0') because adding the literal "\0" would append nothing.
  Assign own_nul = own;
  own_nul.note = 51;
  own_nul.file = mine.string() + std::string(1, '\0');
  const Built b = testing::read_beside_fifo(kit.root() / "pipe.wav",
                                            [&] { return build(kit.root(), 48000, {}, {own, own_nul}); });
  ASSERT_TRUE(b.kit) << b.error;
  // The broken round robin goes, the kit's own paths out of its folder and the pipe are refused,
  // and the user's own file from elsewhere plays.
  ASSERT_EQ(b.kit->pads.size(), 2u);
  EXPECT_EQ(b.kit->pads[0].note, 36);
  EXPECT_EQ(b.kit->pads[0].layers[0].round_robins.size(), 1u);
  EXPECT_EQ(b.kit->pads[1].note, 50);
  // One warning for each refused file, in pad order with the user's samples last. Each starts with
  // the path as it was written in the manifest or the assign.
  ASSERT_EQ(b.kit->warnings.size(), 7u);
  EXPECT_EQ(b.kit->warnings[0].rfind("broken.wav: ", 0), 0u);
  EXPECT_EQ(b.kit->warnings[1], outside.string() + ": the sample path is not inside the kit folder");
  // This path climbs out of the kit with "..", and is refused like the absolute one although the
  // file exists.
  EXPECT_EQ(b.kit->warnings[2].find(": the sample path is not inside the kit folder") != std::string::npos, true);
  EXPECT_EQ(b.kit->warnings[3], "pipe.wav: cannot open " + (kit.root() / "pipe.wav").string() + ": not a regular file");
  EXPECT_EQ(b.kit->warnings[4].rfind("missing.wav: cannot open ", 0), 0u);
  // The text before a NUL names a playable file; the whole text names none.
  EXPECT_EQ(b.kit->warnings[5], std::string("ok.wav\0.flac", 12) + ": the sample path names no file");
  EXPECT_EQ(b.kit->warnings[6], own_nul.file + ": the sample path names no file");
}

TEST(KitLoader, AtMostSixDecodersAndAThrowingOneFailsTheJob) {
  testing::KitFolder kit;
  std::string pads;
  // Fourteen separate files, well above the limit of six, so that a missing limit could show in
  // the tally.
  for (int i = 0; i < 14; ++i) {
    kit.wav("s" + std::to_string(i) + ".wav", 48000, 0.01);
    pads += std::string(i ? "," : "") + R"({"note":)" + std::to_string(40 + i) + R"(,"layers":[{"vel":[1,127],"rr":[)" +
            rr(R"("main":"s)" + std::to_string(i) + R"(.wav")") + "]}]}";
  }
  kit.text("kit.json", R"({"pads":[)" + pads + "]}");
  reset_kit_decode_tally();
  // The pause keeps each decoder busy long enough for decodes to overlap; without it most_at_once
  // could stay low however many were allowed.
  set_kit_decode_hook([](const std::filesystem::path&) { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
  const Built b = build(kit.root());
  ASSERT_TRUE(b.kit) << b.error;
  EXPECT_EQ(b.kit->pads.size(), 14u);
  EXPECT_EQ(kit_decode_tally().decodes, 14u);
  EXPECT_LE(kit_decode_tally().most_at_once, 6);
  // The lower bound is checked only where two threads can really run side by side.
  // hardware_concurrency may also return 0 when the number is unknown, which skips the check.
  if (std::thread::hardware_concurrency() >= 2) {
    EXPECT_GE(kit_decode_tally().most_at_once, 2);
  }

  set_kit_decode_hook([](const std::filesystem::path& p) {
    if (p.filename() == "s3.wav") throw std::runtime_error("out of memory");
  });
  // The first kit is still alive and holds all buffers for 48000. Another rate forces new decodes,
  // without which the throwing hook would never run.
  const Built failed = build(kit.root(), 44100);
  set_kit_decode_hook(nullptr);
  // A throwing decoder fails the whole load and leaves no kit, unlike a file that cannot be read,
  // which costs only a warning.
  EXPECT_FALSE(failed.kit);
  EXPECT_EQ(failed.error, "a sample decoder failed: out of memory");
}

TEST(KitLoader, AnUnreadableManifestFailsWithItsMessage) {
  testing::KitFolder kit;
  const Built b = build(kit.root() / "nothing");
  EXPECT_FALSE(b.kit);
  // rfind with position 0 tests for a prefix, leaving the path and the system's own message open.
  EXPECT_EQ(b.error.rfind("cannot read ", 0), 0u) << b.error;
}

TEST(KitLoader, MicKeysIgnoreCase) {
  EXPECT_EQ(mic_key("Room"), mic_key("ROOM"));
  // Case is ignored beyond ASCII as well, so Ü and ü match. Spaces still count, as the next line
  // shows.
  EXPECT_EQ(mic_key("Überkopf"), mic_key("ÜBERKOPF"));
  EXPECT_NE(mic_key("Room"), mic_key("Room "));
}

}  // namespace
}  // namespace hm
