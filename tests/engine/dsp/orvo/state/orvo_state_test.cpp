/*
 * Checks the JSON text that carries a preset name and user wavetables, in both directions and
 * through to sound. OrvoState::from_json is strict and yields either a state or an error string,
 * while orvo_state_user_slots takes an optional text and answers with three slots whatever it is
 * given. to_json writes a compact text that from_json reads back to an equal state, or nothing
 * when there is nothing to keep. The last test plays oversized tables through the whole device.
 */
#include "engine/dsp/orvo/state/orvo_state.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/catalog/catalog.h"
#include "support/play_check.h"

namespace hm {
namespace {

// The same table as glass() below, so the two must change together. The key order and the lack of
// spaces matter too, because the writer's output is compared with this text character by
// character.
const std::string kTable =
    R"({"name":"Glass","about":"two bells","frames":2,"harm":3,"data":"AAAAAA=="})";

UserTable glass() {
  return UserTable{.name = "Glass", .about = "two bells", .data = "AAAAAA==", .frames = 2, .harm = 3};
}

// from_json returns a variant, and holding an OrvoState is what counts as success; the other
// alternative is the error text.
bool readable(std::string_view text) {
  return std::holds_alternative<OrvoState>(OrvoState::from_json(text));
}

TEST(OrvoState, ReadsPresetAndSlots) {
  struct Case {
    std::string text;
    std::optional<std::string> preset;
    std::vector<std::optional<UserTable>> user;
  };
  const Case cases[] = {
      {"{}", std::nullopt, {}},
      {R"({"preset":"Night Pad"})", "Night Pad", {}},
      {R"({"preset":null,"user":[null,)" + kTable + "]}", std::nullopt, {std::nullopt, glass()}},
      // Unknown keys are skipped, here and inside a table; white space may follow the object.
      {R"({"extra":[1,{"x":2}],"user":[{"more":true,"name":"Glass","about":"two bells",)"
       R"("frames":2,"harm":3,"data":"AAAAAA=="}]} )" "\t\r\n",
       std::nullopt,
       {glass()}},
  };
  for (const Case& c : cases) {
    const auto read = OrvoState::from_json(c.text);
    // The error string is fetched only when the assertion fails, since std::get would throw on a
    // variant that holds the state.
    ASSERT_TRUE(std::holds_alternative<OrvoState>(read)) << c.text << ": " << std::get<std::string>(read);
    EXPECT_EQ(std::get<OrvoState>(read), (OrvoState{c.preset, c.user})) << c.text;
  }
}

TEST(OrvoState, RefusesMalformedTexts) {
  const std::string table_without_about =
      R"({"user":[{"name":"a","frames":1,"harm":1,"data":""}]})";
  // Placed inside the object below, these 129 lists make 130 levels, two more than the 128 that
  // are read.
  const std::string deep = std::string(129, '[') + std::string(129, ']');
  // Counts must be plain non-negative integers, so 2.0, 1e2, -1 and a quoted 1 are all refused. So
  // are repeated keys, a table without its about text, values of the wrong type, and anything but
  // white space after the object.
  for (const std::string& bad : {
           std::string(""), std::string("null"), std::string("[]"),
           std::string(R"({"user":[{"name":"a","about":"","frames":2.0,"harm":1,"data":""}]})"),
           std::string(R"({"user":[{"name":"a","about":"","frames":1,"harm":-1,"data":""}]})"),
           std::string(R"({"user":[{"name":"a","about":"","frames":1,"harm":1e2,"data":""}]})"),
           std::string(R"({"user":[{"name":"a","about":"","frames":"1","harm":1,"data":""}]})"),
           std::string(R"({"user":[{"name":1,"about":"","frames":1,"harm":1,"data":""}]})"),
           std::string(R"({"user":[{"name":"a","name":"b","about":"","frames":1,"harm":1,"data":""}]})"),
           table_without_about, std::string(R"({"user":[7]})"), std::string(R"({"user":{}})"),
           std::string(R"({"preset":3})"), std::string(R"({"preset":"a","preset":"b"})"),
           std::string("{} x"), std::string("{}{}"), std::string(R"({"extra":)") + deep + "}"}) {
    EXPECT_FALSE(readable(bad)) << bad;
  }
  // 128 levels are still read: the object and 127 nested lists.
  EXPECT_TRUE(readable(R"({"extra":)" + std::string(127, '[') + std::string(127, ']') + "}"));
}

TEST(OrvoState, UserSlotsAreAlwaysThree) {
  // Five entries for three slots: the surplus is dropped and the text is still accepted.
  const std::string five = R"({"user":[)" + kTable + ",null,null,null," + kTable + "]}";
  struct Case {
    std::optional<std::string> text;
    UserSlots slots;
  };
  // No text, an empty text and null all give empty slots. The last two cases show that a text is
  // taken whole or not at all: a broken second table, or a stray bracket at the end, also costs
  // the good first table.
  const Case cases[] = {
      {std::nullopt, {}},
      {"", {}},
      {"null", {}},
      {"{}", {}},
      {R"({"preset":"Night Pad"})", {}},
      {R"({"user":[)" + kTable + "]}", {glass(), std::nullopt, std::nullopt}},
      {five, {glass(), std::nullopt, std::nullopt}},
      {R"({"user":[null,null,)" + kTable + "]}", {std::nullopt, std::nullopt, glass()}},
      {R"({"user":[)" + kTable + R"(,{"name":"x"}]})", {}},
      {R"({"user":[)" + kTable + "]} ]", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(orvo_state_user_slots(c.text), c.slots) << c.text.value_or("(no text)");
  // A zero frame count is read as it stands; the decoder makes one frame of it.
  EXPECT_EQ(orvo_state_user_slots(R"({"user":[{"name":"","about":"","frames":0,"harm":0,"data":""}]})")[0]
                ->frames,
            0u);
}

TEST(OrvoState, WritesCompactlyInKeyOrderOrNothing) {
  struct Case {
    OrvoState state;
    std::optional<std::string> text;
  };
  // A list of nothing but empty slots counts as no state, just like an empty list. Once something
  // is kept both keys are written, with null for a missing preset and [] for missing tables.
  const Case cases[] = {
      {{std::nullopt, {}}, std::nullopt},
      {{std::nullopt, {std::nullopt, std::nullopt, std::nullopt}}, std::nullopt},
      {{"Night Pad", {}}, R"({"preset":"Night Pad","user":[]})"},
      {{std::nullopt, {std::nullopt, glass()}}, R"({"preset":null,"user":[null,)" + kTable + "]}"},
  };
  for (const Case& c : cases) {
    const auto text = OrvoState::to_json(c.state);
    EXPECT_EQ(text, c.text);
    // Reading the text back must give an equal state, including the empty slot in front of the
    // table.
    if (text) { EXPECT_EQ(std::get<OrvoState>(OrvoState::from_json(*text)), c.state) << *text; }
  }
}

// User tables of the loudest records, as many frames and harmonics as a text can name, play
// finite sound at a sane level.
TEST(OrvoState, ExtremeUserTablesPlayFiniteSound) {
  // 4096 base64 characters are 3072 bytes, or 768 records of four bytes. That is less than one
  // frame of 1023 harmonics, so the first 768 harmonics are at full amplitude and the rest are
  // silent.
  const std::string loudest(4096, '/');  // every amplitude and phase 0xFFFF
  // Both counts are the largest 64-bit value, so multiplying them before clamping would overflow.
  const std::string table = R"({"name":"Loud","about":"","frames":18446744073709551615,)"
                            R"("harm":18446744073709551615,"data":")" + loudest + R"("})";
  const std::string small = R"({"name":"Loud","about":"","frames":1,"harm":1023,"data":")" + loudest + R"("})";
  // One text fills all three slots, the other pairs a table with a preset. Both are played with
  // the default parameters.
  for (const std::string& text : {R"({"user":[)" + table + "," + small + "," + table + "]}",
                                  R"({"preset":"Glass Keys","user":[)" + small + "]}"}) {
    const testing::PlayReport played = testing::play_and_check("orvo", default_param_map(device_info("orvo")->params), text);
    EXPECT_TRUE(played.sound()) << played.text() << "\n" << text.substr(0, 200);
  }
}

}  // namespace
}  // namespace hm
