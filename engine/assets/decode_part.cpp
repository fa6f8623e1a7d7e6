// A part of a file, decoded through the streamed decoder into channels that hold only that part.
#include <algorithm>

#include "engine/assets/audio_file.h"
#include "engine/assets/audio_limits.h"
#include "engine/util/unicode_text.h"

namespace hm {

namespace {

class PartSink final : public AudioSink {
 public:
  PartSink(const std::function<FrameSpan(double)>& span, double play_rate, std::string name)
      : span_(span), play_rate_(play_rate), name_(std::move(name)) {}

  std::optional<std::string> start(std::size_t channels, double rate, std::uint64_t stated_frames) override {
    const FrameSpan s = span_ ? span_(rate) : FrameSpan{};
    first_ = s.first;
    end_ = std::max(s.end.value_or(UINT64_MAX), first_);
    part_.channels.resize(channels);
    part_.sample_rate = rate;
    if (stated_frames > 0) {
      const std::uint64_t stated_end = std::min(stated_frames, end_);
      const std::uint64_t stated_part = stated_end - std::min(first_, stated_end);
      if (!playable_length(stated_part, rate, play_rate_)) return playable_length_fault(name_, play_rate_);
      // Capped so a lying header cannot reserve gigabytes.
      for (auto& c : part_.channels) c.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(stated_part, 100'000'000)));
    }
    return std::nullopt;
  }

  std::optional<std::string> take(const float* const* channels, std::size_t frames) override {
    const std::uint64_t lo = std::max(at_, first_);
    const std::uint64_t hi = std::min(at_ + frames, end_);
    if (lo < hi) {
      if (!playable_length(part_.channels[0].size() + (hi - lo), part_.sample_rate, play_rate_))
        return playable_length_fault(name_, play_rate_);
      for (std::size_t c = 0; c < part_.channels.size(); ++c)
        part_.channels[c].insert(part_.channels[c].end(), channels[c] + (lo - at_), channels[c] + (hi - at_));
    }
    at_ += frames;
    return std::nullopt;
  }

  // Full once frames reach the part's end; an empty part still reads its first frames, so a file
  // that decodes to nothing is told from a part that holds nothing.
  bool full() const override { return at_ > 0 && at_ >= end_; }
  DecodedPart take_part() {
    part_.from = std::min(first_, at_);
    return std::move(part_);
  }

 private:
  const std::function<FrameSpan(double)>& span_;
  double play_rate_;
  std::string name_;
  DecodedPart part_;
  std::uint64_t first_ = 0, end_ = UINT64_MAX, at_ = 0;
};

}  // namespace

std::variant<DecodedPart, std::string> decode_audio_part(const std::filesystem::path& path,
                                                         const std::function<FrameSpan(double rate)>& span,
                                                         const DecodeOptions& options) {
  // The decoder itself holds the file to the longest length at its own rate; the part's length at
  // the rate it plays at is the sink's to judge, as the frames before the part do not play.
  DecodeOptions whole;
  whole.stopped = options.stopped;
  PartSink sink(span, options.play_rate, echoed_text(path.filename().string()));
  if (auto fault = decode_audio_stream(path, sink, whole)) return std::move(*fault);
  return sink.take_part();
}

}  // namespace hm
