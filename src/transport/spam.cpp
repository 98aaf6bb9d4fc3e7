#include <regex.h>

#include "core/log.h"
#include "core/settings.h"
#include "core/text.h"
#include "transport/filters.h"

namespace qnz {
namespace {

constexpr const char* gs_spam_pattern =
    "486 *[Dd][Oo] *[Nn][Oo][Tt] *[Dd][Ii][Ss][Tt][Uu][Rr][Bb].*[Uu][Ss][Ee][Rr]-[Aa][Gg][Ee][Nn][Tt]"
    ".*RTC/1.2.*[Ss][Ee][Rr][Vv][Ee][Rr].*SJLabs-SJPhone/1.0|"
    "[Cc][Aa][Nn][Cc][Ee][Ll].*[Uu][Ss][Ee][Rr]-[Aa][Gg][Ee][Nn][Tt]"
    ".*RTC/1.2.*[Ss][Ee][Rr][Vv][Ee][Rr].*SJLabs-SJPhone/1.0|"
    "[Bb][Yy][Ee].*[Uu][Ss][Ee][Rr]-[Aa][Gg][Ee][Nn][Tt].*RTC/1.2";

// Anchored, the expression is tried once on each line. Bare, it is tried from every byte, and one datagram
// full of "bye" stalls the daemon for seconds.
struct spam_regex {
    spam_regex() {
        std::string anchored = format("^.*(%s)", gs_spam_pattern);
        ok = regcomp(&compiled, anchored.c_str(), REG_EXTENDED | REG_NEWLINE | REG_NOSUB) == 0;
    }
    ~spam_regex() {
        if (ok) regfree(&compiled);
    }

    regex_t compiled;
    bool ok;
};

const spam_regex& gt_regex() {
    static const spam_regex regex;
    return regex;
}

}  // namespace

void transport_spam_compile() {
    if (!gi_spam_filter || gt_regex().ok) return;
    LOG("compile spam pattern error");
    gi_spam_filter = 0;
}

bool transport_spam_filter(const std::string& text) {
    if (!gi_spam_filter) {
        LOG("no need to check spam!");
        return false;
    }
    if (regexec(&gt_regex().compiled, text.c_str(), 0, nullptr, 0) != 0) return false;
    LOG("msg match spam pattern!");
    return true;
}

}  // namespace qnz
