// A test seam built only into HushmereSeam.clap, never into Hushmere.clap: it starts the library's
// own background jobs (one made slow on purpose), so that a test can unload the library while
// they still run.
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/dsp/druvon/kit/kit_jobs.h"
#include "engine/dsp/druvon/pack_install.h"
#include "engine/dsp/sampled/demo_instrument.h"
#include "engine/dsp/sampled/instrument_jobs.h"
#include "engine/jobs/background_jobs.h"
#include "engine/sounds/sound_store.h"
#include "panels/pellum/pellum_art.h"

#define SEAM extern "C" __attribute__((visibility("default")))

// [main-thread] starts a job owned by the process keeper that waits up to `slow_ms` (waking
// early when told to stop), then lists the favourite sounds as a background command would.
// `phase` is written by the job: 1 running, 2 told to stop, 3 finished. False when no thread
// could be started.
SEAM bool hushmere_seam_start_slow_job(int slow_ms, std::atomic<int>* phase) {
  return !hm::start_job("hushmere-seam", [slow_ms, phase](const hm::JobStop& stop) {
    phase->store(1);
    if (stop.sleep_for(std::chrono::milliseconds(slow_ms))) phase->store(2);
    // Still in use after the stop: what a job touches must outlive the drain that stops it.
    hm::run_sound_command("sound_list", hm::Json{{"favorites", true}});
    if (phase->load() == 2) phase->store(3);
  });
}

// [main-thread] the load job of the kit in `dir` at 48 kHz, as a Druvon device starts it
SEAM void hushmere_seam_start_kit_load(const char* dir) {
  hm::KitLoadRequest request;
  request.dir = dir;
  hm::start_kit_load(request, nullptr);
}

// [main-thread] the install of pack `id` from `base_url` into `kits`, as a state naming it starts it
SEAM void hushmere_seam_start_install(const char* kits, const char* base_url, const char* id) {
  hm::start_pack_install(kits, base_url, id);
}

// [main-thread] the decode of the picture file `path`, as Pellum's editor starts it (the cache,
// as an editor's, goes before the decode ends)
SEAM void hushmere_seam_start_art(const char* path) {
  hm::ArtCache cache;
  hm::art_texture(cache, path, hm::ArtSource{path, {}}, 64);
}

// [main-thread] writes the generated guitar into `folder` and starts its load at 44.1 kHz, as a
// Pellum device does; false when it could not be written
SEAM bool hushmere_seam_start_instrument_load(const char* folder) {
  if (hm::sampled::write_demo_instrument(folder, hm::sampled::DemoInstrument::guitar)) return false;
  hm::sampled::start_instrument_load({folder, 44100.0}, nullptr);
  return true;
}
