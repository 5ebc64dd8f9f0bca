# The shipped language files, and their copies next to a built program, so that it runs
# from the build tree in every shipped language: tellbrook_place_languages(<target>).
file(GLOB TELLBROOK_SHIPPED_LANGUAGES CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/app/languages/Tellbro_*.lng)

function(tellbrook_place_languages target)
    get_target_property(program_dir ${target} BINARY_DIR)
    set(copies)
    foreach(language IN LISTS TELLBROOK_SHIPPED_LANGUAGES)
        cmake_path(GET language FILENAME name)
        set(copy ${program_dir}/${name})
        add_custom_command(OUTPUT ${copy}
            COMMAND ${CMAKE_COMMAND} -E copy_if_different ${language} ${copy}
            DEPENDS ${language}
            COMMENT "Placing ${name} next to ${target}")
        list(APPEND copies ${copy})
    endforeach()
    add_custom_target(${target}_languages DEPENDS ${copies})
    add_dependencies(${target} ${target}_languages)
endfunction()
