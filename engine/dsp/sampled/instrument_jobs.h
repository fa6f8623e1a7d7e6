#pragma once
// Instrument loads as jobs in one process-wide table keyed by the load key: a player asking for
// an instrument at a rate gets the finished one, joins the job already loading it, or starts a
// job on a "sampled-load" thread. Finished instruments that nobody else holds are pruned down to
// the two used last. A job's result reaches its players through their InstrumentSlots.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/dsp/sampled/loaded_instrument.h"
#include "engine/jobs/background_jobs.h"
#include "engine/util/published_slot.h"

namespace hm::sampled {

struct InstrumentRequest {
  std::filesystem::path folder;
  double rate = 48000.0;
};

// Shared by one player and, weakly, the jobs it waits on. The player writes `key` (0: it wants
// nothing); loaders compare it and publish into `instrument`, which the player's audio thread
// reads without a lock.
struct InstrumentSlot {
  std::atomic<std::uint64_t> key{0};
  PublishedSlot<LoadedInstrument> instrument;
};

struct InstrumentJobStatus {
  enum class State { Unknown, Loading, Ready, Failed };
  State state = State::Unknown;
  float progress = 0.0f;                                 // Loading
  std::shared_ptr<const LoadedInstrument> instrument;    // Ready
  std::string text;                                      // Failed
};

// One job as the locked read of the table shows it (failed jobs are passed over).
struct InstrumentJobItem {
  bool loading = false;
  std::string label;  // ready: the manifest's name; loading: the folder's last component
  std::uint64_t memory = 0;
  std::uint64_t holders = 0;  // holders of the instrument besides the table
};

// [any-thread, not audio] reads instrument.json's time; never 0
std::uint64_t instrument_load_key(const InstrumentRequest& request);

// [any-thread, not audio] joins or starts the request's job; the slot, when given, receives the
// instrument when the job finishes while the slot still wants its key. Never Unknown.
InstrumentJobStatus start_instrument_load(const InstrumentRequest& request,
                                          const std::shared_ptr<InstrumentSlot>& slot);
// [any-thread, not audio]
InstrumentJobStatus instrument_job_status(std::uint64_t key);
// [any-thread, not audio] blocks while the job loads, at most `timeout`; Loading with progress 0
// when the time ran out
InstrumentJobStatus wait_instrument_job(std::uint64_t key, std::chrono::nanoseconds timeout);
// [any-thread, not audio] every ready and loading job, in the table's order, read under its lock
std::vector<InstrumentJobItem> instrument_job_items();

// [loader thread] the body of a job: reads the manifest, builds the instrument and hands the
// outcome to the table and the slots still asking for it. A failure (an unreadable manifest, a
// loader that throws, a load told to stop) empties those slots.
void run_instrument_load(const InstrumentRequest& request, const std::shared_ptr<std::atomic<float>>& progress,
                         std::uint64_t key, const JobStop* stop = nullptr);

// [any-thread] Test seam: the thread start of load jobs. `start` runs the body on a new thread
// or answers the system's error text; none puts the ordinary one back.
using InstrumentLoaderStart = std::function<std::optional<std::string>(std::function<void()> body)>;
void set_instrument_loader_start(InstrumentLoaderStart start);

}  // namespace hm::sampled
