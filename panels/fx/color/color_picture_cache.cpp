#include "panels/fx/color/color_picture_cache.h"

#include <cassert>
#include <unordered_map>
#include <utility>

namespace hm {
namespace {

struct Entry {
  std::uint64_t content_key = 0;
  PicturePoints points;
};

struct ThreadCache {
  std::unordered_map<std::uint64_t, Entry> map;
  bool held = false;  // a compute step that reached back in would see its own half-made entry
};

ThreadCache& thread_cache() {
  thread_local ThreadCache cache;
  return cache;
}

// Holds the map for one lookup, including the compute of a missing picture.
class Hold {
 public:
  explicit Hold(ThreadCache& c) : c_(c) {
    assert(!c_.held && "a picture's compute step used the colour picture cache");
    c_.held = true;
  }
  ~Hold() { c_.held = false; }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

 private:
  ThreadCache& c_;
};

}  // namespace

PicturePoints color_cache_points(std::uint64_t widget_id, std::uint64_t content_key,
                                 FunctionRef<PicturePoints()> compute) {
  ThreadCache& cache = thread_cache();
  Hold hold(cache);
  auto found = cache.map.find(widget_id);
  if (found != cache.map.end() && found->second.content_key == content_key) return found->second.points;
  PicturePoints fresh = compute();
  // Emptied before a new id would make it hold more than the capacity; a known id only
  // replaces its own entry.
  if (found == cache.map.end() && cache.map.size() >= kColorCacheCapacity) {
    cache.map.clear();  // keeps the bucket table
    found = cache.map.end();
  }
  if (found != cache.map.end()) {
    found->second = Entry{content_key, fresh};
  } else {
    cache.map.emplace(widget_id, Entry{content_key, fresh});
  }
  return fresh;
}

std::size_t color_cache_size() { return thread_cache().map.size(); }

void color_cache_clear() { thread_cache().map.clear(); }

}  // namespace hm
