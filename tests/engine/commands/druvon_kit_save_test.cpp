// druvon_kit_save on kits written by the test: refusals, sample conversion and copies, names,
// the new kit.json, the state afterwards and what a failed save leaves.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cmath>
#include <cstring>
#include <fstream>
#include <set>
#include <thread>

#include "engine/assets/audio_file.h"
#include "engine/commands/druvon.h"
#include "engine/dispatch/dispatcher.h"
#include "engine/dsp/druvon/druvon_state.h"
#include "engine/dsp/druvon/kit/kit_save.h"
#include "engine/dsp/druvon/kit/playable_kit.h"
#include "engine/dsp/druvon/kit_fixture.h"
#include "engine/dsp/druvon/kit_manifest.h"
#include "engine/dsp/druvon/library_sweep.h"
#include "engine/dsp/druvon/pack_install.h"
#include "support/fifo_reader.h"
#include "support/long_flac.h"
#include "support/run_in_processes.h"
#include "support/scoped_env.h"

namespace hm {
namespace {

namespace fs = std::filesystem;
using testing::write_file;

std::string bytes_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A FLAC file's rate and bits per sample from its STREAMINFO block.
std::pair<std::uint32_t, std::uint32_t> flac_rate_and_bits(const fs::path& file) {
  const std::string b = bytes_of(file);
  if (b.size() < 42 || b.compare(0, 4, "fLaC") != 0) return {0, 0};
  auto u = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(b[i])); };
  const std::uint32_t rate = u(18) << 12 | u(19) << 4 | u(20) >> 4;
  const std::uint32_t bits = ((u(20) & 1) << 4 | u(21) >> 4) + 1;
  return {rate, bits};
}

// 24-bit integers of a decoded file, per channel.
std::vector<std::vector<std::int32_t>> decoded_ints(const fs::path& file) {
  auto r = decode_audio_file(file);
  if (auto* e = std::get_if<std::string>(&r)) {
    ADD_FAILURE() << *e;
    return {};
  }
  std::vector<std::vector<std::int32_t>> out;
  for (const auto& ch : std::get<DecodedAudio>(r).channels) {
    out.emplace_back();
    for (float x : ch) out.back().push_back(static_cast<std::int32_t>(std::lround(double(x) * 8388608.0)));
  }
  return out;
}

// `silent` frames of quiet noise under the threshold, then a decaying tone.
AudioChannels hit(std::size_t silent, std::size_t frames, double rate, std::size_t channels = 1) {
  AudioChannels ch(channels, std::vector<float>(silent + frames));
  for (std::size_t c = 0; c < channels; ++c) {
    for (std::size_t i = 0; i < silent; ++i) ch[c][i] = (i % 2 ? 0.001f : -0.001f);
    for (std::size_t i = 0; i < frames; ++i) {
      const double t = double(i) / rate;
      ch[c][silent + i] = static_cast<float>(0.6 * std::exp(-8.0 * t) * std::sin(2 * M_PI * (180.0 + 40.0 * c) * t));
    }
  }
  return ch;
}

constexpr const char* kKit = R"({
  "name": "Boom Room", "category": "Acoustic", "tags": ["live"], "about": "A warm room.",
  "license": "CC0", "credit": "Someone", "source": "recorded", "level_db": -2,
  "mics": ["close", "room"],
  "mix": {"room": {"level_db": -4, "pan": 0.1}},
  "pads": [
    {"note": 36, "name": "Kick", "group": "kick", "choke": 3, "settings": {"gain": -1, "level_db": -2, "pan": 0.2},
     "layers": [{"vel": [1, 127], "rr": [{"files": {"close": "k.wav", "room": "shared.wav"}, "gain_db": -1.5}]}]},
    {"note": 38, "name": "Snare", "group": "snare",
     "layers": [{"vel": [1, 90], "rr": [{"files": {"room": "s1.flac"}}, {"files": {"room": "s2.wav"}}]},
                {"vel": [91, 127], "rr": [{"files": {"room": "shared.wav"}}]}]}
  ],
  "mixes": [{"name": "Natural", "bus": {"glue": 0.4}}]
})";

class DruvonKitSave : public ::testing::Test {
 protected:
  void SetUp() override {
    env.set("QUORVANE_KITS_DIR", lib.path().string());
    env.set("HOME", home.path().string());
    env.set("QUORVANE_PACKS_URL", "file://" + (lib / "server").string() + "/");
    kit = testing::write_kit(lib.path(), "boom-room", kKit);
    ASSERT_FALSE(write_wav_file(kit / "k.wav", hit(2000, 3000, 44100, 2), 44100, 24));
    ASSERT_FALSE(write_wav_file(kit / "shared.wav", hit(10, 2000, 44100), 44100, 24));
    ASSERT_FALSE(write_flac(kit / "s1.flac", hit(700, 1500, 48000), 48000));
    ASSERT_FALSE(write_wav_file(kit / "s2.wav", hit(900, 1500, 48000), 48000, 24));
    write_file(kit / "LICENSE.txt", "free to use");
    fs::create_directories(kit / "LICENSE");  // a folder of that name is no licence file
    ctx.device = "druvon";
    ctx.state = R"({"kit":")" + kit.string() + R"(","kit_id":"boom-room"})";
  }
  CommandResult run(const char* name, const std::string& args) { return run_command(name, Json::parse(args), ctx); }
  std::string error(const char* name, const std::string& args) {
    const std::optional<std::string> before = ctx.state;
    CommandResult r = run(name, args);
    EXPECT_EQ(ctx.state, before) << "a failure leaves the state text";
    return r.is_error() ? r.error_text() : "(no error) " + (r.is_value() ? r.json().dump() : std::string());
  }
  DruvonState state() const { return DruvonState::parse_or_default(ctx.state); }
  KitManifest saved(const std::string& id) const {
    ManifestRead read = read_kit_manifest(lib / "user" / id);
    EXPECT_TRUE(read.manifest) << read.error;
    return read.manifest.value_or(KitManifest{});
  }

  testing::ScopedEnv env;
  testing::TempFolder lib, home;
  fs::path kit;
  CommandContext ctx;
};

TEST_F(DruvonKitSave, RefusalsInTheirOrder) {
  EXPECT_EQ(error("druvon_kit_save", "{}"), "missing 'name'");
  EXPECT_EQ(error("druvon_kit_save", R"({"name":7})"), "missing 'name'");
  EXPECT_EQ(error("druvon_kit_save", R"({"name":"!!!"})"), "give the kit a name");
  EXPECT_EQ(error("druvon_kit_save", R"({"name":""})"), "give the kit a name");
  for (const char* state : {R"({"kit_id":"nowhere"})", "not json", ""}) {
    ctx.state = *state ? std::optional<std::string>(state) : std::nullopt;
    EXPECT_EQ(error("druvon_kit_save", R"({"name":"Mine"})"), "this Druvon has no kit to save") << state;
    EXPECT_EQ(error("druvon_kit_save", R"({"name":""})"), "this Druvon has no kit to save") << state;
  }
  EXPECT_FALSE(fs::exists(lib / "user"));
}

TEST_F(DruvonKitSave, SamplesBecomeFortyEightKilohertzFlacsOrAreCopied) {
  CommandResult r = run("druvon_kit_save", R"({"name":"  My Room  "})");
  ASSERT_TRUE(r.is_value()) << r.error_text();
  const fs::path out = lib / "user" / "my-room";
  EXPECT_EQ(r.json().dump(), R"({"id":"my-room","pads":2,"path":")" + out.string() + R"(","saved":"My Room"})");

  const KitManifest m = saved("my-room");
  const RrDef& kick = m.pads[0].layers[0].rr[0];
  EXPECT_EQ(kick.files.at("close"), "samples/36-kick-v1-a-close.flac");
  EXPECT_EQ(kick.files.at("room"), "samples/36-kick-v1-a-room.flac");
  EXPECT_EQ(kick.gain_db, -1.5f);
  const PadDef& snare = m.pads[1];
  EXPECT_EQ(snare.layers[0].rr[0].files.at("room"), "samples/38-snare-v1-a-room.flac");
  EXPECT_EQ(snare.layers[0].rr[1].files.at("room"), "samples/38-snare-v1-b-room.flac");
  // One source used twice is written once, under the name of its first use.
  EXPECT_EQ(snare.layers[1].rr[0].files.at("room"), "samples/36-kick-v1-a-room.flac");
  std::set<std::string> files;
  for (const auto& e : fs::directory_iterator(out / "samples")) files.insert(e.path().filename().string());
  EXPECT_EQ(files, (std::set<std::string>{"36-kick-v1-a-close.flac", "36-kick-v1-a-room.flac",
                                          "38-snare-v1-a-room.flac", "38-snare-v1-b-room.flac"}));

  // 44.1 kHz WAVs: resampled, trimmed to 48 samples before the first above 0.003, exact 24 bits.
  for (const auto& [source, name] : {std::pair{"k.wav", "36-kick-v1-a-close.flac"}, {"shared.wav", "36-kick-v1-a-room.flac"}}) {
    const fs::path file = out / "samples" / name;
    EXPECT_EQ(flac_rate_and_bits(file), (std::pair<std::uint32_t, std::uint32_t>{48000, 24})) << name;
    DecodedAudio src = std::get<DecodedAudio>(decode_audio_file(kit / source));
    const AudioChannels want = trim_leading_silence(resample_channels(src.channels, 44100, 48000));
    const auto got = decoded_ints(file);
    ASSERT_EQ(got.size(), want.size()) << name;
    for (std::size_t c = 0; c < want.size(); ++c) {
      ASSERT_EQ(got[c].size(), want[c].size()) << name;
      for (std::size_t i = 0; i < want[c].size(); ++i)
        ASSERT_EQ(got[c][i], static_cast<std::int32_t>(std::trunc(std::clamp(double(want[c][i]), -1.0, 1.0) * 8388608.0)))
            << name << " " << c << " " << i;
    }
  }
  // The kick starts 2000 silent frames in: its first loud sample is now the 49th.
  const auto kick_close = decoded_ints(out / "samples/36-kick-v1-a-close.flac");
  std::size_t first = 0;
  while (std::abs(kick_close[0][first]) <= 25166 && std::abs(kick_close[1][first]) <= 25166) ++first;
  EXPECT_EQ(first, 48u);
  // A source louder within its first 48 samples keeps its start.
  EXPECT_EQ(decoded_ints(out / "samples/36-kick-v1-a-room.flac")[0].size(), std::size_t(std::lround(2010 * 48000.0 / 44100)));

  // A 48 kHz FLAC is copied byte for byte, silence included; a 48 kHz WAV is converted and trimmed.
  EXPECT_EQ(bytes_of(out / "samples/38-snare-v1-a-room.flac"), bytes_of(kit / "s1.flac"));
  EXPECT_EQ(decoded_ints(out / "samples/38-snare-v1-b-room.flac")[0].size(), std::size_t(2400 - (901 - 48)))
      << "the first loud sample is the tone's second";
}

TEST_F(DruvonKitSave, ManifestCarriesTheSourceAndWhatTheUserHeard) {
  ASSERT_FALSE(write_wav_file(home / "rim.wav", hit(0, 300, 48000), 48000, 16));
  ASSERT_TRUE(run("druvon_pad_set", R"({"pad":36,"set":{"level_db":-6}})").is_value());
  ASSERT_TRUE(run("druvon_pad_set", R"({"pad":38,"set":{"tune_st":2}})").is_value());
  ASSERT_TRUE(run("druvon_mic_set", R"({"mic":"room","mute":true})").is_value());
  ASSERT_TRUE(run("druvon_sample_assign", R"({"pad":40,"file":")" + (home / "rim.wav").string() + R"(","name":"Rim"})").is_value());
  const DruvonState before = state();

  CommandResult r = run("druvon_kit_save", R"({"name":"Lo-fi Room","category":5})");
  ASSERT_TRUE(r.is_value()) << r.error_text();
  EXPECT_EQ(r.json()["pads"], 3) << "pads that user samples added count";
  const KitManifest m = saved("lo-fi-room");
  EXPECT_EQ(m.format, 1u);
  EXPECT_EQ(m.id, "lo-fi-room");
  EXPECT_EQ(m.category, "Acoustic") << "a category that is no text keeps the source's";
  EXPECT_EQ(m.about, "Made from Boom Room. A warm room.");
  EXPECT_EQ(m.tags, std::vector<std::string>{"live"});
  EXPECT_EQ(m.license, "CC0");
  EXPECT_EQ(m.credit, "Someone");
  EXPECT_EQ(m.source, "recorded");
  EXPECT_EQ(m.level_db, -2.0f);
  EXPECT_EQ(m.mics, (std::vector<std::string>{"close", "room"}));
  ASSERT_EQ(m.mixes.size(), 1u);
  EXPECT_EQ(m.mixes[0].name, "Natural");
  // The source's settings stay; the user's are laid over them, replacing any alias of theirs.
  EXPECT_EQ(m.pads[0].settings, (ParamValues{{"level_db", -6.0}, {"pan", 0.2}}));
  EXPECT_EQ(m.pads[0].choke, 3);
  EXPECT_EQ(m.pads[1].settings, (ParamValues{{"tune_st", 2.0}}));
  EXPECT_EQ(m.pads[2].name, "Rim");
  EXPECT_EQ(m.pads[2].layers[0].rr[0].files.at("close"), "samples/40-rim-v1-a-close.flac");
  EXPECT_EQ(m.mix.at("room"), (ParamValues{{"level_db", -4.0}, {"mute", 1.0}, {"pan", 0.1}}));
  EXPECT_EQ(bytes_of(lib / "user/lo-fi-room/LICENSE.txt"), "free to use");
  EXPECT_FALSE(fs::exists(lib / "user/lo-fi-room/LICENSE"));

  // The state now plays the saved kit: its samples are part of it, its shaping unchanged.
  const DruvonState after = state();
  EXPECT_EQ(after.kit, (lib / "user/lo-fi-room").string());
  EXPECT_EQ(after.kit_id, "lo-fi-room");
  EXPECT_TRUE(after.samples.empty());
  EXPECT_EQ(after.pads, before.pads);
  EXPECT_EQ(after.mics, before.mics);

  // Saved again from itself with a category and no about of its own to quote.
  ASSERT_TRUE(run("druvon_kit_save", R"({"name":"Lo-fi Room","category":"Lo-fi"})").is_value());
  const KitManifest again = saved("lo-fi-room");
  EXPECT_EQ(again.category, "Lo-fi");
  EXPECT_EQ(again.about, "Made from Lo-fi Room. Made from Boom Room. A warm room.");
  EXPECT_EQ(again.pads.size(), 3u);
  EXPECT_TRUE(fs::exists(lib / "user/lo-fi-room/samples/40-rim-v1-a-close.flac"));
  EXPECT_FALSE(fs::exists(lib / "user/.saving-lo-fi-room"));
  EXPECT_FALSE(fs::exists(lib / "user/.replaced-lo-fi-room"));

  write_file(kit / "kit.json", R"({"name":"Plain","pads":[{"note":36,"layers":[{"vel":[1,127],"rr":[{"files":{"main":"k.wav"}}]}]}]})");
  ctx.state = R"({"kit":")" + kit.string() + R"("})";
  ASSERT_TRUE(run("druvon_kit_save", R"({"name":"Plain Copy"})").is_value());
  EXPECT_EQ(saved("plain-copy").about, "Made from Plain");
}

TEST_F(DruvonKitSave, NamesNeverRepeatWithinOneSave) {
  // 27 round robins of one layer, and two mics whose names slug alike.
  std::string rrs;
  for (int i = 0; i < 27; ++i) {
    ASSERT_FALSE(write_wav_file(kit / ("r" + std::to_string(i) + ".wav"), hit(0, 100 + i, 48000), 48000, 16));
    rrs += (i ? "," : "") + std::string(R"({"files":{"Room":"r)") + std::to_string(i) + R"(.wav"}})";
  }
  write_file(kit / "kit.json", R"({"name":"Many","mics":["Room","room!"],"pads":[)"
                                   R"({"note":38,"name":"Snare","layers":[{"vel":[1,127],"rr":[)" + rrs + R"(]}]},)"
                                   R"({"note":40,"name":"Rim","layers":[{"vel":[1,127],"rr":[{"files":{"Room":"s2.wav","room!":"k.wav"}}]}]}]})");
  ASSERT_TRUE(run("druvon_kit_save", R"({"name":"Many"})").is_value());
  const KitManifest m = saved("many");
  const auto& layer = m.pads[0].layers[0].rr;
  ASSERT_EQ(layer.size(), 27u);
  EXPECT_EQ(layer[2].files.at("Room"), "samples/38-snare-v1-c-room.flac");
  EXPECT_EQ(layer[25].files.at("Room"), "samples/38-snare-v1-z-room.flac");
  EXPECT_EQ(layer[26].files.at("Room"), "samples/38-snare-v1-a-room-2.flac");
  EXPECT_EQ(m.pads[1].layers[0].rr[0].files.at("Room"), "samples/40-rim-v1-a-room.flac");
  EXPECT_EQ(m.pads[1].layers[0].rr[0].files.at("room!"), "samples/40-rim-v1-a-room-2.flac");
  EXPECT_EQ(decoded_ints(lib / "user/many/samples/38-snare-v1-a-room-2.flac")[0].size(), 126u);
  EXPECT_EQ(decoded_ints(lib / "user/many/samples/38-snare-v1-a-room.flac")[0].size(), 100u);
}

// A kit.json may name files the loader refuses (outside the kit folder, or a text with a NUL):
// the save copies none of them and keeps them as written, so the saved kit refuses them too.
// The user's own files play from anywhere and are copied.
TEST_F(DruvonKitSave, OnlyWhatTheLoaderPlaysIsCopied) {
  ASSERT_FALSE(write_wav_file(lib / "secret.wav", hit(0, 700, 48000), 48000, 16));
  ASSERT_FALSE(write_wav_file(home / "rim.wav", hit(0, 300, 48000), 48000, 16));
  const std::string absolute = (lib / "secret.wav").string();
  write_file(kit / "kit.json", R"({"name":"Leaky","mics":["close","room"],"pads":[)"
                                   R"({"note":36,"name":"Kick","layers":[{"vel":[1,127],"rr":[{"files":{"close":"../secret.wav","room":"k.wav"}}]}]},)"
                                   R"({"note":38,"name":"Snare","layers":[{"vel":[1,127],"rr":[{"files":{"room":")" + absolute + R"("}}]}]},)"
                                   R"({"note":39,"name":"Clap","layers":[{"vel":[1,127],"rr":[{"files":{"room":"k.wav\u0000/../../secret.wav"}}]}]}]})");
  ASSERT_TRUE(run("druvon_sample_assign", R"({"pad":40,"file":")" + (home / "rim.wav").string() + R"(","name":"Rim"})").is_value());

  CommandResult r = run("druvon_kit_save", R"({"name":"Leaky Copy"})");
  ASSERT_TRUE(r.is_value()) << r.error_text();
  const std::string nul_text("k.wav\0/../../secret.wav", 23);
  EXPECT_EQ(r.json()["warnings"], (Json{"../secret.wav: the sample path is not inside the kit folder",
                                        absolute + ": the sample path is not inside the kit folder",
                                        nul_text + ": the sample path names no file"}));
  const KitManifest m = saved("leaky-copy");
  ASSERT_EQ(m.pads.size(), 4u);
  EXPECT_EQ(m.pads[0].layers[0].rr[0].files, (std::map<std::string, std::string, std::less<>>{
                                                 {"close", "../secret.wav"}, {"room", "samples/36-kick-v1-a-room.flac"}}));
  EXPECT_EQ(m.pads[1].layers[0].rr[0].files.at("room"), absolute);
  EXPECT_EQ(m.pads[2].layers[0].rr[0].files.at("room"), nul_text);
  EXPECT_EQ(m.pads[3].layers[0].rr[0].files.at("close"), "samples/40-rim-v1-a-close.flac");
  std::set<std::string> files;
  for (const auto& e : fs::directory_iterator(lib / "user/leaky-copy/samples")) files.insert(e.path().filename().string());
  EXPECT_EQ(files, (std::set<std::string>{"36-kick-v1-a-room.flac", "40-rim-v1-a-close.flac"}));
}

// A FIFO named as a sample fails the save with the decoder's text instead of blocking it.
TEST_F(DruvonKitSave, AFifoSampleFailsTheSaveAtOnce) {
  fs::remove(kit / "s2.wav");
  ASSERT_TRUE(testing::make_fifo(kit / "s2.wav"));
  const std::string e = testing::read_beside_fifo(kit / "s2.wav", [&] { return error("druvon_kit_save", R"({"name":"Piped"})"); });
  EXPECT_EQ(e, "s2.wav: cannot open " + (kit / "s2.wav").string() + ": not a regular file");
}

// A sample at a rate that cannot be played fails the save with the reason (at 1 Hz, 2,000 frames
// would have been written as 96 M frames of FLAC), and no kit is saved.
TEST_F(DruvonKitSave, ASampleAtARateThatCannotBePlayedFailsTheSave) {
  ASSERT_FALSE(write_wav_file(kit / "s2.wav", hit(0, 2000, 1), 1, 16));
  EXPECT_EQ(error("druvon_kit_save", R"({"name":"Slow"})"),
            "s2.wav has a sample rate of 1 Hz; 8000 to 768000 Hz can be played");
  EXPECT_FALSE(fs::exists(lib / "user/slow"));
}

// The entries of the user folder: saved kits and any work folder left behind.
std::set<std::string> user_folder(const fs::path& lib) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(lib / "user")) names.insert(e.path().filename().string());
  return names;
}

// A sample within the longest length at its own rate but past it once saved at 48 kHz (six hours
// at 8 kHz) fails the save with the reason rather than being saved in part: refused by the length
// its header states, or, when it states none or too little, by count; no kit is left.
TEST_F(DruvonKitSave, ASampleLongerThanTheLimitOnceSavedFailsTheSave) {
  const fs::path six = home / "six.flac";
  ASSERT_TRUE(testing::make_long_flac(six, 6 * 3600, 8000)) << "ffmpeg is needed (scripts/setup.sh installs it)";
  EXPECT_LT(fs::file_size(six), 100'000u);
  const std::optional<std::uint64_t> stated[] = {std::nullopt, 0, 8000};
  for (const auto& frames : stated) {
    SCOPED_TRACE(frames ? std::to_string(*frames) : "true length");
    fs::remove(kit / "s2.wav");
    if (frames)
      ASSERT_TRUE(testing::copy_flac_stating(six, kit / "s2.wav", *frames));
    else
      fs::copy_file(six, kit / "s2.wav");
    EXPECT_EQ(error("druvon_kit_save", R"({"name":"Long"})"),
              "s2.wav is longer than 172800000 frames at 48000 Hz, the most that can be played");
    EXPECT_TRUE(user_folder(lib.path()).empty()) << "no kit and no work folder";
  }
}

TEST_F(DruvonKitSave, AFailedSaveNamesItsFileAndLeavesNoWorkFolder) {
  ASSERT_TRUE(run("druvon_kit_save", R"({"name":"Keep"})").is_value());
  const std::string old_json = bytes_of(lib / "user/keep/kit.json");
  write_file(kit / "s2.wav", "not audio at all");
  ctx.state = R"({"kit":")" + kit.string() + R"("})";
  const std::string e = error("druvon_kit_save", R"({"name":"Keep"})");
  auto decoded = decode_audio_file(kit / "s2.wav");
  ASSERT_TRUE(std::holds_alternative<std::string>(decoded));
  EXPECT_EQ(e, "s2.wav: " + std::get<std::string>(decoded)) << "the file as the kit names it, the decoder's own text";
  EXPECT_EQ(user_folder(lib.path()), std::set<std::string>{"keep"}) << "no work folder stays";
  EXPECT_EQ(bytes_of(lib / "user/keep/kit.json"), old_json) << "the earlier kit is untouched";

  // A work folder an older build left under the bare name never reaches the kit.
  write_file(lib / "user/.saving-keep/stale.txt", "left over");
  ASSERT_FALSE(write_wav_file(kit / "s2.wav", hit(0, 500, 48000), 48000, 16));
  ASSERT_TRUE(run("druvon_kit_save", R"({"name":"Keep"})").is_value());
  EXPECT_FALSE(fs::exists(lib / "user/keep/stale.txt"));
  EXPECT_EQ(user_folder(lib.path()), (std::set<std::string>{".saving-keep", "keep"}));
}

TEST_F(DruvonKitSave, ANameThatGivesAnotherKitsFolderIsRefused) {
  ASSERT_TRUE(run("druvon_kit_save", R"({"name":"My Kit"})").is_value());
  const std::string first = bytes_of(lib / "user/my-kit/kit.json");
  const std::string from_source = ctx.state.value_or("");
  write_file(lib / "user/notes/readme.txt", "my own notes");
  write_file(lib / "user/broken/kit.json", "{");
  struct Case {
    const char* name;
    std::string refusal;
  };
  const Case cases[] = {
      {"my kit!", "'my kit!' would replace the kit 'My Kit' (same folder name); choose another name"},
      {"Notes", "'Notes' would replace the folder " + (lib / "user/notes").string() + " (same folder name); choose another name"},
      {" Broken ", "'Broken' would replace the folder " + (lib / "user/broken").string() + " (same folder name); choose another name"},
  };
  for (const Case& c : cases) {
    ctx.state = R"({"kit":")" + kit.string() + R"(","kit_id":"boom-room"})";
    EXPECT_EQ(error("druvon_kit_save", R"({"name":")" + std::string(c.name) + R"("})"), c.refusal);
  }
  EXPECT_EQ(bytes_of(lib / "user/my-kit/kit.json"), first) << "the first kit is intact";
  EXPECT_EQ(bytes_of(lib / "user/notes/readme.txt"), "my own notes");
  EXPECT_EQ(bytes_of(lib / "user/broken/kit.json"), "{");
  EXPECT_EQ(user_folder(lib.path()), (std::set<std::string>{"broken", "my-kit", "notes"})) << "nothing was written";

  // The kit's own name, in any letter case, saves over it; so does the kit saved from itself.
  ctx.state = R"({"kit":")" + kit.string() + R"(","kit_id":"boom-room"})";
  ASSERT_TRUE(run("druvon_kit_save", R"({"name":"MY KIT"})").is_value());
  EXPECT_EQ(saved("my-kit").name, "MY KIT");
  ctx.state = from_source;
  ASSERT_TRUE(run("druvon_kit_save", R"({"name":"My Kit"})").is_value());
  EXPECT_EQ(saved("my-kit").name, "My Kit");
}

// A save or install stopped between its two moves left a kit aside with nothing at its place: the
// next save into that folder puts it back first, so it is judged as the kit it is and kept.
TEST_F(DruvonKitSave, AKitLeftAsideIsPutBackBeforeASaveOfItsFolder) {
  ASSERT_TRUE(run("druvon_kit_save", R"({"name":"My Kit"})").is_value());
  const std::string mine = bytes_of(lib / "user/my-kit/kit.json");
  for (const std::string& aside : {std::string(".replaced-my-kit"), work_folder_name(kReplacedFolder, "my-kit")}) {
    fs::rename(lib / "user/my-kit", lib / "user" / aside);
    ctx.state = R"({"kit":")" + kit.string() + R"(","kit_id":"boom-room"})";
    EXPECT_EQ(error("druvon_kit_save", R"({"name":"my kit!"})"),
              "'my kit!' would replace the kit 'My Kit' (same folder name); choose another name")
        << aside;
    EXPECT_EQ(bytes_of(lib / "user/my-kit/kit.json"), mine) << aside;
    EXPECT_EQ(user_folder(lib.path()), std::set<std::string>{"my-kit"}) << aside;
  }
}

// Without flock (as on some network file systems) saves take turns on the folder's lock file;
// where no lock can be had at all the save is refused before anything is written.
TEST_F(DruvonKitSave, ASaveThatCannotLockTheLibrarySaysSo) {
  fs::create_directories(lib / "user");
  {
    const testing::FailingLocks no_flock(ENOLCK, /*every_lock=*/false);
    ASSERT_TRUE(run("druvon_kit_save", R"({"name":"Net Kit"})").is_value());
    EXPECT_TRUE(fs::is_regular_file(lib / "user" / kRootLockFile));
  }
  const testing::FailingLocks no_locks(ENOLCK, /*every_lock=*/true);
  ctx.state = R"({"kit":")" + kit.string() + R"(","kit_id":"boom-room"})";
  EXPECT_EQ(error("druvon_kit_save", R"({"name":"Other Kit"})"),
            "cannot lock " + (lib / "user").string() + " to move a kit: " + std::strerror(ENOLCK));
  EXPECT_EQ(user_folder(lib.path()), (std::set<std::string>{kRootLockFile, "net-kit"}));
}

// Whether a saved kit is whole: its kit.json reads, every sample it names is there and decodes,
// and no other file is in it but the licence its sources brought.
void expect_whole(const fs::path& folder) {
  ManifestRead read = read_kit_manifest(folder);
  ASSERT_TRUE(read.manifest) << read.error;
  std::set<std::string> named{"kit.json"};
  if (read.manifest->about.find("Made from Boom Room") != std::string::npos) named.insert("LICENSE.txt");
  for (const PadDef& pad : read.manifest->pads)
    for (const LayerDef& layer : pad.layers)
      for (const RrDef& rr : layer.rr)
        for (const auto& [mic, file] : rr.files) {
          named.insert(file);
          EXPECT_TRUE(std::holds_alternative<DecodedAudio>(decode_audio_file(folder / file))) << file;
        }
  std::set<std::string> there;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (!e.is_directory()) there.insert(e.path().lexically_relative(folder).string());
  EXPECT_EQ(there, named);
}

// A sample the system will not let the save write (here a file-size limit, as a full disk would)
// fails the save with the file and the system's text, and the kit saved before stays whole.
TEST_F(DruvonKitSave, ARefusedWriteIsNamedAndLeavesTheEarlierKit) {
  ASSERT_TRUE(run("druvon_kit_save", R"({"name":"Keep"})").is_value());
  const std::string old_json = bytes_of(lib / "user/keep/kit.json");
  ctx.state = R"({"kit":")" + kit.string() + R"("})";
  std::string e;
  {
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit small = before;
    small.rlim_cur = 4096;  // below the first converted sample's size
    const auto ignored = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    e = error("druvon_kit_save", R"({"name":"Keep"})");
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, ignored);
  }
  const std::string work = "k.wav: cannot write " + (lib / "user/.saving-keep.").string();
  EXPECT_EQ(e.substr(0, work.size()), work) << e;
  EXPECT_TRUE(e.ends_with("/samples/36-kick-v1-a-close.flac: File too large")) << e;
  EXPECT_EQ(bytes_of(lib / "user/keep/kit.json"), old_json);
  EXPECT_EQ(user_folder(lib.path()), std::set<std::string>{"keep"});
  expect_whole(lib / "user/keep");
}

// The kit being edited is replaced under any name that gives its folder, whichever path the state
// reaches it by, and still loads whole; another kit's folder stays refused.
TEST_F(DruvonKitSave, TheKitBeingEditedIsReplacedUnderAnyNameOfItsFolder) {
  const std::string from_boom_room = ctx.state.value_or("");
  ASSERT_TRUE(run("druvon_kit_save", R"({"name":"My Kit"})").is_value());
  ASSERT_EQ(state().kit, (lib / "user/my-kit").string());
  CommandResult r = run("druvon_kit_save", R"({"name":"My-Kit"})");
  ASSERT_TRUE(r.is_value()) << r.error_text();
  EXPECT_EQ(saved("my-kit").name, "My-Kit");
  fs::create_directory_symlink(lib / "user/my-kit", home / "linked");
  ctx.state = R"({"kit":")" + (home / "linked").string() + R"("})";
  ASSERT_TRUE(run("druvon_kit_save", R"({"name":"my kit."})").is_value());
  EXPECT_EQ(saved("my-kit").name, "my kit.");
  expect_whole(lib / "user/my-kit");
  EXPECT_EQ(user_folder(lib.path()), std::set<std::string>{"my-kit"});
  std::atomic<float> progress{0};
  const PlayableKit played = build_playable_kit(1, lib / "user/my-kit", saved("my-kit"), 48000, {}, {}, progress);
  EXPECT_TRUE(played.warnings.empty()) << played.warnings[0];
  EXPECT_EQ(played.pads.size(), 2u);

  ctx.state = from_boom_room;
  EXPECT_EQ(error("druvon_kit_save", R"({"name":"MY-KIT!"})"),
            "'MY-KIT!' would replace the kit 'my kit.' (same folder name); choose another name");
  EXPECT_EQ(saved("my-kit").name, "my kit.");
}

// Two hosts (child processes) or two instances in one host (threads) saving one name at once:
// every save succeeds and the kit in place is one save's whole, from either of two sources.
TEST_F(DruvonKitSave, SavesOfOneNameAtOnceEachMoveInWhole) {
  const fs::path other = testing::write_kit(lib.path(), "other", R"({"name":"Other","mics":["main"],"pads":[
    {"note":42,"name":"Hat","layers":[{"vel":[1,127],"rr":[{"files":{"main":"h1.wav"}},{"files":{"main":"h2.wav"}}]}]}]})");
  ASSERT_FALSE(write_wav_file(other / "h1.wav", hit(300, 900, 44100), 44100, 16));
  ASSERT_FALSE(write_wav_file(other / "h2.wav", hit(100, 700, 44100), 44100, 16));
  const DruvonState sources[2] = {state(), DruvonState::parse_or_default(R"({"kit":")" + other.string() + R"("})")};
  const auto one_save = [&](int i) {
    auto r = save_kit(lib.path(), sources[i % 2], "same", std::nullopt);
    return std::holds_alternative<SavedKit>(r) ? std::string("saved") : std::get<std::string>(r);
  };
  constexpr int kSaves = 4;
  for (const bool processes : {true, false}) {
    for (int round = 0; round < 5; ++round) {
      std::vector<std::string> outcomes(kSaves);
      if (processes) {
        const auto answers = testing::run_in_processes(kSaves, [&](int i) { return one_save(i + round); });
        for (int i = 0; i < kSaves; ++i) outcomes[i] = answers[i].value_or("(the child failed)");
      } else {
        std::vector<std::thread> threads;
        for (int i = 0; i < kSaves; ++i) threads.emplace_back([&, i] { outcomes[i] = one_save(i + round); });
        for (std::thread& t : threads) t.join();
      }
      for (const std::string& o : outcomes) EXPECT_EQ(o, "saved") << (processes ? "processes" : "threads") << " round " << round;
      expect_whole(lib / "user/same");
      EXPECT_EQ(user_folder(lib.path()), std::set<std::string>{"same"}) << "no work folder or file of a save stays";
    }
  }
}

// The names of a root's folders that are not kits of their own.
std::set<std::string> dot_names(const fs::path& root) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(root))
    if (e.path().filename().string().starts_with('.')) names.insert(e.path().filename().string());
  return names;
}

TEST(KitMove, TheOldKitComesBackWhenTheNewOneCannotMoveIn) {
  testing::TempFolder root;
  write_file(root / "kit/kit.json", "old");
  EXPECT_EQ(move_kit_into_place(root / "missing", root / "kit").rfind("cannot move the kit into place: ", 0), 0u);
  EXPECT_EQ(bytes_of(root / "kit/kit.json"), "old");
  EXPECT_TRUE(dot_names(root.path()).empty()) << "nothing left aside";
  // A refusal of what is at the target, judged as the move runs, leaves both folders.
  write_file(root / "new/kit.json", "new");
  EXPECT_EQ(move_kit_into_place(root / "new", root / "kit", [&](const fs::path& there) { return there == root / "kit" ? "taken" : ""; }),
            "taken");
  EXPECT_EQ(bytes_of(root / "kit/kit.json"), "old");
  EXPECT_EQ(bytes_of(root / "new/kit.json"), "new");
  EXPECT_EQ(move_kit_into_place(root / "new", root / "kit", [](const fs::path&) { return ""; }), "");
  EXPECT_EQ(bytes_of(root / "kit/kit.json"), "new");
  EXPECT_TRUE(dot_names(root.path()).empty()) << "nothing left aside";
}

// Moves into one root take turns, whichever path (a link to the root too) they reach it by.
TEST(KitMove, AMoveWaitsForTheRootsHolder) {
  testing::TempFolder root;
  fs::create_directory_symlink(root.path(), root / "link");
  write_file(root / "new/kit.json", "new");
  std::atomic<bool> moved{false};
  std::thread mover;
  {
    const RootClaim holder(root.path());
    mover = std::thread([&] {
      EXPECT_EQ(move_kit_into_place(root / "link/new", root / "link/kit"), "");
      moved = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(moved) << "moved while the root was held";
  }
  mover.join();
  EXPECT_EQ(bytes_of(root / "kit/kit.json"), "new");
}

TEST(KitSaveParts, TrimAndNames) {
  AudioChannels quiet{std::vector<float>(100, 0.003f), std::vector<float>(100, -0.003f)};
  EXPECT_EQ(trim_leading_silence(quiet), quiet) << "nothing above 0.003: kept whole";
  AudioChannels late{std::vector<float>(100, 0.0f), std::vector<float>(100, 0.0f)};
  late[1][70] = -0.0031f;
  late[0][90] = 0.5f;
  const AudioChannels t = trim_leading_silence(late);
  ASSERT_EQ(t[0].size(), 78u) << "the earliest over all channels, less 48";
  EXPECT_EQ(t[1][48], -0.0031f);
  AudioChannels early{std::vector<float>(100, 0.0f)};
  early[0][48] = 1.0f;
  EXPECT_EQ(trim_leading_silence(early), early);
  EXPECT_EQ(saved_sample_name(36, "Kick In", 1, 1, "OH L"), "samples/36-kick-in-v1-b-oh-l.flac");
  EXPECT_EQ(saved_sample_name(38, "Snare", 2, 28, "Room"), "samples/38-snare-v2-c-room.flac");
}

}  // namespace
}  // namespace hm
