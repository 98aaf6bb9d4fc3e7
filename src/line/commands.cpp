#include "line/commands.h"

#include <algorithm>
#include <cerrno>

#include "core/log.h"
#include "core/settings.h"
#include "core/socket_io.h"
#include "core/text.h"
#include "phone/group.h"
#include "signalling/account_requests.h"
#include "ui/uitrans.h"

namespace qnz {
namespace {

constexpr size_t MAX_COMMAND = 65534;

template <line_event Event>
void raise(line& ln, std::string_view /*rest*/) {
    line_change_state(ln, Event);
}

// A digit behind the keyword chooses the queued call.
template <line_event Event>
void choose_and_raise(line& ln, std::string_view rest) {
    ln.pending_index = !rest.empty() && rest[0] >= '1' && rest[0] <= '4' ? rest[0] - '0' : 0;
    line_change_state(ln, Event);
}

// One character of any kind separates a keyword from its argument.
std::string_view argument_of(std::string_view rest) {
    return rest.substr(rest.empty() ? 0 : 1);
}

// The last character is the blank that stands for the command's line end.
std::string_view without_line_end(std::string_view argument) {
    return argument.substr(0, argument.size() - 1);
}

void ignore(line& /*ln*/, std::string_view /*rest*/) {}

void process_fax_tone(line& ln, std::string_view /*rest*/) {
    if (ln.t38) line_change_state(ln, LUE_T38);
}

void process_dispatch(line& ln, std::string_view rest) {
    const int decision = to_int(argument_of(rest));
    if (gi_dispatch && decision >= 1 && decision <= 5) {
        line_change_state(ln, LUE_DISPATCH_KEEP_HOLD + decision - 1);
    }
}

void process_message(line& ln, std::string_view rest) {
    alias_message(ln, argument_of(rest));
}

void process_notify(line& ln, std::string_view rest) {
    alias_notify(ln, argument_of(rest));
}

void process_caller_identity(line& ln, std::string_view rest) {
    const std::string_view identity = without_line_end(argument_of(rest));
    ln.cid_override.reset();
    if (!identity.empty()) ln.cid_override = identity;
}

void process_caller_number(line& /*ln*/, std::string_view rest) {
    gs_dial_digits = without_line_end(argument_of(rest));
}

void process_hardware(line& ln, std::string_view rest) {
    line_change_state(ln, rest.starts_with('F') ? LUE_HW_FAIL : LUE_HW_RECOVER);
}

void process_debug(line& /*ln*/, std::string_view /*rest*/) {
    gi_mdebug_p = 1;
}

struct ui_command {
    std::string_view prefix;
    void (*execute)(line& ln, std::string_view rest);
};

// The first prefix that matches decides. Anything else is dialled.
constexpr ui_command ui_commands[] = {
    {"hd", raise<LUE_HOOK_ON>},
    {"hu", raise<LUE_HOOK_OFF>},
    {"hf", choose_and_raise<LUE_HOOK_FLASH>},
    {"ssack", ignore},
    {":hold", raise<LUE_HOLD>},
    {":transfer", raise<LUE_TRANSFER>},
    {":conf", raise<LUE_LOCAL_CONF>},
    {":logout", raise<LUE_LOGOUT>},
    {":login", raise<LUE_LOGIN>},
    {":btransfer", raise<LUE_BLIND_TRANSFER>},
    {":retrieve", choose_and_raise<LUE_RETRIEVE>},
    {"ced", process_fax_tone},
    {"DISPATCH", process_dispatch},
    {"MSG", process_message},
    {"NTF", process_notify},
    {"DND", raise<LUE_DND>},
    {"RPID", process_caller_identity},
    {"HW", process_hardware},
    {"mdebug", process_debug},
    {"PNUM", process_caller_number},
};

// Only a message's body keeps its line ends.
std::string normalised(std::string_view command) {
    std::string text(text_before(command, '\0'));
    if (text.starts_with("MSG")) return text;
    for (char& ch : text) {
        if (ch != '\n') continue;
        LOG("remove \n");
        ch = ' ';
    }
    return text;
}

int read_datagram(line& ln, const ksock& sock) {
    const ssize_t length = recv_datagram(sock.fd, std::span(gs_buffer).first(MAX_COMMAND));
    if (length < 0) return -1;
    const std::string_view command(gs_buffer.data(), length);
    LOG("receive %zd bytes from UI socket=%d addr=%s: %.*s", length, sock.fd, ln.ui_addr.value_or("").c_str(),
        SV_ARG(command));
    line_execute_command(ln, command);
    return 0;
}

int read_console(line& ln, ksock& sock) {
    const ssize_t length = read(sock.fd, gs_buffer.data(), MAX_COMMAND);
    if (length < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
    std::string& input = ln.console_input;
    if (length > 0) {
        input.append(gs_buffer.data(), length);
    } else {
        // The phone stays up without its console. What was typed last needs no line end.
        sock.fd = -1;
        if (!input.empty()) input += '\n';
    }
    while (input.find('\n') != std::string::npos || input.size() >= MAX_COMMAND) {
        const std::string command = input.substr(0, std::min(input.find('\n'), MAX_COMMAND - 1) + 1);
        input.erase(0, command.size());
        line_execute_command(ln, command);
    }
    return 0;
}

int ui_trans_recv(ksock& sock) {
    line& ln = ksock_owner<line>(sock);
    return ln.ui_addr ? read_datagram(ln, sock) : read_console(ln, sock);
}

}  // namespace

int line_connect_ui(line& ln) {
    return ui_open(ln, ui_trans_recv);
}

void group_connect_ui(group& grp) {
    LOG_CHECKPOINT();
    for (line& ln : grp.lines) line_connect_ui(ln);
}

void line_execute_command(line& ln, std::string_view command) {
    const std::string text = normalised(command);
    LOG("receive ui: %s", text.c_str());
    for (const auto& [prefix, execute] : ui_commands) {
        if (text.starts_with(prefix)) return execute(ln, std::string_view(text).substr(prefix.size()));
    }
    // The blank of a line end is no part of a number.
    const std::string_view digits = trim(text);
    if (digits.empty()) return;
    ln.input = digits;
    line_change_state(ln, LUE_INPUT);
}

}  // namespace qnz
