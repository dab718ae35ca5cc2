// Runtime events: listeners run in the order they were added, and changes made while the event
// runs take effect from the next call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/events/Event.h"

using namespace nw;

TEST(Event, ListenersRunInTheOrderTheyWereAdded) {
    Event<int> e;
    std::vector<std::string> calls;
    e.AddListener([&](int v) { calls.push_back("a" + std::to_string(v)); });
    e.AddListener([&](int v) { calls.push_back("b" + std::to_string(v)); });
    e.Invoke(7);
    EXPECT_EQ(calls, (std::vector<std::string>{"a7", "b7"}));
}

// Adding listeners from inside a listener used to grow the very list being walked: with enough
// of them the list moved and the walk read freed memory.
TEST(Event, ListenersAddedWhileItRunsWaitForTheNextCall) {
    Event<> e;
    int added = 0, first = 0;
    e.AddListener([&] {
        ++first;
        for (int i = 0; i < 64; ++i) e.AddListener([&] { ++added; });
    });
    e.Invoke();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(added, 0) << "new listeners do not run in the call that added them";
    EXPECT_EQ(e.listenerCount(), 65u);
    e.Invoke();
    EXPECT_EQ(first, 2);
    EXPECT_EQ(added, 64);
}

TEST(Event, AListenerRemovedWhileItRunsStillEndsTheCallAndIsGoneAfter) {
    Event<> e;
    std::vector<int> calls;
    uint64_t second = 0;
    e.AddListener([&] {
        calls.push_back(1);
        e.RemoveListener(second);
        e.RemoveListener(1);
    });
    second = e.AddListener([&] { calls.push_back(2); });
    e.Invoke();
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    e.Invoke();
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    EXPECT_EQ(e.listenerCount(), 0u);
}

TEST(Event, RemoveAllListenersFromInsideAListenerLeavesNoneForNextTime) {
    Event<> e;
    int n = 0;
    e.AddListener([&] {
        ++n;
        e.RemoveAllListeners();
    });
    e.AddListener([&] { ++n; });
    e.Invoke();
    e.Invoke();
    EXPECT_EQ(n, 2);
}
