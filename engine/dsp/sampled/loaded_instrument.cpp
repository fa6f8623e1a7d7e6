/*
 * Turns a manifest into the LoadedInstrument a note is played from. load_instrument first gathers
 * the distinct sample files and has decode_all decode them on several workers, then walks
 * articulations, zones, layers and samples again to pair each sample with its buffers and convert
 * its positions to playback frames. A file that does not decode becomes a warning and its buffer
 * is left out, while a stop request, a refused budget or a throwing decoder ends the whole load
 * with an exception. The groups and the keyswitch map come last, since they refer to articulations
 * by index.
 */
#include "engine/dsp/sampled/loaded_instrument.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>

#include "engine/assets/audio_file.h"
#include "engine/assets/audio_limits.h"
#include "engine/assets/load_budget.h"
#include "engine/assets/stored_sample.h"
#include "engine/dsp/sampled/pellum_state.h"
#include "engine/jobs/helper_threads.h"
#include "engine/util/numerics.h"
#include "engine/util/sound_limits.h"
#include "engine/util/unicode_text.h"

namespace hm::sampled {

namespace fs = std::filesystem;

namespace {

std::uint8_t kind_code(std::string_view kind) {
  if (kind == "oneshot") return kOneshot;
  if (kind == "legato") return kLegato;
  if (kind == "release") return kRelease;
  if (kind == "noise") return kNoise;
  return kSustain;  // "sustain" and any unknown word
}

std::uint8_t via_code(const std::optional<std::string>& via) {
  if (via == "hammer") return kHammer;
  if (via == "pull") return kPull;
  if (via == "slide") return kSlide;
  return kNoVia;
}

std::uint8_t on_code(const std::optional<std::string>& on) {
  if (on == "shift") return kOnShift;
  if (on == "slide") return kOnSlide;
  if (on == "release") return kOnRelease;
  if (on == "pedal_down") return kOnPedalDown;
  if (on == "pedal_up") return kOnPedalUp;
  return kOnNothing;
}

using DecodeResult = std::variant<DecodedInstrumentFile, std::string>;

// Guards the replaceable decoder below; hold it for reading as well as for writing.
std::mutex decoder_lock;
// Allocated once and not deleted, so a load still running while the program's statics are
// destroyed finds it intact.
InstrumentFileDecoder& test_decoder() {
  static InstrumentFileDecoder* const decoder = new InstrumentFileDecoder;
  return *decoder;
}

// Throws when a decoder ends abnormally, the load is stopped, or the instrument's samples together
// need more than a load may hold.
std::map<fs::path, DecodeResult> decode_all(const std::vector<fs::path>& files, double rate,
                                            std::atomic<float>& progress, const JobStop* stop) {
  LoadAccount account("the instrument's samples");
  InstrumentFileDecoder decode;
  {
    // Copied under the lock, so replacing the decoder during a load affects later loads only and
    // the workers call it without locking.
    std::lock_guard lock(decoder_lock);
    decode = test_decoder();
  }
  // Only this default charges its memory to `account`; a replaced decoder is not given the
  // account.
  if (!decode) decode = [&account](const fs::path& path, double r) { return decode_instrument_file(path, r, &account); };
  std::map<fs::path, DecodeResult> results;
  std::mutex results_lock;
  std::exception_ptr failure;
  // `next` hands each index to exactly one worker, so no file is decoded twice. `finished` counts
  // files done, whatever their order.
  std::atomic<std::size_t> next{0}, finished{0};
  const double total = static_cast<double>(std::max<std::size_t>(files.size(), 1));
  auto work = [&] {
    for (std::size_t i = next.fetch_add(1); i < files.size(); i = next.fetch_add(1)) {
      if (stop_requested(stop)) {
        // Moving `next` to the end makes the other workers' next claim fail too; files already
        // being decoded are still completed.
        next.store(files.size());
        return;
      }
      DecodeResult r;
      try {
        r = decode(files[i], rate);
      } catch (...) {
        // A decoder that ends abnormally ends the load; the loader reports it once all are back.
        std::lock_guard lock(results_lock);
        // Only the first exception is kept; later ones usually follow from the same trouble and
        // would overwrite it.
        if (!failure) failure = std::current_exception();
        next.store(files.size());
        return;
      }
      {
        std::lock_guard lock(results_lock);
        results.emplace(files[i], std::move(r));
      }
      const double done = static_cast<double>(finished.fetch_add(1) + 1);
      progress.store(static_cast<float>(std::min(done / total, 1.0)), std::memory_order_relaxed);
    }
  };
  run_helpers(helper_count(4, 4), work);
  work();  // what no helper took, when fewer could start
  // These checks come before the results are handed out, so a partly filled map does not leave
  // this function. A decoder's exception takes precedence over a stop, and a stop over the budget.
  if (failure) std::rethrow_exception(failure);
  if (stop_requested(stop)) throw std::runtime_error("the instrument load was stopped");
  if (account.refused()) throw std::runtime_error(account.fault());
  return results;
}

}  // namespace

// An ordinary decode error comes back as text in the variant, which load_instrument turns into a
// warning for that file.
std::variant<DecodedInstrumentFile, std::string> decode_instrument_file(const fs::path& path, double rate,
                                                                        LoadAccount* account) {
  // Stored at the playback rate, converted on the way; the longest playable length holds there.
  StoreOptions store;
  store.decode.play_rate = rate;
  // The file's own rate is ignored here, so recordings of different rates end up in one common
  // frame rate.
  store.stored_rate = [rate](double) { return rate; };
  store.account = account;
  auto decoded = decode_stored_sample(path, store);
  if (auto* error = std::get_if<std::string>(&decoded)) return std::move(*error);
  StoredSample& sample = std::get<StoredSample>(decoded);
  // file_rate stays that of the file, not of the buffer: manifest positions count the file's
  // frames, and load_instrument needs the ratio to convert them.
  return DecodedInstrumentFile{std::make_shared<const PcmBuffer>(std::move(sample.buffer)), sample.file_rate};
}

LoadedInstrument load_instrument(std::uint64_t key, const fs::path& folder, const Manifest& manifest,
                                 double rate, std::atomic<float>& progress, const JobStop* stop) {
  LoadedInstrument out;
  // At most two outputs are used, as LoadedSample has two buffer places; place o belongs to
  // outputs[o] throughout.
  std::vector<std::string> outputs(manifest.outputs.begin(),
                                   manifest.outputs.begin() +
                                       static_cast<std::ptrdiff_t>(std::min<std::size_t>(manifest.outputs.size(), 2)));

  std::vector<fs::path> files;
  {
    // The set drops repeated paths while the vector keeps the order of first mention. Several
    // samples may name the same file and then share one decoded buffer.
    std::set<fs::path> listed;
    for (const Articulation& a : manifest.articulations)
      for (const Zone& z : a.zones)
        for (const Layer& l : z.layers)
          for (const Sample& s : l.rr)
            for (const std::string& output : outputs)
              if (auto it = s.files.find(output); it != s.files.end()) {
                fs::path p = resolve_sample_path(folder, it->second);
                if (listed.insert(p).second) files.push_back(std::move(p));
              }
  }
  const auto decoded = decode_all(files, rate, progress, stop);
  for (const auto& [file, result] : decoded)
    if (const auto* error = std::get_if<std::string>(&result)) out.warnings.push_back(sample_fault(file.string(), *error));

  const double instrument_db = limited(manifest.level_db, -48.0, 48.0, 0.0);
  // Buffers already added to memory_bytes; one shared by several samples counts once.
  std::set<const PcmBuffer*> counted;
  std::uint16_t layer_index = 0;
  for (const Articulation& a : manifest.articulations) {
    LoadedArticulation la;
    la.id = a.id;
    la.name = a.name.empty() ? a.id : a.name;
    la.keyswitch = a.keyswitch;
    la.kind = kind_code(a.kind);
    la.via = via_code(a.via);
    la.on = on_code(a.on);
    la.id_hash = name_hash(la.id);
    la.name_hash = name_hash(la.name);
    // The manifest index can serve as an index into out.articulations because the loop adds every
    // articulation in manifest order, even one left without zones. Of several equal ids the first
    // is taken.
    if (a.for_)
      for (std::size_t j = 0; j < manifest.articulations.size(); ++j)
        if (manifest.articulations[j].id == *a.for_) {
          la.for_ = j;
          break;
        }
    for (const Zone& z : a.zones) {
      LoadedZone lz;
      lz.root = z.root;
      // Without a key range the zone covers its root note alone.
      lz.low = z.keys ? z.keys->first : z.root;
      lz.high = z.keys ? z.keys->second : z.root;
      if (z.from) lz.from = *z.from;
      if (z.position) {
        lz.string = z.position->string;
        lz.fret = z.position->fret;
      }
      for (const Layer& l : z.layers) {
        LoadedLayer ll;
        ll.vel_low = l.vel.first;
        ll.vel_high = l.vel.second;
        for (const Sample& s : l.rr) {
          LoadedSample ls;
          double file_rate = 0;
          for (std::size_t o = 0; o < outputs.size(); ++o) {
            auto it = s.files.find(outputs[o]);
            if (it == s.files.end()) continue;
            auto result = decoded.find(resolve_sample_path(folder, it->second));
            if (result == decoded.end()) continue;
            const auto* file = std::get_if<DecodedInstrumentFile>(&result->second);
            if (!file) continue;
            ls.buffers[o] = file->buffer;
            file_rate = file->file_rate;
            if (counted.insert(file->buffer.get()).second) out.memory_bytes += file->buffer->bytes();
          }
          // Converts file frames to playback frames. A 44100 Hz file played at 48000 Hz gives r =
          // 1.088, so an offset of 4410 becomes 4800.
          const double r = file_rate > 0 ? rate / file_rate : 1.0;
          double length = 0;
          for (const auto& b : ls.buffers)
            if (b) length = std::max(length, static_cast<double>(b->frames()));
          // `end` can shorten the sample but not extend it past the decoded frames.
          if (s.end) length = std::min(length, static_cast<double>(*s.end) * r);
          ls.length = length;
          if (s.offset) ls.start = std::clamp(static_cast<double>(*s.offset) * r, 0.0, std::max(length - 1, 0.0));
          // Drops a sample with nothing to play, among them one whose files all failed. With
          // length 100 and a converted offset of 150, start is clamped to 99 and 99 >= 99 leaves
          // it out.
          if (length <= 0 || ls.start >= length - 1) continue;
          if (s.loop_frames) {
            ls.loop_start = static_cast<double>(s.loop_frames->first) * r;
            ls.loop_end = std::min(static_cast<double>(s.loop_frames->second) * r, length - 1);
            // Measured after conversion and after the cap at the last frame, so the result depends
            // on the playback rate: with r = 1.088 a loop of 58 file frames gives 63.1 and plays
            // unlooped, while 59 frames give 64.2 and loop.
            ls.looped = ls.loop_end - ls.loop_start >= 64.0;
          }
          const int note = s.root ? *s.root : z.root;
          // Brings the recording to the zone's root note. A sample recorded at 57 in a zone with
          // root 60 gets 2^(3/12) = 1.189; a positive tune_cents lowers the ratio, 100 cents by a
          // factor of 0.944.
          ls.pitch_ratio = std::pow(2.0, (static_cast<double>(z.root) - note) / 12.0) *
                           std::pow(2.0, -limited(s.tune_cents, -100.0, 100.0, 0.0) / 1200.0);
          // An imported or hand-made gain (an SFZ volume=400) plays within the playable limits,
          // the instrument's level with it.
          ls.gain = static_cast<float>(db_to_gain(playable_db(instrument_db + s.gain_db)));
          ll.samples.push_back(std::move(ls));
        }
        if (ll.samples.empty()) continue;
        // Counted across the whole instrument and only for layers that are kept, so the indices
        // have no gaps.
        ll.index = layer_index++;
        lz.layers.push_back(std::move(ll));
      }
      if (!lz.layers.empty()) la.zones.push_back(std::move(lz));
    }
    out.articulations.push_back(std::move(la));
  }

  // Each table is indexed by the articulation being played and lists the helpers for it. A release
  // articulation with for_ = 2 appears only in release_for[2]; one without for_ appears in every
  // entry.
  const std::size_t n = out.articulations.size();
  out.legato_for.resize(n);
  out.release_for.resize(n);
  out.noise_for.resize(n);
  for (std::size_t j = 0; j < n; ++j) {
    const LoadedArticulation& a = out.articulations[j];
    if (a.zones.empty()) continue;
    if (a.kind == kSustain || a.kind == kOneshot) out.main_articulations.push_back(j);
    auto* group = a.kind == kLegato ? &out.legato_for : a.kind == kRelease ? &out.release_for
                  : a.kind == kNoise ? &out.noise_for : nullptr;
    if (!group) continue;
    for (std::size_t e = 0; e < n; ++e)
      if (!a.for_ || *a.for_ == e) (*group)[e].push_back(j);
  }
  // 0xFFFF marks a note that is no keyswitch. When two main articulations share a keyswitch the
  // later one takes it.
  out.keyswitch_map.fill(0xFFFF);
  for (std::size_t j : out.main_articulations)
    if (const auto ks = out.articulations[j].keyswitch)
      out.keyswitch_map[*ks % 128] = static_cast<std::uint16_t>(j);
  if (manifest.profile == "fretted" && manifest.fretted) {
    // Capped at the size of open_notes. For other profiles string_count stays 0, and the device
    // chooses its profile by that.
    out.string_count = std::min<std::size_t>(manifest.fretted->strings.size(), 8);
    for (std::size_t i = 0; i < out.string_count; ++i) out.open_notes[i] = manifest.fretted->strings[i].open;
    out.frets = manifest.fretted->frets;
  }
  out.outputs_count = std::max<std::size_t>(outputs.size(), 1);
  out.key = key;
  out.folder = folder;
  out.manifest = manifest;
  return out;
}

void set_instrument_file_decoder_for_tests(InstrumentFileDecoder decoder) {
  std::lock_guard lock(decoder_lock);
  test_decoder() = std::move(decoder);
}

// Each articulation is tested by id and name before the next one, so an earlier name wins over a
// later id.
std::optional<std::size_t> find_articulation(const LoadedInstrument& instrument, std::string_view text) {
  for (std::size_t i = 0; i < instrument.articulations.size(); ++i) {
    const LoadedArticulation& a = instrument.articulations[i];
    if (equals_ignoring_ascii_case(text, a.id) || equals_ignoring_ascii_case(text, a.name)) return i;
  }
  return std::nullopt;
}

}  // namespace hm::sampled
