// The channel between a line and its user-interface process: over a UNIX socket, over UDP, on the console.
#include <fcntl.h>

#include "app.h"
#include "core/settings.h"
#include "support/rig/rig.h"

namespace qnz::test {
namespace {

using namespace std::string_literals;
using ::testing::ElementsAreArray;
using texts = std::vector<std::string>;

struct UiChannel : scenario {
    // Each round makes the daemon send six texts.
    void lift_and_hang_up(int rounds) {
        while (rounds-- > 0) {
            handset.lift();
            handset.hang_up();
        }
    }

    texts read_all_texts() {
        handset.reading = true;
        advance(1min);
        return handset.take();
    }
};

struct UiOverUdp : scenario {
    UiOverUdp() {
        store["SIP_LINE0_UI"] = endpoint_text(ui->address());
        far_end.answers["REGISTER"] = 200;
    }

    texts datagrams() {
        texts all;
        while (auto datagram = ui->receive()) {
            all.push_back(datagram->data);
            line_address = datagram->from;
        }
        return all;
    }

    std::optional<loopback_socket> ui{std::in_place};
    sockaddr_in line_address{};
};

TEST_F(UiOverUdp, EveryTextButTheGreetingEndsWithANul) {
    start();
    EXPECT_THAT(datagrams(), ElementsAre("RSIP", "SVRD0\0"s, "SVRD0\0"s));
    ui->send("hd", line_address);
    settle();
    EXPECT_THAT(datagrams(), ElementsAre("dial\0"s, "dl\0"s));
    ui->send("hu", line_address);
}

TEST_F(UiOverUdp, TheNewDialectGreetsWithAState) {
    far_end.answers.clear();
    start({"--newui"});
    EXPECT_THAT(datagrams(), ElementsAre("STATE CCP/1.0\nphone-state: START-IN-PROGRESS\n"));
}

TEST_F(UiOverUdp, TheOldDialectDoesNotGreet) {
    start({"--oldui"});
    EXPECT_THAT(datagrams(), ElementsAre("LOGIN\0"s));
}

TEST_F(UiOverUdp, AProcessThatStartsLateIsServedFromThenOn) {
    const std::uint16_t port = ui->port();
    ui.reset();
    start_registered();
    ui.emplace("127.0.0.1", port);
    far_end.invite("100");
    EXPECT_THAT(datagrams(), ElementsAre("T_OB_DTMF 0\0"s, "ci(200,Bob)\0"s, "rg1\0"s));
}

TEST_F(UiChannel, ASocketLeftByAnEarlierRunIsReplaced) {
    dir.write("ui0-daemon", "");
    start();
    handset.expect_exactly("RSIP");
    handset.lift();
    handset.expect_exactly("idle", "bz");
}

TEST_F(UiChannel, ALineWithoutASocketDoesNotStopTheOthers) {
    scripted_handset& second = add_line();
    store["SIP_LINE0_UI_CLI"] = dir.path("missing/socket");
    far_end.answers["REGISTER"] = 200;
    start();
    EXPECT_TRUE(log.contains("socket create error!"));
    handset.expect_nothing();
    second.expect("RSIP", "SVRD0");
}

TEST_F(UiChannel, ASlowReaderLosesNoText) {
    start_registered();
    lift_and_hang_up(1);
    const texts round = handset.take();
    texts expected;
    for (int i = 0; i < 150; ++i) expected.insert(expected.end(), round.begin(), round.end());

    handset.reading = false;
    lift_and_hang_up(150);
    EXPECT_THAT(read_all_texts(), ElementsAreArray(expected));
}

TEST_F(UiChannel, AStalledReaderNeitherBlocksNorSpinsTheDaemonAndFindsTheNewestTexts) {
    start_registered();
    handset.reading = false;
    lift_and_hang_up(1000);
    auto caller = far_end.invite("100");
    caller.expect(180);

    int passes = 0;
    for (const msec end = clock.now() + 1000; clock.now() < end && passes < 1000; ++passes) {
        app_run_once(daemon());
    }
    EXPECT_LT(passes, 100);

    handset.reading = true;
    handset.serve();
    handset.forget();  // what the kernel held
    const texts kept = read_all_texts();
    ASSERT_EQ(kept.size(), 1024u);
    EXPECT_EQ(kept.back(), "rg1");
}

// The line's transition table gives way to one that takes every event from the user and notes it.
struct UiCommand : scenario {
    static inline std::vector<int> raised;

    template <int... Event>
    static constexpr auto noting_rows(std::integer_sequence<int, Event...>) {
        return std::array{
            state_op<line>{Event, [](line&) { return raised.push_back(Event), 0; }, LS_IDLE}...};
    }

    void start_noting(const command_line& options) {
        static constexpr auto rows = noting_rows(std::make_integer_sequence<int, LUE_HW_RECOVER + 1>());
        static constexpr state_entry<line> states[] = {{LS_IDLE, rows}};
        static constexpr state_handle<line> noting{states, nullptr};
        start_registered(options);
        line_state_handle = &noting;
    }

    std::vector<int> events_of(std::string_view command) {
        raised.clear();
        handset.send(command);
        return raised;
    }

    line& first_line() { return *klist_first(klist_first(daemon().phone.groups)->lines); }
};

TEST_F(UiCommand, RaisesTheEventOfItsPrefix) {
    start_noting({"--dispatch", "--t38"});
    const std::pair<const char*, std::vector<int>> cases[] = {
        {"hd", {LUE_HOOK_ON}},
        {"hdx\n", {LUE_HOOK_ON}},
        {"hu", {LUE_HOOK_OFF}},
        {"hf", {LUE_HOOK_FLASH}},
        {"ssack", {}},
        {":hold", {LUE_HOLD}},
        {":transfer", {LUE_TRANSFER}},
        {":conference", {LUE_LOCAL_CONF}},
        {":logout", {LUE_LOGOUT}},
        {":login", {LUE_LOGIN}},
        {":btransfer", {LUE_BLIND_TRANSFER}},
        {":retrieve", {LUE_RETRIEVE}},
        {"ced", {LUE_T38}},
        {"DISPATCH 1", {LUE_DISPATCH_KEEP_HOLD}},
        {"DISPATCH 2\n", {LUE_DISPATCH_KEEP_REJECT}},
        {"DISPATCH 5", {LUE_DISPATCH_HOLD_ANSWER}},
        {"DISPATCH 0", {}},
        {"DISPATCH 6", {}},
        {"DISPATCH2", {}},
        {"DISPATCH", {}},
        {"MSG", {}},
        {"NTF", {}},
        {"DND", {LUE_DND}},
        {"HWF", {LUE_HW_FAIL}},
        {"HWR", {LUE_HW_RECOVER}},
        {"HW", {LUE_HW_RECOVER}},
        {"mdebug", {}},
        {"", {}},
        {"\n", {}},
        {":log", {LUE_INPUT}},
        {"HD", {LUE_INPUT}},
    };
    for (const auto& [command, events] : cases) EXPECT_EQ(events_of(command), events) << command;
}

TEST_F(UiCommand, FaxToneAndDispatchNeedTheirOptions) {
    start_noting({});
    EXPECT_THAT(events_of("ced"), ElementsAre());
    EXPECT_THAT(events_of("DISPATCH 1"), ElementsAre());
}

TEST_F(UiCommand, LeavesItsArgumentWithTheLine) {
    start_noting({});
    const std::pair<const char*, int> choices[] = {
        {"hf3", 3}, {"hf", 0}, {":retrieve4", 4}, {":retrieve9", 0}, {"hf1\n", 1}, {"hf5", 0},
    };
    for (const auto& [command, index] : choices) {
        handset.send(command);
        EXPECT_EQ(first_line().pending_index, index) << command;
    }
    for (const std::string& command : {"12*3#"s, "12*3#\n"s, "12*3#\0hu"s}) {
        first_line().input.clear();
        EXPECT_THAT(events_of(command), ElementsAre(LUE_INPUT));
        EXPECT_EQ(first_line().input, "12*3#");
    }

    handset.send("RPID 12345\n");
    handset.send("PNUM 555\n");
    EXPECT_EQ(first_line().cid_override, "12345");
    EXPECT_EQ(gs_dial_digits, "555");
    handset.send("RPID \n");
    handset.send("PNUM");
    EXPECT_EQ(first_line().cid_override, std::nullopt);
    EXPECT_EQ(gs_dial_digits, "");
}

TEST_F(UiCommand, OnlyAMessageKeepsItsLineEnds) {
    start_registered();
    handset.send("MSG 200\nfirst\nsecond");
    EXPECT_EQ(far_end.expect("MESSAGE").body, "first\nsecond");
    handset.send("NTF 200 42\n");
    EXPECT_EQ(far_end.expect("NOTIFY").body, "Messages-Read: yes\r\nMessage-ID: 42 ");
}

struct Console : scenario {
    ~Console() override { dup2(real_input.get(), STDIN_FILENO); }

    void start_reading(const unique_fd& input) {
        dup2(input.get(), STDIN_FILENO);
        configured_by_store = false;
        start_registered({"--no-ui", "--mg", dir.path("gateway"), "-s", far_end.address(), "-u", "100",
                          "--lport", store["SIP_LOCAL_PORT"]});
    }

    void start_on_a_pipe() {
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        keyboard.reset(ends[1]);
        start_reading(unique_fd(ends[0]));
    }

    void type(std::string_view text) {
        EXPECT_EQ(write(keyboard.get(), text.data(), text.size()), std::ssize(text));
        settle();
    }

    static std::string printed(const texts& lines) {
        std::string all;
        for (const std::string& text : lines) all += "\033[1;36m" + text + "\n\033[m";
        return all;
    }

    unique_fd real_input{dup(STDIN_FILENO)};
    unique_fd keyboard;
};

TEST_F(Console, LinesThatArriveTogetherOrInPiecesAreAllExecuted) {
    start_on_a_pipe();
    type("hd\nhu\nhd\n20");
    EXPECT_THAT(log.out(), HasSubstr(printed({"dial", "dl", "ss", "idle"})));
    far_end.expect_nothing();
    type("0\n");
    auto callee = far_end.expect_invite("200");
    callee.answer();
    type("hu\n");
    callee.accept("BYE");
}

TEST_F(Console, TheEndOfAPipeFinishesTheLastLineAndThePhoneStaysUp) {
    start_on_a_pipe();
    type("hd\n200");
    keyboard.reset();
    settle();
    far_end.expect_invite("200").reply(486);
    EXPECT_THAT(log.out(), HasSubstr(printed({"bz"})));
}

TEST_F(Console, AFileIsReadToItsEndAndThePhoneStaysUp) {
    start_reading(unique_fd(open(dir.write("commands", "hd\nhu\n").c_str(), O_RDONLY)));
    EXPECT_TRUE(log.contains("receive ui: hu"));
    far_end.invite("100").expect(180);
    EXPECT_THAT(log.out(), HasSubstr(printed({"ci(200,Bob)", "rg1"})));
}

}  // namespace
}  // namespace qnz::test
