/*
 * Applies a list of sample assignments to a copy of a kit manifest and returns that copy
 * normalized. Each assignment resolves its mic, finds or creates the pad for its note, then edits
 * that pad's velocity layers according to its mode. Assignments run in list order on the same
 * copy, so a later one sees the pads and layers an earlier one left.
 */
#include <algorithm>

#include "engine/dsp/druvon/druvon_state.h"

namespace hm {

namespace {

// The file's name without its last extension, by Windows path rules (either separator, a drive
// prefix, trailing separators ignored); "Sample" when the path has no final file name.
std::string file_stem(std::string_view path) {
  // The drive prefix goes even with no separator behind it: "C:kick.wav" gives "kick".
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')))
    path.remove_prefix(2);
  while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.remove_suffix(1);
  const std::size_t sep = path.find_last_of("/\\");
  std::string_view name = sep == std::string_view::npos ? path : path.substr(sep + 1);
  if (name.empty() || name == "." || name == "..") return "Sample";
  // Only the last dot counts: "snare.01.wav" gives "snare.01", while ".wav" keeps its whole name
  // because its dot comes first.
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::string(name);
  return std::string(name.substr(0, dot));
}

LayerDef single_layer(const RrDef& rr) {
  LayerDef layer;
  layer.vel[0] = 1;
  layer.vel[1] = 127;
  layer.rr.push_back(rr);
  return layer;
}

std::uint8_t clamp_velocity(std::uint8_t v) { return std::clamp<std::uint8_t>(v, 1, 127); }

// Cuts lo..hi out of the existing layers and puts the new layer in the gap. Adding 40..80 to a
// single 1..127 layer leaves 1..39, 40..80 and 81..127.
void add_layer(PadDef& pad, const Assign& a, const RrDef& rr) {
  std::uint8_t lo = 100, hi = 127;
  if (a.vel) {
    lo = clamp_velocity(a.vel->first);
    hi = clamp_velocity(a.vel->second);
    if (hi < lo) std::swap(lo, hi);
  }
  std::vector<LayerDef> kept;
  for (LayerDef& layer : pad.layers) {
    if (layer.vel[1] < lo || layer.vel[0] > hi) {
      kept.push_back(std::move(layer));
      continue;
    }
    if (layer.vel[0] < lo) {
      // Copied, not moved: a layer reaching past both ends is split, and its upper part below
      // still needs the contents.
      LayerDef below = layer;
      below.vel[1] = static_cast<std::uint8_t>(lo - 1);
      kept.push_back(std::move(below));
    }
    if (layer.vel[1] > hi) {
      layer.vel[0] = static_cast<std::uint8_t>(hi + 1);
      kept.push_back(std::move(layer));
    }
  }
  LayerDef added;
  added.vel[0] = lo;
  added.vel[1] = hi;
  added.rr.push_back(rr);
  kept.push_back(std::move(added));
  std::stable_sort(kept.begin(), kept.end(),
                   [](const LayerDef& x, const LayerDef& y) { return x.vel[0] < y.vel[0]; });
  pad.layers = std::move(kept);
}

}  // namespace

KitManifest apply_sample_assigns(const KitManifest& manifest, const std::vector<Assign>& assigns) {
  KitManifest out = manifest;
  for (const Assign& a : assigns) {
    std::string mic = out.mics.empty() ? std::string("main") : out.mics.front();
    // A mic the kit doesn't list falls back to the default chosen above.
    if (a.mic && std::find(out.mics.begin(), out.mics.end(), *a.mic) != out.mics.end()) mic = *a.mic;
    RrDef rr;
    rr.files[mic] = a.file;
    const std::string stem = file_stem(a.file);

    auto find_pad = [&]() {
      return std::find_if(out.pads.begin(), out.pads.end(),
                          [&](const PadDef& p) { return p.note == a.note; });
    };
    auto it = find_pad();
    if (it == out.pads.end()) {
      PadDef pad;
      pad.note = a.note;
      pad.name = a.name ? *a.name : stem;
      pad.group = "perc";
      out.pads.push_back(std::move(pad));
      std::stable_sort(out.pads.begin(), out.pads.end(),
                       [](const PadDef& x, const PadDef& y) { return x.note < y.note; });
      // The insertion and the sort invalidate iterators and move pads, so the pad is looked up
      // again.
      it = find_pad();
    }
    PadDef& pad = *it;
    if (a.name) pad.name = *a.name;

    // Without a layer number the last layer is meant. An empty pad gives index 0, which the next
    // test finds outside, so the pad gets one full-range layer.
    const std::size_t index =
        a.layer ? static_cast<std::size_t>(*a.layer) : (pad.layers.empty() ? 0 : pad.layers.size() - 1);
    const bool inside = a.layer ? *a.layer < pad.layers.size() : index < pad.layers.size();
    if (a.mode == "rr" || a.mode == "layer") {
      if (!inside) {
        pad.layers = {single_layer(rr)};
      } else if (a.mode == "rr") {
        pad.layers[index].rr.push_back(rr);
      } else {
        pad.layers[index].rr = {rr};
      }
    } else if (a.mode == "add_layer") {
      add_layer(pad, a, rr);
    } else {
      // Any other mode replaces the whole pad, which then takes the file's stem as its name unless
      // one was given.
      pad.layers = {single_layer(rr)};
      if (!a.name) pad.name = stem;
    }
  }
  out.normalize();
  return out;
}

}  // namespace hm
