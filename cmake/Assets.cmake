# The default data set: each assets/dataNN folder becomes bin/dataNN.qmb, packed by our own tool.
# What the build generates goes into a staged copy of the folder (build/assets/dataNN): each
# generator appends its commands to QF_STAGE_COMMANDS_NN and its inputs to QF_STAGE_FILES_NN.
foreach(n 00 01 02 03)
    set(QF_STAGE_DIR_${n} ${CMAKE_BINARY_DIR}/assets/data${n})
    set(QF_STAGE_COMMANDS_${n})
    set(QF_STAGE_FILES_${n})
endforeach()

# Files read from outside the source tree come from Debian packages that scripts/setup.sh installs,
# listed with them in scripts/system-files.txt. A missing one stops the configure step: a data set
# built without a font or a picture would only fail later, on the screen that needs it.
set(QF_SYSTEM_FILES_TABLE ${CMAKE_SOURCE_DIR}/scripts/system-files.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QF_SYSTEM_FILES_TABLE})
file(STRINGS ${QF_SYSTEM_FILES_TABLE} qf_system_file_lines REGEX "^/")
function(qf_require_system_file path user)
    foreach(line ${qf_system_file_lines})
        string(REGEX MATCH "^([^ \t]+)[ \t]+([^ \t]+)" row "${line}")
        if(CMAKE_MATCH_1 STREQUAL path)
            if(NOT EXISTS ${path})
                message(FATAL_ERROR "${path} not found (needed by ${user}): install the Debian package "
                                    "${CMAKE_MATCH_2} (bash scripts/setup.sh installs it)")
            endif()
            return()
        endif()
    endforeach()
    message(FATAL_ERROR "${user} reads ${path}, which scripts/system-files.txt does not list: add it "
                        "there with the Debian package that provides it")
endfunction()

# The sixteen bitmap fonts go into data00 (font/<Name>.xelf and .dds): the small ones (indices 3-5)
# are copied pixel for pixel from the X11 misc-fixed faces, drawn for their size; the others are
# rendered from the machine's DejaVu fonts. `qfdata fonts` lists which face and size each index uses.
set(QF_FONT_SOURCE /usr/share/fonts/truetype/dejavu)
set(QF_FONT_FACES Sans=DejaVuSans.ttf SansBold=DejaVuSans-Bold.ttf Mono=DejaVuSansMono.ttf Serif=DejaVuSerif.ttf)
# Pixel heights per face: the screens' fixed positions and line pitches need 14 px menus and 20/32 px
# score and title digits.
set(QF_FONT_SIZES_Sans 10 12 16)
set(QF_FONT_SIZES_SansBold 12 14 16 20 32)
set(QF_FONT_SIZES_Mono 8 10 12 16)
set(QF_FONT_SIZES_Serif 12)
# Bitmap faces (name=file=pixel height) for 6-8 px text lines; each keeps every letter and digit
# inside the columns the engine shows (5x8 would lose the right stem of m and w).
set(QF_BITMAP_FONT_SOURCE /usr/share/fonts/X11/misc)
set(QF_BITMAP_FONTS Fixed4x6=4x6.pcf.gz=6 Fixed5x7=5x7.pcf.gz=7)
set(QF_FONT_COMMANDS)
set(QF_FONT_FILES)
set(QF_FONT_STAGE ${QF_STAGE_DIR_00})
foreach(face ${QF_FONT_FACES})
    string(REPLACE "=" ";" pair ${face})
    list(GET pair 0 name)
    list(GET pair 1 file)
    qf_require_system_file(${QF_FONT_SOURCE}/${file} "the ${name} fonts")
    list(APPEND QF_FONT_FILES ${QF_FONT_SOURCE}/${file})
    foreach(size ${QF_FONT_SIZES_${name}})
        list(APPEND QF_FONT_COMMANDS COMMAND qfdata font ${QF_FONT_SOURCE}/${file} ${size} ${QF_FONT_STAGE}/font
             ${name}${size})
    endforeach()
endforeach()
foreach(face ${QF_BITMAP_FONTS})
    string(REPLACE "=" ";" triple ${face})
    list(GET triple 0 name)
    list(GET triple 1 file)
    list(GET triple 2 size)
    qf_require_system_file(${QF_BITMAP_FONT_SOURCE}/${file} "the ${name} font")
    list(APPEND QF_FONT_FILES ${QF_BITMAP_FONT_SOURCE}/${file})
    list(APPEND QF_FONT_COMMANDS COMMAND qfdata font ${QF_BITMAP_FONT_SOURCE}/${file} ${size}
         ${QF_FONT_STAGE}/font ${name})
endforeach()

# Pictures are drawn from the recipes in assets/pictures into the same staged copy: the
# placeholder into visual/system, everything else into visual/picture.
set(QF_PICTURE_COMMANDS)
set(QF_PICTURE_FILES)
file(GLOB QF_PICTURE_RECIPES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/pictures/*.recipe)
foreach(recipe ${QF_PICTURE_RECIPES})
    get_filename_component(recipe_name ${recipe} NAME_WE)
    file(STRINGS ${recipe} recipe_fonts REGEX "^font ")
    foreach(line ${recipe_fonts})
        string(REGEX REPLACE "^font +[^ ]+ +" "" font_file "${line}")
        if(IS_ABSOLUTE ${font_file})
            qf_require_system_file(${font_file} "the picture ${recipe_name}")
        else()
            set(font_file ${CMAKE_SOURCE_DIR}/assets/pictures/${font_file})
            if(NOT EXISTS ${font_file})
                message(FATAL_ERROR "${font_file}, named by the picture ${recipe_name}, not found")
            endif()
        endif()
        list(APPEND QF_PICTURE_FILES ${font_file})
    endforeach()
    if(recipe_name STREQUAL "NullImage")
        set(picture_dir ${QF_FONT_STAGE}/visual/system)
    else()
        set(picture_dir ${QF_FONT_STAGE}/visual/picture)
    endif()
    list(APPEND QF_PICTURE_FILES ${recipe})
    list(APPEND QF_PICTURE_COMMANDS COMMAND qfdata picture ${recipe} ${picture_dir})
endforeach()

# The morphing sphere's shapes are computed by the tool.
list(APPEND QF_STAGE_COMMANDS_00 ${QF_FONT_COMMANDS} ${QF_PICTURE_COMMANDS} COMMAND qfdata sphere ${QF_FONT_STAGE}/visual/sphere)
list(APPEND QF_STAGE_FILES_00 ${QF_FONT_FILES} ${QF_PICTURE_FILES})

include(${CMAKE_CURRENT_LIST_DIR}/AssetsSound.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/AssetsModels.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/AssetsDemos.cmake)

set(QF_ARCHIVES)
foreach(n 00 01 02 03)
    set(src ${CMAKE_SOURCE_DIR}/assets/data${n})
    set(out ${CMAKE_BINARY_DIR}/bin/data${n}.qmb)
    file(GLOB_RECURSE members CONFIGURE_DEPENDS ${src}/*)
    if(QF_STAGE_COMMANDS_${n})
        add_custom_command(
            OUTPUT ${out}
            COMMAND ${CMAKE_COMMAND} -E remove_directory ${QF_STAGE_DIR_${n}}
            COMMAND ${CMAKE_COMMAND} -E copy_directory ${src} ${QF_STAGE_DIR_${n}}
            ${QF_STAGE_COMMANDS_${n}}
            COMMAND qfdata pack ${QF_STAGE_DIR_${n}} ${out}
            DEPENDS qfdata ${members} ${QF_STAGE_FILES_${n}}
            COMMENT "Generating and packing data${n}.qmb"
            VERBATIM)
    else()
        add_custom_command(
            OUTPUT ${out}
            COMMAND qfdata pack ${src} ${out}
            DEPENDS qfdata ${members}
            COMMENT "Packing data${n}.qmb"
            VERBATIM)
    endif()
    list(APPEND QF_ARCHIVES ${out})
endforeach()
add_custom_target(qf_assets ALL DEPENDS ${QF_ARCHIVES})
