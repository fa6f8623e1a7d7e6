#pragma once
// A Neural Amp Modeler capture as kept after import: model kind, layout (the file's config,
// unchanged), weights packed as unpadded Base64 of little-endian 32-bit floats, and metadata.
#include <optional>
#include <string>

#include "engine/dsp/voltarn/rigdata/record_json.h"

namespace hm::voltarn {

struct Capture {
  std::string name;
  std::string file;
  std::string architecture;
  Json config;
  std::string weights;
  double sample_rate = 0.0;
  std::string version;
  std::string gear_type;
  std::string gear;
  std::string tone_type;
  std::string modeled_by;
  std::optional<double> loudness;

  void serialize(JsonText& out) const;
  // [any-thread] throws RecordReadError; no range or content check (the import made them).
  static Capture deserialize(const Json& v, const RecordAt& at = {});
  bool operator==(const Capture&) const = default;
};

}  // namespace hm::voltarn
