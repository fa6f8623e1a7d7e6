/*
 * Keeps one table of recordings for the whole process, each stored with its level. Entries are
 * shared and constant, so a device that looked one up keeps it alive after the entry is replaced
 * or cleared.
 */
#include "engine/dsp/voltarn/target_sections.h"

#include <cmath>
#include <map>
#include <mutex>

namespace hm::voltarn {
namespace {

struct Table {
  std::mutex lock;
  // The transparent comparison lets a string_view be looked up without building a string.
  std::map<std::string, std::shared_ptr<const TargetSection>, std::less<>> sections;
};

Table& table() {
  static Table t;
  return t;
}

}  // namespace

std::shared_ptr<const TargetSection> lookup_shared_capture(std::string_view key) {
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.sections.find(key);
  return it == t.sections.end() ? nullptr : it->second;
}

void register_target_section(std::string key, std::vector<float> samples) {
  auto s = std::make_shared<TargetSection>();
  double sum = 0.0;
  // Measured before taking the lock, which then covers just the insertion.
  for (float v : samples) sum += static_cast<double>(v) * v;
  s->rms = samples.empty() ? 0.0f : static_cast<float>(std::sqrt(sum / static_cast<double>(samples.size())));
  s->samples = std::move(samples);
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  t.sections.insert_or_assign(std::move(key), std::move(s));
}

void clear_target_sections() {
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  t.sections.clear();
}

}  // namespace hm::voltarn
