// The chain of return addresses of the running code, named from the executable's own symbol table.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qnz {

// What a function's prologue saves on x86 and on 64-bit ARM.
struct frame_record {
    const frame_record* link;
    std::uintptr_t return_address;
};

// Each loads the function symbols, or prints why it cannot and gives -1. The image is that of the running
// executable, which need not be at a fixed address.
int btrace_init();
int btrace_load_symbols(int fd);
int btrace_load_image(std::string_view image);

// Empty on failure.
std::string btrace_exe_path();

// The linker's name of the function that holds the address, or null.
const char* addr_to_name(std::uintptr_t address);

// These fill `out` from the innermost frame and give the number stored.
int btrace_from(const frame_record* frame, std::uintptr_t lowest, std::span<std::uintptr_t> out);
int btrace(std::span<std::uintptr_t> out);
// "????" stands for a function without a symbol.
int btrace_symbols(std::span<const char*> out);

}  // namespace qnz
