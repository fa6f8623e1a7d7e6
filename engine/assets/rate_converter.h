#pragma once
// Sample-rate conversion of a stream: runs of planar float frames in, converted runs out to a sink,
// so that a long file is converted as it is decoded, without a float copy of all of it. The
// whole-buffer resample_channels is this converter fed the whole input, so both give the same
// frames: round(n x to / from) of them once all n input frames have come, time-aligned with the
// input.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/audio_file.h"

namespace hm {

// [any-thread] never the audio thread
class RateConverter {
 public:
  // None when the rates are within 0.5 Hz of each other, either is not positive and finite, there
  // is no channel, or libsoxr cannot make a converter. Once `most_frames` are handed on, the rest
  // of the input is not converted (a caller that knows the whole length saves the work).
  static std::unique_ptr<RateConverter> make(std::size_t channels, double from_rate, double to_rate,
                                             std::uint64_t most_frames = UINT64_MAX);
  ~RateConverter();
  RateConverter(const RateConverter&) = delete;
  RateConverter& operator=(const RateConverter&) = delete;

  // The next `frames` input frames, one pointer a channel; what is ready goes to `out.take`. A
  // text when the converter failed or `out` refused, after which nothing more is converted.
  std::optional<std::string> push(const float* const* in, std::size_t frames, AudioSink& out);
  // The input has ended: the rest goes to `out`, up to exactly the converted length (silence
  // makes up a converter that ends short).
  std::optional<std::string> finish(AudioSink& out);

  // Frames the input so far becomes, and frames handed on so far.
  std::uint64_t converted_length() const;
  std::uint64_t emitted() const { return emitted_; }

 private:
  struct Soxr;
  RateConverter(std::unique_ptr<Soxr> soxr, std::size_t channels, double from_rate, double to_rate,
                std::uint64_t most_frames);
  // Runs the staged chunk (or with `flush`, the end of input) through libsoxr.
  std::optional<std::string> run(bool flush, AudioSink& out);
  // Hands on the converted frames that stay within `limit`; the rest wait.
  std::optional<std::string> emit(std::uint64_t limit, AudioSink& out);

  std::unique_ptr<Soxr> soxr_;
  std::size_t channels_;
  double from_rate_, to_rate_;
  std::vector<std::vector<float>> stage_;  // one input chunk a channel
  std::size_t staged_ = 0;
  std::vector<std::vector<float>> ready_;  // converted, not yet handed on
  std::size_t ready_frames_ = 0;
  std::vector<std::vector<float>> room_;   // libsoxr's output of one call
  std::uint64_t input_frames_ = 0, emitted_ = 0, most_frames_;
  bool stalled_ = false;  // libsoxr takes and gives nothing more: what came is all there is
  std::optional<std::string> fault_;
};

}  // namespace hm
