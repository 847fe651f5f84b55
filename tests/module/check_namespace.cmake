# Every function the module defines, local ones included, is in its namespace, but for the two
# entry points, the host interfaces' own inline members and the toolchain's start-up code:
# nothing of the module's can clash with a host's code loaded beside it.
include(${CMAKE_CURRENT_LIST_DIR}/../defined_symbols.cmake)
defined_symbols(${MODULE} -C symbols)
set(outside "")
foreach(line IN LISTS symbols)
  if(NOT line MATCHES "^[0-9a-f]+ [TtWi] (.+)$")
    continue()
  endif()
  set(name "${CMAKE_MATCH_1}")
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
