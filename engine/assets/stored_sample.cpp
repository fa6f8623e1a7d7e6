#include "engine/assets/stored_sample.h"

#include <cmath>
#include <optional>

#include "engine/assets/audio_limits.h"
#include "engine/assets/load_budget.h"
#include "engine/assets/rate_converter.h"

namespace hm {
namespace {

// Packs what comes into the buffer being built, holding the load's reservation to its size.
class Packer final : public AudioSink {
 public:
  explicit Packer(LoadAccount* account) : account_(account) {}
  // Gives back what a refused or failed file had reserved.
  ~Packer() override {
    if (account_ && reserved_ > 0) account_->release(reserved_);
  }
  Packer(const Packer&) = delete;
  Packer& operator=(const Packer&) = delete;

  std::optional<std::string> start(std::size_t channels, double rate, std::uint64_t stated_frames) override {
    const std::uint64_t bytes = stated_frames > 0 ? PcmBuffer::stored_bytes(stated_frames, std::min<std::size_t>(channels, 2)) : 0;
    if (auto fault = reserve(bytes)) return fault;
    builder_.emplace(channels, static_cast<float>(rate), stated_frames);
    return std::nullopt;
  }
  std::optional<std::string> take(const float* const* channels, std::size_t frames) override {
    // Once the load is refused, a file on its way stops too.
    if (account_ && account_->refused()) return account_->fault();
    builder_->append(channels, frames);
    const std::uint64_t now = builder_->stored_bytes();
    return now > reserved_ ? reserve(now - reserved_) : std::nullopt;
  }

  // The buffer, its reservation now the buffer's own size and kept by the load.
  PcmBuffer finish() {
    PcmBuffer out = builder_->finish();
    if (account_ && reserved_ > out.bytes()) account_->release(reserved_ - out.bytes());
    reserved_ = 0;
    return out;
  }

 private:
  std::optional<std::string> reserve(std::uint64_t bytes) {
    if (!account_ || bytes == 0) return std::nullopt;
    if (auto fault = account_->reserve(bytes)) return fault;
    reserved_ += bytes;
    return std::nullopt;
  }

  LoadAccount* account_;
  std::uint64_t reserved_ = 0;
  std::optional<PcmBufferBuilder> builder_;
};

// Converts on the way to the packer when the stored rate asks for it.
class Store final : public AudioSink {
 public:
  Store(const StoreOptions& options, Packer& packer) : options_(options), packer_(packer) {}

  std::optional<std::string> start(std::size_t channels, double rate, std::uint64_t stated_frames) override {
    file_rate_ = rate;
    double stored = options_.stored_rate ? options_.stored_rate(rate) : rate;
    if (!(stored > 0.0) || !std::isfinite(stored)) stored = rate;
    converter_ = RateConverter::make(channels, rate, stored);
    // A rate within 0.5 Hz keeps its frames and is stated as the rate asked for.
    return packer_.start(channels, stored, converter_ ? converted_frames(stated_frames, rate, stored) : stated_frames);
  }
  std::optional<std::string> take(const float* const* channels, std::size_t frames) override {
    return converter_ ? converter_->push(channels, frames, packer_) : packer_.take(channels, frames);
  }
  std::optional<std::string> finish() { return converter_ ? converter_->finish(packer_) : std::nullopt; }
  double file_rate() const { return file_rate_; }

 private:
  const StoreOptions& options_;
  Packer& packer_;
  std::unique_ptr<RateConverter> converter_;
  double file_rate_ = 0.0;
};

}  // namespace

std::variant<StoredSample, std::string> decode_stored_sample(const std::filesystem::path& path,
                                                             const StoreOptions& options) {
  Packer packer(options.account);
  Store store(options, packer);
  if (auto fault = decode_audio_stream(path, store, options.decode)) return std::move(*fault);
  if (auto fault = store.finish()) return std::move(*fault);
  return StoredSample{packer.finish(), store.file_rate()};
}

}  // namespace hm
