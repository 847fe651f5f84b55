# Every function the module defines, local ones included, is in its namespace, but for the two
# entry points, the host interfaces' own inline members and the toolchain's start-up code:
# nothing of the module's can clash with a host's code loaded beside it.
execute_process(COMMAND nm -C --defined-only ${MODULE} OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm failed on ${MODULE}")
endif()
string(REGEX MATCHALL "[0-9a-f]+ [TtWi] [^\n]+" functions "${symbols}")
set(outside "")
foreach(line IN LISTS functions)
  string(REGEX REPLACE "^[0-9a-f]+ [TtWi] " "" name "${line}")
  if(name MATCHES "^flicmodule::" OR name MATCHES "^(moduleIdentify|newNeloFileAnalyzer)$"
     OR name MATCHES "^Nelo(FileReader|FileAnalyzer|Stream)::"
     OR name MATCHES "^(_init|_fini|frame_dummy|register_tm_clones|deregister_tm_clones|__do_global_dtors_aux)$")
    continue()
  endif()
  list(APPEND outside "${name}")
endforeach()
if(outside)
  message(FATAL_ERROR "functions outside the namespace: ${outside}")
endif()
