// Voltarn's panel state and rig card: the rig rows of a `voltarn_rigs` answer, the rig view's
// rebuild rule and fallbacks, and the texts the card shows.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/dsp/voltarn/rigdata/rig.h"
#include "engine/dsp/voltarn/target_sections.h"
#include "panels/voltarn/rig_view.h"
#include "panels/voltarn/voltarn_state.h"

namespace hm {
namespace {

using voltarn::Rig;
using voltarn::RigInstrument;

// Rows keep the answer's order with user rigs first: five entries plus two starting rigs make
// seven rows. An odd entry still yields a row, so positions in the list match positions in the
// answer.
TEST(RigRows, FromAnswer) {
  const Json answer = Json::parse(R"J({
    "user_rigs": [
      {"name": "Mine", "instrument": "guitar", "nam": "WaveNet (standard)", "source": "song", "score": 81.5},
      {"name": "Hi", "instrument": "guitar", "voicing": "high_gain", "score": "90"},
      {"name": "Took", "instrument": "bass", "source": "Track 3", "score": 77},
      {"name": "Bare"},
      7
    ],
    "starting_rigs": [{"name": "Crunch guitar", "instrument": "guitar", "about": "Mid gain"}, {"name": "X"}]
  })J");
  const auto rows = rig_rows_from_answer(answer);
  ASSERT_EQ(rows.size(), 7u);
  // This rig has both a capture and a source, and the capture wins the label.
  EXPECT_EQ(rows[0], (RigRow{81.5, "Mine", "guitar", "NAM capture: WaveNet (standard)", true}));
  // The score is the string "90", not a number, so the row has none. The underscore in the voicing
  // becomes a space.
  EXPECT_EQ(rows[1], (RigRow{std::nullopt, "Hi", "guitar", "high gain voicing", true}));
  EXPECT_EQ(rows[2], (RigRow{77.0, "Took", "bass", "captured from Track 3", true}));
  // With no capture, source or voicing, the label is an empty voicing name followed by the fixed
  // word.
  EXPECT_EQ(rows[3].label, " voicing");
  EXPECT_EQ(rows[4], (RigRow{std::nullopt, "", "", " voicing", true}));  // not an object: no keys
  EXPECT_EQ(rows[5], (RigRow{std::nullopt, "Crunch guitar", "guitar", "Mid gain", false}));
  // A starting rig takes its label from "about" alone, so without one the label is empty rather
  // than " voicing".
  EXPECT_EQ(rows[6].label, "");

  // An object where the list of user rigs should be adds no rows and does not stop the starting
  // rigs from being read.
  const auto only_starting = rig_rows_from_answer(
      Json::parse(R"({"user_rigs": {"a": 1}, "starting_rigs": [{"name": "a"}, {"name": "b"}, {"name": "c"}]})"));
  ASSERT_EQ(only_starting.size(), 3u);
  for (const RigRow& r : only_starting) EXPECT_FALSE(r.user);
  EXPECT_TRUE(rig_rows_from_answer(Json::array()).empty());
  EXPECT_TRUE(rig_rows_from_answer(Json::parse(R"({"user_rigs": null})")).empty());
}

// Builds the context update_rig_view reads: a device id, and a state text that may be absent.
CommandContext voltarn_context(std::optional<std::string> state) {
  CommandContext c;
  c.device = "voltarn";
  c.state = std::move(state);
  return c;
}

// A bass rig differs from the guitar fall-back in both name and instrument, so a view built from
// it cannot be mistaken for the default.
Rig bass_rig() {
  Rig r = Rig::from_voicing(RigInstrument::bass, "grit");
  r.name = "Bass one";
  return r;
}

// The update has three levels of cost. An unchanged token and device id return at once, a new
// token has the text hashed, and a new hash or another device id has the view rebuilt. Callers
// must therefore change the token whenever the text changes.
TEST(RigViewUpdate, SkipsOnTheSameTokenRehashesOnANewOneRebuildsOnANewKey) {
  RigView view;
  EXPECT_FALSE(view.valid);
  const Rig bass = bass_rig();
  CommandContext ctx = voltarn_context(bass.to_json());
  update_rig_view(view, ctx, 1);
  ASSERT_TRUE(view.valid);
  EXPECT_EQ(view.name, "Bass one");
  EXPECT_EQ(view.instrument, 1);
  EXPECT_EQ(view.key, "voltarn");
  const std::uint64_t key = view.state_key;

  // Same token and id: the text is not even read, so a changed text goes unseen.
  Rig other = bass;
  other.name = "Bass two";
  ctx.state = other.to_json();
  update_rig_view(view, ctx, 1);
  EXPECT_EQ(view.name, "Bass one");
  EXPECT_EQ(view.state_key, key);

  // A new token with the same text: hashed again, nothing rebuilt.
  ctx.state = bass.to_json();
  // A name no rig has: it survives unless the view is rebuilt, which makes a skipped rebuild
  // visible.
  view.name = "marker";
  update_rig_view(view, ctx, 2);
  EXPECT_EQ(view.name, "marker");
  // The token is stored even though nothing was rebuilt, so the next call with 2 can stop at the
  // first check.
  EXPECT_EQ(view.token, 2u);

  // A new token and a new text: rebuilt.
  ctx.state = other.to_json();
  update_rig_view(view, ctx, 3);
  EXPECT_EQ(view.name, "Bass two");
  EXPECT_NE(view.state_key, key);

  // Another device id rebuilds even with the same token.
  ctx.device = "voltarn2";
  view.name = "marker";
  update_rig_view(view, ctx, 3);
  // The text has not changed since the last call, so the new device id alone replaced the marker.
  EXPECT_EQ(view.name, "Bass two");
  EXPECT_EQ(view.key, "voltarn2");
}

TEST(RigViewUpdate, TextsThatGiveNoRigShowTheCrunchGuitar) {
  Rig short_cab = bass_rig();
  // A cabinet needs 60 bands; with 59 the otherwise valid bass rig is rejected as a whole, and the
  // view shows a guitar.
  short_cab.cab_db.resize(59);
  // In order: no state, an empty text, JSON cut off in the middle, JSON that is not an object, and
  // a rig with a short cabinet.
  const std::optional<std::string> texts[] = {std::nullopt, std::string(), std::string("{\"name\":"),
                                              std::string("[1,2]"), short_cab.to_json()};
  for (const auto& text : texts) {
    RigView view;
    update_rig_view(view, voltarn_context(text), 9);
    EXPECT_TRUE(view.valid);
    EXPECT_EQ(view.voicing_label, "Crunch");
    EXPECT_EQ(view.instrument, 0);
    EXPECT_TRUE(view.has_cabinet);
    EXPECT_FALSE(view.report);
    EXPECT_FALSE(view.capture_summary);
    // Without a report the pairing is 2, and what_is_playing still answers with the starting rig
    // because it looks for a report first.
    EXPECT_EQ(view.pairing, 2);
    EXPECT_EQ(what_is_playing(view, "guitar").title, "A starting rig");
  }
}

TEST(RigViewUpdate, CabinetPhraseAndCapture) {
  Rig rig = Rig::from_voicing(RigInstrument::guitar, "linear");
  rig.name = "Cap";
  voltarn::Capture cap;
  cap.file = "amp.nam";
  cap.architecture = "Linear";
  cap.config = Json{{"receptive_field", 32}};
  cap.sample_rate = 48000;
  rig.nam = cap;
  rig.target = "panel-test-section";
  // The rig stores just the section's name. The samples live in a registry shared by the whole
  // process, and has_target tells whether the name is found there.
  voltarn::register_target_section("panel-test-section", std::vector<float>(64, 0.1f));
  // A curve within 0.01 dB of flat counts as no cabinet, with the limit itself included on both
  // sides.
  for (float flat : {0.01f, -0.01f, 0.0f}) {
    rig.cab_db.assign(60, flat);
    RigView view;
    update_rig_view(view, voltarn_context(rig.to_json()), 1);
    EXPECT_FALSE(view.has_cabinet) << flat;
    EXPECT_EQ(view.capture_summary, "Linear, 32 taps, with no cabinet added");
    EXPECT_EQ(view.capture_file, "amp.nam");
    EXPECT_EQ(view.voicing_label, "EQ only");
    EXPECT_TRUE(view.has_target);
  }
  // One band just past the limit is enough: 0.011 dB in band 30 turns the cabinet on while the
  // other 59 stay at 0.
  rig.cab_db[30] = 0.011f;
  RigView view;
  update_rig_view(view, voltarn_context(rig.to_json()), 1);
  EXPECT_TRUE(view.has_cabinet);
  EXPECT_EQ(view.capture_summary, "Linear, 32 taps, with Voltarn's cabinet after it");
  EXPECT_EQ(what_is_playing(view, "guitar").title, "NAM capture");
  // A section the process has not registered leaves nothing to compare with.
  voltarn::clear_target_sections();
  RigView unregistered;
  update_rig_view(unregistered, voltarn_context(rig.to_json()), 1);
  EXPECT_FALSE(unregistered.has_target);
  // This view was built before the registry was cleared. The text comes from the view's own
  // fields, so it is unaffected.
  EXPECT_EQ(what_is_playing(view, "guitar").body,
            "Linear, 32 taps, with Voltarn's cabinet after it. Gain drives it harder or softer; the tone knobs and "
            "cabinet work around it.");
}

// Walks through the choice of text: no report gives the starting rig, pairing 0 the amp learned
// from the DI, pairing 1 the trained model's reading, and pairing 2 the quick match, whose reason
// is taken from the report's limits or its learn field.
TEST(WhatIsPlaying, EveryRowOfTheTable) {
  RigView base;
  base.voicing_label = "Edge";
  voltarn::Report rep;
  rep.score_parametric = 71.4;
  rep.score_learned = 78.6;
  // Scores are rounded to whole numbers: 71.4 shows as 71 and 78.6 as 79.
  const std::string quick = "Quick match 71, learned amp 79.";
  // Copies the base view and gives it the shared report, so the cases differ in pairing, limits
  // and learn alone.
  auto with = [&](int pairing, std::vector<std::string> limits, std::string learn = "") {
    RigView v = base;
    v.report = rep;
    v.report->limits = std::move(limits);
    v.report->learn = std::move(learn);
    v.pairing = pairing;
    return v;
  };
  // The saturated case puts its limit second, so the whole list has to be searched. The last case,
  // "too little" in lower case, shows that the match depends on case and ends in the general text.
  const struct {
    RigView view;
    std::string title, body;
  } cases[] = {
      {base, "A starting rig", "Edge voicing with a generic cabinet. Nothing has been captured into it yet."},
      {with(0, {}), "Learned amp, from the DI of the same take",
       "Learned by comparing your DI with the record directly: the closest a match gets. " + quick},
      {with(1, {}), "Learned amp, read from the section by the trained model",
       "On real amps with a known answer it comes out closer than the quick match far more often than not, from "
       "clean to high gain, so it is what plays. It is not scored: A/B it against the record."},
      {with(2, {"x", "A saturated tone here"}), "Quick match",
       "A saturated tone (crunch or more): here the fitted gain stages measure as close as the learned amp or "
       "closer, so the quick match plays, with its gain set from the learned reading. " + quick},
      {with(2, {"Learning the amp did not converge"}), "Quick match",
       "The learned amp did not come out closer on this section, so the quick match plays. " + quick},
      {with(2, {"The learned amp did not help"}), "Quick match",
       "The learned amp did not come out closer on this section, so the quick match plays. " + quick},
      {with(2, {"Too little of the bass here (di)"}), "Quick match",
       "Too little of the bass in the section to learn the amp from."},
      {with(2, {}, "off"), "Quick match",
       "A fitted amp and cabinet. Learning the amp was switched off for this capture."},
      {with(2, {"too little"}), "Quick match", "A fitted amp and cabinet. The amp was not learned from this section."},
  };
  for (const auto& c : cases) {
    const PlayingText t = what_is_playing(c.view, "bass");
    EXPECT_EQ(t.title, c.title);
    EXPECT_EQ(t.body, c.body);
  }
  RigView unscored = with(0, {});
  // A learned score of 0 means there is none, so the sentence with both scores is left out; the
  // space before it stays.
  unscored.report->score_learned = 0;
  EXPECT_EQ(what_is_playing(unscored, "guitar").body,
            "Learned by comparing your DI with the record directly: the closest a match gets. ");
}

TEST(MatchTexts, ConfidenceDetailAndLimits) {
  EXPECT_EQ(confidence_word(0.449), "low");
  // Each boundary belongs to the higher word: 0.45 is already fair and 0.7 already high.
  EXPECT_EQ(confidence_word(0.45), "fair");
  EXPECT_EQ(confidence_word(0.6999), "fair");
  EXPECT_EQ(confidence_word(0.7), "high");
  // NaN fails every comparison, so the word must be the one left when no threshold is reached.
  EXPECT_EQ(confidence_word(NAN), "low");
  voltarn::Report r;
  r.used_seconds = 6.26;
  r.isolation = "exposed";
  r.fitted_with = "di";
  EXPECT_EQ(match_detail_line(r), "6.3 s used  \xC2\xB7  taken as it is  \xC2\xB7  fitted with your DI");
  r.isolation = "model";
  r.fitted_with = "strings";
  EXPECT_EQ(match_detail_line(r),
            "6.3 s used  \xC2\xB7  isolated by the separation model  \xC2\xB7  fitted with built-in string signals");
  // The known names are compared exactly: with a capital the value is treated as an unknown tool
  // and shown as it stands.
  r.isolation = "Model";
  EXPECT_EQ(match_detail_line(r), "6.3 s used  \xC2\xB7  isolated by Model  \xC2\xB7  fitted with built-in string signals");
  // An empty isolation drops its part together with the separator, leaving no double dot.
  r.isolation = "";
  EXPECT_EQ(match_detail_line(r), "6.3 s used  \xC2\xB7  fitted with built-in string signals");
  // Both "(di)" marks go, the one inside the sentence as well as the one at its end, each with the
  // space before it.
  EXPECT_EQ(shown_limit("Too little of the guitar (di) here (di)"), "Too little of the guitar here");
}

}  // namespace
}  // namespace hm
