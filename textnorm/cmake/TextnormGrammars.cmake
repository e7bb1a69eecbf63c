# The embedding step: turns grammar files into constant data of a target, as a generated
# source that defines textnorm::fst::embeddedGrammars() (textnorm/src/fst/EmbeddedGrammars.h).
#
#   textnorm_embed_grammars(<target> [SYMBOLS <symbol table>] GRAMMARS <stored name> <file> ...)
#
# A file ending in .gz is taken as it is: a gzip member holding an OpenFst binary vector FST.
# Any other file is the text form of a transducer (fstcompile's format); it is compiled with
# fstcompile, its labels read through the SYMBOLS table when one is given (the table is not
# kept in the result), checked to be sorted by input label as composition requires (fstinfo),
# and gzip-compressed. Several stored names may share one file; its
# bytes are embedded once.
set(TEXTNORM_GRAMMAR_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}")
find_program(FSTINFO_PROGRAM fstinfo REQUIRED)

function(textnorm_embed_grammars target)
    cmake_parse_arguments(ARG "" "SYMBOLS" "GRAMMARS" ${ARGN})
    list(LENGTH ARG_GRAMMARS count)
    math(EXPR odd "${count} % 2")
    if(count EQUAL 0 OR odd)
        message(FATAL_ERROR "textnorm_embed_grammars: GRAMMARS takes pairs of stored name and file")
    endif()
    if(ARG_SYMBOLS)
        cmake_path(ABSOLUTE_PATH ARG_SYMBOLS BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}")
    endif()

    set(directory "${CMAKE_CURRENT_BINARY_DIR}/${target}-grammars")
    set(manifest "")
    set(members "")
    set(compiled_sources "")
    math(EXPR last "${count} - 2")
    foreach(index RANGE 0 ${last} 2)
        math(EXPR file_index "${index} + 1")
        list(GET ARG_GRAMMARS ${index} name)
        list(GET ARG_GRAMMARS ${file_index} file)
        cmake_path(ABSOLUTE_PATH file BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE)
        if(file MATCHES "\\.gz$")
            set(member "${file}")
        else()
            cmake_path(GET file STEM stem)
            set(member "${directory}/${stem}.fst.gz")
            if(NOT file IN_LIST compiled_sources)
                if(member IN_LIST members)
                    message(FATAL_ERROR "textnorm_embed_grammars: two grammar files are named ${stem}")
                endif()
                list(APPEND compiled_sources "${file}")
                add_custom_command(OUTPUT "${member}"
                    COMMAND "${CMAKE_COMMAND}" "-DFSTCOMPILE=${FSTCOMPILE_PROGRAM}" "-DFSTINFO=${FSTINFO_PROGRAM}"
                            "-DSYMBOLS=${ARG_SYMBOLS}"
                            "-DINPUT=${file}" "-DOUTPUT=${member}"
                            -P "${TEXTNORM_GRAMMAR_SCRIPTS}/CompileGrammar.cmake"
                    DEPENDS "${file}" ${ARG_SYMBOLS} "${TEXTNORM_GRAMMAR_SCRIPTS}/CompileGrammar.cmake"
                    COMMENT "Compiling grammar ${stem}"
                    VERBATIM)
            endif()
        endif()
        list(APPEND members "${member}")
        string(APPEND manifest "${name}\t${member}\n")
    endforeach()
    list(REMOVE_DUPLICATES members)

    # Written only when it changes, so that an unchanged table is not regenerated.
    file(CONFIGURE OUTPUT "${directory}/manifest.txt" CONTENT "${manifest}" @ONLY)
    set(table "${directory}/EmbeddedGrammarTable.cpp")
    add_custom_command(OUTPUT "${table}"
        COMMAND "${CMAKE_COMMAND}" "-DMANIFEST=${directory}/manifest.txt" "-DOUTPUT=${table}"
                -P "${TEXTNORM_GRAMMAR_SCRIPTS}/EmbedGrammarTable.cmake"
        DEPENDS "${directory}/manifest.txt" ${members} "${TEXTNORM_GRAMMAR_SCRIPTS}/EmbedGrammarTable.cmake"
        COMMENT "Embedding grammars of ${target}"
        VERBATIM)
    target_sources(${target} PRIVATE "${table}")
endfunction()
