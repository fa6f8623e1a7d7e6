#include "engine/jobs/background_jobs.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "engine/dispatch/jobs.h"

namespace hm {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A job that runs until it is told to stop, or until `limit` has passed.
JobBody until_stopped(std::atomic<bool>& saw_stop, std::chrono::milliseconds limit = 20s) {
  return [&saw_stop, limit](const JobStop& stop) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end)
      if (stop.sleep_for(5ms)) {
        saw_stop = true;
        return;
      }
  };
}

TEST(BackgroundJobs, ReleaseWaitsForJobsThatFinishInTime) {
  std::atomic<int> done{0};
  {
    JobGroup group;
    for (int i = 0; i < 4; ++i)
      ASSERT_FALSE(group.start("hm-test", [&](const JobStop&) {
        std::this_thread::sleep_for(20ms);
        ++done;
      }));
    EXPECT_TRUE(group.release(5s));
    EXPECT_EQ(done.load(), 4);
    EXPECT_EQ(group.running(), 0u);
  }
  EXPECT_EQ(running_jobs(), 0u);
}

TEST(BackgroundJobs, SlowJobIsToldToStopAndHandedToTheKeeper) {
  std::atomic<bool> saw_stop{false};
  std::atomic<bool> other_stopped{false};
  JobGroup other;  // a second owner's job is neither waited for nor stopped
  ASSERT_FALSE(other.start("hm-test", until_stopped(other_stopped)));
  const auto start = Clock::now();
  {
    JobGroup group;
    ASSERT_FALSE(group.start("hm-test", until_stopped(saw_stop)));
    EXPECT_FALSE(group.release(30ms));
    EXPECT_EQ(group.running(), 0u);  // no longer this group's
  }
  // The destructor's second release has nothing left to wait for: the wait stays bounded.
  EXPECT_LT(Clock::now() - start, 2s);
  EXPECT_TRUE(drain_jobs(50ms));
  EXPECT_TRUE(saw_stop.load());
  EXPECT_TRUE(other_stopped.load());  // the drain stops every job left
  EXPECT_EQ(running_jobs(), 0u);
}

TEST(BackgroundJobs, DrainLetsJobsFinishBeforeStoppingThem) {
  std::atomic<bool> finished{false}, saw_stop{false};
  ASSERT_FALSE(start_job("hm-test", [&](const JobStop& stop) {
    std::this_thread::sleep_for(30ms);
    finished = !stop.stop_requested();
  }));
  EXPECT_TRUE(drain_jobs(5s));
  EXPECT_TRUE(finished.load());

  ASSERT_FALSE(start_job("hm-test", until_stopped(saw_stop)));
  const auto start = Clock::now();
  EXPECT_TRUE(drain_jobs(50ms));  // stopped after the first wait, finished within the second
  EXPECT_TRUE(saw_stop.load());
  EXPECT_LT(Clock::now() - start, 2s);
}

TEST(BackgroundJobs, DrainWaitsForAStoppedJobToReachItsNextCheck) {
  std::atomic<bool> done{false};
  ASSERT_FALSE(start_job("hm-test", [&](const JobStop& stop) {
    while (!stop.sleep_for(5ms)) {
    }
    std::this_thread::sleep_for(400ms);  // the step it was in when told to stop
    done = true;
  }));
  EXPECT_TRUE(drain_jobs(50ms));  // longer than the wait it was given: the library may not go before
  EXPECT_TRUE(done.load());
}

TEST(BackgroundJobs, TheProcessExitStopsAndJoinsJobsStillRunning) {
  // The child's job writes its mark only once told to stop, which nothing but the exit does.
  const std::string mark = (std::filesystem::temp_directory_path() / ("hm_jobs_exit_" + std::to_string(getpid()))).string();
  std::filesystem::remove(mark);
  EXPECT_EXIT(
      {
        if (start_job("hm-test", [mark](const JobStop& stop) {
              while (!stop.sleep_for(5ms)) {
              }
              std::ofstream(mark) << "stopped";
            }))
          std::_Exit(2);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(std::filesystem::exists(mark)) << "the job was not stopped and waited for at exit";
  std::filesystem::remove(mark);
}

TEST(BackgroundJobs, AJobsOwnStopIsReachableFromItsThreadOnly) {
  EXPECT_EQ(current_job_stop(), nullptr);
  EXPECT_FALSE(current_job_stop_requested());
  std::atomic<bool> same{false}, seen_before{true}, seen_after{false};
  JobGroup group;
  ASSERT_FALSE(group.start("hm-test", [&](const JobStop& stop) {
    same = current_job_stop() == &stop;
    seen_before = current_job_stop_requested();
    while (!stop.sleep_for(5ms)) {
    }
    seen_after = current_job_stop_requested();
  }));
  EXPECT_FALSE(group.release(20ms));
  EXPECT_TRUE(drain_jobs(5s));
  EXPECT_TRUE(same.load());
  EXPECT_FALSE(seen_before.load());
  EXPECT_TRUE(seen_after.load());
}

TEST(BackgroundJobs, ThreadIsNamedAndAThrowingJobEndsQuietly) {
  std::string name;
  JobGroup group;
  ASSERT_FALSE(group.start("quorvane-panel-and-more", [&](const JobStop&) {
    char buf[32] = {};
    pthread_getname_np(pthread_self(), buf, sizeof buf);
    name = buf;
    throw std::runtime_error("worker failed");
  }));
  EXPECT_TRUE(group.release(5s));
  EXPECT_EQ(name, "quorvane-panel-");  // the system keeps 15 characters
}

TEST(BackgroundJobs, CapturesAreReleasedBeforeTheJobCountsAsFinished) {
  auto held = std::make_shared<int>(7);
  std::weak_ptr<int> watch = held;
  JobGroup group;
  ASSERT_FALSE(group.start("hm-test", [held = std::move(held)](const JobStop&) {}));
  EXPECT_TRUE(group.release(5s));
  EXPECT_TRUE(watch.expired());
}

TEST(BackgroundJobs, CommandJobsOfAnOwnerAreWaitedFor) {
  auto channel = std::make_shared<JobReplyChannel>();
  {
    JobGroup group;
    CommandContext context;
    context.device = "eq";
    for (int i = 0; i < 8; ++i)
      ASSERT_FALSE(start_command_job(group, {JobSender(channel), context, "nobody_claims_this", "k", Json::object()}));
    EXPECT_TRUE(group.release(5s));
  }
  const auto replies = channel->take_all();
  ASSERT_EQ(replies.size(), 8u);
  EXPECT_EQ(replies[0].result.error_text(), "That lives in Quorvane");
}

}  // namespace
}  // namespace hm
