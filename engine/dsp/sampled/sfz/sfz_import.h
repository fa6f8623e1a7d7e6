#pragma once
// One .sfz file turned into one instrument folder of the library: read, mapped, named, its
// licence found, its samples optionally converted into the folder, instrument.json and the
// import report sfz-import.json written. Never touches a running player.
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <variant>

#include "engine/dsp/sampled/library/manifest.h"
#include "engine/dsp/sampled/sfz/sfz_regions.h"
#include "engine/util/json_strict.h"

namespace hm::sfz {

struct ImportOptions {
  std::optional<std::string> id, name, license, credit;
  bool copy = false;
  // Ids that instruments of the same command took already: a file whose id is among them takes
  // the next free one ("-2", "-3", ...) instead of replacing that instrument.
  std::set<std::string> taken_ids;
};

struct ImportResult {
  std::filesystem::path folder;
  sampled::Manifest manifest;
  ImportReport report;
};

// [any-thread, never the audio thread] the import of one .sfz file into `library`; the error
// text names what stopped it
std::variant<ImportResult, std::string> import_sfz(const std::filesystem::path& sfz,
                                                   const std::filesystem::path& library,
                                                   const ImportOptions& options);

// [any-thread] the manifest's "about": family, velocity layers, round robins, release samples and
// keyswitches of the report's articulations, the file and the regions imported
std::string import_about_text(const sampled::Manifest& manifest, const ImportReport& report,
                              const std::filesystem::path& sfz);
// [any-thread] the report's fields in the order of the report file
OrderedJson import_report_json(const ImportReport& report);
// [any-thread] the report file's text: two-space indentation, no line break at the end
std::string write_import_report(const ImportReport& report);

}  // namespace hm::sfz
