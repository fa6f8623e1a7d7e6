/*
 * Turns a manifest into a kit laid out for playing, in two passes over its pads, layers and round
 * robins. The first pass gathers the distinct files of unmuted mics, which decode_all shares out
 * among helper threads. The second resolves the same paths again, picks the decoded buffers out of
 * that result and fills in durations, gains, overviews and the note table. A file that cannot be
 * used costs a warning and leaves its mic slot null, while a decoder that throws, a stop request
 * or a refused memory account ends the whole build with an exception.
 */
#include "engine/dsp/druvon/kit/playable_kit.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>

#include "engine/assets/audio_limits.h"
#include "engine/assets/load_budget.h"
#include "engine/dsp/druvon/kit/kit_sample.h"
#include "engine/jobs/helper_threads.h"
#include "engine/util/numerics.h"
#include "engine/util/siphash.h"
#include "engine/util/sound_limits.h"
#include "engine/util/unicode_text.h"

namespace hm {
namespace {

constexpr unsigned kMostDecoders = 6;

bool is_muted(std::span<const std::string> muted, std::string_view mic) {
  return std::any_of(muted.begin(), muted.end(), [&](const std::string& m) { return equals_ignoring_ascii_case(m, mic); });
}

// The state the decoder threads share: `next` hands out file indexes without a lock, while
// `results` and `failure` are written under `mutex`.
struct DecodeWork {
  const std::vector<std::filesystem::path>* files = nullptr;
  LoadAccount* account = nullptr;
  double rate = 0.0;
  std::atomic<float>* progress = nullptr;
  const JobStop* job = nullptr;
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> finished{0};
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::map<std::filesystem::path, KitSample> results;
  std::string failure;  // the first decoder that threw

  void run() {
    const double total = static_cast<double>(std::max<std::size_t>(files->size(), 1));
    try {
      // fetch_add gives each index to one thread, so no file is decoded twice; a thread leaves
      // when the indexes run out or another has failed.
      for (std::size_t i = next.fetch_add(1); i < files->size() && !stop.load(); i = next.fetch_add(1)) {
        if (stop_requested(job)) {
          fail("the kit load was stopped");
          return;
        }
        // An error text is stored as this file's result and the load goes on; only an exception or
        // a stop request reaches fail().
        KitSample sample = load_kit_sample((*files)[i], rate, account);
        {
          std::lock_guard lock(mutex);
          results.insert_or_assign((*files)[i], std::move(sample));
        }
        const std::size_t done = finished.fetch_add(1) + 1;
        progress->store(static_cast<float>(std::min(static_cast<double>(done) / total, 1.0)));
      }
    } catch (const std::exception& e) {
      fail(std::string("a sample decoder failed: ") + e.what());
    } catch (...) {
      fail("a sample decoder failed");
    }
  }

  void fail(std::string text) {
    std::lock_guard lock(mutex);
    // The first reason is kept. The other threads see `stop` before their next file, so a decode
    // already running is finished first.
    if (failure.empty()) failure = std::move(text);
    stop.store(true);
  }
};

// Decodes every file, each once, on up to six threads; throws when a decoder could not start or
// threw, since a kit missing samples for that reason would pass for a complete one, and when the
// kit's samples together need more than a load may hold.
std::map<std::filesystem::path, KitSample> decode_all(const std::vector<std::filesystem::path>& files, double rate,
                                                       std::atomic<float>& progress, const JobStop* stop) {
  LoadAccount account("the kit's samples");
  DecodeWork work;
  work.account = &account;
  work.job = stop;
  work.files = &files;
  work.rate = rate;
  work.progress = &progress;
  // The results are read below without the lock, which relies on run_helpers returning only after
  // its helpers have ended.
  run_helpers(helper_count(kMostDecoders, 4), [&work] { work.run(); },
              [&work](const std::string& why) { work.fail("could not start a sample decoder: " + why); });
  if (!work.failure.empty()) throw std::runtime_error(work.failure);
  if (account.refused()) throw std::runtime_error(account.fault());
  return std::move(work.results);
}

// Round robins that play the same buffers draw the same overview: each distinct set of buffers
// is summed once, however many round robins name it.
struct Overview {
  std::vector<std::pair<float, float>> columns;
  float peak = 0.0f;
};

class OverviewCache {
 public:
  const Overview& of(std::span<const std::shared_ptr<const PcmBuffer>> buffers, double duration_s) {
    // Null slots of absent mics stay in the key. The raw pointers identify buffers only while
    // something else keeps those alive, as the decoded map does during a build.
    std::vector<const PcmBuffer*> key;
    key.reserve(buffers.size());
    for (const auto& b : buffers) key.push_back(b.get());
    auto [it, added] = made_.try_emplace(std::move(key));
    if (added) {
      it->second.columns = round_robin_overview(buffers, duration_s);
      // The larger magnitude of both sides: a column of (-0.8, 0.5) raises the peak to 0.8.
      for (const auto& [lo, hi] : it->second.columns) it->second.peak = std::max({it->second.peak, hi, -lo});
    }
    return it->second;
  }

 private:
  // Keyed by the buffers in mic order; the duration follows from them.
  std::map<std::vector<const PcmBuffer*>, Overview> made_;
};

float db_gain(float db) { return static_cast<float>(std::pow(10.0, static_cast<double>(db) / 20.0)); }

}  // namespace

std::uint64_t mic_key(std::string_view mic_name) {
  return SipHasher::sip13().write(to_lower_unicode(mic_name)).write_u8(0xFF).finish();
}

std::vector<std::pair<float, float>> round_robin_overview(std::span<const std::shared_ptr<const PcmBuffer>> buffers,
                                                          double duration_s) {
  // One column per millisecond within the bounds: 0.25 s gives 250, 5 ms gives 16 and 3 s gives
  // 1024.
  const auto columns = std::clamp<std::int64_t>(saturating_cast<std::int64_t>(duration_s * 1000.0), 16, 1024);
  std::vector<std::pair<float, float>> out(static_cast<std::size_t>(columns), {0.0f, 0.0f});
  // Written as a negation so that a NaN duration also returns the flat overview.
  if (!(duration_s > 0.0)) return out;
  double top_rate = 0.0;
  for (const auto& b : buffers)
    if (b) top_rate = std::max(top_rate, static_cast<double>(b->rate()));
  const double grid = duration_s * top_rate;
  for (std::int64_t w = 0; w < columns; ++w) {
    const auto start = saturating_cast<std::uint64_t>(std::floor(static_cast<double>(w) / columns * grid));
    // At least one grid frame per column, even when there are fewer frames than columns: with 8
    // frames in 16 columns, column 0 would span 0 to 0 and is widened to 0 to 1.
    const auto end = std::max(saturating_cast<std::uint64_t>(std::floor(static_cast<double>(w + 1) / columns * grid)),
                              start + 1);
    auto& [lo, hi] = out[static_cast<std::size_t>(w)];
    for (std::uint64_t j = start; j < end; ++j) {
      float s = 0.0f;
      for (const auto& b : buffers) {
        if (!b) continue;
        // The buffer's own frame at the same moment: on a 48 kHz grid, frame 101 reads frame 50 of
        // a 24 kHz buffer. Shorter buffers add nothing past their end.
        const auto p = saturating_cast<std::uint64_t>(std::floor(static_cast<double>(b->rate()) * j / top_rate));
        if (p >= b->frames()) continue;
        s += b->stereo() ? (b->value(1, p) + b->value(0, p)) * 0.5f : b->value(0, p);
      }
      if (s != s) continue;
      // Columns start at (0, 0), so lo never rises above zero and hi never falls below it, even
      // where the wave stays on one side.
      lo = std::min(lo, s);
      hi = std::max(hi, s);
    }
  }
  return out;
}

PlayableKit build_playable_kit(std::uint64_t key, const std::filesystem::path& dir, const KitManifest& manifest,
                               double rate, std::span<const std::string> muted_mics,
                               std::span<const std::string> user_files, std::atomic<float>& progress,
                               const JobStop* stop) {
  const auto started = std::chrono::steady_clock::now();
  const std::set<std::string, std::less<>> users(user_files.begin(), user_files.end());

  // Each distinct file once, in the order the manifest first names it.
  std::vector<std::filesystem::path> files;
  // Only a membership test for paths already seen; `files` keeps the order.
  std::set<std::filesystem::path> listed;
  for (const PadDef& pad : manifest.pads)
    for (const LayerDef& layer : pad.layers)
      for (const RrDef& rr : layer.rr)
        for (const auto& [mic, text] : rr.files) {
          // Files named only by muted mics are never decoded, so muting also saves their memory
          // and load time.
          if (is_muted(muted_mics, mic)) continue;
          KitFilePath where = kit_file_path(dir, text, users);
          if (where.refused.empty() && listed.insert(where.path).second) files.push_back(std::move(where.path));
        }
  const std::map<std::filesystem::path, KitSample> decoded = decode_all(files, rate, progress, stop);

  PlayableKit kit;
  // std::clamp would let a NaN through and spoil every gain, so NaN becomes the lowest level.
  const float level = std::isnan(manifest.level_db) ? -48.0f : std::clamp(manifest.level_db, -48.0f, 48.0f);
  kit.note_map.fill(kNoKitPad);
  std::set<const PcmBuffer*> counted;
  OverviewCache overviews;
  for (const PadDef& pad_def : manifest.pads) {
    KitPad pad{pad_def.choke, pad_def.name, pad_def.group, {}, pad_def.note};
    for (const LayerDef& layer_def : pad_def.layers) {
      KitLayer layer;
      layer.vel_lo = layer_def.vel[0];
      layer.vel_hi = layer_def.vel[1];
      for (const RrDef& rr_def : layer_def.rr) {
        KitRoundRobin rr;
        // Slot m belongs to manifest mic m throughout the kit. It stays null when the mic is
        // muted, not named by this round robin, or its file failed.
        rr.mics.resize(manifest.mics.size());
        for (std::size_t m = 0; m < manifest.mics.size(); ++m) {
          const std::string& mic = manifest.mics[m];
          if (is_muted(muted_mics, mic)) continue;
          const auto file = rr_def.files.find(mic);
          if (file == rr_def.files.end()) continue;
          const KitFilePath where = kit_file_path(dir, file->second, users);
          if (!where.refused.empty()) {
            kit.warnings.push_back(file->second + ": " + where.refused);
            continue;
          }
          const auto found = decoded.find(where.path);
          if (found == decoded.end()) continue;
          if (const auto* error = std::get_if<std::string>(&found->second)) {
            kit.warnings.push_back(sample_fault(file->second, *error));
            continue;
          }
          rr.mics[m] = std::get<std::shared_ptr<const PcmBuffer>>(found->second);
          // A buffer shared by several round robins is counted at its first use only.
          if (counted.insert(rr.mics[m].get()).second) kit.bytes += rr.mics[m]->bytes();
        }
        for (const auto& b : rr.mics)
          if (b && b->rate() > 0.0f)
            rr.duration_s = std::max(rr.duration_s, static_cast<double>(b->frames()) / static_cast<double>(b->rate()));
        if (!(rr.duration_s > 0.0)) {
          // Silent only because its mics are muted: the pad keeps its note, to sound once unmuted.
          const bool all_muted = std::all_of(rr_def.files.begin(), rr_def.files.end(),
                                             [&](const auto& f) { return is_muted(muted_mics, f.first); });
          // With nothing to play for another reason, the round robin is dropped; a layer left
          // without round robins, and then a pad left without layers, goes the same way.
          if (!all_muted) continue;
        }
        // A muted round robin has duration 0 and gets 16 flat columns and a peak of 0.
        const Overview& overview = overviews.of(rr.mics, rr.duration_s);
        rr.overview = overview.columns;
        rr.peak = overview.peak;
        // The decibels are added before the one conversion to a factor: a level of -6 and a gain
        // of +2 make -4 dB, about 0.63.
        rr.gain = db_gain(static_cast<float>(playable_db(static_cast<double>(level) + rr_def.gain_db)));
        // Eight bytes are the two floats of a column. Each round robin holds its own copy, so
        // repeats count too.
        kit.bytes += 8 * rr.overview.size();
        layer.round_robins.push_back(std::move(rr));
      }
      if (!layer.round_robins.empty()) pad.layers.push_back(std::move(layer));
    }
    if (pad.layers.empty()) continue;
    // The size before the push is the index this pad is about to get. The mask keeps the note
    // inside the 128 entries, and when two pads share a note the later one takes it.
    kit.note_map[pad.note & 0x7F] = static_cast<std::uint16_t>(kit.pads.size());
    kit.pads.push_back(std::move(pad));
  }
  // Muted mics get a key as well, so that keys and the slots of `mics` share one index.
  for (const std::string& mic : manifest.mics) kit.mic_keys.push_back(mic_key(mic));
  kit.key = key;
  kit.rate = static_cast<float>(rate);
  kit.dir = dir;
  kit.manifest = manifest;
  kit.load_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  return kit;
}

}  // namespace hm
