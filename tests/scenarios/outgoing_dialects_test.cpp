// Each way that a placed call can go, with its call record, in the two other dialects of the handset.
#include "support/rig/rig.h"

namespace qnz::test {
namespace {

// Places outgoing calls and compares, text by text, what the handset is told until the call is
// over. Both fixtures share one set-up that registers with the option of their dialect, and
// place() starts each new attempt from a handset that is on hook. The far end then answers,
// refuses or keeps silent, and the exact lists check the order of the texts as well as their
// content. The old dialect gives bare words and no call record, the new one multi-line messages
// that state() and record() build.
struct dialect_call : scenario {
    explicit dialect_call(const char* option) {
        store["CALLEE_UNANSWER_EXP"] = "20";
        store["SIP_CONTACT0_EXPIRED"] = "3600";
        start_registered({option});
    }

    call_leg place() {
        handset.hang_up();
        return call_out();
    }
};

struct OldDialectCaller : dialect_call {
    OldDialectCaller() : dialect_call("--oldui") {}
};

TEST_F(OldDialectCaller, HearsTonesAndGetsNoRecord) {
    handset.dial("200");
    auto callee = far_end.expect_invite("200");
    callee.reply(180);
    callee.reply(183, {.body = audio_sdp()});
    callee.answer();
    handset.hang_up();
    callee.accept("BYE");
    // One list covers the whole call, so a text for the answer, the hang-up or a record would make
    // it fail.
    handset.expect_exactly("dl", "T_OB_DTMF 0", "wt", "ss");
}

TEST_F(OldDialectCaller, IsToldWhyTheCallIsOver) {
    place().reply(404);
    handset.expect_exactly("REASON LINEBUSY", "hu");

    place().reply(180);
    // Equals the CALLEE_UNANSWER_EXP of the set-up, so the call is given up although the callee is
    // still ringing.
    advance(20s);
    handset.expect_exactly("wt", "REASON CALLEND", "hu");

    auto callee = place();
    callee.answer();
    callee.hang_up();
    handset.expect_exactly("REASON CALLEND", "hu");
}

struct NewDialectCaller : dialect_call {
    NewDialectCaller() : dialect_call("--newui") {}

    // The body must bring its own line end: "pending: \n" gives one line, and an empty body leaves
    // just the closing line breaks.
    static std::string state(const std::string& name, const std::string& body = "") {
        return "STATE CCP/1.0\nphone-state: " + name + "\n" + body + "\n\n";
    }

    // The defaults describe a call that was never answered: start and duration are both 0.
    static std::string record(wall_time start = 0, int seconds = 0) {
        return "INFO CCP/1.0\ninfo-type: CDR\ndirection: OUT\nnumber: 200\nname: \nstart: " +
               std::to_string(start) + "\nduration: " + std::to_string(seconds) + "\n\n";
    }
};

TEST_F(NewDialectCaller, FollowsTheCallByItsStates) {
    handset.dial("200");
    handset.expect_exactly(state("DIAL"), "T_OB_DTMF 0", state("DIALING", "number: 200\n"));
    auto callee = far_end.expect_invite("200");
    callee.reply(180);
    callee.reply(183, {.body = audio_sdp()});
    handset.expect_exactly(state("REMOTE-RINGING"), "ss", state("REMOTE-IN-PROG"));

    callee.answer();
    // Read before the clock is moved on, so it is the start in the record; the 42 s that follow
    // are its duration.
    const wall_time answered = clock.wall();
    handset.expect_exactly(state("CONNECTED", "number: 200\nname: \nduration: 0\npending: \n"));
    advance(42s);
    handset.hang_up();
    handset.expect_exactly(record(answered, 42), state("IDLE", "pending: \n"));
}

TEST_F(NewDialectCaller, GetsTheReasonOfARefusalLabelledOnlyAfterRinging) {
    place().reply(404);
    // The record comes before the state that ends the call.
    handset.expect_exactly(record(), state("REMOTE-BUSY", "VACANT NUMBER\n"));

    auto callee = place();
    callee.reply(180);
    callee.reply(404);
    handset.expect_exactly(state("REMOTE-RINGING"), record(),
                           state("REMOTE-BUSY", "reason: VACANT NUMBER\n"));
}

TEST_F(NewDialectCaller, GetsARecordOfEveryCallThatIsGivenUp) {
    place();
    handset.hang_up();
    // Without a 180 before it the idle state has an empty body; after ringing it carries a pending
    // line.
    handset.expect_exactly(record(), state("IDLE"));

    place().reply(180);
    handset.hang_up();
    handset.expect_exactly(state("REMOTE-RINGING"), record(), state("IDLE", "pending: \n"));

    place().reply(180);
    advance(20s);
    handset.expect_exactly(state("REMOTE-RINGING"), record(), state("CALL-END", "reason: TIME OUT\n"));
}

}  // namespace
}  // namespace qnz::test
