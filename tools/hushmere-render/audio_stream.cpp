// Reading, writing and metering a render's audio a stretch at a time.
#include "tools/hushmere-render/audio_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/util/number_text.h"
#include "tools/hushmere-render/render_job.h"

namespace hm::render {
namespace {

constexpr std::size_t kChunk = 4096;  // frames decoded at once; a chunk cut by damage is lost whole

// libsndfile decodes MP3 through libmpg123, which writes its notes on damaged frames straight to
// standard error and cannot be told not to through libsndfile; while a file is opened or read,
// standard error points at /dev/null.
class QuietStderr {
 public:
  QuietStderr() : saved_(dup(2)) {
    std::fflush(stderr);
    const int null = open("/dev/null", O_WRONLY);
    if (saved_ >= 0 && null >= 0) dup2(null, 2);
    if (null >= 0) close(null);
  }
  ~QuietStderr() {
    std::fflush(stderr);
    if (saved_ < 0) return;
    dup2(saved_, 2);
    close(saved_);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_;
};

}  // namespace

AudioInput::~AudioInput() {
  if (file_) sf_close(file_);
}

std::unique_ptr<AudioInput> AudioInput::open(const std::string& path, std::string& error) {
  if (auto why = unreadable(path)) {
    error = "cannot read " + path + ": " + *why;
    return nullptr;
  }
  std::unique_ptr<AudioInput> in(new AudioInput);
  in->path_ = path;
  SF_INFO info{};
  {
    QuietStderr quiet;
    in->file_ = sf_open(path.c_str(), SFM_READ, &info);
  }
  if (!in->file_) {
    error = "cannot decode " + path + ": not an audio file, or a damaged one";
    return nullptr;
  }
  if (info.channels < 1) {
    error = "cannot decode " + path + ": it has no channels";
    return nullptr;
  }
  if (!(info.samplerate >= kMinRate && info.samplerate <= kMaxRate)) {
    error = path + " is at " + std::to_string(info.samplerate) + " Hz; a render runs at " + format_number(kMinRate) +
            " to " + format_number(kMaxRate) + " Hz";
    return nullptr;
  }
  in->rate_ = info.samplerate;
  in->channels_ = info.channels;
  in->chunk_.resize(kChunk * static_cast<std::size_t>(info.channels));
  // The header's length is only a hint (a stream written to a pipe gives none, a damaged one a
  // wrong one): nothing decoded in the first stretch is no audio, whatever it says.
  if (!in->refill()) {
    error = in->damage_ ? "cannot decode " + path + ": " + *in->damage_ : path + " decodes to no audio";
    return nullptr;
  }
  return in;
}

std::unique_ptr<AudioInput> AudioInput::test_signal(double sample_rate, std::uint64_t frames) {
  std::unique_ptr<AudioInput> in(new AudioInput);
  in->generated_ = true;
  in->rate_ = sample_rate;
  in->signal_left_ = frames;
  return in;
}

// Decodes the next chunk; false at the end of what decodes, with the note of a damaged end.
bool AudioInput::refill() {
  chunk_at_ = chunk_frames_ = 0;
  if (!file_ || ended_ || error_) return false;
  sf_count_t got;
  {
    QuietStderr quiet;
    got = sf_readf_float(file_, chunk_.data(), static_cast<sf_count_t>(kChunk));
  }
  if (got > 0) {
    if (frames_read_ + static_cast<std::uint64_t>(got) > kMaxFrames) {
      error_ = path_ + " is longer than " + std::to_string(kMaxFrames) + " frames, the most a render may have";
      return false;
    }
    frames_read_ += static_cast<std::uint64_t>(got);
    chunk_frames_ = static_cast<std::size_t>(got);
    return true;
  }
  ended_ = true;
  if (sf_error(file_) != SF_ERR_NO_ERROR) damage_ = plain_reason(sf_strerror(file_));
  if (damage_ && frames_read_ > 0)
    note_ = path_ + " stops decoding after " + std::to_string(frames_read_) + " frames (" + *damage_ +
            "); rendering those";
  return false;
}

std::size_t AudioInput::read(float* left, float* right, std::size_t n) {
  if (generated_) {
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(n, signal_left_));
    const double tau = 6.283185307179586;
    for (std::size_t i = 0; i < count; ++i) {
      const double t = static_cast<double>(signal_at_ + i) / rate_;
      seed_ = seed_ * 1664525u + 1013904223u;
      const double noise = (static_cast<double>(seed_ >> 8) / 16777216.0 - 0.5) * 0.05;
      // A resonance at 2.5 kHz that swells and fades twice a second, over a 220 Hz tone.
      const double swell = 0.5 + 0.5 * std::sin(tau * 2.0 * t);
      const double v = 0.2 * std::sin(tau * 220.0 * t) + 0.15 * swell * std::sin(tau * 2500.0 * t) + noise;
      left[i] = static_cast<float>(v);
      right[i] = static_cast<float>(0.9 * v + 0.02 * std::sin(tau * 330.0 * t));
    }
    signal_at_ += count;
    signal_left_ -= count;
    return count;
  }
  std::size_t done = 0;
  const auto channels = static_cast<std::size_t>(channels_);
  while (done < n) {
    if (chunk_at_ == chunk_frames_ && !refill()) break;
    const std::size_t take = std::min(n - done, chunk_frames_ - chunk_at_);
    for (std::size_t i = 0; i < take; ++i) {
      const float* frame = &chunk_[(chunk_at_ + i) * channels];
      left[done + i] = frame[0];
      right[done + i] = frame[channels > 1 ? 1 : 0];
    }
    chunk_at_ += take;
    done += take;
  }
  return done;
}

AudioOutput::~AudioOutput() {
  if (file_) sf_close(file_);
}

std::unique_ptr<AudioOutput> AudioOutput::open(const std::string& path, double sample_rate, std::string& error) {
  SF_INFO info{};
  info.samplerate = static_cast<int>(std::lround(sample_rate));
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  std::unique_ptr<AudioOutput> out(new AudioOutput);
  out->path_ = path;
  out->file_ = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!out->file_) {
    error = "cannot write " + path + ": " + plain_reason(sf_strerror(nullptr));
    return nullptr;
  }
  return out;
}

std::optional<std::string> AudioOutput::write(const float* left, const float* right, std::size_t n) {
  inter_.resize(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    inter_[2 * i] = left[i];
    inter_[2 * i + 1] = right[i];
  }
  if (sf_writef_float(file_, inter_.data(), static_cast<sf_count_t>(n)) != static_cast<sf_count_t>(n))
    return "cannot write " + path_ + ": " + plain_reason(sf_strerror(file_));
  return std::nullopt;
}

std::optional<std::string> AudioOutput::close() {
  // The header's lengths are written on closing; a full disk shows only then.
  sf_write_sync(file_);
  const bool failed = sf_error(file_) != SF_ERR_NO_ERROR;
  const std::string reason = plain_reason(sf_strerror(file_));
  const int closed = sf_close(file_);
  file_ = nullptr;
  if (failed || closed != 0) return "cannot write " + path_ + ": " + reason;
  return std::nullopt;
}

void OutputMeters::add(const float* left, const float* right, std::size_t n) {
  const float* channels[2] = {left, right};
  for (int c = 0; c < 2; ++c) {
    double peak = peak_[c], squares = squares_[c];
    for (std::size_t i = 0; i < n; ++i) {
      const double v = channels[c][i];
      if (!std::isfinite(v)) {
        ++non_finite_[c];
        continue;
      }
      peak = std::max(peak, std::fabs(v));
      squares += v * v;
    }
    peak_[c] = peak;
    squares_[c] = squares;
  }
  frames_ += n;
}

OrderedJson OutputMeters::json() const {
  auto db = [](double v) { return std::round((v > 0 ? 20.0 * std::log10(v) : -200.0) * 100) / 100; };
  OrderedJson peak = OrderedJson::array(), rms = OrderedJson::array();
  for (int c = 0; c < 2; ++c) {
    if (non_finite_[c] > 0) {
      peak.push_back(nullptr);
      rms.push_back(nullptr);
      continue;
    }
    peak.push_back(db(peak_[c]));
    rms.push_back(db(frames_ ? std::sqrt(squares_[c] / static_cast<double>(frames_)) : 0.0));
  }
  OrderedJson m = OrderedJson::object();
  m["peak_db"] = std::move(peak);
  m["rms_db"] = std::move(rms);
  return m;
}

}  // namespace hm::render
