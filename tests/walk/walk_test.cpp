// Random walks: keys, requests, answers, a bad network, a failing gateway and time, in any order. The seed
// decides everything. A walk prints its steps as it goes, so that they are there after a crash too.
//
//   QNZ_WALK_SEED=7 QNZ_WALKS=1 build/test/walk_test                 replays one walk
//   QNZ_WALKS=2000 QNZ_WALK_STEPS=500 build/test/walk_test >steps    takes a million steps
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "support/seeded_random.h"
#include "walk/invariants.h"
#include "walk/wild_peer.h"

namespace qnz::test {
namespace {

constexpr int TABLES = 6;
constexpr const char* DIALECTS[] = {"", "--oldui", "--newui"};
constexpr int EVERY_TABLE_IN_EVERY_DIALECT = TABLES * std::size(DIALECTS);

constexpr const char* OPTIONS[] = {
    "--nowait",       "--dispatch",    "--pending-lbc",    "--t38",
    "--vrb",          "--early-media", "--pkey",           "--auto-idle=3000",
    "--obddtmf=1",    "--obddtmf=2",   "--dial-on-hold=0", "--music-on-hold=0",
    "--login-logout", "--link-test",   "--mul-svr",        "--mul-num",
    "--backup_svr",   "--pmode=1",     "--ignore_contact", "--alias-codec",
    "--gateway",
};

constexpr std::pair<const char*, const char*> STORE_KEYS[] = {
    {"SIP_MWI", "1"},
    {"SIP_P2P_ENABLE", "1"},
    {"SIP_CONTACT0_FORWARD_TYPE", "2"},
    {"SIP_CONTACT0_FORWARD_TYPE", "3"},
    {"SIP_CONTACT0_DIAL_DIGITS_2", "101"},
    {"CALLEE_UNANSWER_EXP", "40"},
};

constexpr const char* RARE_KEYS[] = {
    "hd",          "hu",         "hf1",        "hf2",        "hf4",
    ":retrieve",   ":retrieve1", ":btransfer", "ced",        "DND",
    ":logout",     ":login",     "HWF",        "HWR",        "#",
    "#2300",       "_300",       "RPID 555\n", "PNUM 556\n", "MSG 200\nHello",
    "NTF 200 1\n", "DISPATCH 1", "DISPATCH 2", "DISPATCH 3", "DISPATCH 4",
    "DISPATCH 5",
};

int from_environment(const char* name, int otherwise) {
    const char* value = std::getenv(name);
    return value ? to_int(value) : otherwise;
}

class RandomWalk : public scenario, public testing::WithParamInterface<int> {
protected:
    void walk(int steps) {
        wild_peer peer(far_end, chance);
        peer.mischief = chance.one_of({0, 3, 15});
        orderly = peer.mischief == 0;
        start(choose_configuration());
        advance(1s);
        for (int step = 1; step <= steps && !HasFailure(); ++step) {
            log.clear();
            std::printf("step %d\n", step);
            take_step(peer);
            peer.do_chores();
            check(peer);
        }
        if (!HasFailure()) come_to_rest(peer);
    }

    void expect_plain_calls_to_work() {
        far_end.answers = {{"REGISTER", 200}, {"SUBSCRIBE", 200}, {"OPTIONS", 200}};
        advance(2min);
        far_end.take_inbox();
        call_leg callee = connect_outgoing();
        EXPECT_EQ(gateway.open_sessions(), 1);
        callee.hang_up();
        handset.hang_up();
        far_end.invite("100");
        EXPECT_THAT(far_end.take_inbox().back().status(), testing::AnyOf(180, 183));
    }

private:
    command_line choose_configuration() {
        command_line options{format("--mode=%d", GetParam() % TABLES),
                             DIALECTS[GetParam() / TABLES % std::size(DIALECTS)]};
        for (const char* option : OPTIONS) {
            if (chance.percent(20)) options.push_back(option);
        }
        store["SIP_CONTACT0_FORWARD_NUMBER"] = "400";
        for (const auto& [key, value] : STORE_KEYS) {
            if (chance.percent(20)) store[key] = value;
        }
        if (chance.percent(15)) store["SIP_STUN_SERVER"] = far_end.address();
        // With several servers, this is the account that dials.
        if (std::count(options.begin(), options.end(), "--mul-svr")) add_account(2, "101", far_end);
        if (chance.percent(25)) handsets.push_back(&add_line());
        std::printf("seed %d: %s\n", GetParam(), testing::PrintToString(options).c_str());
        return options;
    }

    void take_step(wild_peer& peer) {
        if (chance.percent(10)) return pass_time();
        if (peer.mischief && chance.percent(1)) return upset_gateway();
        const int together = chance.percent(peer.mischief + 5) ? 3 : 1;
        at_once([&] {
            for (int done = 0; done < together;) done += try_to_act(peer);
        });
    }

    bool try_to_act(wild_peer& peer) {
        int roll = chance.below(100);
        auto share = [&](int percent) { return (roll -= percent) < 0; };
        if (share(36)) return press_key();
        if (share(32)) return peer.answer();
        if (share(16)) return peer.continue_call();
        if (share(6)) return peer.call();
        if (share(5)) return peer.end_call();
        if (share(4)) return peer.mischief && peer.repeat_datagram();
        return peer.send_stray_request();
    }

    // Mostly keys that make sense in the state, or the walk would never get far.
    const char* some_key(const line& ln) {
        if (chance.percent(20)) return chance.among(RARE_KEYS);
        if (ln.state == LS_LOGOUT) return ":login";
        if (is_on_hook(ln)) return "hd";
        if (!ln.call) return chance.one_of({"200", "300#", "300#", "hf", "hu", ":hold", ":transfer"});
        return chance.one_of({"hf", "hf", ":hold", ":transfer", ":conf", "5", "hu"});
    }

    bool press_key() {
        const int index = chance.below(handsets.size());
        const line& ln = *lines().items[index];
        const std::string key = some_key(ln);
        std::printf("      key on line %d: %s\n", ln.id, one_line(key).c_str());
        handsets[index]->send(key);
        hung_up = key == "hu" ? &ln : nullptr;
        return true;
    }

    void upset_gateway() {
        const int fault = chance.below(8);
        std::printf("      gateway fault %d\n", fault);
        gateway.come_back();
        if (fault == 0) gateway.go_away();
        if (fault == 1) gateway.drop_connections();
        if (fault == 2) gateway.refuse(chance.one_of({MG_OPEN_CHANNEL, MG_SET_CHANNEL_INFO, MG_SEND_EVENT}));
        gateway_stalled = fault == 3;
        if (gateway_stalled) gateway.stall();
        settle();
    }

    void pass_time() {
        const int delay = chance.percent(88) ? chance.below(4000) : chance.one_of({10'000, 35'000, 200'000});
        std::printf("      %d ms pass\n", delay);
        advance(delay * 1ms);
    }

    void check(const wild_peer& peer) {
        for (const line& ln : lines()) {
            std::printf("      line %d: state %d, %d queued, %d transfers\n", ln.id, ln.state,
                        ln.calls.count(), ln.ct_sessions.count());
            expect_state_fits_calls(ln);
        }
        if (const line* ln = std::exchange(hung_up, nullptr)) {
            EXPECT_TRUE(is_on_hook(*ln)) << "hanging up leaves the line in state " << ln->state;
        }
        expect_calls_known(daemon().phone, peer.believed_calls());
        if (!gateway_stalled) {
            EXPECT_LE(gateway.open_sessions(), std::ssize(all_calls(daemon().phone)));
        }
        follow_gateway();
        if (orderly && handsets.size() == 1) expect_audio_fits_state(*lines().begin(), std::ssize(audible));
        forget_texts();
        std::fflush(stdout);
    }

    void follow_gateway() {
        for (const std::string& request : gateway.take()) {
            std::printf("      gateway: %s\n", request.c_str());
            const int session = to_int(request);
            if (request.ends_with("enable on") || request.ends_with("conference")) audible.insert(session);
            if (request.ends_with("enable off") || request.ends_with("close")) audible.erase(session);
        }
    }

    void come_to_rest(wild_peer& peer) {
        std::printf("everybody leaves\n");
        peer.mischief = 0;
        gateway.come_back();
        for (int round = 0; round < 3; ++round) {
            peer.leave();
            for (scripted_handset* each : handsets) {
                for (const char* key : {"hu", "HWR", ":login"}) each->send(key);
            }
            advance(90s);
            peer.do_chores();
        }
        check(peer);
        EXPECT_THAT(all_calls(daemon().phone), testing::IsEmpty());
    }

    const klist<line>& lines() { return klist_first(daemon().phone.groups)->lines; }

    seeded_random daemon_chance{static_cast<std::uint32_t>(~GetParam())};
    dice chance{static_cast<unsigned>(GetParam())};
    std::vector<scripted_handset*> handsets{&handset};
    const line* hung_up = nullptr;  // by the last key of this step
    std::set<int> audible;          // the gateway's enabled sessions
    bool orderly = true;            // nothing is ever lost or broken in this walk
    bool gateway_stalled = false;
};

TEST_P(RandomWalk, LeavesAWorkingTelephone) {
    walk(from_environment("QNZ_WALK_STEPS", 500));
    if (!HasFailure()) expect_plain_calls_to_work();
}

const int FIRST_SEED = from_environment("QNZ_WALK_SEED", 0);
INSTANTIATE_TEST_SUITE_P(
    Seed, RandomWalk,
    testing::Range(FIRST_SEED, FIRST_SEED + from_environment("QNZ_WALKS", 2 * EVERY_TABLE_IN_EVERY_DIALECT)),
    testing::PrintToStringParamName());

}  // namespace
}  // namespace qnz::test
