/*
 * Sizes a group of worker threads and runs one callable on each, returning after the started ones
 * are joined.
 */
#include "engine/jobs/helper_threads.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace hm {

unsigned helper_count(unsigned most, unsigned unknown) {
  const unsigned cores = std::thread::hardware_concurrency();
  // With `most` at 4, 16 cores give 4 and 2 cores give 2.
  return cores == 0 ? unknown : std::min(cores, most);
}

std::optional<std::string> run_helpers(unsigned count, const std::function<void()>& work,
                                       const std::function<void(const std::string&)>& on_fault) {
  std::optional<std::string> fault;
  std::vector<std::thread> helpers;
  helpers.reserve(count);
  for (unsigned k = 0; k < count; ++k) {
    try {
      helpers.emplace_back(work);
    } catch (const std::system_error& e) {
      fault = e.code().message();
      if (on_fault) on_fault(*fault);
      break;
    }
  }
  // Runs after a failed start too, since destroying a joinable std::thread calls std::terminate.
  for (std::thread& t : helpers) t.join();
  return fault;
}

}  // namespace hm
