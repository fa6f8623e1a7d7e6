/*
 * Converts the samples a manifest refers to into FLAC files of one rate, then rewrites the
 * manifest to use them. Distinct jobs are collected first, helper threads take them by index from
 * a shared counter, and the manifest is edited once the helpers are done. The job index ties the
 * steps together, as it selects the outcome slot, the file name and the match in the last pass. A
 * single failed job makes the whole call return an error text.
 */
#include "engine/dsp/sampled/sfz/sfz_convert.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <vector>

#include "engine/assets/audio_file.h"
#include "engine/jobs/background_jobs.h"
#include "engine/jobs/helper_threads.h"
#include "engine/util/unicode_text.h"

namespace hm::sfz {

namespace fs = std::filesystem;

namespace {

// These three values are the identity of a job: samples that agree in all of them share one
// converted file. A sample without a "main" file gets an empty source.
SampleJob job_of(const sampled::Sample& s) {
  const auto main = s.files.find("main");
  return {main == s.files.end() ? std::string() : main->second, s.offset, s.end};
}

template <class F>
void for_each_sample(sampled::Manifest& m, F&& f) {
  for (auto& a : m.articulations)
    for (auto& z : a.zones)
      for (auto& l : z.layers)
        for (auto& s : l.rr) f(s);
}

}  // namespace

// Job 7 gives a name starting with "samples/0007-". The number keeps names apart when two sources
// share a stem or one source is cut into different parts.
std::string converted_file_name(std::size_t job, const std::string& source) {
  char number[32];
  std::snprintf(number, sizeof number, "%04zu", job);
  const fs::path file = fs::path(source).filename();
  const std::string stem = file.empty() ? std::string() : sampled::path_text(fs::path(source).stem());
  return "samples/" + std::string(number) + "-" + slugify(stem) + ".flac";
}

JobOutcome convert_sample_job(std::size_t job, const SampleJob& sample, const fs::path& into) {
  JobOutcome out;
  // Only the part the region plays is kept, and its length is judged at the rate it is written
  // at: a part longer than the longest playable length once converted is refused, never cut.
  DecodeOptions options;
  options.play_rate = kConvertedRate;
  const auto span = [&](double) { return FrameSpan{sample.offset.value_or(0), sample.end}; };
  auto decoded = decode_audio_part(fs::path(sample.source), span, options);
  if (auto* e = std::get_if<std::string>(&decoded)) {
    out.state = JobOutcome::State::Failed;
    out.error = std::move(*e);
    return out;
  }
  DecodedPart& audio = std::get<DecodedPart>(decoded);
  AudioChannels resampled = resample_channels(std::move(audio.channels), audio.sample_rate, kConvertedRate);
  const std::string name = converted_file_name(job, sample.source);
  // `into` is the samples folder itself, so the prefix the manifest needs is taken off for the
  // path on disk.
  if (auto e = write_flac(into / name.substr(std::string_view("samples/").size()), resampled,
                          static_cast<std::uint32_t>(kConvertedRate))) {
    out.state = JobOutcome::State::Failed;
    out.error = std::move(*e);
    return out;
  }
  out.state = JobOutcome::State::Converted;
  // Ratio and trim let convert_samples move loop points from source frames to frames of the
  // written file.
  out.ratio = kConvertedRate / audio.sample_rate;
  out.trim = audio.from;
  return out;
}

std::variant<std::size_t, std::string> convert_samples(sampled::Manifest& manifest, const fs::path& into) {
  std::vector<SampleJob> jobs;
  for_each_sample(manifest, [&](const sampled::Sample& s) {
    SampleJob j = job_of(s);
    if (std::find(jobs.begin(), jobs.end(), j) == jobs.end()) jobs.push_back(std::move(j));
  });

  std::vector<JobOutcome> outcomes(jobs.size());
  std::mutex lock;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> abnormal{false};
  // The helpers run outside the job, so they look at its stop through this.
  const JobStop* stop = current_job_stop();
  const auto work = [&] {
    for (std::size_t i = next.fetch_add(1); i < jobs.size(); i = next.fetch_add(1)) {
      if (stop_requested(stop)) return;
      JobOutcome o;
      // An exception ends just its own job; the helper goes on, and the flag fails the whole call
      // after the run.
      try {
        o = convert_sample_job(i, jobs[i], into);
      } catch (...) {
        abnormal = true;
        continue;
      }
      std::lock_guard g(lock);
      outcomes[i] = std::move(o);
    }
  };
  // On a failed start the started helpers finish their present job and stop.
  if (run_helpers(helper_count(4, 2), work, [&](const std::string&) { next.store(jobs.size()); }))
    return std::string("failed to spawn thread");
  if (abnormal) return std::string("a sample conversion ended abnormally");
  // This comes before the outcomes are read, since a stop leaves jobs undone and they would be
  // reported as "not converted".
  if (stop_requested(stop)) return std::string(kImportStopped);

  std::optional<std::string> error;
  for_each_sample(manifest, [&](sampled::Sample& s) {
    if (error) return;
    // The key is built before the edits below, which change the very values it is made of.
    const SampleJob key = job_of(s);
    const std::size_t i = static_cast<std::size_t>(std::find(jobs.begin(), jobs.end(), key) - jobs.begin());
    const JobOutcome& o = outcomes[i];
    if (o.state == JobOutcome::State::NotDone) {
      error = key.source + ": not converted";
      return;
    }
    if (o.state == JobOutcome::State::Failed) {
      error = key.source + ": " + o.error;
      return;
    }
    s.files["main"] = converted_file_name(i, key.source);
    if (s.loop_frames) {
      const auto shift = [&](std::uint64_t v) {
        // With a trim of 1000 and a ratio of 2, a loop from 1500 to 3000 becomes 1000 to 4000. A
        // point before the trim lands on 0, and a loop left with no more than one frame is
        // dropped.
        const double d = static_cast<double>(v) - static_cast<double>(o.trim);
        return (d < 0 ? 0.0 : d) * o.ratio;
      };
      const double a = shift(s.loop_frames->first), b = shift(s.loop_frames->second);
      if (b > a + 1)
        s.loop_frames = std::pair{static_cast<std::uint64_t>(std::round(a)), static_cast<std::uint64_t>(std::round(b))};
      else
        s.loop_frames.reset();
    }
    // The written file holds only the kept part, so an offset or end left here would cut it a
    // second time.
    s.offset.reset();
    s.end.reset();
  });
  // Samples visited before the error have already been rewritten, so after an error the manifest
  // can be partly converted.
  if (error) return *error;
  return jobs.size();
}

}  // namespace hm::sfz
