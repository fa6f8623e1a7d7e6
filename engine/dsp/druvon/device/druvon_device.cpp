/*
 * Turns saved state, host parameters and kit loads into ready values for the audio code.
 * load_state parses the state text, lays its values over the kit's own, fills the pad tables and
 * mic gains, and asks for samples only when the request has changed. Kit-wide parameters go
 * through apply_params into a map with fixed names, from which update_kit_bus sets up the glue and
 * room effects. Loads arrive through a shared slot that the block render reads. prepare redoes
 * what depends on the sample rate, and set_offline waits for a pending install and load.
 */
#include "engine/dsp/druvon/device/druvon_device.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/dsp/druvon/kit_library.h"
#include "engine/dsp/druvon/kit_manifest.h"
#include "engine/dsp/druvon/pack_install.h"
#include "engine/dsp/druvon/rows.h"
#include "engine/util/numerics.h"
#include "engine/util/sound_limits.h"

namespace hm {

namespace {

constexpr float kSqrt2 = 1.4142135f;
constexpr double kPi = 3.14159265358979323846;

// Two taps of 128 values, one per MIDI note, take the note meters that process writes. The rate is
// a start value until prepare stores the real one.
std::shared_ptr<TapSet> make_note_taps() {
  std::vector<Tap> taps;
  taps.emplace_back(128);
  taps.emplace_back(128);
  auto set = std::make_shared<TapSet>(std::move(taps));
  set->sample_rate.store(48000.0f);
  return set;
}

bool differs(float a, float b) { return !(a == b); }  // NaN differs from everything

}  // namespace

// When a name comes twice, the later value wins.
ParamMap param_map_from_pairs(std::span<const std::pair<std::string_view, double>> pairs) {
  ParamMap map;
  for (const auto& [name, value] : pairs) map.insert_or_assign(std::string(name), value);
  return map;
}

// Converts one pad's row values into the units a voice uses: gains, seconds and ratios. The
// indexes are row positions in PadParamTable, so a row moved there must be moved here too.
PadSettings PadSettings::from_params(const PadValues& given) {
  // A state text's pad values arrive as written: each plays within its row.
  PadValues v;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const ParamSpec& row = PadParamTable[i];
    v[i] = limited(given[i], row.min, row.max, row.default_value);
  }
  PadSettings ps;
  // Semitones and cents join into one speed ratio: 12 semitones give 2, and 0 gives 1.
  ps.pitch = std::exp2((v[2] + v[3] / 100.0) / 12.0);
  ps.start_s = v[4] / 1000.0;
  for (std::size_t i = 0; i < 10; ++i) ps.eq[i] = static_cast<float>(v[20 + i]);
  ps.transient = {static_cast<float>(v[35]), static_cast<float>(v[36])};
  ps.level = static_cast<float>(std::pow(10.0, v[0] / 20.0));
  // An equal-power pan, scaled so that the centre leaves the level alone. Pan 0 gives a gain of 1
  // on both sides; -1 gives 1.414 left and 0 right.
  const double t = (v[1] + 1.0) * 0.25 * kPi;
  ps.pan_l = static_cast<float>(std::cos(t)) * kSqrt2;
  ps.pan_r = static_cast<float>(std::sin(t)) * kSqrt2;
  ps.attack_s = static_cast<float>(v[5] / 1000.0);
  ps.hold_s = static_cast<float>(v[6] / 1000.0);
  // The top of the range stands for no decay at all, so the level holds.
  ps.decay_s = v[7] >= 9999.5 ? std::numeric_limits<float>::infinity() : static_cast<float>(v[7] / 1000.0);
  ps.release_s = static_cast<float>(v[8] / 1000.0);
  ps.lowpass_hz = static_cast<float>(v[10]);
  ps.highpass_hz = static_cast<float>(v[11]);
  // A value of 0 gives 1.414 and 1 gives 0.084; the floor keeps the damping above zero.
  ps.damping = std::max(1.414f - 1.33f * static_cast<float>(v[12]), 0.06f);
  ps.drive = static_cast<float>(v[13]);
  ps.vel_sens = static_cast<float>(v[14]);
  ps.choke = round_to<std::int32_t>(v[kPadChokeRow]);
  ps.room = static_cast<float>(v[19]);
  for (std::size_t i = 0; i < 5; ++i) ps.comp[i] = static_cast<float>(v[30 + i]);
  ps.sat_type = static_cast<std::uint8_t>(std::clamp(round_to<int>(v[37]), 0, 3));
  ps.hit = static_cast<std::uint8_t>(std::clamp(round_to<int>(v[38]), 0, 8));
  ps.gated = v[9] > 0.5;
  ps.reverse = v[15] > 0.5;
  ps.mute = v[17] > 0.5;
  ps.solo = v[18] > 0.5;
  ps.eq_on = std::fabs(v[21]) > 0.01 || std::fabs(v[23]) > 0.01 || std::fabs(v[26]) > 0.01 || std::fabs(v[29]) > 0.01;
  // A ratio of 1 leaves the level as it is, so the compressor counts as off there.
  ps.comp_on = v[31] > 1.001;
  return ps;
}

// NaN differs from every value, so the first settings that are switched on always reach the
// effects.
PadDynamics::PadDynamics() {
  comp_applied.fill(std::numeric_limits<float>::quiet_NaN());
  transient_applied.fill(std::numeric_limits<float>::quiet_NaN());
}

// The round-robin tables have 16 slots for each of 128 notes, the layout pick_round_robin indexes,
// and 0xFFFF stands for no earlier hit. Pad settings come before the pad renders made from them,
// and the parameter map is filled before apply_params writes into it.
DruvonDevice::DruvonDevice()
    : room_send_l_(kChunk), room_send_r_(kChunk), pad_dynamics_(128), pad_buf_l_(kChunk), pad_buf_r_(kChunk),
      parallel_buf_l_(kChunk), parallel_buf_r_(kChunk), slot_(std::make_shared<KitSlot>()),
      rr_cycle_(128 * 16, 0), rr_last_(128 * 16, 0xFFFF), taps_(make_note_taps()) {
  pad_settings_.fill(PadSettings::from_params(default_pad_values()));
  pad_render_.fill(PadRender::make(pad_settings_[0], rate_));
  static constexpr std::pair<std::string_view, double> kParallel[] = {
      {"threshold_db", -34}, {"ratio", 10}, {"attack_ms", 0.8}, {"release_ms", 90},
      {"knee_db", 6},        {"makeup_db", 14}, {"mix", 1}};
  parallel_comp_.apply_params(param_map_from_pairs(kParallel));
  // The stored map gets its names once, here; later maps only change its values.
  params_ = default_param_map(druvon_info.params);
  apply_params(params_);
}

DruvonDevice::~DruvonDevice() = default;

// Passes the new rate to every effect and rebuilds the pad renders, whose values depend on it.
// Clearing the ready flags has the drive oversamplers set up again at their next use. A kit
// reloads only if one was requested and the rate moved by more than half a hertz.
void DruvonDevice::prepare(float sample_rate, std::size_t max_block) {
  const float old_rate = rate_;
  rate_ = sample_rate;
  max_block_ = max_block;
  glue_.prepare(sample_rate, max_block);
  room_reverb_.prepare(sample_rate, max_block);
  for (auto& d : pad_dynamics_) {
    d.comp.prepare(sample_rate, max_block);
    d.transient.prepare(sample_rate, max_block);
    d.sat_ready = false;
  }
  parallel_comp_.prepare(sample_rate, max_block);
  drive_ready_ = false;
  taps_->sample_rate.store(sample_rate);
  for (std::size_t n = 0; n < 128; ++n) pad_render_[n] = PadRender::make(pad_settings_[n], rate_);
  if (std::fabs(sample_rate - old_rate) > 0.5f && request_) {
    request_->rate = sample_rate;
    start_load();
  }
}

// [audio-thread, no alloc] The stored map keeps the kit-wide names it was built with, so no map a
// host hands in makes it allocate: a name the map lacks takes its default, names the device does
// not have are passed over.
void DruvonDevice::assign_param_map(const ParamMap& incoming) {
  // The quick path needs the same names in the same order. Names are checked in a first pass and
  // values copied in a second, so a mismatch halfway leaves the map untouched for the lookup by
  // name below.
  if (incoming.size() == params_.size()) {
    auto it = params_.begin();
    bool same = true;
    for (const auto& [name, value] : incoming) {
      if (it->first != name) {
        same = false;
        break;
      }
      ++it;
    }
    if (same) {
      it = params_.begin();
      for (const auto& [name, value] : incoming) (it++)->second = value;
      return;
    }
  }
  for (const ParamSpec& spec : KitParamTable)
    if (const auto stored = params_.find(spec.name); stored != params_.end())
      stored->second = param_or(incoming, spec.name, spec.default_value);
}

void DruvonDevice::apply_params(const ParamMap& params) {
  assign_param_map(params);
  update_kit_bus();
}

// Needs settings_ and params_ up to date, since each kit value is worked out from both.
void DruvonDevice::update_kit_bus() {
  for (std::size_t i = 0; i < kKitValues; ++i)
    kit_values_[i] = static_cast<float>(effective_kit_param(settings_, params_, i));
  // Before the first block there is no sound to smooth, so the level is set at once instead of
  // ramping.
  if (!started_) out_gain_ = std::pow(10.0f, kit_values_[kKitLevel] / 20.0f);
  // Both maps hold the same keys after their first filling, so later updates only assign.
  const auto set = [](ParamMap& map, std::string_view key, double value) {
    if (auto it = map.find(key); it != map.end())
      it->second = value;
    else
      map.emplace(std::string(key), value);
  };
  // One knob drives the whole compressor: 0.5 gives a threshold of -13 dB, ratio 2 and 2.5 dB of
  // makeup. kit_bus takes the same makeup out of its reduction reading, so the factor 5 must
  // change in both places.
  const double g = kit_values_[kKitGlue];
  set(glue_params_, "threshold_db", -22.0 * g - 2.0);
  set(glue_params_, "ratio", g > 0.6 ? 4.0 : 2.0);
  set(glue_params_, "attack_ms", 10.0);
  set(glue_params_, "auto_release", 1.0);
  set(glue_params_, "makeup_db", 5.0 * g);
  set(glue_params_, "mix", 1.0);
  set(glue_params_, "sc_hpf_hz", 60.0);
  glue_.apply_params(glue_params_);
  // Room size also sets the predelay, so a bigger room answers later: 0.5 gives 12 ms.
  const double s = kit_values_[kKitRoomSize];
  set(room_params_, "algo", 3.0);
  set(room_params_, "size", s);
  set(room_params_, "decay_s", kit_values_[kKitRoomDecay]);
  set(room_params_, "predelay_ms", 16.0 * s + 4.0);
  set(room_params_, "low_cut", 180.0);
  set(room_params_, "high_cut", 9000.0);
  set(room_params_, "damping", 0.45);
  set(room_params_, "mix", 1.0);
  set(room_params_, "width", 1.0);
  set(room_params_, "early", 0.55);
  set(room_params_, "mod_depth", 0.15);
  room_reverb_.apply_params(room_params_);
}

// Applies a state text, or the defaults when it is absent. The same text is skipped when a kit is
// already requested or the library has not changed; otherwise it is worked through again, so a kit
// that has since turned up can be found.
void DruvonDevice::load_state(std::optional<std::string_view> text) {
  // Read before the library is searched, so a change during the search still counts as new at the
  // next call.
  const std::uint64_t g = library_generation();
  if (!state_text_ && !text) return;
  if (state_text_ && text && *state_text_ == *text) {
    if (request_ || g == library_gen_) return;
  }
  library_gen_ = g;
  // text may be a view of state_text_ itself, as in set_offline, so a new string is made before
  // the old one is replaced.
  state_text_ = text ? std::optional<std::string>(std::string(*text)) : std::nullopt;

  const DruvonState state = DruvonState::parse_or_default(state_text_);
  KitSettings settings;
  settings.raw = state.raw;
  if (const auto dir = resolve_kit_dir(state)) {
    const SharedManifestRead read = read_kit_manifest_cached(*dir);
    if (read.manifest) settings = resolve_kit_settings(state, *read.manifest);
  }
  raw_ = state.raw;

  const PadValues defaults = default_pad_values();
  any_solo_ = false;
  for (std::size_t n = 0; n < 128; ++n) {
    const auto note = static_cast<std::uint8_t>(n);
    const auto kit_pad = settings.pads.find(note);
    // Three layers make up a pad: the defaults, the kit's values in their place where it has the
    // pad, and the state's own values on top.
    const PadValues values = pad_params(state, note, kit_pad != settings.pads.end() ? kit_pad->second : defaults);
    const PadSettings ps = PadSettings::from_params(values);
    any_solo_ = any_solo_ || ps.solo;
    PadDynamics& d = pad_dynamics_[n];
    bool comp_moved = false;
    for (std::size_t i = 0; i < 5; ++i) comp_moved = comp_moved || differs(ps.comp[i], d.comp_applied[i]);
    // Settings are handed over only when the compressor is on and a value moved. While it is off,
    // comp_applied keeps the last values it was given, so a later change is still noticed.
    if (ps.comp_on && comp_moved) {
      d.comp_applied = ps.comp;
      const std::pair<std::string_view, double> pairs[] = {
          {"threshold_db", ps.comp[0]}, {"ratio", ps.comp[1]}, {"attack_ms", ps.comp[2]}, {"release_ms", ps.comp[3]},
          {"makeup_db", ps.comp[4]},    {"knee_db", 4.0},      {"mix", 1.0}};
      d.comp.apply_params(param_map_from_pairs(pairs));
    }
    if ((ps.transient[0] != 0.0f || ps.transient[1] != 0.0f) &&
        (differs(ps.transient[0], d.transient_applied[0]) || differs(ps.transient[1], d.transient_applied[1]))) {
      d.transient_applied = ps.transient;
      const std::pair<std::string_view, double> pairs[] = {{"attack_db", ps.transient[0]},
                                                           {"sustain_db", ps.transient[1]}};
      d.transient.apply_params(param_map_from_pairs(pairs));
    }
    pad_settings_[n] = ps;
    pad_render_[n] = PadRender::make(ps, rate_);
  }

  // The kit's mics come first, then those only the state names; past kMaxMics the rest are left
  // out.
  std::vector<std::string> mic_names;
  for (const auto& [name, mic] : settings.mics) mic_names.push_back(name);
  for (const auto& [name, values] : state.mics)
    if (!settings.mics.contains(name)) mic_names.push_back(name);
  mic_gain_count_ = std::min(mic_names.size(), kMaxMics);
  for (std::size_t i = 0; i < mic_gain_count_; ++i) {
    const auto kit_mic = settings.mics.find(mic_names[i]);
    const MicSettings base = kit_mic != settings.mics.end() ? kit_mic->second : MicSettings{};
    const MicSettings m = mic_settings(state, mic_names[i], base);
    // A kit may push a mic past its knob's range, so only the playable limits hold here.
    const float gain = m.mute > 0.5 ? 0.0f : static_cast<float>(db_to_gain(playable_db(m.level_db)));
    // The same pan law as for pads, so a centred mic keeps its gain.
    const double t = (limited(m.pan, -1.0, 1.0, 0.0) + 1.0) * 0.25 * kPi;
    mic_gains_[i] = {mic_key(mic_names[i]), static_cast<float>(std::cos(t)) * gain * kSqrt2,
                     static_cast<float>(std::sin(t)) * gain * kSqrt2};
  }
  refresh_mic_gains();

  settings_ = std::move(settings);
  // Must follow the move into settings_, which it reads.
  update_kit_bus();

  std::optional<KitLoadRequest> r = kit_load_request(state, rate_);
  fetching_.reset();
  load_status_.clear();
  // Without a kit to load, an id named by the state, or the last part of its path, may start an
  // install. An empty request still goes to the loader if a kit was requested before or the slot
  // has no key yet.
  if (!r) {
    std::string id;
    if (state.kit_id) {
      id = *state.kit_id;
    } else if (state.kit) {
      id = std::filesystem::path(*state.kit).filename().string();
    }
    if (!id.empty()) {
      fetching_ = load_or_fetch_kit(id);
      if (listed_in_pack_index(id)) load_status_ = kKitNotInstalled;
    }
    if (request_ || slot_->key.load() == 0) {
      request_.reset();
      start_load();
    }
    return;
  }
  // The rate is not compared, because prepare reloads for that. A change in the muted mics does
  // count, and a slot without a key always loads.
  const bool same = request_ && request_->dir == r->dir && request_->samples == r->samples &&
                    request_->muted_mics == r->muted_mics && slot_->key.load() != 0;
  if (same) return;
  request_ = std::move(r);
  start_load();
}

void DruvonDevice::start_load() { start_kit_slot_load(slot_, request_, rate_, offline_); }

bool DruvonDevice::wait_for_kit(std::chrono::nanoseconds timeout) { return hm::wait_for_kit(*slot_, timeout); }

// Going offline blocks the caller, so that the render begins with its samples in place.
void DruvonDevice::set_offline(bool offline) {
  offline_ = offline;
  // An offline render waits for the install the state started, as for a kit load, and then
  // loads the kit it brought.
  if (offline && fetching_) {
    // fetching_ is emptied first, as load_state sets it anew if the kit is still not there. That
    // call gets the same text and goes on only if the library has changed.
    const std::string id = *std::exchange(fetching_, std::nullopt);
    wait_pack_install(id);
    load_state(state_text_);
    // The install read the index: a kit it could not bring is now known to be listed.
    if (!request_ && listed_in_pack_index(id)) load_status_ = kKitNotInstalled;
  }
  // The wait ends after 60 seconds at the latest, with or without the kit.
  if (offline) wait_for_kit(std::chrono::seconds(60));
  // Still before any audio: the kits the slot replaced meanwhile go now, not with the device.
  on_main_thread(false);
}

// While audio runs, process releases older kits itself; with audio stopped that step is done here.
// Collecting follows the release, so kits just let go are included.
void DruvonDevice::on_main_thread(bool audio_running) {
  if (!audio_running) slot_->release_before(slot_->current().publication);
  slot_->collect();
}

// Voices are cleared first because they are what still plays the previous kit; after that its
// publication can be released. Round-robin counters and the random state carry on.
void DruvonDevice::reset() {
  for (auto& v : voices_) v = DruvonVoice{};
  prev_kit_ = nullptr;
  prev_pub_ = 0;
  if (kit_) slot_->release_before(kit_pub_);
  glue_.reset();
  parallel_comp_.reset();
  for (auto& d : pad_dynamics_) {
    d.comp.reset();
    d.transient.reset();
    for (auto& s : d.eq_sections) s.clear();
    d.sat_ready = false;
    d.dc_state = {};
  }
  room_reverb_.reset();
  room_tail_ = 0;
  drive_ready_ = false;
  // The level jumps to its target, so the next block does not ramp from an old gain.
  out_gain_ = std::pow(10.0f, kit_values_[kKitLevel] / 20.0f);
}

// Mics are matched by key, because the kit's order may differ from the settings' order. A mic
// without an entry plays at gain 1. Both a new kit and new settings need this call.
void DruvonDevice::refresh_mic_gains() {
  if (!kit_) return;
  const std::size_t mics = std::min(kit_->mic_keys.size(), kMaxMics);
  for (std::size_t i = 0; i < mics; ++i) {
    kit_mic_gains_[i] = {1.0f, 1.0f};
    for (std::size_t j = 0; j < mic_gain_count_; ++j) {
      if (mic_gains_[j].mic_key == kit_->mic_keys[i]) {
        kit_mic_gains_[i] = {mic_gains_[j].left, mic_gains_[j].right};
        break;
      }
    }
  }
}

}  // namespace hm
