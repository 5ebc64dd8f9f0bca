# The layers of the tree and the arrows between them.
#
# Every layer is one folder and one library (or executable) that declares itself with
# tellbrook_layer(); the core layers (tellbrook_core_library()) must also build without Qt.
# A layer includes headers as "folder/name.h", and sees only its own folder and the folders
# of the layers it links, directly or through them: at the end of configuration each layer
# gets an include folder of its own holding just those, so that an include against the
# arrows fails the build instead of building by accident.

function(tellbrook_layer target)
    set_property(GLOBAL APPEND PROPERTY TELLBROOK_LAYERS ${target})
endfunction()

function(tellbrook_core_library target)
    add_library(${target} STATIC ${ARGN})
    tellbrook_layer(${target})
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

# The layers target links, and the layers those link, into the variable named by result.
function(tellbrook_layers_used target result)
    get_property(layers GLOBAL PROPERTY TELLBROOK_LAYERS)
    set(used "")
    set(pending ${target})
    while(pending)
        list(POP_FRONT pending current)
        get_target_property(libraries ${current} LINK_LIBRARIES)
        foreach(library IN LISTS libraries)
            if(library IN_LIST layers AND NOT library IN_LIST used)
                list(APPEND used ${library})
                list(APPEND pending ${library})
            endif()
        endforeach()
    endwhile()
    set(${result} ${used} PARENT_SCOPE)
endfunction()

function(tellbrook_folder_of target result)
    get_target_property(folder ${target} SOURCE_DIR)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${folder})
    set(${result} ${folder} PARENT_SCOPE)
endfunction()

function(tellbrook_give_layers_their_folders)
    get_property(layers GLOBAL PROPERTY TELLBROOK_LAYERS)
    foreach(target IN LISTS layers)
        set(view ${CMAKE_BINARY_DIR}/layer-includes/${target})
        file(REMOVE_RECURSE ${view})
        file(MAKE_DIRECTORY ${view})
        tellbrook_layers_used(${target} used)
        set(folders "")
        foreach(layer IN LISTS target used)
            tellbrook_folder_of(${layer} folder)
            list(APPEND folders ${folder})
        endforeach()
        list(REMOVE_DUPLICATES folders)
        foreach(folder IN LISTS folders)
            file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${view}/${folder} SYMBOLIC)
        endforeach()
        set_property(TARGET ${target} APPEND PROPERTY INCLUDE_DIRECTORIES ${view})
    endforeach()
endfunction()

cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL tellbrook_check_core_has_no_qt)
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL tellbrook_give_layers_their_folders)
