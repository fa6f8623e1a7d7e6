#pragma once
// Kit loads as jobs in one process-wide table keyed by the load request: a device asking for a
// kit gets the finished kit, joins the job already loading it, or starts a job on a thread of its
// own. Finished kits stay for reuse within a small bound; a kit some slot still holds stays.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/dsp/druvon/druvon_state.h"
#include "engine/dsp/druvon/kit/kit_slot.h"
#include "engine/dsp/druvon/kit/playable_kit.h"
#include "engine/jobs/background_jobs.h"

namespace hm {

struct KitLoadRequest {
  std::filesystem::path dir;
  std::vector<Assign> samples;          // the state's own samples, in state order
  std::vector<std::string> muted_mics;  // in the kit's mic order; their files are not loaded
  double rate = 48000.0;
};

struct KitJobStatus {
  enum class State { Missing, Loading, Ready, Failed };
  State state = State::Missing;
  float progress = 0.0f;                    // Loading
  std::shared_ptr<const PlayableKit> kit;   // Ready
  std::string error;                        // Failed
};

// [main-thread] the load of the state's kit at `rate`; none when no kit folder is found or its
// kit.json does not read. A mic is muted when its mute, the kit's and its mix's with the state's
// own over them, is above a half.
std::optional<KitLoadRequest> kit_load_request(const DruvonState& state, double rate);

// [main-thread] or an editor thread; never the audio thread (reads kit.json's time). Never 0.
std::uint64_t kit_load_key(const KitLoadRequest& request);

// [main-thread] joins or starts the load of the request; the slot, when given, receives the kit
// when it finishes while the slot still wants its key
KitJobStatus start_kit_load(const KitLoadRequest& request, const std::shared_ptr<KitSlot>& slot);
// [any-thread, not audio]
KitJobStatus kit_job_status(std::uint64_t key);
// [any-thread, not audio] blocks while the job loads, at most `timeout`; Loading with progress 0
// when the time ran out
KitJobStatus wait_kit_job(std::uint64_t key, std::chrono::nanoseconds timeout);

// [loader thread] the body of a load job: builds the kit and publishes it to the table and to the
// slots that still want it. A load told to stop (the library is going) ends Failed.
void run_kit_load(const KitLoadRequest& request, const std::shared_ptr<std::atomic<float>>& progress,
                  std::uint64_t key, const JobStop* stop = nullptr);

// One kit the job table holds, for the kit list.
struct KitInMemory {
  std::string kit;          // a ready kit's name; a loading one's folder name and " (loading)"
  std::uint64_t bytes = 0;  // sample memory of a ready kit
  std::uint64_t users = 0;  // holders besides the table
};
// [any-thread, not audio] the ready and loading jobs, in the table's own order; failed ones left out
std::vector<KitInMemory> kits_in_memory();

// The two steps of a device around its slot.
// [main-thread] asks for the request's kit at `rate` (none: the slot empties); a finished kit
// goes in at once, a failed one empties the slot, a loading one leaves the old kit playing until
// the new one is published. `offline` waits up to a minute for the kit.
void start_kit_slot_load(const std::shared_ptr<KitSlot>& slot, std::optional<KitLoadRequest> request, double rate,
                         bool offline);
// [main-thread] waits for the slot's job; true when the slot wants no kit or its kit is ready
bool wait_for_kit(KitSlot& slot, std::chrono::nanoseconds timeout);

// [any-thread] Test seam: the thread start of load jobs. `start` runs the body on a new thread or
// answers the system's error text; none puts the ordinary one back.
using KitLoaderStart = std::function<std::optional<std::string>(std::function<void()> body)>;
void set_kit_loader_start(KitLoaderStart start);

}  // namespace hm
