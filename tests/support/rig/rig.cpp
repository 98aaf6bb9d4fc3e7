/*
 * Runs the application in the test's process and moves it on pass by pass. After each pass the
 * clock serves the peers, so that they read what the daemon sent and may answer. settle() repeats
 * passes without waiting until nothing happens any more, and advance() lets a span of test time go
 * by. The store must be filled before start, which turns it into the daemon's configuration. At
 * the end everybody hangs up and the rig looks for leftovers.
 */
#include "support/rig/rig.h"

#include "app.h"
#include "core/settings.h"
#include "core/syscfg.h"
#include "mg/mg_map.h"
#include "osipparser2/uri_escape.h"

namespace qnz::test {
namespace {

// An event may take this many passes to cause a datagram.
constexpr int QUIET_PASSES = 3;
constexpr int MOST_PASSES_AT_ONCE = 100'000;

// These are globals of the process and outlive a rig, so without this a scenario would inherit the
// settings of the one before.
void reset_process_state() {
    settings_reset();
    reset_osip_timer_values();
    mg_map_clear();
    osip_pound_as_alphanum = 0;
    syscfg_parse("", "");
}

cmd_config parse_options(command_line words) {
    // The parser expects the program's name as argument 0. All words must be in place before their
    // addresses are taken, since growing the vector could move them.
    words.insert(words.begin(), "qnzsip");
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    cmd_config config;
    EXPECT_EQ(parse_cmd(static_cast<int>(words.size()), argv.data(), config), 0);
    return config;
}

// By id: a weak_ref would keep an unanswered server transaction waiting.
std::map<transaction_id, std::string> transactions_of(const phone& ph) {
    std::map<transaction_id, std::string> all;
    for (const auto& list : ph.osip.transactions) {
        for (const osip_transaction_t& tr : list) {
            all[tr.transactionid] = format("%s in state %d", to_text(tr.cseq.get()).c_str(), tr.state);
        }
    }
    return all;
}

void expect_no_calls(const group& grp) {
    for (const line& ln : grp.lines) {
        EXPECT_FALSE(ln.call) << "a current call is left on line " << ln.id << " in state " << ln.state;
        EXPECT_EQ(ln.calls.count(), 0) << "queued calls are left on line " << ln.id;
        EXPECT_EQ(ln.ct_sessions.count(), 0) << "transfer sessions are left on line " << ln.id;
    }
}

}  // namespace

// The members' initializers have already run add_peer() and add_line(), so the far end and the
// first handset exist here and their keys are in the store.
rig::rig() {
    reset_process_state();
    gs_mg_watch_path = dir.path("watch");
    EXPECT_TRUE(gateway.listen(dir.path("gateway")));
    clock.add_peer([this] { return gateway.serve(); });

    far_end.daemon_address = sip_port_.address();
    store["SIP_LOCAL_PORT"] = sip_port_.text();
    store["SIP_GROUP_NUM"] = "1";
    add_account(0, "100", far_end);
    store["SIP_CONTACT0_DISPLAY_NAME"] = "Alice";
}

rig::~rig() {
    // Members are destroyed in reverse order, so without this the app would outlive the clock, the
    // directory and the gateway, which are declared after it.
    app_.reset();
    reset_process_state();
}

void rig::start(const command_line& options) {
    ASSERT_EQ(try_start(options), 0);
}

int rig::try_start(const command_line& options) {
    std::string text;
    for (const auto& [key, value] : store) text += key + "=" + value + "\n";
    EXPECT_EQ(syscfg_parse(text, "the scenario's store"), 0);
    set_osip_default_value();
    const cmd_config config = parse_options(options);
    // This comes after the options were parsed, so it overrides whatever they left there.
    if (configured_by_store) gi_syscfg_type = SYSCFG_TYPE_SYSCFG;

    app_ = std::make_unique<app>();
    app_->resolver.server_port = name_server_port;
    if (app_init(*app_, config, {dir.write("resolv.conf", resolv_conf), dir.write("hosts", hosts)}) < 0) {
        app_.reset();
        // What the app sent before it gave up can still be read by the scenario.
        clock.serve_peers();
        return -1;
    }
    // The address set in the constructor was only the expected one; this is the one the running
    // daemon uses.
    for (sip_peer& peer : peers_) peer.daemon_address = app_->phone.local_addr;
    settle();
    return 0;
}

void rig::start_registered(const command_line& options) {
    // The answers must be in place before start(), whose settling may already bring the first
    // REGISTER.
    for (sip_peer& peer : peers_) peer.answers["REGISTER"] = 200;
    start(options);
    advance(1s);
    forget_texts();
}

call_leg rig::call_out(const located_text& digits) {
    handset.dial(digits.value);
    forget_texts();
    // The far end expects the bare 200 whatever was dialled, so prefixes must not show in the
    // request. A failure is still reported at the caller's line.
    return far_end.expect_invite({"200", digits.file, digits.line});
}

call_leg rig::connect_outgoing(const located_text& number) {
    handset.dial(number.value);
    call_leg callee = far_end.expect_invite(number);
    callee.answer({audio_sdp(), number.file, number.line});
    forget_texts();
    return callee;
}

call_leg rig::connect_incoming(const call_options& caller) {
    call_leg leg = far_end.invite("100", caller);
    leg.expect(gi_early_media ? 183 : 180);
    handset.lift();
    leg.expect(200);
    leg.ack();
    forget_texts();
    return leg;
}

void rig::settle() {
    // Before start and inside at_once() this returns at once, so peers may call it at any time.
    // One busy pass followed by three quiet ones ends the loop after four; any activity sets the
    // count back to 0.
    for (int quiet = 0, passes = 0; app_ && !paused_ && quiet < QUIET_PASSES; ++passes) {
        ASSERT_LT(passes, MOST_PASSES_AT_ONCE) << "the daemon does not come to rest";
        const unsigned before = clock.activity();
        run_pass(0);
        quiet = clock.activity() == before ? quiet + 1 : 0;
    }
}

void rig::at_once(const std::function<void()>& steps) {
    // While paused, the settling that follows each send does nothing, so the messages pile up in
    // the sockets.
    paused_ = true;
    steps();
    paused_ = false;
    settle();
}

void rig::advance(std::chrono::milliseconds duration) {
    const msec end = clock.now() + duration.count();
    for (int at_once = 0; app_ && clock.now() < end;) {
        const msec before = clock.now();
        // A pass may end early, so the rest is worked out anew: from 5000 to 6000, a pass that
        // stops at 5200 leaves 800 for the next.
        run_pass(end - before);
        // Passes that do not move the clock are counted in a row, which catches a daemon that
        // keeps waking without waiting.
        at_once = clock.now() == before ? at_once + 1 : 0;
        ASSERT_LT(at_once, MOST_PASSES_AT_ONCE) << "the daemon spins";
    }
    settle();
}

void rig::forget_texts() {
    for (scripted_handset& each : handsets_) each.forget();
    gateway.forget();
}

// This also runs while the rig is being constructed, so the list, the clock, the directory and the
// store must be declared before the handset. The list never moves its elements, which keeps the
// captured reference valid.
scripted_handset& rig::add_line() {
    const size_t index = handsets_.size();
    scripted_handset& added = handsets_.emplace_back(dir.path(format("ui%zu", index)), [this] { settle(); });
    clock.add_peer([&added] { return added.serve(); });
    const std::string prefix = format("SIP_LINE%zu_", index);
    store[prefix + "GROUP"] = "0";
    store[prefix + "MG"] = dir.path("gateway");
    store[prefix + "UI"] = added.path();
    store[prefix + "UI_CLI"] = added.daemon_path();
    return added;
}

sip_peer& rig::add_peer() {
    sip_peer& added = peers_.emplace_back([this] { settle(); });
    clock.add_peer([&added] { return added.serve(); });
    return added;
}

void rig::add_account(int id, const std::string& number, const sip_peer& server) {
    const std::string prefix = format("SIP_CONTACT%d_", id);
    store[prefix + "GROUP"] = "0";
    store[prefix + "SERVER"] = server.address();
    store[prefix + "DIAL_DIGITS"] = store[prefix + "LOGIN"] = number;
    store[prefix + "PASSWD"] = "secret";
}

void rig::expect_nothing_left_behind() {
    // After a failure the calls may be in any state, and more messages would only hide the first
    // one.
    if (!app_ || ::testing::Test::HasFailure()) return;
    for (sip_peer& peer : peers_) peer.wind_down();
    for (scripted_handset& each : handsets_) {
        // A scenario may have stopped the reading, and the daemon's last texts have to be drained.
        each.reading = true;
        each.hang_up();
    }
    // Taken before the wait, so that only transactions that live through all of it count as left.
    // One that began during the four minutes is ignored.
    const auto transactions = transactions_of(app_->phone);
    advance(4min);

    for (const group& grp : app_->phone.groups) expect_no_calls(grp);
    EXPECT_EQ(gateway.open_sessions(), 0) << "gateway sessions are left";
    for (const auto& [id, description] : transactions_of(app_->phone)) {
        EXPECT_FALSE(transactions.contains(id)) << "a transaction is left: " << description;
    }
}

// The peers read after every pass, as processes of their own would.
void rig::run_pass(msec max_wait) {
    app_run_once(*app_, max_wait);
    clock.serve_peers();
}

}  // namespace qnz::test
