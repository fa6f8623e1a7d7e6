/*
 * Keeps one process-wide byte count that load accounts add to as they reserve and subtract from as
 * they release or are destroyed. A reservation must fit both the account's own limit and what is
 * left of the shared one. The first that doesn't marks the account refused for good, and the text
 * is built from the totals at the time of asking. Where both mutexes are needed, the shared one is
 * locked first; keep that order, or two threads could deadlock.
 */
#include "engine/assets/load_budget.h"

#include <algorithm>
#include <cmath>

#include "engine/util/number_text.h"

namespace hm {
namespace {

struct Budget {
  std::mutex mutex;
  std::uint64_t in_use = 0;
};

// Never destroyed: a loader thread may still give back its share while the process exits.
Budget& budget() {
  static Budget* const b = new Budget;
  return *b;
}

}  // namespace

std::string byte_size_text(std::uint64_t bytes) {
  const double b = static_cast<double>(bytes);
  if (b >= 1024.0 * 1024.0 * 1024.0) return format_plain(std::round(b / (1024.0 * 1024.0 * 1024.0) * 10.0) / 10.0) + " GB";
  if (b >= 1024.0 * 1024.0) return format_plain(std::round(b / (1024.0 * 1024.0))) + " MB";
  // Rounded up, so a single byte shows as 1 KB, not 0.
  return format_plain(std::ceil(b / 1024.0)) + " KB";
}

LoadAccount::LoadAccount(std::string subject, bool plural, std::uint64_t budget)
    : subject_(std::move(subject)), plural_(plural), budget_(std::min(budget, kLoadBudgetBytes)) {}

LoadAccount::~LoadAccount() {
  Budget& b = budget();
  std::lock_guard lock(b.mutex);
  b.in_use -= std::min(b.in_use, held_);
}

std::optional<std::string> LoadAccount::reserve(std::uint64_t bytes) {
  Budget& b = budget();
  std::lock_guard lock(b.mutex);
  std::lock_guard own(mutex_);
  // Counted before the checks, so the refusal's total includes the bytes being refused.
  needed_ += bytes;
  if (refused_) return fault_locked();
  // Compared with the room left, as held_ + bytes could wrap. With a limit of 100 and 70 held, 30
  // passes and 31 is refused.
  if (bytes > budget_ - std::min(budget_, held_)) {
    refused_ = true;
  } else if (bytes > kLoadBudgetBytes - std::min(kLoadBudgetBytes, b.in_use)) {
    refused_ = true;
    // Fixed at the moment of refusal; it stays 0 when the account's own limit refused, which picks
    // the text in fault_locked.
    others_ = b.in_use - std::min(b.in_use, held_);
  }
  if (refused_) return fault_locked();
  held_ += bytes;
  b.in_use += bytes;
  return std::nullopt;
}

void LoadAccount::release(std::uint64_t bytes) {
  Budget& b = budget();
  std::lock_guard lock(b.mutex);
  std::lock_guard own(mutex_);
  // A refused load's files still count at what they would have needed.
  if (!refused_) needed_ -= std::min(needed_, bytes);
  const std::uint64_t given = std::min(held_, bytes);
  held_ -= given;
  b.in_use -= std::min(b.in_use, given);
}

bool LoadAccount::refused() const {
  std::lock_guard own(mutex_);
  return refused_;
}

std::string LoadAccount::fault() const {
  std::lock_guard own(mutex_);
  return refused_ ? fault_locked() : std::string();
}

std::uint64_t LoadAccount::held() const {
  std::lock_guard own(mutex_);
  return held_;
}

std::string LoadAccount::fault_locked() const {
  const std::string need = subject_ + (plural_ ? " need " : " needs ") + byte_size_text(needed_);
  // Needs that grow past the limit after a refusal caused by other loads switch the text to this
  // one.
  if (needed_ > budget_ || others_ == 0) return need + ", more than the " + byte_size_text(budget_) + " a load may hold";
  return need + " while other loads hold " + byte_size_text(others_) + ", more than the " + byte_size_text(budget_) +
         " loads may hold at once";
}

std::uint64_t load_budget_in_use() {
  Budget& b = budget();
  std::lock_guard lock(b.mutex);
  return b.in_use;
}

}  // namespace hm
