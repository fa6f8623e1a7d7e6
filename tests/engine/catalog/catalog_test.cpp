#include <gtest/gtest.h>

#include "engine/catalog/catalog.h"
#include "engine/device/device.h"
#include "engine/registry/registry.h"

namespace hm {

TEST(Catalog, LookupOrderAndAlias) {
  ASSERT_NE(device_info("calmyr"), nullptr);
  EXPECT_EQ(device_info("galdren"), device_info("calmyr"));
  EXPECT_EQ(device_info("GALDREN"), device_info("calmyr"));
  EXPECT_EQ(device_info("galdren "), nullptr);
  EXPECT_EQ(device_info("Orvo"), nullptr);
  EXPECT_EQ(device_info(""), nullptr);
  for (auto id : {"harlune", "ott", "autowah", "click", "resonance"}) EXPECT_NE(device_info(id), nullptr) << id;
  EXPECT_EQ(catalog_entries().size(), 46u);
}

TEST(Registry, BuildsEveryIdAndNothingElse) {
  for (const auto* e : catalog_entries()) EXPECT_NE(create_device(e->id), nullptr) << e->id;
  EXPECT_NE(create_device("galdren"), nullptr);
  EXPECT_EQ(create_device("Galdren"), nullptr);
  EXPECT_EQ(create_device(""), nullptr);
}

}  // namespace hm
