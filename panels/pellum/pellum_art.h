#pragma once
// Pictures of the Pellum editor: the built-in art of the five placeholder kinds, the header's
// picture and colours of an instrument, and the per-editor cache that decodes pictures on worker
// threads and uploads them as textures on the editor thread.
#include <imgui.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/dsp/sampled/library/manifest.h"
#include "engine/jobs/background_jobs.h"
#include "panels/theme/palette.h"
#include "panels/widgets/textures.h"

namespace hm {

enum class PlaceholderKind : std::uint8_t { bass, guitar, piano, keys, generic };

struct PlaceholderArt {
  std::string_view name;
  std::span<const unsigned char> hero;   // JPEG, 1280 x 426
  std::span<const unsigned char> thumb;  // JPEG, 160 x 160
  std::string_view accent, base;         // "#rrggbb"
};

// [any-thread]
const PlaceholderArt& placeholder_art(PlaceholderKind kind);
// [any-thread] the kind of a family text (ASCII lower-cased, compared exactly; no trimming)
PlaceholderKind placeholder_kind(std::string_view family);

// Where a picture comes from: a file, or the bytes of a built-in picture.
struct ArtSource {
  std::string path;
  std::span<const unsigned char> bytes;  // built-in when not empty
};

struct ArtRef {
  std::string key;
  ArtSource source;
};

struct HeaderArt {
  std::string key;
  ArtSource source;
  Rgba accent;
  Rgba tint;
};

// [any-thread] a thumbnail file when one is named, else the family kind's built-in thumbnail
ArtRef thumb_art_ref(const std::optional<std::string>& thumb, std::string_view family);
// [any-thread, not audio] the header picture (the manifest's hero file when it exists as a plain
// file, else the kind's hero), a readable accent and the neck tint mixed into `panel`
HeaderArt header_art(const std::filesystem::path& instrument_dir, const sampled::Manifest& manifest, Rgba panel);
// [any-thread] the accent raised towards white in steps of 0.04 until its contrast against a dark
// background reaches 4.5 (at most 25 steps)
Rgba readable_accent(Rgba accent);

inline constexpr int kLargestArtSide = 8192;

struct DecodedArt {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // straight alpha, rows top first
};

// [any-thread] the size a w x h picture is shown at: scaled down to `max_width` (height in
// proportion, rounded, at least 1), never enlarged
std::pair<int, int> art_size(int w, int h, int max_width);
// [any-thread, not audio] decodes a PNG or JPEG and scales it to `max_width` with a triangle
// filter; refuses pictures larger than kLargestArtSide on a side. Never throws. A job told to
// `stop` gives up between passes with kArtStopped.
std::variant<DecodedArt, std::string> decode_art(const ArtSource& source, int max_width,
                                                 const JobStop* stop = nullptr);
inline constexpr char kArtStopped[] = "the decode was stopped";

// One picture of the cache. The worker only stores pixels; the editor thread uploads them.
struct ArtSlot {
  enum class State : std::uint8_t { loading, decoded, failed };
  std::mutex lock;
  State state = State::loading;
  DecodedArt pixels;                    // while decoded; kept for a renderer that comes later
  std::optional<PanelTexture> texture;  // editor thread only
};

// Decoded pictures by key, for the life of one editor. A key is decoded once; a failed key stays
// failed. Workers are jobs of the process keeper holding their slot, not the cache, so closing
// the editor never waits for them; the library's deinit does.
struct ArtCache {
  std::map<std::string, std::shared_ptr<ArtSlot>, std::less<>> slots;
  // Test seam: how a decode starts (a "pellum-art" job unless replaced); answers false when it
  // could not start.
  std::function<bool(std::function<void()>)> start_worker;
};

struct ArtTexture {
  ImTextureID id{};
  int width = 0, height = 0;
};

// [gui-thread] the texture of the key: uploaded once its worker has decoded it (again for a new
// renderer); none while loading, after a failure or without a renderer. A new key starts its worker.
std::optional<ArtTexture> art_texture(ArtCache& cache, std::string_view key, const ArtSource& source, int max_width);
// [gui-thread] whether any picture of the cache is still being decoded
bool art_pending(const ArtCache& cache);

}  // namespace hm
