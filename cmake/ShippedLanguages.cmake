# The language files shipped with the program. Their sources in app/languages/ carry
# "@TELLBROOK_WEB_ADDRESS@" where the product's web page belongs (key 84); the copies the
# programs read carry the address the build was configured with.
include_guard(GLOBAL)

# tellbrook_shipped_languages(<target> <output dir> <web address> <variable>): <target>
# writes every shipped language into <output dir> with <web address>; <variable> receives
# the paths of the written files.
function(tellbrook_shipped_languages target output_dir web_address files_variable)
    file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/app/languages/Tellbro_*.lng)
    set(script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/ConfigureLanguage.cmake)
    set(outputs)
    foreach(source IN LISTS sources)
        cmake_path(GET source FILENAME name)
        set(output ${output_dir}/${name})
        add_custom_command(OUTPUT ${output}
            COMMAND ${CMAKE_COMMAND} -DSOURCE=${source} -DOUTPUT=${output}
                    -DWEB_ADDRESS=${web_address} -P ${script}
            DEPENDS ${source} ${script}
            COMMENT "Writing ${name} with its web address"
            VERBATIM)
        list(APPEND outputs ${output})
    endforeach()
    add_custom_target(${target} DEPENDS ${outputs})
    set(${files_variable} ${outputs} PARENT_SCOPE)
endfunction()

# tellbrook_place_languages(<program>): the shipped languages, with the build's web address,
# next to a built program, so that it runs from the build tree in every shipped language.
function(tellbrook_place_languages program)
    get_target_property(program_dir ${program} BINARY_DIR)
    tellbrook_shipped_languages(${program}_languages ${program_dir} "${TELLBROOK_WEB_ADDRESS}"
        placed)
    add_dependencies(${program} ${program}_languages)
endfunction()
