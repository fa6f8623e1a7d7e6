/*
 * Derives what the panel shows about a rig from the device's state text, and draws the match
 * column from it. update_rig_view parses the text into a RigView and rebuilds it only when the
 * device or the text has changed. The other functions only read the result: what_is_playing picks
 * the explanation, match_detail_line and shown_limit prepare the smaller texts, and
 * draw_match_column stacks them all down a column. The column needs a report; without one it draws
 * nothing.
 */
#include "panels/voltarn/rig_view.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "engine/dsp/voltarn/nam/nam_file.h"
#include "engine/dsp/voltarn/rig/voicings.h"
#include "engine/dsp/voltarn/rigdata/rig.h"
#include "engine/dsp/voltarn/target_sections.h"
#include "engine/util/number_text.h"
#include "engine/util/siphash.h"
#include "panels/theme/fonts.h"
#include "panels/voltarn/voltarn_widgets.h"
#include "panels/widgets/text.h"

namespace hm {

namespace {

using voltarn::Rig;
using voltarn::RigInstrument;

// The rig the state text holds; the crunch guitar rig when there is none, it does not read, or
// its cabinet curve is not on the 60-point grid.
Rig shown_rig(const std::optional<std::string>& text) {
  if (text) {
    auto read = Rig::from_json(*text);
    // The length check matters beyond display: update_rig_view copies the whole curve into the
    // view's own storage with no bound of its own. The rig is moved out because read is a local
    // about to go away.
    if (auto* rig = std::get_if<Rig>(&read); rig && rig->cab_db.size() == voltarn::kCabPoints) return std::move(*rig);
  }
  return Rig::from_voicing(RigInstrument::guitar, "crunch");
}

// substr shortens the count to the text's length, so a text shorter than the prefix compares
// unequal without throwing.
bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool any_limit_starts(const voltarn::Report& report, std::string_view prefix) {
  return std::any_of(report.limits.begin(), report.limits.end(),
                     [&](const std::string& l) { return starts_with(l, prefix); });
}

std::string fill(std::string_view pattern, std::string_view value) {
  std::string out(pattern);
  // Replaces the first {} only, and a pattern without one comes back unchanged. Braces inside the
  // inserted value are not expanded.
  if (const auto at = out.find("{}"); at != std::string::npos) out.replace(at, 2, value);
  return out;
}

}  // namespace

void update_rig_view(RigView& view, const CommandContext& context, std::uint64_t token) {
  // The cheap test: the same device and token return without hashing the text or parsing the rig.
  if (view.valid && context.device == view.key && token == view.token) return;
  // Stored before the text is compared, so a new token over unchanged text costs one hash, and the
  // next call with it returns at the test above.
  view.token = token;
  const std::string_view text = context.state ? std::string_view(*context.state) : std::string_view();
  const std::uint64_t state_key = SipHasher::sip13().write(text).finish();
  if (view.valid && context.device == view.key && state_key == view.state_key) return;

  const Rig rig = shown_rig(context.state);
  // Built aside and moved over the old view at the end, so no field of the previous rig survives,
  // such as a capture summary the new rig lacks.
  RigView next;
  next.key = context.device;
  next.name = rig.name;
  next.voicing_label = std::string(voltarn::find_voicing(rig.instrument, rig.voicing).label);
  std::copy(rig.cab_db.begin(), rig.cab_db.end(), next.cab_db.begin());
  // A curve that stays within 0.01 dB of zero in each band counts as no cabinet. The capture
  // summary below uses this flag, so it has to be set first.
  next.has_cabinet = std::any_of(rig.cab_db.begin(), rig.cab_db.end(), [](float v) { return std::fabs(v) > 0.01f; });
  next.has_cab_levels = rig.cab_levels.has_value();
  if (rig.nam) {
    next.capture_file = rig.nam->file;
    // Its presence is also the sign of a NAM capture: what_is_playing and the picture's legend
    // both test it.
    next.capture_summary = voltarn::nam_model_summary(*rig.nam) + ", " + std::string(cabinet_phrase(next.has_cabinet));
  }
  next.report = rig.report;
  next.token = token;
  next.state_key = state_key;
  // A/B plays the section from the process's table: a rig naming a section nobody registered here
  // has nothing to compare with.
  next.has_target = rig.target && voltarn::lookup_shared_capture(*rig.target) != nullptr;
  next.instrument = rig.instrument == RigInstrument::bass ? 1 : 0;
  // 2 means no learned amp, 1 one learned solo, 0 one learned otherwise, which what_is_playing
  // describes as coming from the DI. Both what_is_playing and the dot in the match column depend
  // on these numbers.
  next.pairing = rig.learned ? (rig.learned->solo ? 1 : 0) : 2;
  next.valid = true;
  view = std::move(next);
}

std::string_view cabinet_phrase(bool has_cabinet) {
  return has_cabinet ? "with Voltarn's cabinet after it" : "with no cabinet added";
}

std::string_view confidence_word(double confidence) {
  // The negated comparison sends NaN to "low" as well. The limits belong to the upper word: 0.45
  // is "fair" and 0.7 is "high".
  if (!(confidence >= 0.45)) return "low";
  return confidence < 0.7 ? "fair" : "high";
}

// The first case that fits wins, so the order carries meaning: a NAM capture hides any report, a
// rig without a report is a starting rig, and a learned amp comes before the reasons for a quick
// match.
PlayingText what_is_playing(const RigView& view, std::string_view word) {
  if (view.capture_summary)
    return {"NAM capture",
            fill("{}. Gain drives it harder or softer; the tone knobs and cabinet work around it.", *view.capture_summary)};
  if (!view.report)
    return {"A starting rig", fill("{} voicing with a generic cabinet. Nothing has been captured into it yet.",
                                   view.voicing_label)};
  const voltarn::Report& r = *view.report;
  // Both scores must be above zero, or the sentence is left out entirely. With 71 and 84 it reads
  // "Quick match 71, learned amp 84."
  const std::string quick = r.score_parametric > 0 && r.score_learned > 0
                                ? "Quick match " + format_fixed(r.score_parametric, 0) + ", learned amp " +
                                      format_fixed(r.score_learned, 0) + "."
                                : std::string();
  if (view.pairing == 0)
    return {"Learned amp, from the DI of the same take",
            "Learned by comparing your DI with the record directly: the closest a match gets. " + quick};
  if (view.pairing == 1)
    return {"Learned amp, read from the section by the trained model",
            "On real amps with a known answer it comes out closer than the quick match far more often than not, from "
            "clean to high gain, so it is what plays. It is not scored: A/B it against the record."};
  // From here on no amp was learned, and the reason is recognised by the opening words of the
  // report's limits. Those sentences therefore act as keys: rewording one where it is written
  // without changing the prefix here drops the rig to a later, more general explanation.
  if (any_limit_starts(r, "A saturated tone"))
    return {"Quick match",
            "A saturated tone (crunch or more): here the fitted gain stages measure as close as the learned amp or "
            "closer, so the quick match plays, with its gain set from the learned reading. " +
                quick};
  if (any_limit_starts(r, "Learning the amp did not") || any_limit_starts(r, "The learned amp did not"))
    return {"Quick match", "The learned amp did not come out closer on this section, so the quick match plays. " + quick};
  if (any_limit_starts(r, "Too little of the"))
    return {"Quick match", fill("Too little of the {} in the section to learn the amp from.", word)};
  if (r.learn == "off")
    return {"Quick match", "A fitted amp and cabinet. Learning the amp was switched off for this capture."};
  return {"Quick match", "A fitted amp and cabinet. The amp was not learned from this section."};
}

// Joins its parts with a middle dot, for example "4.2 s used · taken as it is · fitted with your
// DI". An isolation value not known here is quoted as it stands, and an empty one adds no part.
std::string match_detail_line(const voltarn::Report& report) {
  std::vector<std::string> parts;
  parts.push_back(format_fixed(report.used_seconds, 1) + " s used");
  if (report.isolation == "exposed")
    parts.emplace_back("taken as it is");
  else if (report.isolation == "model")
    parts.emplace_back("isolated by the separation model");
  else if (!report.isolation.empty())
    parts.push_back("isolated by " + report.isolation);
  parts.emplace_back(report.fitted_with == "di" ? "fitted with your DI" : "fitted with built-in string signals");
  std::string out;
  for (const std::string& p : parts) {
    if (p.empty()) continue;
    if (!out.empty()) out += "  \xC2\xB7  ";
    out += p;
  }
  return out;
}

std::string shown_limit(std::string_view limit) {
  std::string out(limit);
  static constexpr std::string_view kDi = " (di)";
  // The search resumes where the text was cut, so each pass goes on with what followed the removed
  // mark: "x (di) y" becomes "x y".
  for (auto at = out.find(kDi); at != std::string::npos; at = out.find(kDi, at)) out.erase(at, kDi.size());
  return out;
}

MatchColumnLayout draw_match_column(ImDrawList* dl, const Rect& column, const RigView& view) {
  MatchColumnLayout layout;
  // The returned layout keeps its defaults, with nothing drawn.
  if (!view.report) return layout;
  const voltarn::Report& report = *view.report;
  const float X = column.min.x, Y = column.min.y, x1 = column.max.x, y1 = column.max.y;
  const float W = x1 - X;
  const std::string_view word = rig_word(view);

  caption_label(dl, {X, Y + 6}, kLeftCentre, "HOW CLOSE", vtn_color::dim);
  if (report.scored) {
    const Rect score = weighted_text(dl, {X - 2, Y + 40}, kLeftCentre, format_fixed(report.score, 0), 44.0f, 400.0f,
                                     vtn_color::text);
    family_text(dl, FontFamily::proportional, {score.max.x + 8, Y + 50}, kLeftCentre, "of 100", 11.0f, vtn_color::dim);
  } else {
    weighted_text(dl, {X - 1, Y + 34}, kLeftCentre, "Not scored", 22.0f, 400.0f, vtn_color::text);
    family_text(dl, FontFamily::proportional, {X, Y + 56}, kLeftCentre, "judge it by ear with A/B", 10.5f,
                vtn_color::dim);
  }

  // The second block starts halfway across but at least 150 px in, to leave room for the score: a
  // column 280 px wide starts it at 150, not 140.
  const float CX = X + std::max(0.5f * W, 150.0f);
  caption_label(dl, {CX, Y + 6}, kLeftCentre, "CONFIDENCE", vtn_color::dim);
  // Uses the same limit and negation as confidence_word, so the warm bar and the word "low" appear
  // together, also for NaN. Change both at once.
  const bool low = !(report.confidence >= 0.45);
  progress_line(dl, {{CX, Y + 30}, {CX + std::min(x1 - CX, 150.0f), Y + 36}}, static_cast<float>(report.confidence),
                low ? vtn_color::warm : vtn_color::accent);
  // A confidence read back as null has no share to quote.
  const std::string confidence_text =
      std::isfinite(report.confidence)
          ? std::string(confidence_word(report.confidence)) + ": " + format_fixed(report.confidence * 100.0, 0) +
                " % of what was read was the " + std::string(word)
          : std::string("low: not measured");
  wrapped_text(dl, {CX, Y + 44}, x1 - CX, confidence_text, 10.5f, vtn_color::secondary);

  const float sep = pixel_centre(Y + 84);
  dl->AddLine({X, sep}, {x1, sep}, im(vtn_color::rule), 1.0f);

  // Above this point the offsets are fixed; from here y is a running position, and each block
  // starts below the height the previous one took.
  float y = Y + 102;
  caption_label(dl, {X, y + 3}, kLeftCentre, "WHAT IS PLAYING", vtn_color::dim);
  y += 16;
  // A plain dot marks a rig without a learned amp; otherwise the dot is in the accent colour with
  // a soft halo, drawn first so that it lies beneath.
  if (view.pairing == 2) {
    dl->AddCircleFilled({X + 3, y + 8.5f}, 2.2f, im(vtn_color::secondary));
  } else {
    dl->AddCircleFilled({X + 3, y + 8.5f}, 5.0f, im(vtn_alpha(vtn_color::accent, 30)));
    dl->AddCircleFilled({X + 3, y + 8.5f}, 2.2f, im(vtn_color::accent));
  }
  const PlayingText playing = what_is_playing(view, word);
  y += wrapped_text(dl, {X + 16, y}, W - 16, playing.title, 12.5f, vtn_color::text) + 4;
  y += wrapped_text(dl, {X + 16, y}, W - 16, playing.body, 10.5f, vtn_color::secondary) + 6;
  y += wrapped_text(dl, {X + 16, y}, W - 16, match_detail_line(report), 10.0f, vtn_color::dim) + 14;

  // The limits section is started only with more than 30 px left below the text, and leaves out
  // its rule and caption when there are no limits.
  if (!(y1 - 30 > y) || report.limits.empty()) return layout;
  const float sep2 = pixel_centre(y);
  dl->AddLine({X, sep2}, {x1, sep2}, im(vtn_color::rule), 1.0f);
  y += 18;
  caption_label(dl, {X, y + 3}, kLeftCentre, "WHAT LIMITS IT", vtn_color::dim);
  y += 16;
  for (std::size_t i = 0; i < report.limits.size(); ++i) {
    const std::string line = shown_limit(report.limits[i]);
    // Measured with the same text, width and size as the drawing call below; if they differed, the
    // fit test and the next line's position would be wrong.
    const float h = text_height(line, W - 16, 10.5f);
    // The first limit that does not fit ends the list, even if a later, shorter one would. With
    // five limits and the fourth too tall, i is 3, the line reads "2 more", and the tip holds
    // those two in full, separated by blank lines.
    if (y + h > y1) {
      const std::size_t hidden = report.limits.size() - i;
      const Rect more = family_text(dl, FontFamily::proportional, {X + 16, y + 6}, kLeftCentre,
                                    format_number(static_cast<double>(hidden)) + " more", 10.0f, vtn_color::dim);
      for (std::size_t j = i; j < report.limits.size(); ++j) {
        if (!layout.more_tip.empty()) layout.more_tip += "\n\n";
        layout.more_tip += shown_limit(report.limits[j]);
      }
      hover_tip(more.min, more.max, "vtn_limits_more", layout.more_tip);
      // The caller learns how many limits were left out and where the "more" text sits; when all
      // of them fit, these fields keep their defaults.
      layout.hidden = hidden;
      layout.more = more;
      return layout;
    }
    dl->AddLine({X, y + 7.5f}, {X + 6, y + 7.5f}, im(vtn_color::dim), 1.0f);
    wrapped_text(dl, {X + 16, y}, W - 16, line, 10.5f, vtn_color::secondary);
    y += h + 7;
  }
  return layout;
}

}  // namespace hm
