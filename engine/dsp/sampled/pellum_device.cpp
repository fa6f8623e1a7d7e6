/*
 * Plays sampled instruments from note events and changes instruments while sounding. A state or
 * rate change becomes a request whose key and result go through slot_; process takes up the newest
 * instrument at the start of a block, and voices of the one before fade out beside it. Each block
 * is cut into chunks: voices are rendered up to an event, the event goes to the active profile,
 * and the finished chunk passes the output stage. playing_ and previous_ are plain pointers into
 * published instruments, so each must move together with its publication number, which bounds what
 * release_before may let go.
 */
#include "engine/dsp/sampled/pellum_device.h"

#include <algorithm>
#include <cmath>

#include "engine/dsp/sampled/pellum_state.h"
#include "engine/dsp/sampled/rows.h"
#include "engine/util/numerics.h"

namespace hm::sampled {

namespace {

constexpr double kHalfPi = 1.57079632679489661923;

// One tap of 128 points, one per note number, which write_readouts fills from key_levels_ once a
// block.
std::shared_ptr<TapSet> make_key_taps() {
  std::vector<Tap> taps;
  taps.emplace_back(128);
  auto set = std::make_shared<TapSet>(std::move(taps));
  set->points_per_second.store(0.0f);
  return set;
}

bool is_note_on(const NoteEvent& e) { return (e.status & 0xF0) == 0x90 && e.data2 > 0; }
// A note-on with velocity 0 counts as a note-off, as MIDI has it.
bool is_note_off(const NoteEvent& e) { return (e.status & 0xF0) == 0x80 || ((e.status & 0xF0) == 0x90 && e.data2 == 0); }

}  // namespace

PellumDevice::PellumDevice()
    : slot_(std::make_shared<InstrumentSlot>()), voices_(std::make_unique<VoicePool>()), taps_(make_key_taps()) {
  for (std::size_t i = 0; i < kPellumParams; ++i) params_[i] = hm::sampled_info.params[i].default_value;
  apply_params(default_param_map(hm::sampled_info.params));
}

PellumDevice::~PellumDevice() = default;

void PellumDevice::prepare(float sample_rate, std::size_t) {
  const float old = sample_rate_;
  sample_rate_ = sample_rate;
  voices_->sample_rate = sample_rate;
  taps_->sample_rate.store(sample_rate);
  taps_->points_per_second.store(0.0f);
  // The decoded samples are stored at the playback rate, so a new rate needs a new load.
  // Differences up to half a hertz are ignored.
  if (std::fabs(sample_rate - old) > 0.5f && request_) request_instrument();
}

// Parameters missing from the map keep their present value; those given are clamped to their
// range.
void PellumDevice::apply_params(const ParamMap& params) {
  for (std::size_t i = 0; i < kPellumParams; ++i) {
    const ParamSpec& spec = hm::sampled_info.params[i];
    if (auto it = params.find(spec.name); it != params.end())
      params_[i] = std::clamp(it->second, spec.min, spec.max);
  }
  derive_settings();
}

bool PellumDevice::set_param(std::size_t row, double value) {
  if (row >= kPellumParams) return false;
  const ParamSpec& spec = hm::sampled_info.params[row];
  params_[row] = std::clamp(value, spec.min, spec.max);
  derive_settings();
  return true;
}

void PellumDevice::derive_settings() {
  settings_.release_ms = static_cast<float>(params_[kReleaseMs]);
  settings_.slide_ms = static_cast<float>(params_[kSlideMs]);
  settings_.release_noise = static_cast<float>(params_[kReleaseNoise]);
  settings_.fret_noise = static_cast<float>(params_[kFretNoise]);
  settings_.humanize = static_cast<float>(params_[kHumanize]);
  settings_.vel_curve = static_cast<float>(params_[kVelCurve]);
  settings_.string_lock = static_cast<std::uint8_t>(std::clamp(round_to<int>(params_[kStringLock]), 0, 8));
  settings_.legato = params_[kLegatoParam] > 0.5;
  settings_.chan_strings = params_[kChanStrings] > 0.5;
  // Until the first block these jump straight to the parameters, so playback does not begin with a
  // glide. Afterwards output_stage moves them.
  if (!processing_) {
    level_ = static_cast<float>(db_to_gain(params_[kLevelDb]));
    tone_ = static_cast<float>(params_[kTone]);
    blend_ = static_cast<float>(params_[kBlend]);
  }
}

void PellumDevice::load_state(std::optional<std::string_view> text) {
  const bool same_text = (!text && !state_text_) || (text && state_text_ && *text == *state_text_);
  // The same text is worked through again when there is no request, so a folder that did not
  // resolve earlier gets another try.
  if (same_text && request_) return;
  state_text_ = text ? std::optional<std::string>(std::string(*text)) : std::nullopt;
  const PellumState state = PellumState::read_or_empty(state_text_);
  // 0 stands for no wish, and select_articulation then takes the first main articulation.
  wanted_articulation_ = state.articulation ? name_hash(*state.articulation) : 0;
  select_articulation();
  const std::optional<std::filesystem::path> folder = resolve_instrument_dir(state);
  if (folder) {
    // For the same folder only the articulation changes. A key of 0 means the earlier load failed,
    // so that case goes on to a new request.
    if (request_ && request_->folder == *folder && slot_->key.load() != 0) return;
    request_ = InstrumentRequest{*folder, sample_rate_};
  } else {
    if (!request_ && slot_->key.load() != 0) return;
    request_.reset();
  }
  request_instrument();
}

void PellumDevice::request_instrument() {
  if (!request_) {
    slot_->key.store(0);
    slot_->instrument.set(nullptr);
    slot_->instrument.collect();
    return;
  }
  request_->rate = sample_rate_;
  // Set before the job starts, so that a job that fails at once can still clear it; storing it
  // afterwards would leave a dead key that reads as loading.
  slot_->key.store(instrument_load_key(*request_));
  InstrumentJobStatus status = start_instrument_load(*request_, slot_);
  if (status.state == InstrumentJobStatus::State::Ready) slot_->instrument.set(std::move(status.instrument));
  // A failed job has emptied the slot and given up its key already.
  slot_->instrument.collect();
  if (offline_) wait_for_load();
}

// True when nothing is wanted or the instrument is ready; false when the job has failed or the
// timeout ran out.
bool PellumDevice::wait_for_load(std::chrono::nanoseconds timeout) {
  const std::uint64_t key = slot_->key.load();
  if (key == 0) return true;
  InstrumentJobStatus status = wait_instrument_job(key, timeout);
  if (status.state != InstrumentJobStatus::State::Ready) return false;
  // The key is read again because another request may have replaced it during the wait; the older
  // result must not overwrite the newer one. Comparing the instruments avoids publishing the same
  // one twice.
  if (slot_->key.load() == key && slot_->instrument.get() != status.instrument)
    slot_->instrument.set(std::move(status.instrument));
  slot_->instrument.collect();
  return true;
}

void PellumDevice::set_offline(bool offline) {
  offline_ = offline;
  if (offline) wait_for_load();
  // Still before any audio: what the slot replaced meanwhile goes now, not with the device.
  slot_->instrument.release_before(slot_->instrument.view().publication);
  slot_->instrument.collect();
}

// Matches the wanted hash against ids and names of main articulations only. With no instrument yet
// it does nothing; take_up_instrument calls it again when one arrives.
void PellumDevice::select_articulation() {
  if (!playing_) return;
  const auto& main = playing_->main_articulations;
  if (wanted_articulation_ != 0)
    for (const std::size_t j : main) {
      const LoadedArticulation& a = playing_->articulations[j];
      if (a.id_hash == wanted_articulation_ || a.name_hash == wanted_articulation_) {
        articulation_ = j;
        return;
      }
    }
  articulation_ = main.empty() ? 0 : main.front();
}

void PellumDevice::take_up_instrument() {
  const auto view = slot_->instrument.view();
  if (view.object == playing_) {
    // The same instrument may have been published again; the newer number lets the earlier
    // publication go.
    playing_pub_ = view.publication;
  } else {
    VoicePool& pool = *voices_;
    for (Voice& v : pool.voices) {
      if (!v.active) continue;
      // Only one earlier instrument is kept, so voices left from the one before it stop at once:
      // their samples are about to be released.
      if (v.old) {
        v.active = false;
        v.level = 0;
        continue;
      }
      v.old = true;
      v.held = false;
      fade_voice(pool, v, 0.012);
    }
    previous_ = playing_;
    previous_pub_ = playing_pub_;
    playing_ = view.object;
    playing_pub_ = view.publication;
    pool.rr_counters.fill(0);
    generic_.reset();
    fretted_.reset();
    profile_index_ = playing_ && playing_->string_count > 0 ? 1 : 0;
    select_articulation();
  }
  // While old voices may still fade, the bound is the previous instrument's publication; otherwise
  // it is the playing one's. A higher bound could free samples that voices still read.
  slot_->instrument.release_before(previous_ ? previous_pub_ : playing_pub_);
}

void PellumDevice::handle_event(const NoteEvent& raw, std::uint64_t clock) {
  const NoteEvent e = seven_bit_data(raw);
  VoicePool& pool = *voices_;
  const std::uint8_t kind = e.status & 0xF0;
  // Controller 120, all sound off, fades every voice whatever its kind. It and 123 come before the
  // check for an instrument, so they also reach voices still fading from a removed one.
  if (kind == 0xB0 && e.data1 == 120) {
    for (Voice& v : pool.voices)
      if (v.active) {
        fade_voice(pool, v, 0.005);
        v.held = false;
      }
    generic_.reset();
    fretted_.reset();
    return;
  }
  // Controller 123, all notes off, releases the sustained voices with the set release time, at
  // least 1 ms; voices of other kinds play out.
  if (kind == 0xB0 && e.data1 == 123) {
    for (Voice& v : pool.voices)
      if (v.active) {
        v.held = false;
        if (!v.released && is_sustained(v.kind)) release_voice(pool, v, std::max(settings_.release_ms, 1.0f));
      }
    generic_.reset();
    fretted_.reset();
    return;
  }
  if (!playing_) return;
  const bool on = is_note_on(e), off = is_note_off(e);
  if (on || off) {
    const std::uint16_t ks = playing_->keyswitch_map[e.data1];
    // Keyswitch notes never reach the profile. The note-off is swallowed as well, since no voice
    // belongs to it.
    if (ks != 0xFFFF) {
      if (on) articulation_ = ks;
      return;
    }
  }
  // Voices with a higher serial than this were started by the event itself, which is how the
  // newest one is found below for the readouts.
  const std::uint64_t before = pool.started;
  PlayContext ctx{*playing_, pool, settings_, rng_, articulation_, clock};
  Profile& profile = *profiles_[profile_index_];
  const std::uint8_t channel = e.status & 0x0F;
  if (on) profile.note_on(ctx, channel, e.data1, e.data2);
  else if (off) profile.note_off(ctx, channel, e.data1);
  else if (kind == 0xB0) profile.control(ctx, channel, e.data1, e.data2);
  else return;

  const Voice* newest = nullptr;
  for (const Voice& v : pool.voices)
    if (v.active && v.serial > before && v.key != 255 && (!newest || v.serial > newest->serial)) newest = &v;
  if (!newest) return;
  taps_->set_value(kReadNoteArticulation, newest->articulation);
  taps_->set_value(kReadNoteZone, newest->zone);
  taps_->set_value(kReadNoteLayer, newest->layer_a);
  taps_->set_value(kReadNoteSample, newest->sample_a);
  // Lets a reader notice a repeated note whose other values are unchanged. Below a million each
  // count is exact as a float.
  note_counter_ = (note_counter_ + 1) % 1000000u;
  taps_->set_value(kReadNoteCounter, static_cast<float>(note_counter_));
  // Note 67 on a string open at 64 reads as fret 3. An open string leaves the last fret value in
  // place.
  if (newest->string < playing_->string_count && newest->note > playing_->open_notes[newest->string])
    taps_->set_value(kReadFret, static_cast<float>(newest->note - playing_->open_notes[newest->string]));
}

void PellumDevice::render_voices(float* left, float* right, std::size_t frames) {
  if (frames == 0) return;
  VoicePool& pool = *voices_;
  const auto gains = [&](const LoadedInstrument* inst) -> std::pair<float, float> {
    if (inst->outputs_count <= 1) return {1.0f, 0.0f};
    // An equal-power blend: 0 gives gains of 1 and 0, 0.5 gives 0.707 for both outputs. With a
    // single output the first buffer plays at full gain.
    const double b = blend_ * kHalfPi;
    return {static_cast<float>(std::cos(b)), static_cast<float>(std::sin(b))};
  };
  const auto now = playing_ ? gains(playing_) : std::pair{0.0f, 0.0f};
  const auto before = previous_ ? gains(previous_) : std::pair{0.0f, 0.0f};
  for (std::size_t i = 0; i < VoicePool::kVoices; ++i) {
    Voice& v = pool.voices[i];
    if (!v.active) continue;
    const LoadedInstrument* inst = v.old ? previous_ : playing_;
    if (!inst) {
      v.active = false;
      v.level = 0;
      continue;
    }
    const auto [g0, g1] = v.old ? before : now;
    render_voice(pool, i, *inst, g0, g1, left, right, frames);
    // Keeps the loudest level per note over the whole block, across chunks and voices;
    // write_readouts clears it.
    if (v.active) key_levels_[v.note] = nan_max(key_levels_[v.note], v.level);
  }
}

// Needs n > 0, as the ramps divide by it. Gain and tone run linearly from the last chunk's values
// and reach the new ones on its last frame, so parameter changes make no steps.
void PellumDevice::output_stage(float* left, float* right, std::size_t n) {
  const auto g1 = static_cast<float>(db_to_gain(params_[kLevelDb]));
  const auto t1 = static_cast<float>(params_[kTone]);
  const float g0 = level_, t0 = tone_;
  const float inv_n = 1.0f / static_cast<float>(n);
  const float dg = (g1 - g0) * inv_n;
  // Testing both ends lets a glide down to zero tone finish in the filter before the plain path
  // takes over.
  if (std::fabs(t1) > 0.0001f || std::fabs(t0) > 0.0001f) {
    const auto a = static_cast<float>(1.0 - std::exp(-4398.23 / sample_rate_));
    const float dt = (t1 - t0) * inv_n;
    float lp_l = tone_state_[0], lp_r = tone_state_[1];
    // 10^(±6t/20) as powers of two: one exp2 per frame and its reciprocal.
    constexpr float kDbPerTone = 6.0f / 20.0f * 3.32192809f;
    for (std::size_t i = 0; i < n; ++i) {
      const float k = static_cast<float>(i + 1);
      const float gain = g0 + dg * k;
      const float t = t0 + dt * k;
      // Tilts the sound around a one-pole split: at tone 1 the highs rise by 6 dB (factor 1.995)
      // and the lows fall by as much; negative values do the reverse.
      const float up = std::exp2(kDbPerTone * t), down = 1.0f / up;
      // The tiny constant keeps the filter state from decaying into denormal numbers, which are
      // slow on many processors.
      lp_l += (left[i] - lp_l) * a + 1e-20f;
      lp_r += (right[i] - lp_r) * a + 1e-20f;
      left[i] = (lp_l * down + (left[i] - lp_l) * up) * gain;
      right[i] = (lp_r * down + (right[i] - lp_r) * up) * gain;
    }
    tone_state_ = {lp_l, lp_r};
  } else {
    for (std::size_t i = 0; i < n; ++i) {
      const float gain = g0 + dg * static_cast<float>(i + 1);
      left[i] *= gain;
      right[i] *= gain;
    }
    tone_state_ = {0.0f, 0.0f};
  }
  level_ = g1;
  tone_ = t1;
  const float target = static_cast<float>(params_[kBlend]);
  // Moves by a share of the remaining distance per chunk: 480 frames at 48000 Hz cover a third.
  // The cap at 1 stops a long chunk from overshooting.
  blend_ += (target - blend_) * std::min(static_cast<float>(n) / (0.03f * sample_rate_), 1.0f);
  float peak = peak_;
  for (std::size_t i = 0; i < n; ++i) peak = nan_max(peak, nan_max(std::fabs(left[i]), std::fabs(right[i])));
  peak_ = peak;
  taps_->set_value(kReadPeak, peak_);
}

void PellumDevice::process(std::span<float> left, std::span<float> right, const ProcessContext& ctx) {
  processing_ = true;
  const std::size_t frames = std::min(left.size(), right.size());
  std::fill(left.begin(), left.end(), 0.0f);
  std::fill(right.begin(), right.end(), 0.0f);
  take_up_instrument();
  // The clock runs on by every block's frames, also while the transport stands still, so that
  // chords and legato are told apart by real time.
  const std::uint64_t block_clock = clock_;
  std::size_t ev = 0;
  // A block of no frames still goes round once, so that its events are handled.
  for (std::size_t chunk = 0; chunk < frames || (frames == 0 && chunk == 0); chunk += kChunk) {
    const std::size_t len = std::min(kChunk, frames - chunk);
    const bool last = chunk + len >= frames;
    std::size_t pos = 0;
    while (ev < ctx.events.size()) {
      const NoteEvent& e = ctx.events[ev];
      std::size_t at = e.offset > chunk ? e.offset - chunk : 0;
      if (at >= len) {
        // Events beyond this chunk wait for a later one. In the last chunk they are handled at its
        // end instead of being lost.
        if (!last) break;
        at = len;
      }
      // An event listed after a later one plays where the render has got to.
      at = std::max(at, pos);
      render_voices(left.data() + chunk + pos, right.data() + chunk + pos, at - pos);
      pos = at;
      handle_event(e, block_clock + chunk + at);
      ++ev;
    }
    render_voices(left.data() + chunk + pos, right.data() + chunk + pos, len - pos);
    if (len > 0) output_stage(left.data() + chunk, right.data() + chunk, len);
    if (frames == 0) break;
  }
  clock_ = block_clock + frames;
  // The previous instrument is given up only when no old voice sounds any more.
  if (previous_) {
    bool old_sounding = false;
    for (const Voice& v : voices_->voices) old_sounding = old_sounding || (v.active && v.old);
    if (!old_sounding) {
      previous_ = nullptr;
      slot_->instrument.release_before(playing_pub_);
    }
  }
  write_readouts();
}

void PellumDevice::write_readouts() {
  taps_->taps[0].write_block(key_levels_.data(), key_levels_.size());
  key_levels_.fill(0.0f);
  const std::uint64_t wanted = slot_->key.load(std::memory_order_relaxed);
  // 1 when the wanted instrument is playing, 0.5 while it is still awaited, 0 when none is wanted.
  taps_->set_value(kReadLoad, playing_ && playing_->key == wanted && wanted != 0 ? 1.0f : wanted != 0 ? 0.5f : 0.0f);
  taps_->set_value(kReadArticulation, static_cast<float>(articulation_));
  std::array<int, 8> loudest;
  loudest.fill(-1);
  std::size_t active = 0;
  const VoicePool& pool = *voices_;
  for (std::size_t i = 0; i < VoicePool::kVoices; ++i) {
    const Voice& v = pool.voices[i];
    if (!v.active) continue;
    ++active;
    // Fading voices and those of the previous instrument would show a string as played after its
    // note has gone, so they are passed over. At equal levels the later voice in the pool wins.
    if (!playing_ || v.old || v.key == 255 || v.string >= playing_->string_count || v.fade_gain != 1.0f) continue;
    const int cur = loudest[v.string];
    if (cur < 0 || v.level >= pool.voices[static_cast<std::size_t>(cur)].level) loudest[v.string] = static_cast<int>(i);
  }
  taps_->set_value(kReadVoices, playing_ ? static_cast<float>(active) : 0.0f);
  for (std::size_t s = 0; s < 8; ++s) {
    float fret = 0.0f, level = 0.0f;
    if (playing_ && loudest[s] >= 0) {
      const Voice& v = pool.voices[static_cast<std::size_t>(loudest[s])];
      // Shifted by one so that 0 can mean a silent string: an open string reads 1, the third fret
      // 4. The small floor on the level likewise keeps a sounding string above 0.
      fret = static_cast<float>(std::max(v.note - playing_->open_notes[s], 0) + 1);
      level = std::fmax(v.level, 0.000001f);
    }
    taps_->set_value(kReadStringFret + s, fret);
    taps_->set_value(kReadStringLevel + s, level);
  }
}

void PellumDevice::reset() {
  for (Voice& v : voices_->voices) {
    v.active = false;
    v.level = 0;
  }
  generic_.reset();
  fretted_.reset();
  // Possible only because all voices were stopped above; a voice still marked old would have no
  // instrument to read from.
  previous_ = nullptr;
  if (playing_) slot_->instrument.release_before(playing_pub_);
  tone_state_ = {0.0f, 0.0f};
  level_ = static_cast<float>(db_to_gain(params_[kLevelDb]));
}

}  // namespace hm::sampled
