// The once-per-process device selection and what the factories show before and after it. One
// test, because the selection can happen only once in a process.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "clap-plugins/device_rows.h"
#include "clap-plugins/entry.h"
#include "clap-plugins/factory.h"

namespace hm {
namespace {

const clap::clap_host kHost{clap::kClapVersion, nullptr, "test", "test", "", "1",
                            nullptr,             nullptr, nullptr, nullptr};

const clap::clap_plugin* create(const char* id) {
  return plugin_factory.create_plugin(&plugin_factory, &kHost, id);
}

// ASSERT_NE returns from the function it stands in, so it needs a void one. On a null plug-in it
// leaves before the call through the pointer, but the test that called it runs on.
void destroy(const clap::clap_plugin* plugin) {
  ASSERT_NE(plugin, nullptr);
  plugin->destroy(plugin);
}

TEST(Selection, FirstValidSelectionHoldsForTheProcess) {
  // Before any selection every row is a plug-in.
  ASSERT_FALSE(selected_row());
  EXPECT_EQ(plugin_factory.get_plugin_count(&plugin_factory), 45u);
  // Kept until after the selection, where the descriptor at index 0 must be this same object.
  const auto* d12 = plugin_factory.get_plugin_descriptor(&plugin_factory, 12);
  ASSERT_NE(d12, nullptr);
  EXPECT_STREQ(d12->id, "com.quorvane.resonance");
  EXPECT_EQ(plugin_factory.get_plugin_descriptor(&plugin_factory, 45), nullptr);
  // Creating a plug-in does not select its device: the selection is still open further down.
  const auto* orvo = create("com.quorvane.orvo");
  destroy(orvo);

  // Ids that select nothing, and leave the selection open.
  const char* refused[] = {nullptr, "RESONANCE", "galdren", "click", "\xff\xfe", "", "resonance "};
  for (const char* id : refused) {
    EXPECT_FALSE(select_device(id)) << (id ? id : "(null)");
  }
  EXPECT_FALSE(selected_row());

  EXPECT_TRUE(select_device("resonance"));
  EXPECT_EQ(selected_row(), std::optional<std::size_t>(12));
  // Another id is refused from here on and does not disturb the choice, while repeating the chosen
  // id still succeeds. A caller can therefore ask again without knowing whether it was the first.
  EXPECT_FALSE(select_device("orvo"));
  EXPECT_EQ(selected_row(), std::optional<std::size_t>(12));
  EXPECT_TRUE(select_device("resonance"));

  // The entry answers for the selected build only.
  EXPECT_TRUE(shell_init("resonance"));
  EXPECT_TRUE(shell_init("resonance"));
  EXPECT_FALSE(shell_init("orvo"));
  EXPECT_EQ(shell_get_factory("orvo", "clap.plugin-factory"), nullptr);
  EXPECT_EQ(shell_get_factory("resonance", "clap.plugin-factory"), &plugin_factory);

  // After the selection: one plug-in, index 0.
  EXPECT_EQ(plugin_factory.get_plugin_count(&plugin_factory), 1u);
  const auto* d0 = plugin_factory.get_plugin_descriptor(&plugin_factory, 0);
  ASSERT_NE(d0, nullptr);
  // An address comparison: the selection changes the index from 12 to 0 but does not build a
  // second descriptor. The old index 12 is now out of range.
  EXPECT_EQ(d0, d12);
  EXPECT_STREQ(d0->version, "1.0.0");
  EXPECT_EQ(plugin_factory.get_plugin_descriptor(&plugin_factory, 1), nullptr);
  EXPECT_EQ(plugin_factory.get_plugin_descriptor(&plugin_factory, 12), nullptr);

  const auto* vst3 = vst3_factory.get_vst3_info(&vst3_factory, 0);
  ASSERT_NE(vst3, nullptr);
  EXPECT_STREQ(vst3->features, "Fx|EQ");
  EXPECT_EQ(vst3_factory.get_vst3_info(&vst3_factory, 1), nullptr);

  clap::clap_plugin_info_as_auv2 au{};
  ASSERT_TRUE(auv2_factory.get_auv2_info(&auv2_factory, 0, &au));
  EXPECT_STREQ(au.au_type, "aufx");
  EXPECT_STREQ(au.au_subt, "Rsnc");
  // A missing output struct is answered with false, like an index out of range.
  EXPECT_FALSE(auv2_factory.get_auv2_info(&auv2_factory, 0, nullptr));
  EXPECT_FALSE(auv2_factory.get_auv2_info(&auv2_factory, 1, &au));

  // Plug-in ids are compared whole.
  const char* foreign[] = {"com.quorvane.orvo", "com.quorvane.",    "com.quorvane.resonances",
                           "org.quorvane.resonance", "com.quorvane.Resonance", "resonance"};
  // The first id belongs to a real device and could be created before the selection. The others
  // are off by a little: the prefix alone, one letter too many, another domain, another case, and
  // the device id without its prefix.
  for (const char* id : foreign) EXPECT_EQ(create(id), nullptr) << id;
  EXPECT_EQ(plugin_factory.create_plugin(&plugin_factory, nullptr, "com.quorvane.resonance"),
            nullptr);
  EXPECT_EQ(create(nullptr), nullptr);
  const auto* mine = create("com.quorvane.resonance");
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(mine->desc, d0);
  EXPECT_TRUE(mine->init(mine));
  destroy(mine);
}

}  // namespace
}  // namespace hm
