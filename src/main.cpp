#include "app.h"
#include "core/log.h"
#include "core/out_of_memory.h"
#include "core/syscfg.h"

namespace qnz {
namespace {

// A daemon that cannot start stays alive and idle: starting it again would only fail again.
[[noreturn]] void loop() {
    for (;;) clock_wait({}, -1);
}

[[noreturn]] void run_daemon(int argc, char** argv) {
    out_of_memory_install();
    const bool store_loaded = syscfg_load() == 0;
    set_osip_default_value();
    // Even without a store, since it takes the passwords out of the process list.
    cmd_config config;
    if (parse_cmd(argc, argv, config) < 0) loop();

    static app ast_app;
    if (!store_loaded || app_init(ast_app, config) < 0) {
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
