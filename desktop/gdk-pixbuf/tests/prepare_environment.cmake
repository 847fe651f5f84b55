# Registers the built loader for the tests only: a loaders cache that names it alone, and a
# MIME database with the FLIC file type in a test data folder.
#   cmake -DQUERY_LOADERS=... -DLOADER=... -DMIME_XML=... -DOUT=... [-DPRELOAD=...] -P prepare_environment.cmake
# PRELOAD names the sanitizer runtime that a sanitizer build's loader needs inside the
# (unsanitized) query tool.
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}/xdg/mime/packages")
set(query "${QUERY_LOADERS}")
if(PRELOAD)
  set(query ${CMAKE_COMMAND} -E env LD_PRELOAD=${PRELOAD} ASAN_OPTIONS=detect_leaks=0 "${QUERY_LOADERS}")
endif()
execute_process(COMMAND ${query} "${LOADER}" OUTPUT_FILE "${OUT}/loaders.cache" RESULT_VARIABLE status)
file(READ "${OUT}/loaders.cache" cache)
if(NOT status EQUAL 0 OR NOT cache MATCHES "\"flic\"")
  message(FATAL_ERROR "gdk-pixbuf-query-loaders did not take the loader (${status}):\n${cache}")
endif()
file(COPY_FILE "${MIME_XML}" "${OUT}/xdg/mime/packages/flic-reader.xml")
execute_process(COMMAND update-mime-database "${OUT}/xdg/mime" RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
if(NOT status EQUAL 0 OR NOT EXISTS "${OUT}/xdg/mime/mime.cache")
  message(FATAL_ERROR "update-mime-database failed (${status})")
endif()
