#pragma once
// One process-wide limit on the sample data that loads under way may hold. Every player's load
// (a kit, an instrument, a recording) reserves its stored form's size, as each file's header
// states it, before the file is decoded, and reserves more as frames come when a header stated
// less; a load that would pass the limit is refused at once, with a text naming it, instead of
// decoding until the machine runs out of memory. What a load has built is given back when the
// load ends (it is then held by what was loaded, not by a load).
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace hm {

// 1 GiB: an hour of 48 kHz stereo (about 700 MB as 16-bit blocks) still loads on its own, while a
// kit of several such samples, or long loads running at once, are refused before they hold
// gigabytes.
inline constexpr std::uint64_t kLoadBudgetBytes = std::uint64_t{1} << 30;

// What one load holds of the budget; everything it holds is given back when it goes.
// [any-thread] never the audio thread; one account may be shared by a load's decode workers.
class LoadAccount {
 public:
  // `subject` names the load's samples as the refusal says it: "the kit's samples" (plural), "the
  // recording" (not plural).
  explicit LoadAccount(std::string subject, bool plural = true, std::uint64_t budget = kLoadBudgetBytes);
  ~LoadAccount();
  LoadAccount(const LoadAccount&) = delete;
  LoadAccount& operator=(const LoadAccount&) = delete;

  // Takes `bytes` more for the load: nothing, or why not. Once refused the account takes nothing
  // more, but still counts what the load's other files would need, for the refusal to name.
  std::optional<std::string> reserve(std::uint64_t bytes);
  // Gives back `bytes` the load no longer holds or needs (a file that failed, a stereo file
  // stored once).
  void release(std::uint64_t bytes);

  bool refused() const;
  // "the kit's samples need 3.9 GB, more than the 1 GB a load may hold"; when the load alone would
  // fit but other loads hold the rest, the text says so. Empty while not refused.
  std::string fault() const;
  std::uint64_t held() const;

 private:
  std::string fault_locked() const;

  const std::string subject_;
  const bool plural_;
  const std::uint64_t budget_;
  mutable std::mutex mutex_;
  std::uint64_t held_ = 0, needed_ = 0, others_ = 0;
  bool refused_ = false;
};

// [any-thread] the bytes all loads under way hold now.
std::uint64_t load_budget_in_use();

// [any-thread] "700 MB", "3.9 GB": a size as the refusals write it (binary units).
std::string byte_size_text(std::uint64_t bytes);

}  // namespace hm
