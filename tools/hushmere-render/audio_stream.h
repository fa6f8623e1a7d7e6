#pragma once
// The audio of a render a stretch at a time: an input file or the built-in signal read as the
// render asks for it, the output written as it is made and its meters summed on the way, so a
// render holds a few blocks whatever its length.
#include <sndfile.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/util/json_write.h"

namespace hm::render {

// Stereo frames on demand: a file (mono feeds both channels, further channels are dropped) or
// the built-in signal.
class AudioInput {
 public:
  AudioInput(const AudioInput&) = delete;
  AudioInput& operator=(const AudioInput&) = delete;
  ~AudioInput();

  // Opens the file and decodes its first stretch; an error text when the file cannot be read,
  // decodes to nothing, or is not at a rate from kMinRate to kMaxRate.
  static std::unique_ptr<AudioInput> open(const std::string& path, std::string& error);
  // Two steady tones with a ringing partial over soft noise, `frames` long.
  static std::unique_ptr<AudioInput> test_signal(double sample_rate, std::uint64_t frames);

  double sample_rate() const { return rate_; }
  // Fills up to `n` frames of each channel; how many, 0 at the end. A file longer than kMaxFrames
  // stops there with `error()` set. [main-thread]
  std::size_t read(float* left, float* right, std::size_t n);
  // Why the file ended before its last frame, or why the render must stop.
  const std::optional<std::string>& error() const { return error_; }
  // A note on a file whose decoding stopped early on damage: what came before is rendered.
  const std::optional<std::string>& note() const { return note_; }

 private:
  AudioInput() = default;
  bool refill();

  std::string path_;
  SNDFILE* file_ = nullptr;
  int channels_ = 0;
  double rate_ = 48000.0;
  std::vector<float> chunk_;  // interleaved frames decoded and not yet handed out
  std::size_t chunk_frames_ = 0, chunk_at_ = 0;
  std::uint64_t frames_read_ = 0;
  bool ended_ = false;
  std::optional<std::string> damage_;  // why decoding stopped before the file's end
  // The built-in signal: frames left and its running state.
  bool generated_ = false;
  std::uint64_t signal_left_ = 0, signal_at_ = 0;
  std::uint32_t seed_ = 22222;
  std::optional<std::string> error_, note_;
};

// The output as a 32-bit float stereo WAV file, written block by block.
class AudioOutput {
 public:
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;
  ~AudioOutput();

  static std::unique_ptr<AudioOutput> open(const std::string& path, double sample_rate, std::string& error);
  // An error text when the frames could not be written. [main-thread]
  std::optional<std::string> write(const float* left, const float* right, std::size_t n);
  // Finishes the file; an error text when its end could not be written.
  std::optional<std::string> close();

 private:
  AudioOutput() = default;
  std::string path_;
  SNDFILE* file_ = nullptr;
  std::vector<float> inter_;
};

// Peak and RMS per channel as a host's meters show them, and the samples that are not finite,
// which the meters cannot read as a level.
class OutputMeters {
 public:
  void add(const float* left, const float* right, std::size_t n);
  std::uint64_t non_finite() const { return non_finite_[0] + non_finite_[1]; }
  // {"peak_db": [l, r], "rms_db": [l, r]} in dBFS; a channel with a sample that is not finite
  // reads null, an unmeasurable level, rather than the -200 of silence.
  OrderedJson json() const;

 private:
  double peak_[2] = {0, 0}, squares_[2] = {0, 0};
  std::uint64_t frames_ = 0, non_finite_[2] = {0, 0};
};

}  // namespace hm::render
