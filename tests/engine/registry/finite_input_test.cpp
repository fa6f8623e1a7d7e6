// Every device of the registry, driven as the shell drives it, through a stretch of the largest
// finite samples: its output stays finite and, once the input is ordinary again, comes back to
// what it plays without the stretch. Driven directly with the same samples, it comes back too.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/catalog/catalog.h"
#include "engine/util/sound_limits.h"
#include "support/play_check.h"

namespace hm {
namespace {

constexpr float kRate = 48000.0f;
constexpr std::size_t kBlock = 256;
constexpr std::size_t kBurstAt = 24000;        // half a second of tone first
constexpr std::size_t kBurstFrames = 4800;     // then a tenth of a second of huge samples
constexpr std::size_t kSecond = 48000;

// How long a device may ring on after the stretch before its last second is compared: its
// longest tail at the default settings (a reverb's decay, a delay's feedback, a level follower's
// slowest release). Devices not listed settle within a second.
struct Tail {
  std::string_view id;
  double seconds;
};
constexpr Tail kTails[] = {{"reverb", 3.0}, {"shimmer", 2.0}, {"delay", 3.0}, {"buscomp", 2.0}};

double tail_of(std::string_view id) {
  for (const Tail& t : kTails)
    if (t.id == id) return t.seconds;
  return 1.0;
}

// One channel's input at frame i: a tone, and with `burst` the huge samples: a lone 1e20, a lone
// 3e38, then a stretch of magnitudes spread evenly in dB up to the largest float, either sign.
struct Input {
  explicit Input(bool burst, float hz) : burst(burst), hz(hz) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> exponent(0.0f, 38.53f);
    for (float& x : stretch) {
      const float m = std::min(std::pow(10.0f, exponent(random)), std::numeric_limits<float>::max());
      x = (random() & 1) ? m : -m;
    }
    stretch[10] = std::numeric_limits<float>::max();
    stretch[11] = -std::numeric_limits<float>::max();
    stretch[12] = 1e20f;
  }
  float at(std::size_t i) const {
    if (burst && i == kBurstAt) return 1e20f;
    if (burst && i == kBurstAt + 100) return 3e38f;
    if (burst && i >= kBurstAt + 200 && i < kBurstAt + 200 + kBurstFrames) return stretch[i - kBurstAt - 200];
    return 0.25f * std::sin(6.2831853f * hz * static_cast<float>(i) / kRate);
  }
  bool burst;
  float hz;
  std::vector<float> stretch = std::vector<float>(kBurstFrames);
};

// Notes for the devices that sound only with notes (and the effects that follow them): a chord
// over drum pads and the middle of a keyboard, struck every half second and held for 0.4 s.
void notes_of_block(std::size_t start, std::vector<NoteEvent>& out) {
  out.clear();
  for (std::size_t i = start; i < start + kBlock; ++i) {
    const auto offset = static_cast<std::uint32_t>(i - start);
    for (std::uint8_t key : {36, 38, 60, 64}) {
      if (i % (kSecond / 2) == 0) out.push_back({offset, 0x90, key, 100, 3});
      if (i % (kSecond / 2) == kSecond * 2 / 5) out.push_back({offset, 0x80, key, 0, 3});
    }
  }
}

struct Played {
  std::vector<float> left, right;
  std::size_t non_finite = 0;
};

// How a render reaches the device.
struct Drive {
  bool direct = false;  // the input as it is, not through the shell's input handling
  bool keyed = false;   // a sidechain device's key switched on (a carrier is always given)
};

// The device as the shell builds it at its defaults, then `frames` of input in 256-frame blocks:
// an effect's input (and its second input) goes through the shell's input handling, an
// instrument's buffers start silent.
Played play(std::string_view id, bool burst, Drive drive, std::size_t frames) {
  Played out;
  std::optional<testing::PlayedDevice> played = testing::build_played_device(id);
  if (!played) return out;
  Device& device = *played->device;
  const DeviceRecord& record = *played->record;
  const ParamMap params = default_param_map(record.info->params);
  if (played->keeper) played->keeper->keep(map_lookup(params));
  const std::optional<std::string> state = record.default_state ? record.default_state() : std::nullopt;
  device.load_state(state);
  device.apply_params(params);
  if (record.chord_map)
    if (auto message = record.chord_map(params, state)) device.receive_message(*message);
  device.set_offline(true);
  device.reset();

  const bool effect = record.plugin.kind == DeviceKind::AudioEffect;
  const bool second = record.second_input == SecondInput::carrier ||
                      (drive.keyed && record.second_input == SecondInput::sidechain);
  const Input main_l(burst, 220.0f), main_r(burst, 330.0f), side_l(burst, 110.0f), side_r(burst, 165.0f);
  std::vector<float> l(kBlock), r(kBlock), sl(kBlock), sr(kBlock);
  std::vector<NoteEvent> notes;
  EventBuffer events_out(4096);
  ProcessContext ctx;
  ctx.sample_rate = kRate;
  ctx.playing = true;
  const auto input = [&drive](float v) { return drive.direct ? v : playable_input(v); };
  for (std::size_t s = 0; s < frames; s += kBlock) {
    for (std::size_t i = 0; i < kBlock; ++i) {
      l[i] = effect ? input(main_l.at(s + i)) : 0.0f;
      r[i] = effect ? input(main_r.at(s + i)) : 0.0f;
      sl[i] = input(side_l.at(s + i));
      sr[i] = input(side_r.at(s + i));
    }
    notes_of_block(s, notes);
    ctx.position = s;
    ctx.events = (effect && !record.takes_notes) ? std::span<const NoteEvent>{} : std::span<const NoteEvent>(notes);
    ctx.sidechain = second ? std::optional<Sidechain>(Sidechain{sl, sr}) : std::nullopt;
    if (record.plugin.kind == DeviceKind::NoteEffect) {
      events_out.clear();
      ProcessContext bare = ctx;
      bare.events = {};
      device.process_events(kBlock, bare, notes, false, events_out);
      std::fill(l.begin(), l.end(), 0.0f);
      std::fill(r.begin(), r.end(), 0.0f);
    } else {
      device.process(l, r, ctx);
    }
    for (std::size_t i = 0; i < kBlock; ++i) out.non_finite += !std::isfinite(l[i]) + !std::isfinite(r[i]);
    out.left.insert(out.left.end(), l.begin(), l.end());
    out.right.insert(out.right.end(), r.begin(), r.end());
  }
  return out;
}

// Mean power of both channels over [from, to) in dB, floored at -120 dB; NaN when not finite.
double level_db(const Played& p, std::size_t from, std::size_t to) {
  double sum = 0.0;
  for (std::size_t i = from; i < to; ++i)
    sum += double(p.left[i]) * p.left[i] + double(p.right[i]) * p.right[i];
  return 10.0 * std::log10(std::max(sum / double(2 * (to - from)), 1e-12));
}

// Through the shell every output sample is finite. Driven directly with the huge samples, a
// device may play some that are not while they pass, but clears what they left in its state.
void check_recovery(std::string_view id, Drive drive) {
  const double tail = tail_of(id);
  const std::size_t frames =
      (kBurstAt + 200 + kBurstFrames + static_cast<std::size_t>((tail + 1.0) * kSecond) + kBlock - 1) / kBlock * kBlock;
  const Played reference = play(id, false, drive, frames);
  const Played hit = play(id, true, drive, frames);
  ASSERT_EQ(reference.left.size(), frames) << id;
  ASSERT_EQ(reference.non_finite, 0u) << id << " plays non-finite samples without the burst";
  const double want = level_db(reference, frames - kSecond, frames);
  const double got = level_db(hit, frames - kSecond, frames);
  // Where the device came back: the first half second after the stretch from which every half
  // second stays within 3 dB of the reference (for the failure message), counted from the lone 1e20.
  std::string recovered = "never";
  for (std::size_t from = kBurstAt + 200 + kBurstFrames; from + kSecond / 2 <= frames; from += kSecond / 2) {
    bool stays = true;
    for (std::size_t w = from; w + kSecond / 2 <= frames && stays; w += kSecond / 2)
      stays = std::fabs(level_db(hit, w, w + kSecond / 2) - level_db(reference, w, w + kSecond / 2)) <= 3.0;
    if (stays) {
      recovered = std::to_string(double(from - kBurstAt) / kSecond) + " s after the first huge sample";
      break;
    }
  }
  if (!drive.direct) {
    EXPECT_EQ(hit.non_finite, 0u) << id << ": non-finite samples after the burst";
  }
  EXPECT_NEAR(got, want, 3.0) << id << ": the last second plays at " << got << " dB against " << want
                              << " dB without the burst; back within 3 dB " << recovered;
}

class FiniteInput : public ::testing::TestWithParam<std::string_view> {};

TEST_P(FiniteInput, RecoversFromTheLargestSamples) { check_recovery(GetParam(), {}); }

TEST_P(FiniteInput, RecoversFromTheLargestSamplesDrivenDirectly) { check_recovery(GetParam(), {.direct = true}); }

// The huge samples in a sidechain key as well as the input.
TEST(FiniteKey, KeyedDevicesRecoverFromTheLargestSamples) {
  for (const DeviceInfo* e : catalog_entries())
    if (find_device_record(e->id)->second_input == SecondInput::sidechain)
      for (bool direct : {false, true}) {
        SCOPED_TRACE(direct ? "driven directly" : "through the shell");
        check_recovery(e->id, {.direct = direct, .keyed = true});
      }
}

std::vector<std::string_view> device_ids() {
  std::vector<std::string_view> ids;
  for (const DeviceInfo* e : catalog_entries()) ids.push_back(e->id);
  return ids;
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, FiniteInput, ::testing::ValuesIn(device_ids()),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace hm
