#pragma once
// Runs work inside a tracked job that has already been told to stop, as when an editor closed or
// the library's deinit came before the work began; returns once the job has ended.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "engine/jobs/background_jobs.h"

namespace hm::testing {

inline void run_in_stopped_job(const std::function<void()>& work) {
  JobGroup group;
  ASSERT_FALSE(group.start("hm-test", [&work](const JobStop& stop) {
    while (!stop.sleep_for(std::chrono::milliseconds(5))) {
    }
    work();
  }));
  EXPECT_FALSE(group.release(std::chrono::milliseconds(0)));
  EXPECT_TRUE(drain_jobs(std::chrono::seconds(5)));
}

}  // namespace hm::testing
