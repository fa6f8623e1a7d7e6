// The pack server's index of kit packs: whatever reads, written again as an index, reads back to
// the same packs.
#include "engine/dsp/druvon/pack_index.h"
#include "engine/util/json_strict.h"
#include "fuzz_support.h"

namespace {

// Writes each pack as an object with named keys. A field left out here would be lost on the way
// back, and the comparison in the fuzz target would fail for any pack that sets it.
hm::OrderedJson index_json(const std::vector<hm::PackInfo>& packs) {
  hm::OrderedJson list = hm::OrderedJson::array();
  for (const hm::PackInfo& p : packs)
    list.push_back({{"id", p.id}, {"name", p.name}, {"category", p.category}, {"tags", p.tags}, {"about", p.about},
                    {"license", p.license}, {"credit", p.credit}, {"bytes", p.bytes}, {"sha256", p.sha256}});
  return list;
}

}  // namespace

std::vector<std::string> fuzz_seeds() {
  using hm::PackInfo;
  std::vector<PackInfo> packs{PackInfo{"boom-room", "Boom Room", "acoustic", {"rock", "room"}, "A roomy kit.", "CC0",
                                       "", 1234567, std::string(64, 'a')},
                              PackInfo{"tiny", "", "", {}, "", "", "", 0, ""}};
  // The middle seed gives its pack as a bare array of values in place of an object with keys.
  return {index_json(packs).dump(), R"([["tiny","Tiny","electronic",["a"],"","","",12,""]])", "[]"};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hm;
  const PackIndexRead read = parse_pack_index(fuzz::as_text(data, size));
  if (!read.error.empty()) return 0;
  // Packs are compared, not texts, so the input may differ from the written index in spacing or
  // layout and still pass.
  const PackIndexRead again = parse_pack_index(index_json(read.packs).dump());
  fuzz::check(again.error.empty(), "the written index does not read back");
  fuzz::check(again.packs == read.packs, "the written index reads back different");
  return 0;
}
