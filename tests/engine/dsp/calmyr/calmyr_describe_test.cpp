// The Calmyr patch description: the default sound in words, and the texts that depend on values.
#include <gtest/gtest.h>

#include "engine/dsp/calmyr/calmyr_describe.h"
#include "engine/dsp/calmyr/rows.h"

namespace hm {
namespace {

// Pins the whole description, so any change in wording, rounding or defaults shows up here. Only
// lfo1 is listed because only lfo1 drives a modulation, whereas osc3 is listed even at level 0.
// Sections with nothing to say, such as mixer and output, stay as empty arrays, and changed is
// empty because every value is at its default.
TEST(CalmyrDescribe, TheDefaultSoundInWords) {
  const Json expected = {
      {"age", 0.2},
      {"amp_env", "A 1 ms D 300 ms S 1.00 R 110 ms, velocity 0.30"},
      {"changed", Json::object()},
      {"filter", "ladder 24 dB, cutoff 1.20 kHz, resonance 0.15, drive 0.15, keytrack third, envelope +0.40"},
      {"filter_env", "A 1 ms D 320 ms S 0.25 R 220 ms, velocity 0.30"},
      {"glide", "off"},
      {"instrument", "Calmyr"},
      {"level_db", -6},
      {"lfos", {"lfo1 triangle 5.50 Hz"}},
      {"mixer", Json::array()},
      {"mods", {"lfo1 -> pitch +0.48 st x mod wheel"}},
      {"oscillators", {"osc1 saw 8', level 0.80", "osc2 saw 8' +6 ct, level 0.80", "osc3 triangle 8' -5 ct, level 0.00"}},
      {"output", Json::array()},
      {"preset", nullptr},
      {"voicing", "mono, last note priority, envelopes retrigger"},
  };
  EXPECT_EQ(describe_calmyr_patch(default_param_map(calmyr_info.params), std::nullopt), expected);
  // Absent names read as their defaults.
  EXPECT_EQ(describe_calmyr_patch({}, std::nullopt), expected);
  // Checks only that a given preset name is passed through; without one the entry is null, as
  // above.
  EXPECT_EQ(describe_calmyr_patch({{"cutoff", 1200.0000000001}}, "X")["preset"], "X");
}

TEST(CalmyrDescribe, TextsFollowTheValues) {
  struct Case {
    ParamMap params;
    const char* key;
    Json index;  // into an array, or null for a string
    const char* text;
  };
  // The unit is chosen before rounding, so 999.6 ms prints as 1000 ms and not as 1.00 s. An
  // out-of-range slope prints a question mark. The shape is named for the square but not for the
  // saw. A modulation amount of 0.5 on cutoff reads as 2.50 octaves, and a route with amount 0 is
  // dropped, which moves mod2 to index 0. A synced LFO or delay shows a note value in place of its
  // rate or time. In the sequencer text, ! marks an accent, r a rest and / a glide.
  const Case cases[] = {
      {{{"cutoff", 999}}, "filter", nullptr, "ladder 24 dB, cutoff 999 Hz, resonance 0.15, drive 0.15, keytrack third, envelope +0.40"},
      {{{"cutoff", 12500}, {"resonance", 0.89}, {"bass_comp", 1}, {"env_amount", -0.5}}, "filter", nullptr,
       "ladder 24 dB, cutoff 12.50 kHz, resonance 0.89 (self-oscillating), drive 0.15, keytrack third, envelope -0.50, bass kept"},
      {{{"cutoff", 1000}, {"resonance", 0.88}, {"slope", 9}}, "filter", nullptr,
       "ladder ? dB, cutoff 1.00 kHz, resonance 0.88, drive 0.15, keytrack third, envelope +0.40"},
      {{{"fenv_release_ms", 1500}, {"fenv_loop", 1}}, "filter_env", nullptr, "A 1 ms D 320 ms S 0.25 R 1.50 s, looping, velocity 0.30"},
      {{{"aenv_release_ms", 999.6}, {"aenv_velocity", 0}}, "amp_env", nullptr, "A 1 ms D 300 ms S 1.00 R 1000 ms"},
      {{{"osc1_shape", 0.3}, {"osc1_semi", 7}}, "oscillators", 0, "osc1 saw 8' +7 st, level 0.80"},
      {{{"osc1_shape", 0.3}, {"osc1_wave", 3}, {"osc1_semi", -12}}, "oscillators", 0, "osc1 square 8' shape 0.30 -12 st, level 0.80"},
      {{{"osc2_fine", -3.4}, {"osc2_sync", 1}, {"osc2_octave", 1}}, "oscillators", 1, "osc2 saw 16' -3 ct, hard-synced to osc1, level 0.80"},
      {{{"osc3_lfo", 1}, {"osc3_keytrack", 0}, {"osc3_fine", 0}}, "oscillators", 2, "osc3 triangle 8', low range (modulator), keyboard off, level 0.00"},
      {{{"mod1_amount", 0}, {"mod2_src", 2}, {"mod2_dst", 3}, {"mod2_amount", 0.5}, {"lfo2_sync", 9}}, "mods", 0, "lfo2 -> cutoff +2.50 oct"},
      {{{"mod1_amount", 0}, {"mod2_src", 2}, {"mod2_dst", 3}, {"mod2_amount", 0.5}, {"lfo2_sync", 9}, {"lfo2_retrig", 1}}, "lfos", 0, "lfo2 triangle 1/8, restarts per note"},
      {{{"mod1_src", 5}, {"mod1_dst", 7}, {"mod1_amount", -0.25}, {"mod1_wheel", 0}}, "mods", 0, "amp_env -> amp -0.25"},
      {{{"mix_sub", 0.5}, {"mix_noise", 0.2}, {"feedback", 0.1}}, "mixer", 0, "sub -1 oct square 0.50"},
      {{{"mix_sub", 0.5}, {"mix_noise", 0.2}, {"feedback", 0.1}}, "mixer", 1, "white noise 0.20"},
      {{{"mix_sub", 0.5}, {"mix_noise", 0.2}, {"feedback", 0.1}}, "mixer", 2, "feedback (overdrive loop) 0.10"},
      {{{"delay_on", 1}, {"delay_sync", 8}}, "output", 0, "tape delay 1/8d feedback 0.35 mix 0.22"},
      {{{"delay_on", 1}, {"delay_sync", 0}}, "output", 0, "tape delay 350 ms feedback 0.35 mix 0.22"},
      {{{"out_drive", 0.3}, {"spring_on", 1}}, "output", 1, "spring decay 0.50 mix 0.20"},
      {{{"voicing", 1}, {"priority", 2}}, "voicing", nullptr, "duo (two notes: low on osc1/osc3/sub, high on osc2)"},
      {{{"priority", 1}, {"env_trigger", 1}}, "voicing", nullptr, "mono, low note priority, envelopes legato"},
      {{{"glide_ms", 1500}, {"glide_mode", 1}}, "glide", nullptr, "1.50 s exponential, legato"},
      {{{"arp_on", 1}, {"arp_octaves", 2}, {"arp_rate", 4}, {"arp_swing", 0.17}, {"arp_latch", 1}}, "arp", nullptr,
       "up 2 oct, 1/16 gate 0.50 swing 0.17, latched"},
      {{{"seq_on", 1}, {"seq_length", 4}, {"seq_s1_note", 0}, {"seq_s2_note", 12}, {"seq_s2_accent", 1},
        {"seq_s3_on", 0}, {"seq_s4_note", 7}, {"seq_s4_glide", 1}},
       "seq", nullptr, "4 steps of 1/16, gate 0.50: 0 12! r 7/"},
  };
  for (const auto& c : cases) {
    const Json d = describe_calmyr_patch(c.params, std::nullopt);
    // A null index means the section is one string; otherwise it picks an entry of an array. With
    // at, a missing section or entry throws and fails the test.
    const Json& got = c.index.is_null() ? d.at(c.key) : d.at(c.key).at(c.index.get<std::size_t>());
    EXPECT_EQ(got, c.text) << c.key;
  }
}

TEST(CalmyrDescribe, OptionalSectionsAndChanges) {
  // One real change, one difference too small to count, one unknown name, and a first modulation
  // with its source switched off.
  const Json d = describe_calmyr_patch({{"cutoff", 800}, {"tune", 1e-12}, {"bogus", 3}, {"mod1_src", 0}}, std::nullopt);
  // Unlike mixer and output, these two sections are left out entirely when they are off.
  EXPECT_FALSE(d.contains("arp"));
  EXPECT_FALSE(d.contains("seq"));
  EXPECT_EQ(d["mods"], Json::array());
  // lfo1 disappears along with the only route that used it.
  EXPECT_EQ(d["lfos"], Json::array());
  // Neither the tiny tune offset nor the unknown name is reported as a change.
  EXPECT_EQ(d["changed"], (Json{{"cutoff", 800}, {"mod1_src", 0}}));
  // JSON has no NaN, so the level becomes null.
  EXPECT_TRUE(describe_calmyr_patch({{"level_db", NAN}}, std::nullopt)["level_db"].is_null());
}

}  // namespace
}  // namespace hm
