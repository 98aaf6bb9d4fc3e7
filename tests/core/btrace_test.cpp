#include "core/btrace.h"

#include <elf.h>
#include <gmock/gmock.h>

#include <array>

#include "core/file.h"
#include "support/log_capture.h"

namespace qnz::test {
namespace {

using testing::HasSubstr;

[[gnu::noinline]] void inner_step(std::span<const char*> names) {
    EXPECT_EQ(btrace_symbols(names), std::ssize(names));
}

[[gnu::noinline]] void outer_step(std::span<const char*> names) {
    inner_step(names);
    EXPECT_EQ(btrace({}), 0);
}

TEST(Backtrace, NamesTheFunctionsItCameThrough) {
    ASSERT_EQ(btrace_init(), 0);
    std::array<const char*, 3> names{};
    outer_step(names);
    EXPECT_THAT(
        names, testing::ElementsAre(HasSubstr("inner_step"), HasSubstr("outer_step"), HasSubstr("TestBody")));
    EXPECT_EQ(addr_to_name(1), nullptr);
}

TEST(Backtrace, StopsAtALinkThatCannotBeRight) {
    frame_record frames[2] = {{&frames[1], 11}, {nullptr, 22}};
    const auto last = reinterpret_cast<std::uintptr_t>(&frames[1]);
    for (std::uintptr_t link :
         {std::uintptr_t{0}, last - sizeof(frame_record), last, last + 1, last + 0x100010}) {
        frames[1].link = reinterpret_cast<const frame_record*>(link);
        std::array<std::uintptr_t, 3> addresses{};
        EXPECT_EQ(btrace_from(frames, 0, addresses), 2);
        EXPECT_THAT(addresses, testing::ElementsAre(11, 22, 0));
        EXPECT_EQ(btrace_from(frames, last, addresses), 0);
    }
}

TEST(Backtrace, RefusesAnImageThatItCannotUse) {
    const std::string header = read_file(btrace_exe_path()).value().substr(0, sizeof(Elf64_Ehdr));
    auto cleared = [&](size_t at, size_t count) {
        return std::string(header).replace(at, count, count, '\0');
    };
    const std::pair<std::string, const char*> cases[] = {
        {"\177ELF", "not a valid ELF file\n"},
        {cleared(EI_CLASS, 1), "file class not supported\n"},
        {cleared(EI_DATA, 1), "invalid data encoding\n"},
        {cleared(EI_NIDENT, 2), "not an executable ELF file\n"},
        {header, "no symbols were associated to this file\n"},
    };
    for (const auto& [image, message] : cases) {
        log_capture log;
        EXPECT_EQ(btrace_load_image(image), -1);
        EXPECT_EQ(log.text(), message);
    }
}

}  // namespace
}  // namespace qnz::test
