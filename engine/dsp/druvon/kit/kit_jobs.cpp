/*
 * Runs kit loads as jobs in one shared table and hands finished kits to device slots. A state
 * becomes a request, the request is hashed to a key, and the key finds a running or finished job
 * or starts a new one on a loader thread. The key stored in a slot says which kit it wants, and a
 * finished load is offered only to slots whose key still matches. A key of 0 means the slot wants
 * no kit.
 */
#include "engine/dsp/druvon/kit/kit_jobs.h"

#include <algorithm>
#include <variant>

#include "engine/dsp/druvon/kit_library.h"
#include "engine/dsp/druvon/kit_settings.h"
#include "engine/jobs/load_job_table.h"
#include "engine/util/numerics.h"
#include "engine/util/siphash.h"

namespace hm {
namespace {

using Table = LoadJobTable<PlayableKit, KitSlot>;

// Never destroyed: loader threads may still publish while the process exits. A failed load leaves
// its slots as they are: the kit they hold plays on, and the device reads the failure from the
// job's status.
Table& kit_jobs() {
  static Table* const table =
      new Table("druvon-kit-load", {[](const KitSlot& slot, std::uint64_t key) { return slot.key.load() == key; },
                                    [](KitSlot& slot, std::shared_ptr<const PlayableKit> kit) { slot.set_kit(std::move(kit)); },
                                    [](KitSlot&, std::uint64_t) { return false; },
                                    [](KitSlot& slot) { slot.collect(); }});
  return *table;
}

KitJobStatus status_of(const Table::View& view) {
  using State = KitJobStatus::State;
  using ViewState = Table::View::State;
  // The cast below copies the number across, so both enums need the same values; reordering either
  // one stops the build here.
  static_assert(int(State::Missing) == int(ViewState::None) && int(State::Loading) == int(ViewState::Loading) &&
                int(State::Ready) == int(ViewState::Ready) && int(State::Failed) == int(ViewState::Failed));
  KitJobStatus s;
  s.state = static_cast<State>(view.state);
  s.progress = view.progress;
  s.kit = view.object;
  s.error = view.text;
  return s;
}

// The closing 0xFF, a byte that UTF-8 text never contains, keeps neighbours apart: "ab", "c" and
// "a", "bc" hash differently.
void feed_text(SipHasher& h, std::string_view text) { h.write(text).write_u8(0xFF); }

}  // namespace

std::optional<KitLoadRequest> kit_load_request(const DruvonState& state, double rate) {
  const std::optional<std::filesystem::path> dir = resolve_kit_dir(state);
  if (!dir) return std::nullopt;
  const SharedManifestRead read = read_kit_manifest_cached(*dir);
  if (!read.manifest) return std::nullopt;
  const KitSettings settings = resolve_kit_settings(state, *read.manifest);
  KitLoadRequest request{*dir, state.samples, {}, rate};
  for (const std::string& mic : read.manifest->mics) {
    // Mute is layered: the kit's resolved settings for the mic, or the defaults if it has none,
    // then the state's own values on top.
    const auto kit_own = settings.mics.find(mic);
    const MicSettings base = kit_own != settings.mics.end() ? kit_own->second : MicSettings{};
    if (mic_settings(state, mic, base).mute > 0.5) request.muted_mics.push_back(mic);
  }
  return request;
}

std::uint64_t kit_load_key(const KitLoadRequest& request) {
  SipHasher h = SipHasher::sip13();
  feed_text(h, request.dir.native());
  // Only the samples enter the key, so a changed pad value does not ask for another load. Without
  // samples this is the default state, to_json gives none and an empty text is hashed.
  DruvonState samples_only;
  samples_only.samples = request.samples;
  feed_text(h, samples_only.to_json().value_or(std::string()));
  h.write_u64_le(round_to<std::uint64_t>(request.rate));
  std::vector<std::string> muted = request.muted_mics;
  // Sorted so that the same mics muted in another order give the same key and share one kit.
  std::sort(muted.begin(), muted.end());
  h.write_u64_le(muted.size());
  for (const std::string& name : muted) feed_text(h, name);
  std::error_code ec;
  // Saving kit.json again changes its time and so the key, which keeps an older loaded kit from
  // being taken for the new one. The 0 or 1 written first tells an unreadable time from a real
  // one.
  const auto time = std::filesystem::last_write_time(request.dir / "kit.json", ec);
  if (ec) {
    h.write_u64_le(0);
  } else {
    h.write_u64_le(1);
    h.write_u64_le(static_cast<std::uint64_t>(time.time_since_epoch().count()));
  }
  const std::uint64_t key = h.finish();
  // 0 is taken: wait_for_kit reads it as no kit wanted.
  return key == 0 ? 1 : key;
}

KitJobStatus start_kit_load(const KitLoadRequest& request, const std::shared_ptr<KitSlot>& slot) {
  const std::uint64_t key = kit_load_key(request);
  std::shared_ptr<std::atomic<float>> progress;
  // An empty answer means this call has entered the job and must see it finished, either by
  // run_kit_load on the new thread or by the finish below if no thread starts.
  if (auto joined = kit_jobs().join_or_enter(key, request.dir.filename().string(), slot, progress)) {
    return status_of(*joined);
  }
  // request is captured by copy, since the caller's may be gone while the thread still runs.
  const auto error = kit_jobs().start_thread(
      [request, progress, key](const JobStop* stop) { run_kit_load(request, progress, key, stop); });
  KitJobStatus s;
  if (!error) {
    s.state = KitJobStatus::State::Loading;
    return s;
  }
  s.error = "could not start the kit loader: " + *error;
  kit_jobs().finish(key, s.error);
  s.state = KitJobStatus::State::Failed;
  return s;
}

KitJobStatus kit_job_status(std::uint64_t key) { return status_of(kit_jobs().status(key)); }

KitJobStatus wait_kit_job(std::uint64_t key, std::chrono::nanoseconds timeout) {
  return status_of(kit_jobs().wait(key, timeout));
}

void run_kit_load(const KitLoadRequest& request, const std::shared_ptr<std::atomic<float>>& progress,
                  std::uint64_t key, const JobStop* stop) {
  Table::Outcome result;
  try {
    ManifestRead read = read_kit_manifest(request.dir);
    if (!read.manifest) {
      result = std::move(read.error);
    } else {
      const KitManifest played = apply_sample_assigns(*read.manifest, request.samples);
      std::vector<std::string> user_files;
      // Kept exactly as assigned: kit_file_path looks a path up by its text, and only listed ones
      // may lie outside the kit folder.
      for (const Assign& a : request.samples) user_files.push_back(a.file);
      result = std::make_shared<const PlayableKit>(build_playable_kit(key, request.dir, played, request.rate,
                                                                      request.muted_mics, user_files, *progress, stop));
    }
  } catch (const std::exception& e) {
    // An exception leaving the thread would end the process, so it becomes the job's error text
    // and finish below is still reached.
    result = std::string(e.what());
  } catch (...) {
    result = std::string("the kit could not be loaded");
  }
  kit_jobs().finish(key, std::move(result), stop);
}

void start_kit_slot_load(const std::shared_ptr<KitSlot>& slot, std::optional<KitLoadRequest> request, double rate,
                         bool offline) {
  if (!request) {
    // The key is cleared first, so a load still running no longer matches this slot when it
    // finishes.
    slot->key.store(0);
    slot->set_kit(nullptr);
    slot->collect();
    return;
  }
  // The rate is part of the key, so it has to be set before the key is computed.
  request->rate = rate;
  const std::uint64_t key = kit_load_key(*request);
  // Stored before the load starts: a quick loader could otherwise finish while the slot still
  // shows its old key and be passed over.
  slot->key.store(key);
  KitJobStatus status = start_kit_load(*request, slot);
  if (status.state == KitJobStatus::State::Ready) slot->set_kit(std::move(status.kit));
  // Covers a failure known at once; a load that fails later leaves the old kit playing.
  if (status.state == KitJobStatus::State::Failed) slot->set_kit(nullptr);
  slot->collect();
  if (offline) wait_for_kit(*slot, std::chrono::seconds(60));
}

bool wait_for_kit(KitSlot& slot, std::chrono::nanoseconds timeout) {
  const std::uint64_t key = slot.key.load();
  if (key == 0) return true;
  KitJobStatus status = wait_kit_job(key, timeout);
  if (status.state != KitJobStatus::State::Ready) return false;
  // The slot may have been given another key during the wait, and then this kit must not replace
  // the newer choice.
  if (slot.key.load() == key) slot.set_kit(std::move(status.kit));
  slot.collect();
  return true;
}

std::vector<KitInMemory> kits_in_memory() {
  std::vector<KitInMemory> out;
  kit_jobs().for_each(
      [&](const Table::Ready& r, std::uint64_t holders) {
        out.push_back({r.object->manifest.name, r.object->bytes, holders});
      },
      [&](const Table::Loading& l) { out.push_back({l.label + " (loading)", 0, 0}); });
  return out;
}

// Acts on the one shared table, so a replaced start holds for later loads of every device.
void set_kit_loader_start(KitLoaderStart start) { kit_jobs().set_start(std::move(start)); }

}  // namespace hm
