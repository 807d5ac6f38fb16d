# Fails unless every symbol libTqBase.so exports is a function named Tq*.
# Run with -DLIBRARY=<path>. Local symbols (lower-case types other than the
# global u, v and w) stay in the dynamic table of the C++ runtime's unique
# objects after the version script demotes them; they are not exported.
execute_process(COMMAND nm -D --defined-only ${LIBRARY} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${symbols}")
set(count 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-f]+ [a-tx-z] ")
    continue()
  endif()
  if(NOT line MATCHES "^[0-9a-f]+ T Tq[A-Za-z0-9_]*$")
    message(SEND_ERROR "exported but not a Tq function: ${line}")
  endif()
  math(EXPR count "${count} + 1")
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "no exports found in ${LIBRARY}")
endif()
message(STATUS "${count} Tq functions exported")
