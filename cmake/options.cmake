set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})

find_program(QNZ_CCACHE ccache)
if(QNZ_CCACHE)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${QNZ_CCACHE})
endif()

add_compile_options(-Wall -Wextra -Wformat=2 -Wno-missing-field-initializers)

# A backtrace follows frame pointers, or unwind tables where Thumb code keeps no frame records.
add_compile_options(-fno-omit-frame-pointer -funwind-tables)

if(QNZ_SANITIZE)
    add_compile_options(-Werror -g1 -fsanitize=address,undefined -fno-sanitize-recover=all)
    add_compile_definitions(_GLIBCXX_ASSERTIONS)
    add_link_options(-fsanitize=address,undefined)
endif()

if(CMAKE_BUILD_TYPE MATCHES "Rel")
    # Hardening, since the daemon faces the internet.
    include(CheckPIESupported)
    check_pie_supported()
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    add_compile_options(-fstack-protector-strong -fstack-clash-protection -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3)
    add_compile_definitions(_GLIBCXX_ASSERTIONS)
    add_link_options(LINKER:-z,relro,-z,now,-z,noexecstack)

    # The little that is used of the C++ runtime takes over a megabyte less memory than its shared library. The
    # other libraries stay shared, so that the system's security updates reach them.
    # Never let the linker fold identical code (--icf): a timer is known by the address of its callback.
    add_compile_options(-ffunction-sections -fdata-sections)
    add_link_options(-static-libstdc++ -static-libgcc LINKER:--gc-sections,--as-needed)

    include(CheckIPOSupported)
    check_ipo_supported(RESULT CMAKE_INTERPROCEDURAL_OPTIMIZATION)
endif()
