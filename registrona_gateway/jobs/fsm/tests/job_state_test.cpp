/*
 * Checks the transition rules, the named groups of states and the text forms against expectations
 * written out by hand. The first test tries each ordered pair of states, the second compares the
 * groups and their predicates, and the third takes each state through text and JSON and back. A
 * deliberate change to the states or edges therefore has to be made here too.
 */
#include "rg/job_state.hpp"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace {

using rg::JobState;
using S = JobState;

// The whole table, written out independently of the code under test.
const std::set<std::pair<S, S>> kAllowed = {
    {S::QUEUED, S::SENDING},
    {S::QUEUED, S::CANCELLED},
    {S::QUEUED, S::FAILED},
    {S::SENDING, S::PRINTING},
    {S::SENDING, S::DONE},
    {S::SENDING, S::SENT_UNCONFIRMED},
    {S::SENDING, S::AWAITING_OPERATOR},
    {S::SENDING, S::FAILED},
    {S::SENDING, S::UNKNOWN},
    {S::PRINTING, S::DONE},
    {S::PRINTING, S::FAILED},
    {S::PRINTING, S::AWAITING_OPERATOR},
    {S::PRINTING, S::UNKNOWN},
    {S::AWAITING_OPERATOR, S::DONE},
    {S::AWAITING_OPERATOR, S::FAILED},
    {S::SENT_UNCONFIRMED, S::DONE},
    {S::SENT_UNCONFIRMED, S::FAILED},
    {S::UNKNOWN, S::DONE},
    {S::UNKNOWN, S::FAILED},
    {S::FAILED, S::QUEUED},
    {S::CANCELLED, S::QUEUED},
};

TEST(RgJobState, EveryPairIsAllowedOrRefusedWithItsText) {
    int checked = 0;
    for (S from : rg::ALL_JOB_STATES) {
        for (S to : rg::ALL_JOB_STATES) {
            ++checked;
            if (kAllowed.count({from, to})) {
                EXPECT_NO_THROW(rg::check_transition(from, to))
                    << rg::to_string(from) << " -> " << rg::to_string(to);
                continue;
            }
            try {
                rg::check_transition(from, to);
                // Reached only when check_transition returned for a pair outside kAllowed;
                // ADD_FAILURE records this without throwing, so the loop goes on to the remaining
                // pairs.
                ADD_FAILURE() << "allowed: " << rg::to_string(from) << " -> " << rg::to_string(to);
            } catch (const rg::IllegalTransition& e) {
                EXPECT_EQ(e.current(), from);
                EXPECT_EQ(e.target(), to);
                EXPECT_EQ(std::string(e.what()),
                          "Tiltott job-átmenet: " + std::string(rg::to_string(from)) + " -> " +
                              std::string(rg::to_string(to)));
            }
        }
    }
    // Nine states against nine targets: 21 pairs are allowed and the other 60 must throw.
    EXPECT_EQ(checked, 81);
}

TEST(RgJobState, NamedSets) {
    std::set<S> terminal(rg::TERMINAL_STATES.begin(), rg::TERMINAL_STATES.end());
    std::set<S> confirmable(rg::CONFIRMABLE_STATES.begin(), rg::CONFIRMABLE_STATES.end());
    std::set<S> stable(rg::STABLE_STATES.begin(), rg::STABLE_STATES.end());
    EXPECT_EQ(terminal, (std::set<S>{S::DONE, S::FAILED, S::CANCELLED}));
    EXPECT_EQ(confirmable, (std::set<S>{S::AWAITING_OPERATOR, S::SENT_UNCONFIRMED, S::UNKNOWN}));
    // The stable states are exactly the terminal and confirmable ones together, 3 + 3 = 6, as the
    // two groups share no state.
    std::set<S> both = terminal;
    both.insert(confirmable.begin(), confirmable.end());
    EXPECT_EQ(stable, both);
    for (S s : rg::ALL_JOB_STATES) {
        EXPECT_EQ(rg::is_terminal(s), terminal.count(s) == 1);
        EXPECT_EQ(rg::is_confirmable(s), confirmable.count(s) == 1);
        EXPECT_EQ(rg::is_stable(s), stable.count(s) == 1);
    }
}

TEST(RgJobState, TextValuesRoundTrip) {
    const char* names[] = {"QUEUED", "SENDING",           "PRINTING",         "DONE",
                           "FAILED", "AWAITING_OPERATOR", "SENT_UNCONFIRMED", "CANCELLED",
                           "UNKNOWN"};
    for (std::size_t i = 0; i < rg::ALL_JOB_STATES.size(); ++i) {
        S s = rg::ALL_JOB_STATES[i];
        EXPECT_EQ(rg::to_string(s), names[i]);
        EXPECT_EQ(rg::job_state_from_string(names[i]), s);
        // The JSON library finds rg::to_json and rg::from_json through the enum's namespace;
        // without them it would by default store the enum's number instead of its name.
        rg::Json j = s;
        EXPECT_EQ(j, names[i]);
        EXPECT_EQ(j.get<S>(), s);
    }
    EXPECT_FALSE(rg::job_state_from_string("queued"));
    // This is a JSON string holding an unknown name, so it passes the type check and fails at the
    // name lookup.
    EXPECT_THROW(rg::Json("nope").get<S>(), std::invalid_argument);
}

}  // namespace
