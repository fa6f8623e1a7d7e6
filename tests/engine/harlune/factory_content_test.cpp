// The factory content played as a producer would: every set's keys and a progression of every
// genre through the chord tool into the basic synth.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "engine/commands/harlune.h"
#include "engine/harlune/device.h"
#include "engine/dsp/tap/tap.h"
#include "engine/registry/registry.h"

namespace hm {
namespace {

// Feeds the chord device's output into the synth one block at a time, with both devices keeping
// their state between blocks. A caller sets up harlune itself before the first block; the synth
// stays at its default parameters.
struct Chain {
  Chain() {
    harlune.prepare(48000.0f, 1024);
    synth = create_device("synth");
    synth->prepare(48000.0f, 1024);
    synth->apply_params({});
  }
  // One block through both; the synth hears what the chord tool sends. Returns the block's peak.
  float block(std::vector<NoteEvent> in = {}) {
    EventBuffer out(4096);
    harlune.process_events(1024, ProcessContext{}, in, false, out);
    // The count runs on over the life of the chain, so a caller that wants one key's notes takes
    // the difference.
    notes_on += std::count_if(out.events().begin(), out.events().end(), [](const NoteEvent& e) { return e.status == 0x90; });
    std::vector<float> l(1024), r(1024);
    ProcessContext ctx;
    ctx.events = out.events();
    synth->process(l, r, ctx);
    float peak = 0;
    for (std::size_t i = 0; i < l.size(); ++i) {
      if (!std::isfinite(l[i]) || !std::isfinite(r[i])) return NAN;
      peak = std::max({peak, std::fabs(l[i]), std::fabs(r[i])});
    }
    return peak;
  }
  HarluneDevice harlune;
  DeviceBox synth;
  long notes_on = 0;
};

TEST(FactoryContent, EverySetsKeysSound) {
  for (const ChordSet& set : chord_sets()) {
    // A new chain for each set keeps one set's ringing notes out of the next set's peaks.
    Chain chain;
    chain.harlune.load_state(HarluneState::to_json({harlune_slug(set.name), std::nullopt, {}}));
    chain.harlune.apply_params({{"key", tonic_pitch_class(set.key)}, {"scale", static_cast<double>(set.key.scale)}});
    for (int slot = 0; slot < 24; ++slot) {
      // Slots are not in keyboard order: slots 0 to 13 are the white keys of two octaves and 14 to
      // 23 the black ones. Slot 14, for example, is key 49.
      const int key = 48 + std::array{0, 2, 4, 5, 7, 9, 11, 12, 14, 16, 17, 19, 21, 23, 1, 3, 6, 8, 10, 13, 15, 18, 20, 22}[slot];
      const long before = chain.notes_on;
      float peak = chain.block({{0, 0x90, static_cast<std::uint8_t>(key), 100, 3}});
      // Four more blocks give slow attacks time to rise: 5 * 1024 samples are about 107 ms.
      for (int i = 0; i < 4; ++i) peak = std::max(peak, chain.block());
      EXPECT_GE(chain.notes_on - before, 2) << set.name << " slot " << slot;
      EXPECT_GT(peak, 0.01f) << set.name << " slot " << slot;
      EXPECT_LT(peak, 4.0f) << set.name << " slot " << slot;
      chain.block({{0, 0x80, static_cast<std::uint8_t>(key), 0, 3}});
    }
  }
}

TEST(FactoryContent, AProgressionOfEveryGenrePlaysOnTheBeat) {
  std::map<std::string, const Progression*> first;
  // emplace leaves an existing entry alone, so each genre keeps its first progression in library
  // order.
  for (const Progression& p : progressions()) first.emplace(p.genre, &p);
  ASSERT_EQ(first.size(), 25u);
  for (const auto& [genre, p] : first) {
    Chain chain;
    CommandContext ctx;
    ctx.device = "harlune";
    ctx.params = {{"key", tonic_pitch_class(p->key)}, {"scale", static_cast<double>(p->key.scale)}};
    // The command fills the instance's queue without playing anything. The sound comes from the
    // blocks processed below.
    const CommandResult r = harlune_audition_command(*chain.harlune.instance(), ctx, Json{{"progression", p->name}});
    ASSERT_TRUE(r.is_value()) << p->name;
    double beats = 0;
    for (const auto& [chord, b] : p->chords) beats += b;
    // A beat is 24000 samples at 120 bpm, and 20 spare blocks let the queue run out. For 16 beats
    // that is 375 + 20 = 395 blocks.
    const auto blocks = static_cast<int>(beats * 24000 / 1024) + 20;
    float peak = 0;
    for (int i = 0; i < blocks; ++i) peak = std::max(peak, chain.block());
    // At least two notes a chord are expected, counted for no more than 32 chords: 8 chords need
    // 16 notes.
    EXPECT_GE(chain.notes_on, static_cast<long>(2 * std::min<std::size_t>(p->chords.size(), 32))) << p->name;
    EXPECT_GT(peak, 0.01f) << p->name;
    EXPECT_EQ(chain.harlune.meters()->value(harlune_readout::kQueuePlaying), 0.0f) << p->name;  // it ended
  }
}

}  // namespace
}  // namespace hm
