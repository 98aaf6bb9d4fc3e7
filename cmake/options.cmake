set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})

find_program(QNZ_CCACHE ccache)
if(QNZ_CCACHE)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${QNZ_CCACHE})
endif()

add_compile_options(-Wall -Wextra -Wformat=2 -Wno-missing-field-initializers -fno-omit-frame-pointer)

if(QNZ_SANITIZE)
    add_compile_options(-Werror -g1 -fsanitize=address,undefined -fno-sanitize-recover=all)
    add_compile_definitions(_GLIBCXX_ASSERTIONS)
    add_link_options(-fsanitize=address,undefined)
endif()
