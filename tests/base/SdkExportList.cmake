# Writes the list of functions declared TQAPI in the public header, one
# macro call per function: TQ_RESULT_EXPORT(name) for those returning a
# TqResult, TQ_OTHER_EXPORT(name) for any other. Run with -DHEADER=<TqBase.h>
# -DOUTPUT=<file to write>.
file(READ ${HEADER} text)
# Comments may mention TQAPI; only declarations count.
string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" "" text "${text}")
string(REGEX MATCHALL "TQAPI[ \t\r\n]+[A-Za-z_][A-Za-z0-9_ \t\r\n*]*\\(" declarations "${text}")
set(list "// Generated from ${HEADER}; do not edit.\n")
set(count 0)
foreach(declaration IN LISTS declarations)
  if(NOT declaration MATCHES "[ \t\r\n*](Tq[A-Za-z0-9_]*)[ \t\r\n]*\\($")
    continue()  # the definition of TQAPI itself
  endif()
  set(name ${CMAKE_MATCH_1})
  if(declaration MATCHES "^TQAPI[ \t\r\n]+TqResult[ \t\r\n]+${name}")
    string(APPEND list "TQ_RESULT_EXPORT(${name})\n")
  else()
    string(APPEND list "TQ_OTHER_EXPORT(${name})\n")
  endif()
  math(EXPR count "${count} + 1")
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "no TQAPI declarations found in ${HEADER}")
endif()
file(WRITE ${OUTPUT} "${list}")
