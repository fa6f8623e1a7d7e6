// The VOICING, PLAYING and ARPEGGIATOR cards: every control bound to one of the chord tool's
// parameters.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/harlune/theory.h"
#include "engine/util/number_text.h"
#include "engine/util/numerics.h"
#include "panels/harlune/harlune_sections.h"
#include "panels/kit/titled_card.h"
#include "panels/widgets/param_widgets.h"
#include "panels/widgets/pickers.h"
#include "panels/widgets/text.h"

namespace hm {
namespace {

constexpr Rgba kPink = rgb(0xD880B0);
// The position in this list is the value stored in "voicing", so reordering the names would change
// what saved values mean.
constexpr std::array<std::string_view, 8> kStyles = {"Producer", "Close", "Open",  "Spread",
                                                     "Drop 2",   "Drop 3", "Shell", "Quartal"};
// Cell 0 stands for the value -1 and the other cells for 0, 1 and 2. The literals are split after
// \x92 because a hex escape would otherwise take in the digit that follows.
constexpr std::array<std::string_view, 4> kBass = {"Set", "Off", "\xE2\x88\x92" "1", "\xE2\x88\x92" "2"};
constexpr std::array<std::string_view, 5> kComplexity = {"Triad", "7th", "Set", "+1", "+2"};
constexpr std::array<std::string_view, 6> kTop = {"Any", "Root", "3rd", "5th", "7th", "Tension"};
// Paired with kTop by position: the parameter stores these values and not the index, so "Tension"
// at index 5 is stored as 9.
constexpr std::array<double, 6> kTopValues = {0, 1, 3, 5, 7, 9};
constexpr std::array<std::string_view, 3> kStrum = {"Up", "Down", "Alt"};
// "Rhythm" must stay at index 6, the value arp_card writes when a pattern is picked.
constexpr std::array<std::string_view, 7> kArp = {"Off", "Up", "Down", "Up-dn", "Rand", "Chord", "Rhythm"};
constexpr std::array<std::string_view, 6> kRates = {"1/4", "1/8", "1/8T", "1/16", "1/16T", "1/32"};
// Note lengths with a quarter note as 1, paired with kRates by position. Three eighth triplets
// fill a quarter, hence 1/3, and six sixteenth triplets hence 1/6.
constexpr std::array<double, 6> kRateValues = {1.0, 0.5, 1.0 / 3.0, 0.25, 1.0 / 6.0, 0.125};
// The position is the value of "arp_pattern", and the clamp in arp_card ends at 19 to match these
// 20 names.
constexpr std::array<std::string_view, 20> kPatterns = {
    "Held",        "Half notes", "Quarters",   "Driving eighths", "Pulse",         "Offbeat",     "Deep stab",
    "Two-step",    "Gospel push", "Lazy hold", "Jazz comp",       "Afro 3-3-2",    "Log-drum keys", "Funk 16ths",
    "Two and four", "Bossa",      "Anthem eighths", "Neo-soul comp", "Offbeat push", "Church triplets"};

// Halves go to the even neighbour here, as the value texts are written.
std::string whole(double v) { return format_number(std::nearbyint(v)); }

ImGuiID card_id(std::string_view salt) { return widget_id(salt, kHarluneScope, ""); }

void label(ImDrawList* ui, float x, float y, std::string_view text) {
  spaced_label(ui, {x, y}, kLeftCentre, text, harlune_color::label);
}

// Lays the controls out in two equal columns with a 12 px gap: an inner width of 412 gives columns
// of 200 px, the second starting 212 px from the left edge. The two knobs below are centred at a
// quarter and three quarters of the full width.
void voicing_card(PanelCtx& ctx, ImDrawList* ui, const Rect& card) {
  const Rect in = titled_card(ui, card, "VOICING", harlune_color::teal);
  const float L = in.min.x, T = in.min.y, w = in.width(), h = (w - 12.0f) / 2.0f, R2 = L + h + 12.0f;
  label(ui, L, T + 4.0f, "STYLE");
  // The parameter is a double, so it is rounded and clamped before it serves as an index into the
  // eight style names.
  const auto style = static_cast<std::size_t>(std::clamp(round_to<int>(ctx.param_value("voicing")), 0, 7));
  if (const auto k = dropdown({{L, T + 12.0f}, {L + h, T + 32.0f}}, card_id("hrl_style"), kStyles, style))
    ctx.set_params_json(Json{{"voicing", *k}});
  label(ui, R2, T + 4.0f, "BASS");
  // The write is the inverse of harlune_bass_cell: cell 0 stores -1, cell 1 stores 0 and cell 3
  // stores 2. Change both together.
  if (const auto k = segment_picker({{R2, T + 12.0f}, {R2 + h, T + 32.0f}}, card_id("hrl_bass"), kBass,
                                    harlune_bass_cell(ctx.param_value("bass")), harlune_color::teal))
    ctx.set_params_json(Json{{"bass", static_cast<int>(*k) - 1}});
  label(ui, L, T + 42.0f, "COMPLEXITY");
  param_segments(ctx, {{L, T + 50.0f}, {L + h, T + 70.0f}}, "complexity", kComplexity, harlune_color::teal);
  label(ui, R2, T + 42.0f, "ON TOP");
  // harlune_top_option turns the stored value into a list position, and the pick goes back through
  // kTopValues, since the values have gaps.
  if (const auto k = dropdown({{R2, T + 50.0f}, {R2 + 0.55f * h, T + 70.0f}}, card_id("hrl_top"), kTop,
                              harlune_top_option(ctx.param_value("top"))))
    ctx.set_params_json(Json{{"top", kTopValues[*k]}});
  param_toggle(ctx, {{R2 + 0.55f * h + 6.0f, T + 50.0f}, {R2 + h, T + 70.0f}}, "lead", "Lead", harlune_color::teal);
  param_knob(ctx, L + 0.25f * w, T + 86.0f, 22.0f, "voices", "VOICES", harlune_color::teal, harlune_voices_text);
  param_knob(ctx, L + 0.75f * w, T + 86.0f, 22.0f, "register", "REGISTER", harlune_color::teal, harlune_register_text);
}

void playing_card(PanelCtx& ctx, ImDrawList* ui, const Rect& card) {
  const Rect in = titled_card(ui, card, "PLAYING", harlune_color::amber);
  const float L = in.min.x, T = in.min.y, R = in.max.x, w = in.width();
  label(ui, L, T + 4.0f, "STRUM");
  param_segments(ctx, {{L, T + 12.0f}, {L + w / 2.0f, T + 32.0f}}, "strum_dir", kStrum, harlune_color::amber);
  param_toggle(ctx, {{L + w / 2.0f + 8.0f, T + 12.0f}, {R, T + 32.0f}}, "latch", "Hold / latch", harlune_color::amber);
  struct Knob {
    std::string_view name, caption;
    ValueFormatter text;
  };
  const Knob knobs[] = {{"strum_ms", "STRUM", {}},
                        {"velocity", "VELOCITY", harlune_velocity_text},
                        {"accent", "ACCENT", {}},
                        {"humanize_ms", "HUMAN T", {}},
                        {"humanize_vel", "HUMAN V", {}}};
  // Each knob stands in the middle of one of five equal columns: at a width of 500 the centres lie
  // at 50, 150, 250, 350 and 450. The loop bound must match the length of `knobs`.
  for (std::size_t j = 0; j < 5; ++j)
    param_knob(ctx, L + (w / 5.0f) * (static_cast<float>(j) + 0.5f), T + 62.0f, 24.0f, knobs[j].name,
               knobs[j].caption, harlune_color::amber, knobs[j].text);
}

void arp_card(PanelCtx& ctx, ImDrawList* ui, const Rect& card) {
  const Rect in = titled_card(ui, card, "ARPEGGIATOR", kPink);
  const float L = in.min.x, T = in.min.y, R = in.max.x, w = in.width(), q = 0.3f * (w - 8.0f);
  param_segments(ctx, {{L, T + 4.0f}, {R, T + 24.0f}}, "arp", kArp, kPink);
  if (const auto k = dropdown({{L, T + 30.0f}, {L + q, T + 50.0f}}, card_id("hrl_rate"), kRates,
                              harlune_rate_option(ctx.param_value("arp_rate"))))
    ctx.set_params_json(Json{{"arp_rate", kRateValues[*k]}});
  // Clamped to the twenty pattern names before it is used as an index.
  const auto pattern = static_cast<std::size_t>(std::clamp(round_to<int>(ctx.param_value("arp_pattern")), 0, 19));
  // Picking a pattern also sets "arp" to 6, the Rhythm mode, so the choice takes effect from any
  // other mode. Both values go out in one call.
  if (const auto k = dropdown({{L + q + 6.0f, T + 30.0f}, {R, T + 50.0f}}, card_id("hrl_pat"), kPatterns, pattern))
    ctx.set_params_json(Json{{"arp", 6}, {"arp_pattern", *k}});
  param_knob(ctx, L + 0.3f * w, T + 72.0f, 22.0f, "arp_octaves", "OCTAVES", kPink, harlune_octaves_text);
  param_knob(ctx, L + 0.7f * w, T + 72.0f, 22.0f, "arp_gate", "GATE", kPink, harlune_gate_text);
  // The controls under the veil still work: it only says they do nothing while the mode is Off.
  if (ctx.param_value("arp") < 0.5 && in.max.y > T + 27.0f)
    ui->AddRectFilled({L, T + 27.0f}, in.max, im(with_alpha(rgb(0x121315), 140.0f / 255.0f)), 3.0f);
}

}  // namespace

// Any value that rounds below zero is the "Set" cell; the rest move up by one, so 0 gives cell 1
// and 2 gives cell 3.
std::size_t harlune_bass_cell(double bass) {
  const int b = round_to<int>(bass);
  return b < 0 ? 0 : static_cast<std::size_t>(b) + 1;
}

// The value is rounded first and then looked up: 2.6 becomes 3 and gives index 2, "3rd". A whole
// number missing from the table, such as 2, falls back to index 0, "Any".
std::size_t harlune_top_option(double top) {
  const double v = std::round(top);
  for (std::size_t k = 0; k < kTopValues.size(); ++k)
    if (std::fabs(kTopValues[k] - v) <= 0.5) return k;
  return 0;
}

// The tolerance accepts a shortened fraction: 0.333 differs from 1/3 by about 0.0003 and still
// gives "1/8T". A value that matches nothing shows as index 3, "1/16".
std::size_t harlune_rate_option(double rate) {
  for (std::size_t k = 0; k < kRateValues.size(); ++k)
    if (std::fabs(kRateValues[k] - rate) <= 0.001) return k;
  return 3;
}

std::string harlune_voices_text(double v) { return v < 0.5 ? "set" : whole(v); }
std::string harlune_register_text(double v) {
  // Written as a negated comparison so that NaN also reads "set" and never reaches the cast to int
  // below. The cap at 255 guards the same cast against huge values. The cast drops the fraction,
  // so 60.9 names note 60.
  if (!(v >= 36.0)) return "set";
  return fixed_note_name(static_cast<int>(std::min(v, 255.0)));
}
// Values that would round to zero show as "played" instead of a number.
std::string harlune_velocity_text(double v) { return v < 0.5 ? "played" : whole(v); }
std::string harlune_octaves_text(double v) { return whole(v) + " oct"; }
// The parameter is a fraction and the text a percentage: 0.85 reads "85%".
std::string harlune_gate_text(double v) { return whole(v * 100.0) + "%"; }

// The order of `cards` is fixed: voicing, playing, arpeggiator.
void harlune_sound_cards(PanelCtx& ctx, ImDrawList* ui, const std::array<Rect, 3>& cards) {
  voicing_card(ctx, ui, cards[0]);
  playing_card(ctx, ui, cards[1]);
  arp_card(ctx, ui, cards[2]);
}

}  // namespace hm
