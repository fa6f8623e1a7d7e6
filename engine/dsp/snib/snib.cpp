/*
 * Runs the control side of a slice player: parameter rows drive four inner effects, a saved state
 * names the recording and its slices, and keys are mapped to slices. prepare and apply_params both
 * end in set_values, which resends an effect's settings only when a row it depends on changed or a
 * resend is forced. A recording comes from the cache, from a direct load when offline, or from a
 * background job through slot_. Until its rate is known, slice edges wait as encoded seconds,
 * which install turns into frames.
 */
#include "engine/dsp/snib/snib.h"
#include "engine/device/state_warning.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "engine/dsp/snib/rows.h"
#include "engine/dsp/snib/snib_state.h"
#include "engine/dsp/tap/tap.h"
#include "engine/jobs/background_jobs.h"
#include "engine/registry/registry.h"
#include "engine/tempo/tempo_map.h"
#include "engine/util/numerics.h"
#include "engine/util/sound_limits.h"

namespace hm {
namespace {

// Indexes params_ and snib_info.params alike, so the order here must match the order of the rows
// there.
enum Row : std::size_t {
  kLevelDb, kKeymap, kSplit, kSlice, kPitchLock, kRoot, kTranspose, kPlay, kAttackMs, kReleaseMs,
  kGlideMs, kMono, kStutter, kReverse, kVelocity, kFilter, kCutoff, kResonance, kWobble, kWobbleRate,
  kDrive, kCrush, kSquash, kComp, kDelay, kDelaySync, kDelayFeedback, kReverb, kReverbSize, kWidth,
};

enum Inner : std::size_t { kOtt, kCompressor, kDelayFx, kReverbFx };
constexpr std::string_view kInnerIds[SnibDevice::kInner] = {"ott", "compressor", "delay", "reverb"};

// Settings each inner device is sent; the maps hold these names from construction, so sending
// only overwrites values.
constexpr std::string_view kOttNames[] = {"amount", "attack_ms", "release_ms", "makeup_db", "mix"};
constexpr std::string_view kCompNames[] = {"threshold_db", "ratio", "attack_ms", "release_ms", "knee_db", "makeup_db", "mix"};
constexpr std::string_view kDelayNames[] = {"sync", "feedback", "mix", "style", "ping_pong", "low_cut", "high_cut", "duck"};
constexpr std::string_view kReverbNames[] = {"algo", "size", "decay_s", "mix", "predelay_ms", "low_cut", "damping"};

// A slice's edges as played: a day is longer than any recording and still a whole frame count.
constexpr double kMaxSliceSeconds = 86400.0;

constexpr double kStutterBeats[6] = {0.0, 0.5, 0.25, 0.125, 1.0 / 3.0, 1.0 / 6.0};

int nearest(double v) { return round_to<int>(v); }
std::size_t table_index(double v) { return static_cast<std::size_t>(std::clamp(nearest(v), 0, 5)); }

// Overwrites a name the constructor primed and ignores any other, so a setting missing from the
// name tables above never reaches its effect.
void put(ParamMap& map, std::string_view name, double value) {
  if (auto it = map.find(name); it != map.end()) it->second = value;
}

}  // namespace

SnibDevice::SnibDevice() {
  for (std::size_t i = 0; i < kInner; ++i) {
    inner_[i] = create_device(kInnerIds[i]);
    if (!inner_[i]) throw std::logic_error("built-in effect");
  }
  auto prime = [](ParamMap& map, std::span<const std::string_view> names) {
    for (std::string_view n : names) map.try_emplace(std::string(n), 0.0);
  };
  prime(inner_maps_[kOtt], kOttNames);
  prime(inner_maps_[kCompressor], kCompNames);
  prime(inner_maps_[kDelayFx], kDelayNames);
  prime(inner_maps_[kReverbFx], kReverbNames);
  for (std::size_t i = 0; i < kParams; ++i) params_[i] = snib_info.params[i].default_value;
  scratch_l_.assign(kChunk, 0.0f);
  scratch_r_.assign(kChunk, 0.0f);
  gain_target_ = gain_smoothed_ = std::pow(10.0f, -3.0f / 20.0f);
  slot_ = std::make_shared<SampleSlot>();
  taps_ = std::make_shared<TapSet>(std::vector<Tap>{});
}

SnibDevice::~SnibDevice() = default;

void SnibDevice::prepare(float sample_rate, std::size_t max_block) {
  rate_ = sample_rate;
  const std::size_t block = std::min(max_block, kChunk);
  for (auto& d : inner_) d->prepare(sample_rate, block);
  // set_values is handed params_ itself, so its comparison finds nothing changed; without force_
  // the inner devices would get no settings here.
  force_ = true;
  set_values(params_);
}

// A row missing from the map goes to its default instead of keeping its value, so callers pass the
// whole set.
void SnibDevice::apply_params(const ParamMap& params) {
  std::array<double, kParams> values{};
  for (std::size_t i = 0; i < kParams; ++i) {
    const ParamSpec& row = snib_info.params[i];
    const auto it = params.find(row.name);
    const double v = it == params.end() ? row.default_value : it->second;
    values[i] = std::clamp(v, row.min, row.max);
  }
  set_values(values);
}

void SnibDevice::set_values(const std::array<double, kParams>& values) {
  const std::array<double, kParams> before = params_;
  params_ = values;
  const double slice = values[kSlice];
  // The selection follows the slice row only when that row moves, so a change to other rows leaves
  // selected_ alone. NaN differs from itself and counts as moved each time.
  if (slice != last_slice_param_ || slice != slice) {
    last_slice_param_ = slice;
    selected_ = static_cast<std::size_t>(std::max(nearest(slice), 0));
  }
  gain_target_ = std::pow(10.0f, static_cast<float>(values[kLevelDb]) / 20.0f);
  drive_makeup_ = 1.0f / (1.0f + 2.2f * static_cast<float>(values[kDrive]));

  auto changed = [&](std::initializer_list<std::size_t> rows) {
    if (force_) return true;
    for (std::size_t r : rows)
      if (before[r] != values[r]) return true;
    return false;
  };
  auto send = [&](std::size_t i) {
    inner_[i]->apply_params(inner_maps_[i]);
    ++inner_sends_[i];
  };
  if (changed({kSquash})) {
    ParamMap& m = inner_maps_[kOtt];
    const double squash = values[kSquash];
    put(m, "amount", squash);
    put(m, "attack_ms", 6);
    put(m, "release_ms", 90);
    put(m, "makeup_db", -2 * squash);
    put(m, "mix", 1);
    send(kOtt);
  }
  if (changed({kComp})) {
    ParamMap& m = inner_maps_[kCompressor];
    const double comp = values[kComp];
    // One row moves three settings: at 0.5 the threshold is -18 dB, the ratio 5 and the makeup 3
    // dB.
    put(m, "threshold_db", -6 - 24 * comp);
    put(m, "ratio", 2 + 6 * comp);
    put(m, "attack_ms", 3);
    put(m, "release_ms", 80);
    put(m, "knee_db", 6);
    put(m, "makeup_db", 6 * comp);
    put(m, "mix", 1);
    send(kCompressor);
  }
  if (changed({kDelay, kDelaySync, kDelayFeedback})) {
    ParamMap& m = inner_maps_[kDelayFx];
    put(m, "sync", values[kDelaySync]);
    put(m, "feedback", values[kDelayFeedback]);
    put(m, "mix", 0.6 * values[kDelay]);
    put(m, "style", 4);
    put(m, "ping_pong", 1);
    put(m, "low_cut", 250);
    put(m, "high_cut", 7000);
    put(m, "duck", 0.4);
    send(kDelayFx);
  }
  if (changed({kReverb, kReverbSize})) {
    ParamMap& m = inner_maps_[kReverbFx];
    const double size = values[kReverbSize];
    // The size row also picks the algorithm: 0.49 uses 1, while 0.5 uses 2 with size 0.6 and a 2.8
    // s decay.
    put(m, "algo", size < 0.5 ? 1 : 2);
    put(m, "size", 0.3 + 0.6 * size);
    put(m, "decay_s", 0.8 + 4 * size);
    put(m, "mix", 0.5 * values[kReverb]);
    put(m, "predelay_ms", 20);
    put(m, "low_cut", 250);
    put(m, "damping", 0.5);
    send(kReverbFx);
  }
  force_ = false;
}

void SnibDevice::reset() {
  for (auto& v : voices_) v.state = VoiceState::free;
  held_count_ = 0;
  s1_[0] = s1_[1] = s2_[0] = s2_[1] = 0.0f;
  for (auto& d : inner_) d->reset();
}

void SnibDevice::resolve_slices(float recording_rate) {
  for (std::size_t i = 0; i < slice_count_; ++i) {
    SliceEntry& s = slices_[i];
    // An edge awaiting the rate is stored as -1 - seconds, so even 0 s is negative and cannot be
    // taken for frame 0. 2.5 s is held as -3.5 and becomes 120000 frames at 48 kHz; an entry
    // already in frames is skipped.
    if (s.start >= 0.0) continue;
    s.start = (-1.0 - s.start) * recording_rate;
    s.end = (-1.0 - s.end) * recording_rate;
  }
}

void SnibDevice::install(SampleRef sample) {
  resolve_slices(sample->data.rate());
  recording_ = std::move(sample);
  sample_ = recording_.get();
}

void SnibDevice::load_state(std::optional<std::string_view> text) {
  SnibState state;
  state_fault_.reset();
  if (text) {
    auto read = read_snib_state(*text);
    if (auto* s = std::get_if<SnibState>(&read)) state = std::move(*s);
    else state_fault_ = std::move(std::get<std::string>(read));
  }
  // The same source keeps its recording and slot, so an edit to the slices alone causes no reload.
  // Text that cannot be read leaves an empty state, which drops the recording and all slices.
  const bool same = state.source && source_ && *state.source == *source_;
  if (!same) {
    source_ = state.source;
    // A fresh slot: a loader still working for the old source fills the old one.
    slot_ = std::make_shared<SampleSlot>();
    sample_ = nullptr;
    recording_.reset();
    taken_.reset();
    if (source_) {
      if (SampleRef hit = find_cached_sample(*source_)) {
        recording_ = std::move(hit);
        sample_ = recording_.get();
      } else if (offline_) {
        // Offline, the load blocks the caller, so a recording that decodes is in place when this
        // returns.
        auto loaded = load_cached_sample(*source_);
        if (auto* s = std::get_if<SampleRef>(&loaded)) {
          recording_ = std::move(*s);
          sample_ = recording_.get();
        }
      } else {
        // Set before the job starts: the job writes 0 when its load ends, and a 1 written after
        // that would leave the readout stuck on loading.
        taps_->set_value(7, 1.0f);
        // The job holds its own copies of the path and the shared pointers, so it needs nothing
        // from the device while it runs.
        auto started = start_job("snib-load", [path = *source_, slot = slot_, taps = taps_](const JobStop& stop) {
          background_recording_load(path, slot, taps, &stop);
        });
        if (started) taps_->set_value(7, 0.0f);  // no thread: the recording stays absent
      }
    }
  }
  // Asks the cache rather than recording_, so a background load that has already finished supplies
  // the rate. Entries then start out in frames and resolve_slices passes over them.
  std::optional<float> rate;
  if (state.source)
    if (SampleRef cached = find_cached_sample(*state.source)) rate = cached->data.rate();
  slice_count_ = std::min(state.slices.size(), kMaxSlices);
  for (std::size_t i = 0; i < slice_count_; ++i) {
    const Slice& s = state.slices[i];
    SliceEntry& e = slices_[i];
    // The slice plays within the playable limits; the state keeps what it says.
    e.pitch = s.pitch && *s.pitch >= 0.0f && *s.pitch <= 127.0f ? s.pitch : std::nullopt;
    e.gain = static_cast<float>(db_to_gain(playable_db(s.gain_db)));
    e.tune = static_cast<float>(playable_semitones(s.tune));
    e.rev = s.rev;
    const double start_s = limited(s.s, 0.0, kMaxSliceSeconds, 0.0);
    const double end_s = limited(s.e, 0.0, kMaxSliceSeconds, 0.0);
    e.start = rate ? start_s * *rate : -1.0 - start_s;
    e.end = rate ? end_s * *rate : -1.0 - end_s;
  }
  taps_->set_value(6, static_cast<float>(slice_count_));
}

// May decode a whole recording in the calling thread. A success here fills the cache but installs
// nothing in the device.
std::vector<std::string> SnibDevice::load_warnings() const {
  std::vector<std::string> out;
  if (state_fault_) out.push_back(unread_state_warning("a Snib state", *state_fault_, "playing no recording"));
  // A recording the cache holds has loaded; any other is asked for again to learn why not.
  if (source_ && !find_cached_sample(*source_))
    if (auto loaded = load_cached_sample(*source_); auto* error = std::get_if<std::string>(&loaded))
      out.push_back("the recording " + *source_ + " did not load: " + *error);
  return out;
}

void SnibDevice::set_offline(bool offline) {
  offline_ = offline;
  // Going offline with a recording still absent decodes it now; a failed load leaves the device
  // without one.
  if (!offline || sample_ || !source_) return;
  auto loaded = load_cached_sample(*source_);
  if (auto* s = std::get_if<SampleRef>(&loaded)) install(std::move(*s));
}

std::optional<KeyTarget> SnibDevice::map_key(std::uint8_t key) const {
  if (slice_count_ == 0 || !sample_) return std::nullopt;
  const int keymap = nearest(param(kKeymap));
  const int split = std::clamp(nearest(param(kSplit)), 0, 255);
  const bool lock = param(kPitchLock) > 0.5;
  const float transpose = static_cast<float>(param(kTranspose));
  // Keymap 1 makes every key a pad, 0 only those below the split, and other values none. Pads
  // begin at key 36, so key 38 plays the slice at index 2.
  if (keymap == 1 || (keymap == 0 && key < split)) {
    if (key < 36) return std::nullopt;
    const std::size_t slice = key - 36u;
    if (slice >= slice_count_) return std::nullopt;
    const SliceEntry& s = slices_[slice];
    // Pitch lock moves a pad to the nearest whole semitone: a slice sung at 60.3 is corrected by
    // -0.3.
    const float correction = lock && s.pitch ? std::round(*s.pitch) - *s.pitch : 0.0f;
    return KeyTarget{slice, transpose + s.tune + correction, KeyTarget::pad};
  }
  const std::size_t slice = std::min(selected_, slice_count_ - 1);
  const SliceEntry& s = slices_[slice];
  // With pitch lock the key names the sounding pitch: a slice sung at 57.2 and played from key 60
  // is shifted by 2.8 semitones, before transpose and tune are added.
  const float reference = lock && s.pitch ? *s.pitch : static_cast<float>(param(kRoot));
  return KeyTarget{slice, transpose + s.tune + static_cast<float>(key) - reference, KeyTarget::key};
}

double SnibDevice::stutter_period() const {
  const std::size_t i = table_index(param(kStutter));
  if (i == 0) return 0.0;
  // A quarter beat at 120 bpm and 48 kHz gives 6000 samples; tempos below 20 count as 20.
  return kStutterBeats[i] * 60.0 / std::max(tempo_, 20.0) * rate_;
}

}  // namespace hm
