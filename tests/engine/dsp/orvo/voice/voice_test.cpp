#include "engine/dsp/orvo/voice/voice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/dsp/orvo/mod/param_table.h"
#include "engine/dsp/orvo/tables/bank.h"
#include "engine/dsp/orvo/voice/spectrum.h"
#include "support/alloc_count.h"
#include "support/wav_io.h"

namespace hm {
namespace {

constexpr float kRate = 48000.0f;
constexpr std::size_t kBlock = 64;
constexpr float kBlockMs = kBlock * 1000.0f / kRate;

std::size_t row(std::string_view name) { return orvo_param_index(name).value(); }

// A context as the device would hand it over, with the factory's basic shapes everywhere.
struct VoiceRig {
  std::shared_ptr<const Wavetable> table = WavetableBank::table(0);
  OrvoVoiceContext ctx;
  std::unique_ptr<OrvoVoice> voice = std::make_unique<OrvoVoice>();

  VoiceRig() {
    ctx.wavetables = {table.get(), table.get(), table.get(), table.get()};
    voice->prepare(kRate);
    set("osc1_phase_rand", 0.0f);
    set("velocity_amp", 0.0f);
    set("env1_attack_ms", 0.0f);
  }

  // A parameter as applied and settled: value, smoothed value and knob position.
  void set(std::string_view name, float v) {
    const std::size_t r = row(name);
    ctx.values[r] = v;
    ctx.smoothed[r] = v;
    ctx.positions[r] = orvo_to_norm(r, v);
  }

  void add_row(std::string_view dst, std::uint8_t src, float amount, std::uint8_t via = 0) {
    ctx.voice_rows.rows[ctx.voice_rows.count++] =
        VoiceModRow{amount, static_cast<std::uint16_t>(row(dst)), src, via};
  }

  void start(std::uint8_t note = 60, std::uint8_t channel = 0, float glide_from = -1.0f) {
    voice->start(ctx, note, channel, 1.0f, glide_from < 0.0f ? note : glide_from, 1, 0x1234567u);
  }

  testing::Wav render(std::size_t blocks) {
    testing::Wav w;
    w.rate = static_cast<int>(kRate);
    for (std::size_t b = 0; b < blocks; ++b) {
      float l[kBlock] = {}, r[kBlock] = {};
      voice->render(ctx, l, r);
      w.left.insert(w.left.end(), l, l + kBlock);
      w.right.insert(w.right.end(), r, r + kBlock);
    }
    return w;
  }
};

double rms(const std::vector<float>& x, std::size_t from = 0) {
  double s = 0.0;
  for (std::size_t i = from; i < x.size(); ++i) s += static_cast<double>(x[i]) * x[i];
  return std::sqrt(s / static_cast<double>(x.size() - from));
}

// A filtered saw written to a file and looked at by its spectrum: below the cutoff the
// harmonics pass, an octave and more above it they fall at the filter's slope, and nothing
// between the harmonics shows up.
TEST(OrvoVoice, RendersAFilteredSaw) {
  VoiceRig rig;
  rig.set("osc1_pos", 2.0f / 3.0f);  // the saw
  rig.set("filter1_on", 1.0f);
  rig.set("filter1_type", 1.0f);  // lp24
  rig.set("filter1_cutoff", 1000.0f);
  rig.set("filter1_res", 0.0f);
  rig.start(45);  // 110 Hz
  const auto wav = rig.render(375);  // half a second
  ASSERT_TRUE(testing::write_wav(::testing::TempDir() + "orvo_voice_saw.wav", wav));

  const std::vector<float> tail(wav.left.begin() + 4096, wav.left.end());
  const double pass = testing::band_power(tail, 100.0, 700.0, kRate);
  const double octave = testing::band_power(tail, 2000.0, 4000.0, kRate);
  const double high = testing::band_power(tail, 8000.0, 16000.0, kRate);
  RecordProperty("pass_to_octave_db", std::to_string(10.0 * std::log10(pass / octave)));
  RecordProperty("pass_to_high_db", std::to_string(10.0 * std::log10(pass / high)));
  EXPECT_GT(10.0 * std::log10(pass / octave), 24.0);
  EXPECT_GT(10.0 * std::log10(pass / high), 60.0);
  EXPECT_LT(testing::off_harmonic_db(tail, 110.0, kRate), -60.0);
  EXPECT_EQ(wav.left, wav.right);  // one centred copy
  // One saw at level 0.7 through gain 0.4: well inside full scale.
  EXPECT_LT(rms(tail), 0.4 * 0.7);
  EXPECT_GT(rms(tail), 0.05);
}

TEST(OrvoVoice, FirstRenderRampsUpFromSilence) {
  VoiceRig rig;
  rig.set("osc1_pos", 1.0f);  // the square: every sample at full height
  rig.start();
  float l[kBlock] = {}, r[kBlock] = {};
  rig.voice->render(rig.ctx, l, r);
  EXPECT_LT(std::fabs(l[0]), 0.4f * 0.7f * 0.05f);
  EXPECT_NEAR(rig.voice->output_gain, 0.4f, 1e-6);
  EXPECT_EQ(rig.voice->first_block, 0);
}

TEST(OrvoVoice, SubPlaysAnOctaveDownWhateverTheOscillatorsSay) {
  VoiceRig rig;
  rig.set("osc1_on", 0.0f);
  rig.set("osc1_semi", 7.0f);
  rig.set("osc1_fine", 50.0f);
  rig.set("sub_on", 1.0f);
  rig.start(60);
  const auto wav = rig.render(300);
  const std::vector<float> tail(wav.left.begin() + 2048, wav.left.end());
  const double total = testing::band_power(tail, 1.0, 24000.0, kRate);
  EXPECT_GT(testing::band_power(tail, 120.0, 142.0, kRate) / total, 0.999);
  // Counted by its rising zero crossings over the tail.
  std::size_t crossings = 0;
  for (std::size_t i = 1; i < tail.size(); ++i) crossings += (tail[i - 1] < 0.0f && tail[i] >= 0.0f) ? 1 : 0;
  EXPECT_NEAR(crossings / (tail.size() / kRate), 440.0 * std::exp2((48.0 - 69.0) / 12.0), 1.0);
}

TEST(OrvoVoice, GlideTakesItsTime) {
  VoiceRig rig;
  rig.set("glide_ms", 100.0f);
  rig.start(60, 0, 48.0f);
  EXPECT_FLOAT_EQ(rig.voice->glide_rate, 12.0f / 100.0f);
  std::size_t blocks = 0;
  while (rig.voice->pitch != 60.0f && blocks < 1000) {
    rig.render(1);
    ++blocks;
  }
  EXPECT_NEAR(static_cast<float>(blocks), 100.0f / kBlockMs, 1.0f);

  // Half a millisecond or less is no glide: the first render lands on the note.
  rig.set("glide_ms", 0.5f);
  rig.start(60, 0, 48.0f);
  EXPECT_EQ(rig.voice->glide_rate, 0.0f);
  EXPECT_EQ(rig.voice->pitch, 48.0f);
  rig.render(1);
  EXPECT_EQ(rig.voice->pitch, 60.0f);

  // A note change glides from wherever the pitch is.
  rig.set("glide_ms", 200.0f);
  rig.voice->legato(rig.ctx, 72, 1.0f, false, 2);
  EXPECT_FLOAT_EQ(rig.voice->glide_rate, 12.0f / 200.0f);
  EXPECT_EQ(rig.voice->pitch, 60.0f);
}

TEST(OrvoVoice, LegatoAgainstRetrigger) {
  VoiceRig rig;
  rig.set("env1_attack_ms", 10.0f);
  rig.set("env1_sustain", 0.5f);
  rig.set("env1_decay_ms", 20.0f);
  rig.start();
  rig.render(40);  // in sustain at 0.5
  const OrvoEnvelope before = rig.voice->envelopes[0];
  ASSERT_EQ(before.stage, std::uint8_t(OrvoEnvelopeStage::sustain));

  // Held, no retrigger: only the note moves.
  rig.voice->legato(rig.ctx, 64, 0.2f, false, 9);
  EXPECT_EQ(rig.voice->note, 64);
  EXPECT_EQ(rig.voice->stamp, 9u);
  EXPECT_EQ(rig.voice->pitch, 64.0f);
  EXPECT_EQ(rig.voice->velocity, 1.0f);
  EXPECT_EQ(rig.voice->envelopes[0].stage, before.stage);

  // Retrigger: the attack restarts from the present level.
  rig.voice->legato(rig.ctx, 65, 0.2f, true, 10);
  EXPECT_EQ(rig.voice->velocity, 0.2f);
  EXPECT_EQ(rig.voice->envelopes[0].stage, std::uint8_t(OrvoEnvelopeStage::attack));
  EXPECT_FLOAT_EQ(rig.voice->envelopes[0].start_level, 0.5f);

  // A releasing voice is held again and restarts, retrigger or not.
  rig.voice->release();
  EXPECT_EQ(rig.voice->state, OrvoVoiceState::releasing);
  rig.render(2);
  rig.voice->legato(rig.ctx, 66, 0.7f, false, 11);
  EXPECT_EQ(rig.voice->state, OrvoVoiceState::held);
  EXPECT_EQ(rig.voice->envelopes[0].stage, std::uint8_t(OrvoEnvelopeStage::attack));
  EXPECT_EQ(rig.voice->velocity, 0.7f);
}

TEST(OrvoVoice, EndsWhenSilent) {
  // Sustain 0: free as soon as the amplitude envelope reaches it, key still down.
  VoiceRig rig;
  rig.set("env1_sustain", 0.0f);
  rig.set("env1_decay_ms", 10.0f);
  rig.start();
  std::size_t blocks = 0;
  while (rig.voice->state != OrvoVoiceState::free && blocks < 100) {
    rig.render(1);
    ++blocks;
  }
  EXPECT_EQ(blocks, static_cast<std::size_t>(std::ceil((10.0f + 0.01f) / kBlockMs)));

  // ...unless a modulation row holds the sustain row up.
  VoiceRig held;
  held.set("env1_sustain", 0.0f);
  held.set("env1_decay_ms", 10.0f);
  held.add_row("env1_sustain", orvo_source::velocity, 0.25f);
  held.start();
  held.render(20);
  EXPECT_EQ(held.voice->state, OrvoVoiceState::held);
  EXPECT_FLOAT_EQ(held.voice->amp_level(), 0.25f);

  // A stolen voice is silent and free within about 4 ms.
  VoiceRig stolen;
  stolen.start();
  stolen.render(8);
  stolen.voice->state = OrvoVoiceState::fading;
  std::size_t fade_blocks = 0;
  float last_peak = 1.0f;
  while (stolen.voice->state != OrvoVoiceState::free && fade_blocks < 100) {
    const auto w = stolen.render(1);
    last_peak = 0.0f;
    for (float v : w.left) last_peak = std::max(last_peak, std::fabs(v));
    ++fade_blocks;
  }
  EXPECT_EQ(fade_blocks, static_cast<std::size_t>(std::ceil(4.0f / kBlockMs)));
  EXPECT_LT(last_peak, 0.4f * 0.7f * (kBlockMs * 0.25f) * 1.01f);  // the last block ramps to 0
  EXPECT_EQ(stolen.voice->output_gain, 0.0f);

  // A finished release frees the voice too.
  VoiceRig released;
  released.set("env1_release_ms", 5.0f);
  released.start();
  released.render(2);
  released.voice->release();
  released.render(static_cast<std::size_t>(std::ceil(5.0f / kBlockMs)));
  EXPECT_EQ(released.voice->state, OrvoVoiceState::free);
  // A free voice adds nothing.
  EXPECT_EQ(rms(released.render(1).left), 0.0);
}

TEST(OrvoVoice, KeytrackFollowsTheNote) {
  struct Case {
    float keytrack;
    std::uint8_t note;
    float factor;
  };
  const Case cases[] = {{1.0f, 72, 2.0f}, {1.0f, 48, 0.5f}, {-1.0f, 72, 0.5f}, {-1.0f, 48, 2.0f}, {0.5f, 84, 2.0f}};
  for (const Case& c : cases) {
    VoiceRig rig;
    rig.set("filter1_cutoff", 1000.0f);
    rig.set("filter1_keytrack", c.keytrack);
    rig.start(c.note);
    EXPECT_NEAR(rig.voice->filter_settings(rig.ctx, 0).cutoff, 1000.0f * c.factor, 0.01f)
        << c.keytrack << " at " << int(c.note);
  }
  // Types past the list go to the filter as they are; it takes them as its last type.
  VoiceRig rig;
  rig.set("filter2_type", 14.0f);
  EXPECT_EQ(rig.voice->filter_settings(rig.ctx, 1).kind, 14u);
}

TEST(OrvoVoice, ModulationRowsAndSources) {
  // Rows add up; rows that cancel read the smoothed value again; the via source scales.
  VoiceRig rig;
  const std::size_t cutoff = row("filter1_cutoff");
  rig.set("filter1_cutoff", 1000.0f);
  rig.ctx.smoothed[kOrvoSmoothedWheel] = 0.0f;
  rig.add_row("filter1_cutoff", orvo_source::velocity, 0.3f);
  rig.add_row("filter1_cutoff", orvo_source::velocity, -0.3f);
  rig.add_row("osc1_level", orvo_source::velocity, 0.5f, orvo_source::modwheel);
  rig.add_row("osc1_pan", orvo_source::velocity, -5.0f);
  rig.start();
  rig.render(1);
  EXPECT_EQ(rig.voice->offsets[cutoff], 0.0f);
  EXPECT_EQ(rig.voice->resolve(rig.ctx, cutoff), 1000.0f);
  EXPECT_EQ(rig.voice->offsets[row("osc1_level")], 0.0f);  // via modwheel at 0
  EXPECT_EQ(rig.voice->resolve(rig.ctx, row("osc1_pan")), -1.0f);  // pinned at the knob's end

  // note_pressure follows the channel-wide aftertouch on channel 0, its own channel otherwise.
  rig.ctx.smoothed[kOrvoSmoothedAftertouch] = 0.4f;
  rig.ctx.channel_pressure[5] = 0.9f;
  rig.ctx.channel_slide[0] = 0.3f;
  rig.start(60, 0);
  rig.render(1);
  EXPECT_EQ(rig.voice->sources[orvo_source::note_pressure], 0.4f);
  EXPECT_EQ(rig.voice->sources[orvo_source::note_slide], 0.3f);
  rig.start(60, 5);
  rig.render(1);
  EXPECT_EQ(rig.voice->sources[orvo_source::note_pressure], 0.9f);
  EXPECT_EQ(rig.voice->sources[orvo_source::aftertouch], 0.4f);
  EXPECT_EQ(rig.voice->sources[orvo_source::keytrack], 0.0f);

  // A start clears the offsets it set.
  rig.start();
  EXPECT_EQ(rig.voice->offsets[row("osc1_pan")], 0.0f);
  EXPECT_EQ(rig.voice->touched_count, 0u);

  // An envelope row sees its modulation one control block late.
  VoiceRig late;
  late.set("env1_attack_ms", 100.0f);
  late.add_row("env1_attack_ms", orvo_source::velocity, -1.0f);  // to 0 ms
  late.start();
  late.render(1);
  EXPECT_NEAR(late.voice->amp_level(), kBlockMs / 100.0f, 1e-5);
  late.render(1);
  EXPECT_EQ(late.voice->amp_level(), 1.0f);
}

TEST(OrvoVoice, PerVoiceAndSharedLfos) {
  VoiceRig rig;
  rig.ctx.lfo_needed = {true, true, false, false};
  rig.set("lfo1_poly", 1.0f);
  rig.ctx.lfo_settings[0].shape = static_cast<std::uint64_t>(OrvoLfoShape::saw_up);
  rig.ctx.lfo_settings[0].rate = 10.0f;
  rig.ctx.lfo_outputs = {0.9f, -0.6f, 0.3f, 0.3f};
  rig.start();
  rig.render(1);
  EXPECT_NEAR(rig.voice->sources[orvo_source::lfo1], 2.0f * (10.0f * kBlockMs * 0.001f) - 1.0f, 1e-5);
  EXPECT_EQ(rig.voice->sources[orvo_source::lfo2], -0.6f);  // shared: copied
  EXPECT_EQ(rig.voice->sources[orvo_source::lfo3], 0.0f);   // not needed: untouched

  // A free-running per-voice LFO's rate follows its row's modulation.
  rig.add_row("lfo1_rate", orvo_source::velocity, 0.1f);
  rig.start();
  rig.render(2);
  const std::size_t rate_row = row("lfo1_rate");
  const float modulated = (*rig.ctx.curves)[rate_row].at(rig.ctx.positions[rate_row] + 0.1f);
  EXPECT_NEAR(rig.voice->lfos[0].phase, (10.0f + modulated) * kBlockMs * 0.001f, 1e-5);

  // Retrigger on restarts a per-voice LFO at a note change; off keeps it running.
  rig.set("lfo1_retrig", 0.0f);
  const float phase = rig.voice->lfos[0].phase;
  rig.voice->legato(rig.ctx, 62, 1.0f, true, 3);
  EXPECT_EQ(rig.voice->lfos[0].phase, phase);
  rig.set("lfo1_retrig", 1.0f);
  rig.voice->legato(rig.ctx, 63, 1.0f, true, 4);
  EXPECT_EQ(rig.voice->lfos[0].phase, 0.0f);
}

// Two oscillators, one into each filter bus, through filters at mix 0 (which pass their input
// untouched), so each bus's share of the output is its weight in the routing.
TEST(OrvoVoice, SerialAndParallelRoutingWithTheBalance) {
  struct Case {
    float routing;
    bool filter2;
    float balance;
    float weight1, weight2;
  };
  const Case cases[] = {
      {1.0f, true, 0.5f, 1.0f, 1.0f},   {1.0f, true, 0.25f, 1.0f, 0.5f}, {1.0f, true, 1.0f, 0.0f, 1.0f},
      {1.0f, false, 0.0f, 1.0f, 0.0f},  // parallel: the balance holds with filter 2 off too
      {0.0f, true, 0.25f, 1.0f, 0.5f},  // serial: filter 1's own output plus its share through filter 2
      {0.0f, true, 0.75f, 1.0f, 1.0f},  {0.0f, false, 0.1f, 1.0f, 1.0f},  // filter 2 off ignores the balance
  };
  auto level = [](const Case& c, std::uint64_t route) {
    VoiceRig rig;
    rig.set("osc1_pos", 2.0f / 3.0f);
    rig.set("osc1_route", static_cast<float>(route));
    rig.set("routing", c.routing);
    rig.set("filter_balance", c.balance);
    rig.set("filter1_on", 1.0f);
    rig.set("filter1_mix", 0.0f);
    rig.set("filter2_on", c.filter2 ? 1.0f : 0.0f);
    rig.set("filter2_mix", 0.0f);
    rig.start();
    return rms(rig.render(40).left, 1024);
  };
  for (const Case& c : cases) {
    const double direct = level(c, 3);
    EXPECT_NEAR(level(c, 0) / direct, c.weight1, 1e-4) << c.routing << " " << c.filter2 << " " << c.balance;
    EXPECT_NEAR(level(c, 1) / direct, c.weight2, 1e-4) << c.routing << " " << c.filter2 << " " << c.balance;
  }
}

TEST(OrvoVoice, UnisonStartPhasesFollowThePhaseRows) {
  VoiceRig rig;
  rig.set("osc2_phase", 0.25f);
  rig.set("osc2_phase_rand", 0.0f);
  rig.start();
  for (std::uint32_t p : rig.voice->oscs[1].phases) EXPECT_EQ(p, 0x40000000u);
  rig.set("osc2_phase_rand", 1.0f);
  rig.start();
  EXPECT_NE(rig.voice->oscs[1].phases[0], rig.voice->oscs[1].phases[1]);
  // The same seed gives the same note.
  const auto phases = rig.voice->oscs[1].phases;
  const float random = rig.voice->random;
  rig.start();
  EXPECT_EQ(rig.voice->oscs[1].phases, phases);
  EXPECT_EQ(rig.voice->random, random);
}

// Everything at once, as a full patch plays it: no allocation, no free.
TEST(OrvoVoice, PlaysWithoutTouchingTheHeap) {
  VoiceRig rig;
  for (std::string_view on : {"osc2_on", "osc3_on", "sub_on", "noise_on", "filter1_on", "filter2_on"}) rig.set(on, 1.0f);
  rig.set("osc1_unison", 16.0f);
  rig.set("osc2_warp", 6.0f);  // fm from the sub
  rig.set("osc2_warp_amt", 0.4f);
  rig.set("osc2_warp_src", 3.0f);
  rig.set("osc3_warp", 7.0f);  // ring from oscillator 1
  rig.set("osc3_warp_amt", 0.7f);
  rig.set("osc3_warp_src", 0.0f);
  rig.ctx.warp_source_needed = {true, false, false, true};
  rig.ctx.envelope_needed = {true, true, true, true};
  rig.ctx.lfo_needed = {true, true, true, true};
  rig.set("lfo1_poly", 1.0f);
  rig.add_row("filter1_cutoff", orvo_source::env2, 0.4f);
  rig.add_row("osc1_pos", orvo_source::lfo1, 0.3f, orvo_source::velocity);
  std::vector<float> left(100 * kBlock), right(100 * kBlock);
  test::start_counting_allocations();
  rig.start();
  for (std::size_t b = 0; b < 100; ++b) {
    if (b == 50) {
      rig.voice->legato(rig.ctx, 67, 0.5f, true, 2);
      rig.voice->release();
    }
    rig.voice->render(rig.ctx, std::span(left).subspan(b * kBlock, kBlock), std::span(right).subspan(b * kBlock, kBlock));
  }
  EXPECT_EQ(test::stop_counting_allocations(), 0);
  EXPECT_GT(rms(left), 0.01);
  for (float v : left) ASSERT_TRUE(std::isfinite(v));
}

}  // namespace
}  // namespace hm
