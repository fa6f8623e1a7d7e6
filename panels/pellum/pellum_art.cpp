/*
 * Chooses the picture and colours for an instrument, then decodes, shrinks and uploads the picture
 * without holding up the editor thread for the decode. thumb_art_ref and header_art turn a family
 * or manifest into a cache key and a source. art_texture takes both, has a worker run decode_art
 * for a new key, and uploads the finished pixels on a later call. Worker and editor thread share
 * an ArtSlot, whose lock guards its state and pixels. A new key yields no texture at first, so
 * callers have to ask again; art_pending tells whether a decode is still running.
 */
#include "panels/pellum/pellum_art.h"

#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <exception>

#include "bass-hero_bytes.h"
#include "bass-thumb_bytes.h"
#include "generic-hero_bytes.h"
#include "generic-thumb_bytes.h"
#include "guitar-hero_bytes.h"
#include "guitar-thumb_bytes.h"
#include "keys-hero_bytes.h"
#include "keys-thumb_bytes.h"
#include "piano-hero_bytes.h"
#include "piano-thumb_bytes.h"
#include "engine/util/numerics.h"
#include "engine/util/user_files.h"

namespace hm {
namespace fs = std::filesystem;
namespace {

// placeholder_art indexes this by the enumerator's value, so the rows must stay in the order of
// PlaceholderKind.
const PlaceholderArt kPlaceholders[] = {
    {"bass", kBassHeroJpg, kBassThumbJpg, "#5e8ab2", "#2f1114"},
    {"guitar", kGuitarHeroJpg, kGuitarThumbJpg, "#ba7740", "#362014"},
    {"piano", kPianoHeroJpg, kPianoThumbJpg, "#a77b50", "#2e2215"},
    {"keys", kKeysHeroJpg, kKeysThumbJpg, "#ba7738", "#351a0c"},
    {"generic", kGenericHeroJpg, kGenericThumbJpg, "#b6834d", "#302b27"},
};

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

double channel_light(std::uint8_t c) {
  const double v = c / 255.0;
  return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// Ratio of relative luminances against a fixed dark one. max and min put the lighter on top, so
// the result is at least 1; white gives 1.05 / 0.0608, about 17.3. Alpha is ignored.
double contrast_on_dark(Rgba c) {
  const double l = 0.2126 * channel_light(c.r) + 0.7152 * channel_light(c.g) + 0.0722 * channel_light(c.b);
  constexpr double dark = 0.010842765;
  return (std::max(l, dark) + 0.05) / (std::min(l, dark) + 0.05);
}

// Weighs the stored channel values, not linear light; it serves to rank palette colours by
// darkness.
double luma(Rgba c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b; }

std::uint8_t channel(double v) { return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0, 255.0)); }

// One pass of a triangle filter along rows (horizontal) of `src` into `dst_w` columns.
std::vector<float> triangle_rows(const std::vector<float>& src, int w, int h, int dst_w) {
  std::vector<float> out(static_cast<std::size_t>(dst_w) * static_cast<std::size_t>(h) * 4);
  // When shrinking, the triangle widens to ratio source pixels on either side, so no source column
  // is skipped. From 4 to 2 columns, x = 0 has its centre at 0.5 and support 2, which weights
  // columns 0 to 2 with 0.75, 0.75 and 0.25.
  const double ratio = static_cast<double>(w) / dst_w, support = std::max(1.0, ratio);
  std::vector<std::pair<int, float>> taps;
  for (int x = 0; x < dst_w; ++x) {
    const double centre = (x + 0.5) * ratio - 0.5;
    const int lo = std::max(0, static_cast<int>(std::floor(centre - support)));
    const int hi = std::min(w - 1, static_cast<int>(std::ceil(centre + support)));
    taps.clear();
    float sum = 0.0f;
    for (int i = lo; i <= hi; ++i) {
      const float wgt = static_cast<float>(std::max(0.0, 1.0 - std::fabs(i - centre) / support));
      if (wgt > 0.0f) taps.emplace_back(i, wgt), sum += wgt;
    }
    if (taps.empty()) taps.emplace_back(std::clamp(static_cast<int>(std::lround(centre)), 0, w - 1), 1.0f), sum = 1.0f;
    for (int y = 0; y < h; ++y) {
      float acc[4] = {0, 0, 0, 0};
      const float* row = src.data() + static_cast<std::size_t>(y) * w * 4;
      for (auto [i, wgt] : taps)
        for (int c = 0; c < 4; ++c) acc[c] += row[i * 4 + c] * wgt;
      float* o = out.data() + (static_cast<std::size_t>(y) * dst_w + x) * 4;
      // Dividing by the weights actually used keeps the borders from darkening, where part of the
      // triangle falls outside the picture.
      for (int c = 0; c < 4; ++c) o[c] = acc[c] / sum;
    }
  }
  return out;
}

// `src` transposed: w x h becomes h x w.
std::vector<float> transposed(const std::vector<float>& src, int w, int h) {
  std::vector<float> out(src.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c)
        out[(static_cast<std::size_t>(x) * h + y) * 4 + c] = src[(static_cast<std::size_t>(y) * w + x) * 4 + c];
  return out;
}

}  // namespace

const PlaceholderArt& placeholder_art(PlaceholderKind kind) { return kPlaceholders[static_cast<std::size_t>(kind)]; }

PlaceholderKind placeholder_kind(std::string_view family) {
  const std::string f = ascii_lower(family);
  if (f == "bass" || f == "upright bass" || f == "electric bass") return PlaceholderKind::bass;
  if (f == "guitar" || f == "electric guitar" || f == "acoustic guitar") return PlaceholderKind::guitar;
  if (f == "piano" || f == "grand piano" || f == "upright piano") return PlaceholderKind::piano;
  if (f == "keys" || f == "keyboard" || f == "organ" || f == "epiano" || f == "electric piano") return PlaceholderKind::keys;
  return PlaceholderKind::generic;
}

// A named file is not checked here: if it cannot be read, its slot fails and no built-in picture
// replaces it. Built-in keys depend on the kind alone, so "organ" and "keyboard" share the slot
// "bundled:keys-thumb".
ArtRef thumb_art_ref(const std::optional<std::string>& thumb, std::string_view family) {
  if (thumb && !thumb->empty()) return {*thumb, {*thumb, {}}};
  const PlaceholderArt& art = placeholder_art(placeholder_kind(family));
  return {"bundled:" + std::string(art.name) + "-thumb", {{}, art.thumb}};
}

Rgba readable_accent(Rgba accent) {
  Rgba c = accent;
  double t = 0.0;
  // Each step mixes from the original accent, so rounding does not build up. Black passes at step
  // 13 as grey 133 (about 4.7), after grey 122 gave about 4.0. An accent that already passes is
  // returned unchanged, alpha included.
  for (int step = 0; step < 25 && t < 1.0 && contrast_on_dark(c) < 4.5; ++step) {
    t += 0.04;
    c = {channel(accent.r + t * (255 - accent.r)), channel(accent.g + t * (255 - accent.g)),
         channel(accent.b + t * (255 - accent.b)), 255};
  }
  return c;
}

HeaderArt header_art(const fs::path& instrument_dir, const sampled::Manifest& manifest, Rgba panel) {
  const PlaceholderArt& kind = placeholder_art(placeholder_kind(manifest.family));
  const sampled::Art* art = manifest.art ? &*manifest.art : nullptr;
  HeaderArt out;
  if (art && !art->hero.empty()) {
    const fs::path hero = instrument_dir / art->hero;
    std::error_code ec;
    // symlink_status does not follow a link, so a hero that is itself a link falls back to the
    // built-in picture, as a missing one does; ec keeps the check from throwing.
    if (fs::is_regular_file(fs::symlink_status(hero, ec))) out.key = hero.string(), out.source.path = out.key;
  }
  if (out.key.empty()) {
    out.key = "bundled:" + std::string(kind.name) + "-hero";
    out.source.bytes = kind.hero;
  }
  out.accent = readable_accent(parse_hex_color(art && !art->accent.empty() ? std::string_view(art->accent) : kind.accent));
  Rgba base = parse_hex_color(kind.base);
  if (art && !art->palette.empty()) {
    base = parse_hex_color(art->palette.front());
    for (const std::string& p : art->palette)
      if (luma(parse_hex_color(p)) < luma(base)) base = parse_hex_color(p);
  }
  // Moves the panel channel 30 per cent of the way to the base darkened to 65 per cent: panel 20
  // and base 40 give d = 26 and 20 + 1.8, stored as 22.
  const auto tint = [](std::uint8_t p, std::uint8_t b) {
    const double d = std::round(0.65 * b);
    return channel(p + 0.3 * (d - p));
  };
  out.tint = {tint(panel.r, base.r), tint(panel.g, base.g), tint(panel.b, base.b), 255};
  return out;
}

std::pair<int, int> art_size(int w, int h, int max_width) {
  if (w <= max_width || w <= 0) return {w, h};
  // 1280 x 426 at a limit of 640 gives 213. For 4000 x 1 at 100 the height would round to 0, hence
  // the floor of 1 below.
  const int scaled = round_to<int>(static_cast<double>(h) * max_width / w);
  return {max_width, std::max(1, scaled)};
}

std::variant<DecodedArt, std::string> decode_art(const ArtSource& source, int max_width, const JobStop* stop) try {
  const auto stopped = [stop] { return stop_requested(stop); };
  std::vector<unsigned char> file;
  std::span<const unsigned char> bytes = source.bytes;
  if (bytes.empty()) {
    auto read = read_regular_file(source.path);
    auto* text = std::get_if<std::string>(&read);
    if (!text) return "cannot read " + source.path;
    file.assign(text->begin(), text->end());
    bytes = file;
  }
  if (stopped()) return std::string(kArtStopped);
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT32_MAX)) return std::string("not a picture");
  int w = 0, h = 0, channels = 0;
  const int n = static_cast<int>(bytes.size());
  // Reads the dimensions without decoding, so an oversized picture is refused before its pixels
  // are allocated; at the limit they take 8192 * 8192 * 4 bytes, 256 MiB.
  if (!stbi_info_from_memory(bytes.data(), n, &w, &h, &channels)) return std::string("not a picture");
  if (w <= 0 || h <= 0 || w > kLargestArtSide || h > kLargestArtSide)
    return "picture of " + std::to_string(w) + " x " + std::to_string(h) + " is too large";
  // Asking for 4 channels gives RGBA whatever the file holds, which the filter's steps of 4 rely
  // on.
  unsigned char* pixels = stbi_load_from_memory(bytes.data(), n, &w, &h, &channels, 4);
  if (!pixels) return std::string("not a picture");
  DecodedArt out;
  out.width = w;
  out.height = h;
  out.rgba.assign(pixels, pixels + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  stbi_image_free(pixels);
  const auto [dw, dh] = art_size(w, h, std::max(1, max_width));
  if (dw == w) return out;
  if (stopped()) return std::string(kArtStopped);
  std::vector<float> f(out.rgba.begin(), out.rgba.end());
  // The row filter serves both directions: w x h becomes dw x h, is transposed, filtered to dh x
  // dw and transposed back to dw x dh. Values stay floats until channel, so they are rounded once.
  f = triangle_rows(f, w, h, dw);
  f = transposed(f, dw, h);
  if (stopped()) return std::string(kArtStopped);
  f = triangle_rows(f, h, dw, dh);
  f = transposed(f, dh, dw);
  out.width = dw;
  out.height = dh;
  out.rgba.resize(f.size());
  for (std::size_t i = 0; i < f.size(); ++i) out.rgba[i] = channel(f[i]);
  return out;
} catch (const std::exception& e) {
  return std::string(e.what());
} catch (...) {
  return std::string("the picture could not be decoded");
}

std::optional<ArtTexture> art_texture(ArtCache& cache, std::string_view key, const ArtSource& source, int max_width) {
  auto it = cache.slots.find(key);
  if (it == cache.slots.end()) {
    auto slot = std::make_shared<ArtSlot>();
    // Stored before the worker starts, so the next call for this key finds the slot and starts no
    // second decode. source and max_width therefore count only in the first call for a key.
    cache.slots.emplace(std::string(key), slot);
    auto work = [slot, source, max_width](const JobStop* stop) {
      auto decoded = decode_art(source, max_width, stop);
      // Taken after the decode, so the editor thread waits at most for the pixels to be moved.
      const std::lock_guard<std::mutex> hold(slot->lock);
      if (auto* art = std::get_if<DecodedArt>(&decoded)) {
        slot->pixels = std::move(*art);
        slot->state = ArtSlot::State::decoded;
      } else {
        slot->state = ArtSlot::State::failed;
      }
    };
    // A job of the process keeper: closing the editor does not wait for a decode, and the
    // library's deinit stops it between passes (its built-in bytes are the library's own).
    const bool started = cache.start_worker
                             ? cache.start_worker([work] { work(nullptr); })
                             : !start_job("pellum-art", [work](const JobStop& stop) { work(&stop); });
    // Without this the slot would stay in loading and art_pending would keep answering true.
    if (!started) {
      const std::lock_guard<std::mutex> hold(slot->lock);
      slot->state = ArtSlot::State::failed;
    }
    return std::nullopt;
  }
  ArtSlot& slot = *it->second;
  const std::lock_guard<std::mutex> hold(slot.lock);
  if (slot.state != ArtSlot::State::decoded) return std::nullopt;
  if (!slot.texture || slot.texture->generation != texture_generation())
    slot.texture = upload_texture(slot.pixels.width, slot.pixels.height, slot.pixels.rgba.data());
  // The slot stays decoded when an upload gives no texture, so the next call tries the upload
  // again.
  if (!slot.texture) return std::nullopt;
  return ArtTexture{slot.texture->id, slot.pixels.width, slot.pixels.height};
}

bool art_pending(const ArtCache& cache) {
  for (const auto& [key, slot] : cache.slots) {
    const std::lock_guard<std::mutex> hold(slot->lock);
    if (slot->state == ArtSlot::State::loading) return true;
  }
  return false;
}

}  // namespace hm
