# defined_symbols(LIBRARY NM_OPTION OUT): the lines "ADDRESS TYPE NAME" of the symbols LIBRARY
# defines, as nm with NM_OPTION (-D: the dynamic table, -C: every symbol, demangled) prints
# them. The check fails when nm does.
function(defined_symbols library option out)
  execute_process(COMMAND nm ${option} --defined-only ${library} OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "nm failed on ${library}")
  endif()
  string(REGEX MATCHALL "[0-9a-f]+ [A-Za-z] [^\n]+" lines "${symbols}")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()
