#include "line/display.h"

#include <cinttypes>

#include "core/settings.h"
#include "core/text.h"
#include "phone/line.h"
#include "ui/ccp.h"
#include "ui/report.h"
#include "ui/uitrans.h"

namespace qnz {
namespace {

constexpr size_t MAX_DISPLAY_TEXT = 127;

void send_all(line& ln, std::initializer_list<std::string_view> texts) {
    for (std::string_view text : texts) line_ui_cmd(ln, text);
}

std::int64_t current_duration(const line& ln) {
    return ln.call ? call_duration(*ln.call) : 0;
}

// The two dialects that have call records send them in opposite order.
template <class SendRecord>
void show_idle_with_record(line& ln, SendRecord send) {
    if (gi_old_ui == UI_DIALECT_DEFAULT) show_idle(ln);
    send();
    if (gi_old_ui == UI_DIALECT_NEWUI) show_idle(ln);
}

}  // namespace

void show(line& ln, const dialect_texts& texts) {
    switch (gi_old_ui) {
    case UI_DIALECT_DEFAULT:
        return send_all(ln, texts.standard);
    case UI_DIALECT_OLDUI:
        return send_all(ln, texts.oldui);
    case UI_DIALECT_NEWUI:
        if (!texts.body.empty()) line_set_ccp_body(ln, texts.body);
        return send_all(ln, texts.newui);
    }
}

std::string display_text(std::string_view text) {
    return std::string("display ").append(text).substr(0, MAX_DISPLAY_TEXT);
}

std::string callstate_text(const line& ln) {
    return format("callstate %s,%s,%" PRId64, line_get_user_name(ln).c_str(),
                  line_get_display_name(ln).c_str(), current_duration(ln));
}

std::string callstate_body(const line& ln) {
    return format("number: %s\nname: %s\nduration: %" PRId64 "\n", line_get_user_name(ln).c_str(),
                  line_get_display_name(ln).c_str(), current_duration(ln));
}

void show_pending(line& ln) {
    if (gi_old_ui != UI_DIALECT_OLDUI) line_show_pending_call(ln);
}

void show_used_account(line& ln) {
    report_used_alias_state(ln, "USED", line_get_user_name(ln));
}

void show_idle(line& ln) {
    show(ln, {.standard = {"idle"}});
    show_pending(ln);
}

void show_connecting(line& ln) {
    show(ln, {.standard = {"ss", display_text("CONNECTING " + ln.number)},
              .body = "number: " + ln.number + "\n"});
}

void show_hangup_for_transfer(line& ln) {
    show(ln,
         {.standard = {"ss", "display HANGUP FOR BLNDXFR"}, .body = "message: HANGUP FOR BLIND TRANSFER\n"});
}

void show_conversation(line& ln, std::initializer_list<std::string_view> standard) {
    show(ln, {.standard = standard, .body = callstate_body(ln)});
    line_show_pending_call(ln);
    show_used_account(ln);
}

void show_retrieved_by_peer(line& ln) {
    line_ui_cmd(ln, "ss");
    show(ln,
         {.standard = {callstate_text(ln)}, .newui = {"CONNECTED\nreason: retrieve\n" + callstate_body(ln)}});
    show_used_account(ln);
}

void show_call_end(line& ln) {
    show(ln, {.standard = {"bz", "display CALL END"}, .oldui = {"REASON CALLEND", "hu"}});
    send_call_record(ln);
}

void show_hung_up(line& ln) {
    show_idle_with_record(ln, [&] { send_call_record(ln); });
}

void show_idle_after_call(line& ln, call_direction direction) {
    show_idle_with_record(ln, [&] { send_end_record(ln, direction); });
}

void send_call_record(line& ln) {
    if (ln.call) report_conversation(*ln.call);
}

void send_end_record(line& ln, call_direction direction) {
    if (ln.call && ln.call->started) return send_call_record(ln);
    report_call_record(ln, ln.call.get(), direction, 0, 0);
}

}  // namespace qnz
