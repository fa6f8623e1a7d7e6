// Sample-rate conversion through libsoxr, with its delay taken out so that the result is
// exactly the converted length and stays aligned with the input. One converter serves the
// streamed loads and the whole-buffer conversion alike.
#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/assets/audio_file.h"
#include "engine/assets/audio_limits.h"
#include "engine/assets/rate_converter.h"

namespace hm {

namespace {

constexpr std::size_t kChunk = 4096;

// Keeps the converted frames as float channels.
class KeepChannels final : public AudioSink {
 public:
  explicit KeepChannels(AudioChannels& out) : out_(out) {}
  std::optional<std::string> start(std::size_t, double, std::uint64_t) override { return std::nullopt; }
  std::optional<std::string> take(const float* const* channels, std::size_t frames) override {
    for (std::size_t c = 0; c < out_.size(); ++c) out_[c].insert(out_[c].end(), channels[c], channels[c] + frames);
    return std::nullopt;
  }

 private:
  AudioChannels& out_;
};

}  // namespace

struct RateConverter::Soxr {
  soxr_t handle = nullptr;
  ~Soxr() { soxr_delete(handle); }
};

std::unique_ptr<RateConverter> RateConverter::make(std::size_t channels, double from_rate, double to_rate,
                                                   std::uint64_t most_frames) {
  if (!(std::fabs(from_rate - to_rate) >= 0.5) || channels == 0) return nullptr;
  if (!(from_rate > 0) || !(to_rate > 0) || !std::isfinite(from_rate) || !std::isfinite(to_rate)) return nullptr;
  // Very high quality, flat to 95% of the lower Nyquist frequency: better than a 128-tap
  // windowed sinc with the same cutoff.
  soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
  quality.passband_end = 0.95;
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_S, SOXR_FLOAT32_S);
  soxr_error_t error = nullptr;
  auto soxr = std::make_unique<Soxr>();
  soxr->handle = soxr_create(from_rate, to_rate, static_cast<unsigned>(channels), &error, &io, &quality, nullptr);
  if (error || !soxr->handle) return nullptr;
  return std::unique_ptr<RateConverter>(new RateConverter(std::move(soxr), channels, from_rate, to_rate, most_frames));
}

RateConverter::RateConverter(std::unique_ptr<Soxr> soxr, std::size_t channels, double from_rate, double to_rate,
                             std::uint64_t most_frames)
    : soxr_(std::move(soxr)), channels_(channels), from_rate_(from_rate), to_rate_(to_rate),
      stage_(channels, std::vector<float>(kChunk)), ready_(channels),
      room_(channels, std::vector<float>(static_cast<std::size_t>(std::ceil(kChunk * to_rate / from_rate)) + 256)),
      most_frames_(most_frames) {}

RateConverter::~RateConverter() = default;

std::uint64_t RateConverter::converted_length() const {
  return std::min(converted_frames(input_frames_, from_rate_, to_rate_), most_frames_);
}

std::optional<std::string> RateConverter::push(const float* const* in, std::size_t frames, AudioSink& out) {
  if (fault_) return fault_;
  for (std::size_t at = 0; at < frames && !stalled_ && emitted_ < most_frames_;) {
    const std::size_t n = std::min(frames - at, kChunk - staged_);
    for (std::size_t c = 0; c < channels_; ++c) std::copy_n(in[c] + at, n, stage_[c].data() + staged_);
    staged_ += n;
    at += n;
    input_frames_ += n;
    if (staged_ == kChunk)
      if (auto fault = run(false, out)) return fault;
  }
  return std::nullopt;
}

std::optional<std::string> RateConverter::finish(AudioSink& out) {
  if (fault_) return fault_;
  if (!stalled_ && staged_ > 0)
    if (auto fault = run(false, out)) return fault;
  if (!stalled_)
    if (auto fault = run(true, out)) return fault;
  // A converter ending a frame short leaves silence at the end, so the length holds.
  const std::uint64_t m = converted_length();
  if (auto fault = emit(m, out)) return fault;
  const std::vector<float> silence(kChunk, 0.0f);
  std::vector<const float*> zeros(channels_, silence.data());
  while (emitted_ < m) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, m - emitted_));
    if ((fault_ = out.take(zeros.data(), n))) return fault_;
    emitted_ += n;
  }
  return std::nullopt;
}

std::optional<std::string> RateConverter::run(bool flush, AudioSink& out) {
  std::vector<const void*> in_ptrs(channels_);
  std::vector<void*> out_ptrs(channels_);
  const std::size_t len = flush ? 0 : staged_;
  std::size_t used = 0;
  // soxr starts its output time-aligned with the input: its filter delay never shows.
  while (flush || used < len) {
    for (std::size_t c = 0; c < channels_; ++c) {
      in_ptrs[c] = stage_[c].data() + used;
      out_ptrs[c] = room_[c].data();
    }
    std::size_t idone = 0, odone = 0;
    if (soxr_error_t error = soxr_process(soxr_->handle, flush ? nullptr : in_ptrs.data(), len - used, &idone,
                                          out_ptrs.data(), room_[0].size(), &odone)) {
      fault_ = std::string("the sample-rate converter failed: ") + error;
      return fault_;
    }
    used += idone;
    for (std::size_t c = 0; c < channels_; ++c) ready_[c].insert(ready_[c].end(), room_[c].begin(), room_[c].begin() + static_cast<std::ptrdiff_t>(odone));
    ready_frames_ += odone;
    if (auto fault = emit(converted_length(), out)) return fault;
    if (flush && (odone == 0 || emitted_ + ready_frames_ >= converted_length())) break;
    if (!flush && idone == 0 && odone == 0) {
      stalled_ = true;  // a converter that takes and gives nothing more: what came is all there is
      break;
    }
  }
  staged_ = 0;
  return std::nullopt;
}

std::optional<std::string> RateConverter::emit(std::uint64_t limit, AudioSink& out) {
  const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(ready_frames_, limit > emitted_ ? limit - emitted_ : 0));
  if (n == 0) return std::nullopt;
  std::vector<const float*> ptrs(channels_);
  for (std::size_t c = 0; c < channels_; ++c) ptrs[c] = ready_[c].data();
  if ((fault_ = out.take(ptrs.data(), n))) return fault_;
  emitted_ += n;
  for (auto& r : ready_) r.erase(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(n));
  ready_frames_ -= n;
  return std::nullopt;
}

AudioChannels resample_channels(AudioChannels channels, double from_rate, double to_rate) {
  if (channels.empty()) return channels;
  // The first channel's length holds for all. The whole of it is converted: the caller judged the
  // converted length when it decoded (play_rate), so no frame is cut here.
  const std::size_t n = channels[0].size();
  const std::size_t m = converted_frames(n, from_rate, to_rate);
  const std::unique_ptr<RateConverter> converter = RateConverter::make(channels.size(), from_rate, to_rate, m);
  if (!converter) return channels;
  for (auto& c : channels) c.resize(n, 0.0f);
  AudioChannels out(channels.size());
  for (auto& c : out) c.reserve(m);
  KeepChannels keep(out);
  std::vector<const float*> in(channels.size());
  for (std::size_t c = 0; c < channels.size(); ++c) in[c] = channels[c].data();
  // A failed converter shortens the result.
  if (!converter->push(in.data(), n, keep)) converter->finish(keep);
  return out;
}

}  // namespace hm
