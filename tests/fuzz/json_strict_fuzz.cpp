// The shared strict JSON reader (saved state, presets, command arguments): whatever it takes
// stays within its depth limit and reads back to the same value once written.
#include "engine/util/json_strict.h"
#include "fuzz_support.h"

namespace {

std::size_t depth_of(const hm::Json& v) {
  std::size_t inner = 0;
  if (v.is_structured())
    for (const auto& item : v) inner = std::max(inner, depth_of(item));
  return v.is_structured() ? inner + 1 : 0;
}

}  // namespace

std::vector<std::string> fuzz_seeds() {
  return {"\x08{\"a\":[1,2.5,-3e-7,true,null,\"x\\u00e9\\n\"],\"b\":{\"c\":{}}}",
          "\x02[[[[1]]]]",
          "\x40\xef\xbb\xbf{\"k\":\"v\"}",
          "\x81{\"a\":1,\"a\":2}",
          "\x10  \"text\"  "};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hm;
  if (size < 1) return 0;
  // First byte: the depth limit (low six bits), whether a later key wins, whether a byte-order
  // mark is refused.
  JsonReadOptions options;
  options.max_depth = data[0] & 0x3f;
  options.later_key_wins = data[0] & 0x80;
  options.skip_byte_order_mark = !(data[0] & 0x40);
  options.map_source = options.later_key_wins;
  const std::string_view text = fuzz::as_text(data + 1, size - 1);
  const JsonReadResult read = read_json_strict(text, options);
  if (!read.ok()) return 0;
  fuzz::check(depth_of(read.value) <= options.max_depth, "a value deeper than the limit was taken");
  const std::string written = read.value.dump();
  const JsonReadResult again = read_json_strict(written, JsonReadOptions{.max_depth = options.max_depth});
  fuzz::check(again.ok(), "the written value does not read back");
  fuzz::check(again.value == read.value, "the written value reads back different");
  return 0;
}
