#pragma once
// Importing a Neural Amp Modeler `.nam` file into a capture record, and the one-line text that
// describes a capture's model.
#include <string>
#include <string_view>
#include <variant>

#include "engine/dsp/voltarn/rigdata/capture.h"

namespace hm::voltarn {

// Files past this never reach the importer.
inline constexpr std::size_t kMaxNamFileBytes = 67108864;
// A capture's config sits one level deeper in a rig than in its file, so a file may nest one
// level less than a rig text.
inline constexpr std::size_t kNamJsonDepth = 127;

// [any-thread] the capture, or why the file cannot be played; builds the model once to check it.
std::variant<Capture, std::string> read_nam_capture(std::string_view bytes, std::string_view path);

// [any-thread] "WaveNet (standard), 16 channels, 10 + 10 layers" and the like.
std::string nam_model_summary(const Capture& capture);

}  // namespace hm::voltarn
