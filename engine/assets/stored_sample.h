#pragma once
// A user's audio file decoded straight into the form the sample-playing devices store, a run of
// frames at a time: converted to the rate the player keeps it at as it comes, packed as 16-bit
// blocks as it comes, within the memory a load may hold. No float copy of the whole file exists.
#include <filesystem>
#include <functional>
#include <string>
#include <variant>

#include "engine/assets/audio_file.h"
#include "engine/assets/pcm_buffer.h"

namespace hm {

class LoadAccount;

struct StoredSample {
  PcmBuffer buffer;
  double file_rate = 0.0;  // the file's own rate, before any conversion
};

struct StoreOptions {
  // The stop, and the rate the sample plays at (the longest playable length holds there).
  DecodeOptions decode;
  // The rate a file at the given rate is kept at (none: its own). The file is converted when the
  // two are 0.5 Hz or more apart; the buffer states the rate this gives in either case.
  std::function<double(double file_rate)> stored_rate;
  // Where the load reserves the buffer's memory (none: no budget is asked).
  LoadAccount* account = nullptr;
};

// [any-thread] never the audio thread. The file as a PcmBuffer, or the decoder's, the converter's
// or the budget's text. Equal to PcmBuffer::from_channels of the decoded (and converted) channels.
std::variant<StoredSample, std::string> decode_stored_sample(const std::filesystem::path& path,
                                                             const StoreOptions& options = {});

}  // namespace hm
