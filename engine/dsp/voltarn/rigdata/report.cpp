/*
 * Reads, writes and compares the learn report stored inside a rig. The position of a name in
 * kNames is the field's number, and reading works by these numbers: find gives the node of a
 * field, and small tables say which member it fills. Writing spells the keys out again in the same
 * order. A new field therefore needs an entry in kNames, in serialize, in deserialize and in
 * operator==, and inserting one in the middle shifts the numbers behind it.
 */
#include "engine/dsp/voltarn/rigdata/report.h"

#include <cmath>
#include <cstring>

namespace hm::voltarn {
namespace {

// The order is part of the format, since a record may also be given as an array of values in field
// order. Appending at the end keeps the existing numbers and such arrays valid.
constexpr std::string_view kNames[] = {
    "score",        "confidence",   "target_env",    "result_env",     "env_err_db",   "dyn_err_db",
    "density_err_db", "eq_only_loss", "loss",        "isolation",      "fitted_with",  "limits",
    "used_seconds", "source",       "fit_seconds",   "engine",         "learn",        "score_parametric",
    "scored",       "closeness",    "score_learned", "learn_steps",    "learn_seconds", "learn_mode",
    "heldout_parametric", "heldout_learned", "squash_db"};
// Fields that must be present. The rest, which are both envelopes (2 and 3), limits (11) and
// everything from engine (15) on, keep the default of the struct when missing; a report without
// scored, for instance, counts as scored.
constexpr std::size_t kRequired[] = {0, 1, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14};

// Plain == is false for two NaN values, and a null in the text is read as NaN, so without this a
// report holding one would differ from its own copy.
bool same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Each pair of floats widens to double exactly, so the overload above compares them without
// rounding.
bool same(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!same(a[i], b[i])) return false;
  return true;
}

}  // namespace

// Writes the optional fields too, whatever their value, so a report that was read with some
// missing gains them when written.
void Report::serialize(JsonText& o) const {
  o.begin_object();
  o.key("score").f64(score).key("confidence").f64(confidence);
  o.key("target_env").f32_list(target_env).key("result_env").f32_list(result_env);
  o.key("env_err_db").f64(env_err_db).key("dyn_err_db").f64(dyn_err_db);
  o.key("density_err_db").f64(density_err_db).key("eq_only_loss").f64(eq_only_loss).key("loss").f64(loss);
  o.key("isolation").text(isolation).key("fitted_with").text(fitted_with).key("limits").text_list(limits);
  o.key("used_seconds").f64(used_seconds).key("source").text(source).key("fit_seconds").f64(fit_seconds);
  o.key("engine").text(engine).key("learn").text(learn).key("score_parametric").f64(score_parametric);
  o.key("scored").boolean(scored).key("closeness").text(closeness).key("score_learned").f64(score_learned);
  o.key("learn_steps").u64(learn_steps).key("learn_seconds").f64(learn_seconds).key("learn_mode").text(learn_mode);
  o.key("heldout_parametric").f64(heldout_parametric).key("heldout_learned").f64(heldout_learned);
  o.key("squash_db").f64(squash_db);
  o.end_object();
}

Report Report::deserialize(const Json& v, const RecordAt& at) {
  RecordFields f(v, "struct Report", kNames, at);
  Report r;
  double* numbers[] = {&r.score, &r.confidence};
  for (std::size_t i = 0; i < 2; ++i)
    if (auto* x = f.find(i)) *numbers[i] = read_f64_or_nan(*x);
  if (auto* x = f.find(2)) r.target_env = read_f32_list(*x, true);
  if (auto* x = f.find(3)) r.result_env = read_f32_list(*x, true);
  const std::pair<std::size_t, double*> more[] = {
      {4, &r.env_err_db},        {5, &r.dyn_err_db},     {6, &r.density_err_db}, {7, &r.eq_only_loss},
      {8, &r.loss},              {12, &r.used_seconds},  {14, &r.fit_seconds},   {17, &r.score_parametric},
      {20, &r.score_learned},    {22, &r.learn_seconds}, {24, &r.heldout_parametric},
      {25, &r.heldout_learned},  {26, &r.squash_db}};
  const std::pair<std::size_t, std::string*> texts[] = {{9, &r.isolation}, {10, &r.fitted_with}, {13, &r.source},
                                                        {15, &r.engine},   {16, &r.learn},       {19, &r.closeness},
                                                        {23, &r.learn_mode}};
  // Fields are read in field order, so the first bad value named is the first in the table.
  for (std::size_t i = 4; i < std::size(kNames); ++i) {
    const Json* x = f.find(i);
    if (!x) continue;
    // Here `at` is the field number from the table and hides the position parameter of the same
    // name. A number occurs in just one place: 12 fills used_seconds from this table, 13 fills
    // source from the next, and 11, 18 and 21 have lines of their own because of their types.
    for (auto [at, p] : more)
      if (at == i) *p = read_f64_or_nan(*x);
    for (auto [at, p] : texts)
      if (at == i) *p = read_text(*x);
    if (i == 11) r.limits = read_text_list(*x);
    if (i == 18) r.scored = read_bool(*x);
    if (i == 21) r.learn_steps = read_u64(*x);
  }
  // Runs after the reading, so a present field with a wrong type is reported ahead of a required
  // one that is missing.
  f.check_required(kRequired);
  return r;
}

bool Report::operator==(const Report& o) const {
  return same(score, o.score) && same(confidence, o.confidence) && same(target_env, o.target_env) &&
         same(result_env, o.result_env) && same(env_err_db, o.env_err_db) && same(dyn_err_db, o.dyn_err_db) &&
         same(density_err_db, o.density_err_db) && same(eq_only_loss, o.eq_only_loss) && same(loss, o.loss) &&
         isolation == o.isolation && fitted_with == o.fitted_with && limits == o.limits &&
         same(used_seconds, o.used_seconds) && source == o.source && same(fit_seconds, o.fit_seconds) &&
         engine == o.engine && learn == o.learn && same(score_parametric, o.score_parametric) &&
         scored == o.scored && closeness == o.closeness && same(score_learned, o.score_learned) &&
         learn_steps == o.learn_steps && same(learn_seconds, o.learn_seconds) && learn_mode == o.learn_mode &&
         same(heldout_parametric, o.heldout_parametric) && same(heldout_learned, o.heldout_learned) &&
         same(squash_db, o.squash_db);
}

}  // namespace hm::voltarn
