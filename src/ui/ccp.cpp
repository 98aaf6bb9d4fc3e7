#include "ui/ccp.h"

#include <cinttypes>

#include "core/log.h"
#include "core/text.h"

namespace qnz {
namespace {

constexpr size_t MAX_INFO_BODY = 255;

std::string build_info(std::string_view body) {
    return build_ccp_message("INFO", body.substr(0, MAX_INFO_BODY));
}

}  // namespace

std::string build_ccp_message(std::string_view method, std::string_view body) {
    return format("%.*s CCP/1.0\n%.*s\n", SV_ARG(method), SV_ARG(body)).substr(0, CCP_MAX_TEXT);
}

std::string build_cdr(std::string_view direction, std::string_view number, std::string_view name,
                      wall_time start, std::int64_t duration) {
    return build_info(
        format("info-type: CDR\ndirection: %.*s\nnumber: %.*s\nname: %.*s\n"
               "start: %" PRId64 "\nduration: %" PRId64 "\n",
               SV_ARG(direction), SV_ARG(number), SV_ARG(name), start, duration));
}

std::string build_register_state(std::string_view state) {
    return build_info(format("info-type: REGISTER\nstate: %.*s\n", SV_ARG(state)));
}

std::string build_state_message(std::string_view state, std::string_view free_text) {
    return build_ccp_message("STATE", format("phone-state: %.*s\n%.*s\n", SV_ARG(state), SV_ARG(free_text)));
}

}  // namespace qnz
