#include "core/btrace.h"

#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "core/log.h"
#include "core/text.h"
#include "core/unique_fd.h"

namespace qnz {
namespace {

using elf_header = ElfW(Ehdr);
using elf_section = ElfW(Shdr);
using elf_symbol = ElfW(Sym);

constexpr int NATIVE_CLASS = sizeof(std::uintptr_t) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr std::uintptr_t MAX_FRAME_SIZE = 0x100000;
constexpr size_t MAX_DEPTH = 256;

#if defined(__x86_64__) || defined(__i386__) || defined(__aarch64__)
constexpr bool HAS_FRAME_RECORDS = true;
#else
constexpr bool HAS_FRAME_RECORDS = false;
#endif

struct function_symbol {
    std::string name;
    std::uintptr_t start;
    std::uintptr_t end;
};

std::vector<function_symbol> btrace_st;

int refuse(const char* reason) {
    log_print(log_stream::err, "%s\n", reason);
    return -1;
}

int call_failed(const char* call) {
    log_print(log_stream::err, "%s: %s\n", call, std::strerror(errno));
    return -1;
}

std::string_view slice(std::string_view data, size_t offset, size_t size = std::string_view::npos) {
    return data.substr(std::min(offset, data.size()), size);
}

// All zero when the table is too short.
template <class Record>
Record record_at(std::string_view table, size_t index) {
    Record record{};
    if (index < table.size() / sizeof record)
        std::memcpy(&record, &table[index * sizeof record], sizeof record);
    return record;
}

std::string_view content_of(std::string_view image, const elf_section& section) {
    return slice(image, section.sh_offset, section.sh_size);
}

int btrace_check_elf_header(const elf_header& header) {
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) return refuse("not a valid ELF file");
    if (header.e_ident[EI_CLASS] != NATIVE_CLASS) return refuse("file class not supported");
    if (header.e_ident[EI_DATA] == ELFDATANONE) return refuse("invalid data encoding");
    if (header.e_ident[EI_VERSION] == EV_NONE) return refuse("invalid ELF file version");
    if (header.e_type != ET_EXEC && header.e_type != ET_DYN) return refuse("not an executable ELF file");
    if (header.e_version == EV_NONE) return refuse("wrong version number in ELF file");
    if (header.e_phoff == 0) return refuse("program header not found");
    if (header.e_shoff == 0) return refuse("section header not found");
    return 0;
}

size_t btrace_find_symtab(std::string_view sections) {
    for (size_t i = 0; i < sections.size() / sizeof(elf_section); ++i) {
        if (record_at<elf_section>(sections, i).sh_type == SHT_SYMTAB) return i;
    }
    return 0;
}

void btrace_build_table(std::string_view symbols, std::string_view names, std::uintptr_t load_offset) {
    btrace_st.clear();
    for (size_t i = 1; i < symbols.size() / sizeof(elf_symbol); ++i) {
        const auto symbol = record_at<elf_symbol>(symbols, i);
        if (ELF32_ST_TYPE(symbol.st_info) != STT_FUNC || symbol.st_shndx == SHN_UNDEF) continue;
        const std::string name(text_before(slice(names, symbol.st_name), '\0'));
        const std::uintptr_t start = load_offset + symbol.st_value;
        btrace_st.push_back({name, start, start + symbol.st_size});
    }
}

// The platform's unwinder. Like a walk of frame records, it starts at the caller of the function that it is
// in.
[[gnu::always_inline]] inline int unwind(std::span<std::uintptr_t> out) {
    std::array<void*, MAX_DEPTH> frames;
    const int depth = backtrace(frames.data(), static_cast<int>(std::min(out.size() + 1, MAX_DEPTH)));
    int count = 0;
    for (; count + 1 < depth; ++count) out[count] = reinterpret_cast<std::uintptr_t>(frames[count + 1]);
    return count;
}

}  // namespace

int btrace_init() {
    const std::string path = btrace_exe_path();
    if (path.empty()) return -1;
    const unique_fd file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file) return refuse(format(" couldn't open \"%s\"", path.c_str()).c_str());
    return btrace_load_symbols(file.get());
}

int btrace_load_symbols(int fd) {
    struct stat status {};
    if (fstat(fd, &status) != 0) return call_failed("fstat");
    const auto size = static_cast<size_t>(status.st_size);
    auto* image = static_cast<char*>(mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0));
    if (image == MAP_FAILED) return call_failed("mmap");
    const int result = btrace_load_image({image, size});
    return munmap(image, size) == 0 ? result : call_failed("munmap");
}

int btrace_load_image(std::string_view image) {
    const auto header = record_at<elf_header>(image, 0);
    if (btrace_check_elf_header(header) != 0) return -1;
    const std::string_view sections = slice(image, header.e_shoff, header.e_shnum * sizeof(elf_section));
    const size_t index = btrace_find_symtab(sections);
    if (index == 0) return refuse("no symbols were associated to this file");
    const auto symtab = record_at<elf_section>(sections, index);
    if (symtab.sh_link == 0) return refuse("the symbol table didn't have an associated string table, wtf??");
    const auto strtab = record_at<elf_section>(sections, symtab.sh_link);
    if (strtab.sh_type != SHT_STRTAB)
        return refuse("the associated string table for the symbol table is not valid!");
    const std::string_view symbols = content_of(image, symtab);
    if (symbols.size() < sizeof(elf_symbol)) return refuse("there were no symbols in the symbol table!");
    btrace_build_table(symbols, content_of(image, strtab), getauxval(AT_ENTRY) - header.e_entry);
    return 0;
}

std::string btrace_exe_path() {
    char path[255];
    const std::string link = format("/proc/%u/exe", static_cast<unsigned>(getpid()));
    const ssize_t size = readlink(link.c_str(), path, sizeof path);
    if (size >= 0) return {path, static_cast<size_t>(size)};
    call_failed("readlink");
    return {};
}

const char* addr_to_name(std::uintptr_t address) {
    for (const function_symbol& symbol : btrace_st) {
        if (address >= symbol.start && address < symbol.end) return symbol.name.c_str();
    }
    return nullptr;
}

// A library built without frame pointers leaves any number in a link, so each one is checked before use.
[[gnu::no_sanitize_address]] int btrace_from(const frame_record* frame, std::uintptr_t lowest,
                                             std::span<std::uintptr_t> out) {
    size_t count = 0;
    for (; frame && count < out.size(); frame = frame->link) {
        const auto here = reinterpret_cast<std::uintptr_t>(frame);
        if (here < lowest) break;
        out[count++] = frame->return_address;
        const auto next = reinterpret_cast<std::uintptr_t>(frame->link);
        if (next <= here || next - here > MAX_FRAME_SIZE || next % alignof(frame_record) != 0) break;
    }
    return static_cast<int>(count);
}

[[gnu::noinline]] int btrace(std::span<std::uintptr_t> out) {
    if (!HAS_FRAME_RECORDS) return unwind(out);
    const auto* frame = static_cast<const frame_record*>(__builtin_frame_address(0));
    // Volatile, because a tail call would give up the very frame that the walk starts from.
    const volatile int count = btrace_from(frame, reinterpret_cast<std::uintptr_t>(frame), out);
    return count;
}

[[gnu::noinline]] int btrace_symbols(std::span<const char*> out) {
    std::array<std::uintptr_t, MAX_DEPTH> addresses;
    const int depth = btrace(std::span(addresses).first(std::min(out.size() + 1, MAX_DEPTH)));
    int count = 0;
    for (; count + 1 < depth; ++count) {
        // The first address is in this function. A call that ends a function returns to just outside it.
        const char* name = addr_to_name(addresses[count + 1] - 1);
        out[count] = name ? name : "????";
    }
    return count;
}

}  // namespace qnz
