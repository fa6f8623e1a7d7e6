/*
 * Lays out and draws the one-line header of the Druvon panel, and runs its kit and mix commands.
 * The left group (mark, step buttons, kit name, mix controls) pushes the edge x0 to the right,
 * while the right group (meters, link, load text, voices) pulls x1 to the left. Each optional text
 * is measured against the gap between them, so the drawing order is also the order of priority.
 * The kit category and description come last and take what remains. Small helpers without state
 * pick the kit to step to, scale the meters and word the load state.
 */
#include <algorithm>
#include <cmath>

#include "engine/util/number_text.h"
#include "engine/util/numerics.h"
#include "engine/util/unicode_text.h"
#include "panels/druvon/druvon_panel.h"
#include "panels/druvon/druvon_pieces.h"
#include "panels/widgets/buttons.h"
#include "panels/widgets/pickers.h"
#include "panels/widgets/text.h"

namespace hm {
namespace {

constexpr std::string_view kScope = "druvon";
constexpr std::string_view kRawAbout = "Raw: the samples as recorded, only the kit's level calibration.";
constexpr std::string_view kExtractLink = "Break a song into a kit: open in Quorvane";
// The header's texts in the 9.5 px monospace family are fitted by this width per character.
constexpr float kCharWidth = 5.9f;

// The mix shown: the resolved one, else the state's, else the first.
std::size_t shown_mix(const KitManifest& kit, const DruvonPanelState& st) {
  // A stored name that this kit does not have falls through to the next source. The final 0 is a
  // usable index only for a kit with mixes, which the header checks before calling.
  for (const auto& name : {st.view_settings.mix, st.view_state.mix}) {
    if (!name) continue;
    for (std::size_t i = 0; i < kit.mixes.size(); ++i)
      if (kit.mixes[i].name == *name) return i;
  }
  return 0;
}

}  // namespace

// The span points into kit_list itself without copying, so it holds only while that list lives
// unchanged. A missing or mistyped "installed" gives an empty span.
std::span<const Json> installed_kits(const std::optional<Json>& kit_list) {
  if (!kit_list || !kit_list->is_object()) return {};
  const auto it = kit_list->find("installed");
  if (it == kit_list->end() || !it->is_array()) return {};
  const auto& array = it->get_ref<const Json::array_t&>();
  return {array.data(), array.size()};
}

// Steps around the list in a ring: with three kits, back from 0 gives 2 and forward from 2 gives
// 0. With no kit loaded, or one that is not in the list, either direction starts at 0.
std::optional<std::size_t> kit_step_target(std::span<const Json> installed, const std::optional<std::string>& loaded_id,
                                           int direction) {
  const std::size_t n = installed.size();
  if (n == 0) return std::nullopt;
  if (!loaded_id) return 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Json& entry = installed[i];
    // A malformed entry cannot match the loaded kit, but it keeps its place in the count.
    if (!entry.is_object()) continue;
    const auto id = entry.find("id");
    if (id != entry.end() && id->is_string() && id->get_ref<const std::string&>() == *loaded_id)
      return direction < 0 ? (i + n - 1) % n : (i + 1) % n;
  }
  return 0;
}

float output_meter_share(float peak) {
  // Maps -48 to 0 dB onto 0 to 1: a peak of 0.5 is about -6 dB and gives 0.875. The floor of 1e-7
  // keeps log10 away from zero, and fmax also turns a NaN peak into that floor.
  return std::clamp((20.0f * std::log10(std::fmax(peak, 1e-7f)) + 48.0f) / 48.0f, 0.0f, 1.0f);
}

// The limits are linear peaks, not meter shares: 0.7 is about -3.1 dB and 0.35 about -9.1 dB.
Rgba output_meter_colour(float hold) {
  if (hold > 0.7f) return rgb(0xE05545);
  if (hold > 0.35f) return rgb(0xD8C24A);
  return rgb(0x4CB87C);
}

std::string kit_load_text(const KitJobStatus& job, float kit_state) {
  switch (job.state) {
    // With no job yet, the kit_state value decides whether a load is announced; an empty text
    // makes the header draw none.
    case KitJobStatus::State::Missing: return kit_state > 0.25f ? "LOADING" : "";
    case KitJobStatus::State::Loading: return "LOADING " + format_fixed(100.0 * job.progress, 0) + "%";
    case KitJobStatus::State::Failed: return "KIT FAILED TO LOAD";
    case KitJobStatus::State::Ready: break;
  }
  std::size_t hits = 0;
  std::size_t mics = 0;
  double mb = 0.0;
  if (job.kit) {
    // Each round robin counts as a hit: a pad with two layers of three adds 6.
    for (const KitPad& pad : job.kit->pads)
      for (const KitLayer& layer : pad.layers) hits += layer.round_robins.size();
    mics = job.kit->manifest.mics.size();
    mb = static_cast<double>(job.kit->bytes) / 1048576.0;
  }
  return format_fixed(mb, 1) + " MB  \xC2\xB7  " + std::to_string(hits) + " hits  \xC2\xB7  " + std::to_string(mics) +
         " mic" + (mics == 1 ? "" : "s");
}

// Call it once per frame, since it handles input as it draws. Changes to x0 or x1 move everything
// placed after them.
void draw_druvon_header(PanelCtx& ctx, ImDrawList* dl, const Rect& panel, DruvonPanelState& st,
                        const DruvonHeaderInput& in) {
  const float L = panel.min.x + 8.0f, R = panel.max.x - 8.0f, T = panel.min.y + 8.0f, W = R - L;
  const float mid = T + 15.0f;
  const Rgba accent = druvon_color::accent;

  draw_druvon_mark(dl, {{L - 1.0f, T}, {L + 29.0f, T + 30.0f}}, accent);

  static constexpr std::string_view glyphs[] = {"\xE2\x80\xB9", "\xE2\x80\xBA"};
  static constexpr std::string_view tips[] = {"Previous kit", "Next kit"};
  // No loaded kit leaves this empty, and both buttons then go to the first installed kit.
  const std::optional<std::string> loaded = st.view_kit ? std::optional<std::string>(st.view_kit->id) : std::nullopt;
  for (int i = 0; i < 2; ++i) {
    const float x = L + 34.0f + 24.0f * static_cast<float>(i);
    const Rect chip{{x, T + 3.0f}, {x + 22.0f, T + 27.0f}};
    const Response b = interact(chip.min, chip.max, widget_id("dru_step", kScope, std::to_string(i)));
    chip_button(chip, b, glyphs[i], false, accent);
    hover_text(b, tips[i]);
    if (!b.clicked) continue;
    if (const auto target = kit_step_target(in.installed, loaded, i == 0 ? -1 : 1)) {
      const Json& entry = in.installed[*target];
      const auto path = entry.is_object() ? entry.find("path") : entry.end();
      const std::string kit = entry.is_object() && path != entry.end() && path->is_string() ? path->get<std::string>() : "";
      ctx.run_command_sync("druvon_kit_load", Json{{"track", std::string(in.track)}, {"kit", kit}});
    }
  }

  const float box_x = L + 84.0f;
  // The box takes 26% of the inner width, between 150 and 260 px: a width of 800 gives 208.
  const Rect box{{box_x, T + 3.0f}, {box_x + clamp_to(0.26f * W, 150.0f, 260.0f), T + 27.0f}};
  const Response name = interact(box.min, box.max, widget_id("dru_kitname", kScope, ""));
  dl->AddRectFilled(box.min, box.max,
                    im(st.browser_open ? rgb(0x4E4027) : name.hovered ? rgb(0x212429) : rgb(0x17191D)), 3.0f);
  dl->AddRect(box.min, box.max, im(druvon_color::outline), 3.0f, 0, 1.0f);
  elided_text(dl, {{box.min.x + 9.0f, box.min.y}, {std::max(box.min.x + 10.0f, box.max.x - 22.0f), box.max.y}},
              in.title, 12.5f, druvon_color::text);
  const float bm = box.centre().y, tx = box.max.x - 11.0f;
  dl->AddTriangleFilled({tx - 3.5f, bm - 1.5f}, {tx + 3.5f, bm - 1.5f}, {tx, bm + 2.5f}, im(druvon_color::dim));
  hover_text(name, "Browse kits: installed and downloadable");
  if (name.clicked) {
    st.browser_open = !st.browser_open;
    // The list is requested on opening, not on closing.
    if (st.browser_open) request_kit_list(ctx, st, false);
  }

  // Stays just right of the name box for a kit without mixes, so later texts may use that room.
  float x0 = box.max.x + 10.0f;
  if (st.view_kit && !st.view_kit->mixes.empty()) {
    const KitManifest& kit = *st.view_kit;
    const bool raw = st.view_state.raw;
    const Rect sw{{box.max.x + 10.0f, T + 4.0f}, {box.max.x + 128.0f, T + 26.0f}};
    static constexpr std::string_view modes[] = {"Mixed", "Raw"};
    if (const auto picked = segment_picker(sw, widget_id("dru_rawsw", kScope, ""), modes, raw ? 1 : 0, accent))
      ctx.run_command_sync("druvon_mix", Json{{"track", std::string(in.track)}, {"raw", *picked == 1}});
    // The picker answers just the picked segment, so the tooltip gets a response built by hand,
    // with its own id and a hover test over the whole switch.
    Response tip;
    tip.id = widget_id("dru_rawsw_tip", kScope, "");
    tip.hovered = ImGui::IsMouseHoveringRect(sw.min, sw.max);
    hover_text(tip,
               "Mixed: the kit as produced (pad EQ, compression, bus). Raw: the samples as recorded. Your own edits "
               "stay on top either way.");

    const Rect sel{{sw.max.x + 6.0f, T + 4.0f}, {sw.max.x + 124.0f, T + 26.0f}};
    // These views point into the kit's own names. They keep the order of kit.mixes, so the picked
    // index can be used there directly.
    std::vector<std::string_view> names;
    names.reserve(kit.mixes.size());
    for (const MixDef& m : kit.mixes) names.push_back(m.name);
    if (const auto picked = dropdown(sel, widget_id("dru_mixsel", kScope, ""), names, shown_mix(kit, st)))
      ctx.run_command_sync("druvon_mix", Json{{"track", std::string(in.track)}, {"mix", kit.mixes[*picked].name}});
    // The veil greys the selector while raw plays. It is only paint: a pick in the dropdown above
    // still sends its command.
    if (raw)
      dl->AddRectFilled({sel.min.x + 1.0f, sel.min.y + 1.0f}, {sel.max.x - 1.0f, sel.max.y - 1.0f},
                        im(with_alpha(rgb(0x0C0D0F), 127.0f / 255.0f)), 3.0f);
    x0 = sel.max.x + 12.0f;
  }

  for (int ch = 0; ch < 2; ++ch) {
    const float y = T + 6.0f + 10.0f * static_cast<float>(ch);
    dl->AddRectFilled({R - 54.0f, y}, {R, y + 8.0f}, im(druvon_color::well), 2.0f);
    const float hold = in.holds[static_cast<std::size_t>(ch)];
    // A hold of 0.5 fills about 47 of the 54 px; at -48 dB or below nothing is drawn over the
    // well.
    const float length = 54.0f * output_meter_share(hold);
    if (length > 0.0f) dl->AddRectFilled({R - 54.0f, y}, {R - 54.0f + length, y + 8.0f}, im(output_meter_colour(hold)), 2.0f);
  }
  float x1 = R - 66.0f;

  // The link and its mark keep clear of the mix controls: a panel just wide enough goes without.
  const float link_left = x1 - text_width(FontFamily::proportional, 11.0f, kExtractLink);
  // The 19 px hold the 14 px mark and its 5 px gap to the link, so both appear together or not at
  // all.
  if (in.wide && link_left - 19.0f >= x0) {
    link_label({x1, mid}, kRightCentre, kExtractLink, kMakerPageAddress, druvon_color::grey, druvon_color::text,
               "dru_extract");
    draw_druvon_mark(dl, {{link_left - 19.0f, mid - 7.0f}, {link_left - 5.0f, mid + 7.0f}}, accent);
    x1 = link_left - 36.0f;
  }

  // A narrow header still says that the kit is on its way, or that it will not come.
  const bool loading =
      in.job.state == KitJobStatus::State::Loading || in.job.state == KitJobStatus::State::Failed;
  // Worded in each state, though a narrow header shows it just for Loading and Failed.
  const std::string load = kit_load_text(in.job, st.kit_state);
  // A wide header keeps 96 px for the category caption; a narrow one shows none, so its load
  // state may come up to the mix selector.
  const float reserve = in.wide ? 96.0f : 0.0f;
  const auto fits = [&](float right, std::string_view text) {
    // An estimate made before drawing; 23 characters need about 136 px. It counts characters
    // because the middle dot in the load text takes two bytes.
    return x0 + reserve < right - kCharWidth * static_cast<float>(char_count(text));
  };
  if ((in.wide || loading) && !load.empty() && fits(x1, load)) {
    const bool ready = in.job.state == KitJobStatus::State::Ready;
    const Rect drawn = family_text(dl, FontFamily::monospace, {x1, mid}, kRightCentre, load, 9.5f,
                                   ready ? druvon_color::grey : accent);
    // The texts to the left end short of it, voices or not.
    x1 = drawn.min.x - 14.0f;
    if (in.wide) {
      const std::string voices = format_fixed(static_cast<double>(st.voices), 0) + " VOICES";
      // Tested against the x1 that the load text has just moved, so the voice count is the first
      // to go when room is short.
      if (fits(x1, voices))
        x1 = family_text(dl, FontFamily::monospace, {x1, mid}, kRightCentre, voices, 9.5f, druvon_color::grey).min.x -
             14.0f;
    }
  }

  if (in.wide && st.view_kit) {
    const KitManifest& kit = *st.view_kit;
    const Rect cat = spaced_label(dl, {x0, mid}, kLeftCentre, to_upper_unicode(kit.category), accent);
    // The description needs more than 80 px after the category; below that it would be elided to
    // almost nothing.
    if (x1 - cat.max.x > 80.0f) {
      std::string_view about = kit.about;
      // Raw outranks the resolved mix, and a mix with no description of its own leaves the kit's
      // in place.
      if (st.view_state.raw) {
        about = kRawAbout;
      } else if (st.view_settings.mix) {
        for (const MixDef& m : kit.mixes)
          if (m.name == *st.view_settings.mix && !m.about.empty()) about = m.about;
      }
      elided_text(dl, {{cat.max.x + 10.0f, T}, {x1, T + 30.0f}}, about, 11.0f, druvon_color::dim);
    }
  }
}

}  // namespace hm
