# Script mode: compiles the text form of a transducer, checks that every state's transitions
# are sorted by input label, and gzip-compresses it.
#   cmake -DFSTCOMPILE=<fstcompile> -DFSTINFO=<fstinfo> -DINPUT=<text form> -DOUTPUT=<name.fst.gz>
#         [-DSYMBOLS=<table>] -P ...
string(REGEX REPLACE "\\.gz$" "" binary "${OUTPUT}")
set(symbol_options "")
if(SYMBOLS)
    set(symbol_options "--isymbols=${SYMBOLS}" "--osymbols=${SYMBOLS}")
endif()
execute_process(
    COMMAND "${FSTCOMPILE}" ${symbol_options} "${INPUT}" "${binary}"
    RESULT_VARIABLE result
    ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "fstcompile failed on ${INPUT}: ${errors}")
endif()
execute_process(COMMAND "${FSTINFO}" "${binary}" OUTPUT_VARIABLE info RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT info MATCHES "input label sorted[ \t]+y")
    message(FATAL_ERROR "${INPUT}: the transitions of every state must be listed by ascending input label")
endif()
file(REMOVE "${OUTPUT}")
file(ARCHIVE_CREATE OUTPUT "${OUTPUT}" PATHS "${binary}" FORMAT raw COMPRESSION GZip)
