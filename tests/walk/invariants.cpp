#include "walk/invariants.h"

#include <algorithm>

#include "core/settings.h"
#include "osipparser2/fields.h"

namespace qnz::test {
namespace {

bool is_in(const line& ln, std::initializer_list<line_state> states) {
    return std::find(states.begin(), states.end(), ln.state) != states.end();
}

bool is_idle(const line& ln) {
    return is_in(ln,
                 {LS_IDLE, LS_IDLE_ERROR, LS_LOGOUT, LS_START_IN_PROGRESS, LS_REGISTRY_FAILED, LS_HW_FAIL});
}

// Nothing where the state allows several.
std::optional<call_phase> phase_of_current_call(const line& ln) {
    if (is_in(ln, {LS_CONNECTED, LS_HELD, LS_LOCAL_CONF, LS_RETRIEVING})) return call_phase::established;
    if (is_in(ln, {LS_REMOTE_RINGING, LS_REMOTE_IN_PROG})) return call_phase::calling;
    if (is_in(ln, {LS_RINGING})) return call_phase::alerting;
    return std::nullopt;
}

// Early media opens the channel of a ringing call. A transferee is silent while it calls the target, and so
// is a call while we offer fax. A waiting call that is dispatched to hold is answered a moment before it is
// held.
bool audio_is_in_flux(const line& ln) {
    auto about_to_be_held = [](const call& c) {
        return c.i_pending == PENDING_WAITING && c.phase == call_phase::established;
    };
    return gi_early_media || !ln.ct_sessions.empty() ||
           (ln.call && (ln.call->reinv_pending == REINVITE_T38 || ln.call->reinv_next == REINVITE_T38)) ||
           klist_search(ln.calls, about_to_be_held);
}

}  // namespace

std::vector<const call*> all_calls(const phone& ph) {
    std::vector<const call*> calls;
    for (const group& grp : ph.groups) {
        for (const line& ln : grp.lines) {
            if (ln.call) calls.push_back(ln.call.get());
            for (const call& c : ln.calls) calls.push_back(&c);
            for (const ct_session& session : ln.ct_sessions) {
                for (const call& c : session.calls) calls.push_back(&c);
            }
        }
    }
    return calls;
}

bool is_on_hook(const line& ln) {
    return is_idle(ln) || is_in(ln, {LS_IDLE_IN_HELD, LS_RINGING, LS_LOCAL_RINGING, LS_RETRIEVING});
}

void expect_state_fits_calls(const line& ln) {
    SCOPED_TRACE(format("line %d in state %d", ln.id, ln.state));
    if (is_idle(ln) || is_in(ln, {LS_DIAL, LS_DIAL_ERROR})) {
        EXPECT_FALSE(ln.call) << "has a call that its user knows nothing of";
    }
    if (const auto phase = phase_of_current_call(ln)) {
        ASSERT_TRUE(ln.call) << "has no call";
        EXPECT_EQ(ln.call->phase, phase);
    }
    for (const call& c : ln.calls)
        EXPECT_NE(c.phase, call_phase::ended) << "keeps an ended call in its queue";
}

void expect_audio_fits_state(const line& ln, std::ptrdiff_t enabled_sessions) {
    if (audio_is_in_flux(ln)) return;
    const int parties = ln.state == LS_LOCAL_CONF ? 2 : ln.call ? 1 : 0;
    EXPECT_LE(enabled_sessions, parties) << "in state " << ln.state;
    if (is_in(ln, {LS_CONNECTED, LS_LOCAL_CONF})) {
        EXPECT_EQ(enabled_sessions, parties) << "in state " << ln.state;
    }
}

void expect_calls_known(const phone& ph, const std::set<std::string>& call_ids) {
    std::set<std::string> known;
    for (const call* c : all_calls(ph)) {
        if (c->phase == call_phase::ended) continue;
        if (c->dialog) known.insert(c->dialog->call_id);
        if (c->inv_msg) known.insert(call_id_text(*c->inv_msg));
    }
    for (const std::string& id : call_ids) EXPECT_TRUE(known.contains(id)) << id << " was dropped in silence";
}

}  // namespace qnz::test
