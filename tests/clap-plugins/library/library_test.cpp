// The built Hushmere.clap as a host sees it: loaded with dlopen, entered through clap_entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/host/fake_host.h"

namespace hm::test {
namespace {

// Checks the plug-in binary through its public C interface. SetUp opens the library anew for each
// test, and the tests then go from exported symbols to factories, descriptors and a created
// instance, so they need nothing from the shell's own headers.
class Library : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so the tests use the library without
  // checking again that it opened.
  void SetUp() override { ASSERT_TRUE(library.open(hushmere_clap_path())) << library.error(); }
  PluginLibrary library;
};

TEST_F(Library, ExportsOnlyTheClapEntry) {
  const auto* entry = library.entry();
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->clap_version.major, 1u);
  EXPECT_EQ(entry->clap_version.minor, 2u);
  EXPECT_EQ(entry->clap_version.revision, 10u);
  // The shell's own functions stay hidden behind the entry.
  EXPECT_EQ(library.symbol("_ZN2hm13select_deviceEPKc"), nullptr);
  // Mangled names encode the namespace and any parameter types: a changed signature needs its
  // string changed here too, since a stale name also looks up as null.
  EXPECT_EQ(library.symbol("_ZN2hm14plugin_factoryE"), nullptr);
  EXPECT_EQ(library.symbol("_ZN2hm13create_deviceESt17basic_string_viewIcSt11char_traitsIcEE"),
            nullptr);
}

TEST_F(Library, InitTwiceAndTheThreeFactories) {
  // SetUp has already entered the library, so this is the repeated init, which must succeed as
  // well.
  EXPECT_TRUE(library.entry()->init(hushmere_clap_path()));
  EXPECT_NE(library.factory("clap.plugin-factory"), nullptr);
  EXPECT_NE(library.factory("clap.plugin-factory-info-as-vst3/0"), nullptr);
  EXPECT_NE(library.factory("clap.plugin-factory-info-as-auv2.draft0"), nullptr);
  // The trailing space shows that ids are matched whole, not by prefix.
  EXPECT_EQ(library.factory("clap.plugin-factory "), nullptr);
  EXPECT_EQ(library.factory(nullptr), nullptr);
}

TEST_F(Library, ShowsOnlySothren) {
  const auto* factory = library.plugin_factory();
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(factory->get_plugin_count(factory), 1u);
  const auto* d = factory->get_plugin_descriptor(factory, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->id, "com.quorvane.resonance");
  EXPECT_STREQ(d->vendor, "Quorvane");
  EXPECT_STREQ(d->version, "1.0.0");
  std::vector<std::string> features;
  // The feature list ends with a null pointer; the comparison below also fixes its order.
  for (auto f = d->features; *f; ++f) features.emplace_back(*f);
  EXPECT_EQ(features, (std::vector<std::string>{"audio-effect", "equalizer", "mixing", "stereo"}));
  // With a count of 1, index 1 is the first one out of range.
  EXPECT_EQ(factory->get_plugin_descriptor(factory, 1), nullptr);

  auto* au = static_cast<const clap::clap_plugin_factory_as_auv2*>(
      library.factory("clap.plugin-factory-info-as-auv2.draft0"));
  clap::clap_plugin_info_as_auv2 info{};
  ASSERT_TRUE(au->get_auv2_info(au, 0, &info));
  EXPECT_STREQ(info.au_type, "aufx");
  EXPECT_STREQ(info.au_subt, "Rsnc");
}

TEST_F(Library, CreatesOnlyTheBuildsPlugin) {
  FakeHost host;
  EXPECT_EQ(host.create(library, "com.quorvane.orvo"), nullptr);
  // The real id is a prefix of this one, so a prefix match would wrongly create a plug-in.
  EXPECT_EQ(host.create(library, "com.quorvane.resonance2"), nullptr);
  const auto* plugin = host.create(library, "com.quorvane.resonance");
  ASSERT_NE(plugin, nullptr);
  EXPECT_STREQ(plugin->desc->id, "com.quorvane.resonance");
  EXPECT_TRUE(plugin->init(plugin));
  // A refused activation leaves the instance inactive, so the same one can be activated at a valid
  // rate next.
  EXPECT_FALSE(plugin->activate(plugin, 0.0, 32, 4096));
  EXPECT_TRUE(plugin->activate(plugin, 44100.0, 32, 4096));
  // CLAP requires a plug-in to be inactive before it is destroyed.
  plugin->deactivate(plugin);
  host.pump();
  host.destroy();
}

TEST_F(Library, ASecondOpenSharesTheSelection) {
  // -z nodelete keeps the module and its selection through dlclose; reopening finds it.
  library.close();
  ASSERT_TRUE(library.open(hushmere_clap_path())) << library.error();
  EXPECT_EQ(library.plugin_factory()->get_plugin_count(library.plugin_factory()), 1u);
}

}  // namespace
}  // namespace hm::test
