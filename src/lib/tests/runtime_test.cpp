/*
 * Checks that blocking tasks each get a thread, that block_on carries values and exceptions back
 * to its caller, and that a bounded channel holds its sender back when full. Atomic counters and a
 * condition variable show how far the other threads have come.
 */
#include "orv/lib/runtime.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "orv/lib/channel.hpp"

using namespace orv::lib;
using namespace std::chrono_literals;

TEST(Runtime, BlockingTasksNeverQueueBehindEachOther) {
    // Two is far below the 24 tasks, so a pool fixed at that size would leave tasks queued and
    // `started` short of kTasks.
    Runtime rt(2);
    constexpr int kTasks = 24;
    std::mutex mu;
    std::condition_variable cv;
    int started = 0;
    std::atomic<int> released{0};
    for (int i = 0; i < kTasks; ++i) {
        rt.spawn([&] {
            std::unique_lock lock(mu);
            ++started;
            cv.notify_all();
            // Each task waits until every task runs: only possible with a thread each.
            cv.wait_for(lock, 20s, [&] { return started == kTasks; });
            released++;
        });
    }
    {
        std::unique_lock lock(mu);
        EXPECT_TRUE(cv.wait_for(lock, 20s, [&] { return started == kTasks; }));
    }
    // The tasks use this function's locals by reference, so the test waits for `released` to reach
    // 24 before it leaves.
    rt.block_on([] {});
    while (released.load() < kTasks) std::this_thread::sleep_for(1ms);
}

TEST(Runtime, BlockOnReturnsValuesAndRethrows) {
    Runtime rt;
    EXPECT_EQ(rt.block_on([] { return 42; }), 42);
    EXPECT_NE(rt.block_on([] { return std::this_thread::get_id(); }), std::this_thread::get_id());
    EXPECT_THROW(rt.block_on([]() -> int { throw std::runtime_error("x"); }), std::runtime_error);
    // A task that throws does not take its worker down.
    rt.spawn([] { throw std::runtime_error("ignored"); });
    EXPECT_EQ(rt.block_on([] { return 1; }), 1);
}

TEST(BoundedChannel, SendWaitsWhenFullAndReceiverDrainsAfterClose) {
    BoundedChannel<int> ch(3);
    std::atomic<int> sent{0};
    std::thread producer([&] {
        for (int i = 0; i < 10; ++i) {
            ASSERT_TRUE(ch.send(i));
            sent++;
        }
        ch.close();
    });
    while (sent.load() < 3) std::this_thread::yield();
    // Gives a fourth send time to go through if the capacity of 3 were not kept.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(sent.load(), 3);  // the fourth send waits for room
    EXPECT_LE(ch.size(), 3u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(ch.receive(), i);
    EXPECT_EQ(ch.receive(), std::nullopt);
    producer.join();

    BoundedChannel<int> gone(1);
    EXPECT_TRUE(gone.send(1));
    // The one place is taken, so this send can only end, with false, once the receiver is dropped.
    std::thread blocked([&] { EXPECT_FALSE(gone.send(2)); });
    gone.drop_receiver();
    blocked.join();
    EXPECT_FALSE(gone.send(3));
}
