/*
 * Turns a request for an instrument folder into a 64-bit key and lets one shared table answer it,
 * join it to a running load or start a thread for it. start_instrument_load computes the key and
 * enters the job; the thread then runs run_instrument_load, which reads the manifest, builds the
 * instrument and hands the outcome back through the table's finish. The status, wait and listing
 * functions read the same table, with status_of converting its views.
 */
#include "engine/dsp/sampled/instrument_jobs.h"

#include <string_view>
#include <variant>

#include "engine/jobs/load_job_table.h"

#include "engine/util/numerics.h"
#include "engine/util/siphash.h"

namespace hm::sampled {
namespace {

namespace fs = std::filesystem;

using Table = LoadJobTable<LoadedInstrument, InstrumentSlot>;

// Never destroyed: loader threads may still deliver while the process exits. A failure empties
// the slots still asking for its key and sets their key to 0 (by compare-and-swap, so a newer
// request is never undone), so that their players read "nothing requested" instead of waiting
// for good.
Table& table() {
  static Table* const t = new Table(
      "sampled-load",
      {[](const InstrumentSlot& slot, std::uint64_t key) { return slot.key.load() == key; },
       [](InstrumentSlot& slot, std::shared_ptr<const LoadedInstrument> instrument) {
         slot.instrument.set(std::move(instrument));
       },
       [](InstrumentSlot& slot, std::uint64_t key) {
         // A failed exchange overwrites `expected` with the slot's current key, so it works on a
         // copy. The strong form matters: a spurious failure would leave the slot waiting for a
         // load that has ended.
         std::uint64_t expected = key;
         if (!slot.key.compare_exchange_strong(expected, 0)) return false;
         slot.instrument.set(nullptr);
         return true;
       },
       [](InstrumentSlot& slot) { slot.instrument.collect(); }});
  return *t;
}

InstrumentJobStatus status_of(const Table::View& view) {
  using State = InstrumentJobStatus::State;
  using ViewState = Table::View::State;
  // The cast below copies the state by number, so both enums must keep equal values; a reordering
  // of either stops the build here.
  static_assert(int(State::Unknown) == int(ViewState::None) && int(State::Loading) == int(ViewState::Loading) &&
                int(State::Ready) == int(ViewState::Ready) && int(State::Failed) == int(ViewState::Failed));
  InstrumentJobStatus s;
  s.state = static_cast<InstrumentJobStatus::State>(view.state);
  s.progress = view.progress;
  s.instrument = view.object;
  s.text = view.text;
  return s;
}

// The folder's components with their separators left out ("a\b" and "a//b" are "a/b"), each
// closed by a byte no text holds, then the count of bytes fed.
void feed_folder(SipHasher& h, const fs::path& folder) {
  const std::string& text = folder.native();
  std::uint64_t fed = 0;
  // A leading separator gets its own byte, so "/a/b" and "a/b" differ: the first feeds FE, a, FF,
  // b, FF and the count 5, the second a, FF, b, FF and the count 4.
  if (!text.empty() && (text.front() == '/' || text.front() == '\\')) {
    h.write_u8(0xFE);
    ++fed;
  }
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t end = text.find_first_of("/\\", i);
    const std::size_t stop = end == std::string::npos ? text.size() : end;
    if (stop > i) {
      h.write(std::string_view(text).substr(i, stop - i)).write_u8(0xFF);
      fed += stop - i + 1;
    }
    i = stop + 1;
  }
  h.write_u64_le(fed);
}

}  // namespace

std::uint64_t instrument_load_key(const InstrumentRequest& request) {
  SipHasher h = SipHasher::sip13();
  feed_folder(h, request.folder);
  h.write_u64_le(round_to<std::uint64_t>(request.rate));
  std::error_code ec;
  const auto time = fs::last_write_time(request.folder / kManifestFile, ec);
  // The 0 or 1 in front keeps "no time to be had" apart from a time whose count is 0. A manifest
  // saved anew gets another key and so another load.
  if (ec) {
    h.write_u64_le(0);
  } else {
    h.write_u64_le(1);
    h.write_u64_le(static_cast<std::uint64_t>(time.time_since_epoch().count()));
  }
  const std::uint64_t key = h.finish();
  // 0 in a slot means that nothing is wanted, so a hash of 0 is moved to 1.
  return key == 0 ? 1 : key;
}

InstrumentJobStatus start_instrument_load(const InstrumentRequest& request,
                                          const std::shared_ptr<InstrumentSlot>& slot) {
  const std::uint64_t key = instrument_load_key(request);
  std::shared_ptr<std::atomic<float>> progress;
  // With no answer the key is now entered as loading, and finish has to be called for it: by the
  // thread's body, or below when no thread starts.
  if (auto joined = table().join_or_enter(key, path_text(request.folder.filename()), slot, progress)) {
    return status_of(*joined);
  }
  const auto error = table().start_thread(
      [request, progress, key](const JobStop* stop) { run_instrument_load(request, progress, key, stop); });
  InstrumentJobStatus s;
  if (!error) {
    s.state = InstrumentJobStatus::State::Loading;
    return s;
  }
  s.text = "could not start the instrument loader: " + *error;
  // Without this the key would stay in the loading state, and later requests would join a job that
  // nobody runs.
  table().finish(key, s.text);
  s.state = InstrumentJobStatus::State::Failed;
  return s;
}

InstrumentJobStatus instrument_job_status(std::uint64_t key) { return status_of(table().status(key)); }

InstrumentJobStatus wait_instrument_job(std::uint64_t key, std::chrono::nanoseconds timeout) {
  return status_of(table().wait(key, timeout));
}

std::vector<InstrumentJobItem> instrument_job_items() {
  std::vector<InstrumentJobItem> items;
  table().for_each(
      [&](const Table::Ready& r, std::uint64_t holders) {
        items.push_back({false, r.object->manifest.name, r.object->memory_bytes, holders});
      },
      [&](const Table::Loading& l) { items.push_back({true, l.label, 0, 0}); });
  return items;
}

void run_instrument_load(const InstrumentRequest& request, const std::shared_ptr<std::atomic<float>>& progress,
                         std::uint64_t key, const JobStop* stop) {
  Table::Outcome outcome;
  // Both handlers turn an exception into failure text, so that finish is reached whether the load
  // succeeds or throws.
  try {
    auto read = read_manifest(request.folder);
    if (auto* error = std::get_if<std::string>(&read)) {
      outcome = std::move(*error);
    } else {
      outcome = std::make_shared<const LoadedInstrument>(
          load_instrument(key, request.folder, std::get<Manifest>(read), request.rate, *progress, stop));
    }
  } catch (const std::exception& e) {
    outcome = std::string("the instrument could not be loaded: ") + e.what();
  } catch (...) {
    outcome = std::string("the instrument could not be loaded");
  }
  table().finish(key, std::move(outcome), stop);
}

void set_instrument_loader_start(InstrumentLoaderStart start) { table().set_start(std::move(start)); }

}  // namespace hm::sampled
