#pragma once
// Copy-mode sample conversion of the SFZ import: every distinct piece of source audio an
// instrument plays (file, offset, end) decoded once, cut, resampled to 48 kHz and written as a
// 24-bit FLAC file, and the manifest's samples pointed at those files.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "engine/dsp/sampled/library/manifest.h"

namespace hm::sfz {

inline constexpr double kConvertedRate = 48000.0;

struct SampleJob {
  std::string source;  // the sample's "main" file, empty when it has none
  std::optional<std::uint64_t> offset, end;
  bool operator==(const SampleJob&) const = default;
};

struct JobOutcome {
  enum class State { NotDone, Converted, Failed };
  State state = State::NotDone;
  double ratio = 1.0;       // 48000 / the source's rate
  std::uint64_t trim = 0;   // source frames cut from the front
  std::string error;
};

// [any-thread] "samples/0012-piano-c4.flac": the job number, at least four digits, and the slug
// of the source's stem; also the text the manifest stores
std::string converted_file_name(std::size_t job, const std::string& source);

// [any-thread] one job: the file `converted_file_name` names, written below `into` without its
// "samples/" folder
JobOutcome convert_sample_job(std::size_t job, const SampleJob& sample, const std::filesystem::path& into);

// What a conversion answers when the job running it was told to stop between samples.
inline constexpr char kImportStopped[] = "the import was stopped";

// [any-thread] converts every job on up to four workers into the folder `into` (the caller swaps
// it in as the instrument's "samples" folder) and rewrites the manifest's samples; the number of
// jobs, or the first failing sample's error. Run inside a job told to stop, it starts no more
// samples and answers kImportStopped.
std::variant<std::size_t, std::string> convert_samples(sampled::Manifest& manifest,
                                                       const std::filesystem::path& into);

}  // namespace hm::sfz
