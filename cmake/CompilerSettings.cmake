# Warnings for every target of the project; -Werror where CI asks for it.
add_compile_options(-Wall -Wextra -Wpedantic)
if(TELLBROOK_WERROR)
    add_compile_options(-Werror)
endif()

if(TELLBROOK_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
    # The sanitizers do not see a use of an empty std::optional or an index past a vector's
    # size inside its capacity; the library's own checks do.
    add_compile_definitions(_GLIBCXX_ASSERTIONS)
endif()
