// The device's configuration store, stood in for by a file of KEY=value lines.
#pragma once

#include <string_view>

namespace qnz {

// Reads the file that QNZSIP_SYSCFG names, by default /etc/qnzsip.conf. -1 after logging what is wrong.
int syscfg_load();

// Replaces the store by these lines; `origin` names them in diagnostics.
int syscfg_parse(std::string_view text, std::string_view origin);

// Null when the key is absent. The text lives as long as the store.
const char* getsyscfg(std::string_view key);

// The key from the environment or from the store, as gi_syscfg_type says; null for any other source.
const char* getcfg(std::string_view key);

}  // namespace qnz
