/*
 * Treats the state tables of line modes 0 to 5 as graphs, with states as nodes and events as
 * edges. A recursive search gathers what can be reached from a starting state, and both tests
 * build on it: one wants a way back to idle from each state found, the other wants hanging up to
 * lead straight to a state of rest.
 */
#include "line/tables.h"

#include <gtest/gtest.h>

#include <set>

#include "phone/line_state.h"

namespace qnz::test {
namespace {

// Events are tried by number from 0 up to this one, so one added behind it goes untested until
// this is changed.
constexpr int LAST_EVENT = LNE_NOANSWER_FORWARD;

// Only mode 2 starts in LS_START_IN_PROGRESS and is told LNE_REGISTRY_FAIL.
void collect_reachable(int mode, int state, std::set<int>& reached) {
    // Stopping at a state already seen is what ends the search, as the tables contain cycles.
    if (!reached.insert(state).second) return;
    for (int event = 0; event <= LAST_EVENT; ++event) {
        if (event == LNE_REGISTRY_FAIL && mode != 2) continue;
        // Null means that the state has no row for the event, so no edge leads on.
        const auto* op = state_find_op(line_state_handle_for(mode), state, event);
        if (op) collect_reachable(mode, op->next_state, reached);
    }
}

std::set<int> reachable_from(int mode, int state) {
    std::set<int> reached;
    collect_reachable(mode, state, reached);
    return reached;
}

TEST(LineTables, EveryReachableStateHasRowsThatLeadBackToIdle) {
    for (int mode = 0; mode <= 5; ++mode) {
        const std::set<int> states = reachable_from(mode, mode == 2 ? LS_START_IN_PROGRESS : LS_IDLE_ERROR);
        EXPECT_TRUE(states.contains(LS_CONNECTED)) << "mode " << mode;
        for (int state : states) {
            EXPECT_TRUE(reachable_from(mode, state).contains(LS_IDLE))
                << "mode " << mode << ", state " << state;
        }
    }
}

TEST(LineTables, HangingUpIsTakenWhereverThereCanBeACall) {
    const std::set<int> at_rest = {LS_IDLE,   LS_IDLE_IN_HELD, LS_IDLE_ERROR,
                                   LS_LOGOUT, LS_HW_FAIL,      LS_REGISTRY_FAILED};
    for (int mode = 0; mode <= 5; ++mode) {
        for (int state : reachable_from(mode, LS_IDLE)) {
            if (at_rest.contains(state)) continue;
            const auto* op = state_find_op(line_state_handle_for(mode), state, LUE_HOOK_OFF);
            EXPECT_TRUE(op && at_rest.contains(op->next_state)) << "mode " << mode << ", state " << state;
        }
    }
}

}  // namespace
}  // namespace qnz::test
