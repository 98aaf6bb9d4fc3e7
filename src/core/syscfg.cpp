#include "core/syscfg.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "core/file.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/text.h"

namespace qnz {
namespace {

constexpr const char* DEFAULT_STORE_PATH = "/etc/qnzsip.conf";

std::map<std::string, std::string, std::less<>> store;

}  // namespace

int syscfg_load() {
    const char* named = std::getenv("QNZSIP_SYSCFG");
    const std::string path = named ? named : DEFAULT_STORE_PATH;
    if (const auto text = read_file(path)) return syscfg_parse(*text, path);
    if (!named && errno == ENOENT) return syscfg_parse("", path);
    LOG_RED("cannot read %s: %s", path.c_str(), std::strerror(errno));
    return -1;
}

int syscfg_parse(std::string_view text, std::string_view origin) {
    decltype(store) parsed;
    for (int number = 1; !text.empty(); ++number) {
        std::string_view line = next_token(text, '\n');
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.empty() || line.starts_with('#')) continue;
        if (line.find('=') == line.npos) {
            // The line itself is not shown: it may hold a password.
            LOG_RED("%.*s:%d: line without '='", SV_ARG(origin), number);
            return -1;
        }
        parsed[std::string(text_before(line, '='))] = text_after(line, '=');
    }
    store = std::move(parsed);
    return 0;
}

const char* getsyscfg(std::string_view key) {
    const auto entry = store.find(key);
    return entry == store.end() ? nullptr : entry->second.c_str();
}

const char* getcfg(std::string_view key) {
    if (gi_syscfg_type == SYSCFG_TYPE_ENV) return std::getenv(std::string(key).c_str());
    return gi_syscfg_type == SYSCFG_TYPE_SYSCFG ? getsyscfg(key) : nullptr;
}

}  // namespace qnz
