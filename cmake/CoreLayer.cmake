# The core layers (engine, damage, lang, settings, platform) must build without Qt.
# A core library declares itself with tellbrook_core_library(); at the end of
# configuration every one of them is checked for a Qt dependency.

function(tellbrook_core_library target)
    add_library(${target} STATIC ${ARGN})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    set_property(GLOBAL APPEND PROPERTY TELLBROOK_CORE_TARGETS ${target})
endfunction()

function(tellbrook_check_core_has_no_qt)
    get_property(targets GLOBAL PROPERTY TELLBROOK_CORE_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(libraries ${target} LINK_LIBRARIES)
        foreach(library IN LISTS libraries)
            if(library MATCHES "Qt")
                message(FATAL_ERROR "${target} is a core layer and must not link ${library}")
            endif()
        endforeach()
    endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL tellbrook_check_core_has_no_qt)
