#pragma once
// The learn report a captured rig carries: how close the match came and what limited it. Made
// where the rig was learned; the plug-in keeps it unchanged and shows parts of it.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/dsp/voltarn/rigdata/record_json.h"

namespace hm::voltarn {

struct Report {
  double score = 0.0;
  double confidence = 0.0;
  std::vector<float> target_env;
  std::vector<float> result_env;
  double env_err_db = 0.0;
  double dyn_err_db = 0.0;
  double density_err_db = 0.0;
  double eq_only_loss = 0.0;
  double loss = 0.0;
  std::string isolation;
  std::string fitted_with;
  std::vector<std::string> limits;
  double used_seconds = 0.0;
  std::string source;
  double fit_seconds = 0.0;
  std::string engine;
  std::string learn;
  double score_parametric = 0.0;
  bool scored = true;
  std::string closeness;
  double score_learned = 0.0;
  std::uint64_t learn_steps = 0;
  double learn_seconds = 0.0;
  std::string learn_mode;
  double heldout_parametric = 0.0;
  double heldout_learned = 0.0;
  double squash_db = 0.0;

  // [any-thread] non-finite numbers are written as null (and read back as not-a-number).
  void serialize(JsonText& out) const;
  // [any-thread] throws RecordReadError.
  static Report deserialize(const Json& v, const RecordAt& at = {});

  // Equal field by field; two not-a-number values count as equal, so a report read back
  // compares equal to the one written.
  bool operator==(const Report& o) const;
};

}  // namespace hm::voltarn
