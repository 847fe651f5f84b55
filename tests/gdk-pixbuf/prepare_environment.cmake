# Registers the built loader for the tests only: a loaders cache that names it alone, and a
# MIME database with the FLIC file type in a test data folder.
#   cmake -DQUERY_LOADERS=... -DLOADER=... -DMIME_XML=... -DOUT=... -P prepare_environment.cmake
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}/xdg/mime/packages")
execute_process(COMMAND "${QUERY_LOADERS}" "${LOADER}" OUTPUT_FILE "${OUT}/loaders.cache" RESULT_VARIABLE status)
file(READ "${OUT}/loaders.cache" cache)
if(NOT status EQUAL 0 OR NOT cache MATCHES "\"flic\"")
  message(FATAL_ERROR "gdk-pixbuf-query-loaders did not take the loader (${status}):\n${cache}")
endif()
file(COPY_FILE "${MIME_XML}" "${OUT}/xdg/mime/packages/flic-reader.xml")
execute_process(COMMAND update-mime-database "${OUT}/xdg/mime" RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
if(NOT status EQUAL 0 OR NOT EXISTS "${OUT}/xdg/mime/mime.cache")
  message(FATAL_ERROR "update-mime-database failed (${status})")
endif()
