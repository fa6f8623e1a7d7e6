// A test seam built only into HushmereSeam.clap, never into Hushmere.clap: it starts a background
// job made slow on purpose, so that a test can unload the library while the job still runs.
#include <atomic>

#include "engine/jobs/background_jobs.h"
#include "engine/sounds/sound_store.h"

// [main-thread] starts a job owned by the process keeper that waits up to `slow_ms` (waking
// early when told to stop), then lists the favourite sounds as a background command would.
// `phase` is written by the job: 1 running, 2 told to stop, 3 finished. False when no thread
// could be started.
extern "C" __attribute__((visibility("default"))) bool hushmere_seam_start_slow_job(int slow_ms,
                                                                                    std::atomic<int>* phase) {
  return !hm::start_job("hushmere-seam", [slow_ms, phase](const hm::JobStop& stop) {
    phase->store(1);
    if (stop.sleep_for(std::chrono::milliseconds(slow_ms))) phase->store(2);
    // Still in use after the stop: what a job touches must outlive the drain that stops it.
    hm::run_sound_command("sound_list", hm::Json{{"favorites", true}});
    if (phase->load() == 2) phase->store(3);
  });
}
