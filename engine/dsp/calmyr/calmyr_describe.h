#pragma once
// A Calmyr sound read back in words: one short text per section of the instrument, the level and
// drift as numbers, and every parameter that differs from its default.
#include <optional>
#include <string>
#include <string_view>

#include "engine/device/params.h"
#include "engine/util/json_strict.h"

namespace hm {

enum class CalmyrEnvelope { filter, amp };

// [any-thread] "A 1 ms D 300 ms S 1.00 R 110 ms, velocity 0.30"; absent rows read as defaults.
std::string describe_calmyr_envelope(const ParamMap& params, CalmyrEnvelope which);

// [any-thread] the description object, keys in byte order; never fails. `preset` is written as
// null when there is none.
Json describe_calmyr_patch(const ParamMap& params, const std::optional<std::string>& preset);

}  // namespace hm
