#include <cstdlib>

#include "app.h"
#include "core/log.h"
#include "core/out_of_memory.h"
#include "core/syscfg.h"
#include "core/text.h"

namespace qnz {
namespace {

// A daemon that cannot start stays alive and idle: starting it again would only fail again.
[[noreturn]] void loop() {
    for (;;) clock_wait({}, -1);
}

// A test gives the daemon a name server of its own, which cannot take port 53.
resolver_files resolver_files_from_environment() {
    resolver_files files;
    if (const char* conf = std::getenv("QNZSIP_RESOLV_CONF")) files.conf = conf;
    const char* port = std::getenv("QNZSIP_NAME_SERVER_PORT");
    const int number = port ? to_int(port) : 0;
    if (number > 0 && number <= UINT16_MAX) files.port = static_cast<std::uint16_t>(number);
    return files;
}

[[noreturn]] void run_daemon(int argc, char** argv) {
    out_of_memory_install();
    const bool store_loaded = syscfg_load() == 0;
    set_osip_default_value();
    // Even without a store, since it takes the passwords out of the process list.
    cmd_config config;
    if (parse_cmd(argc, argv, config) < 0) loop();

    static app ast_app;
    if (!store_loaded || app_init(ast_app, config, resolver_files_from_environment()) < 0) {
        LOG("App init error!");
        loop();
    }
    app_run(ast_app);
}

}  // namespace
}  // namespace qnz

int main(int argc, char** argv) {
    qnz::run_daemon(argc, argv);
}
