# A manual page that groff renders without a single warning (-ww), and that man shows:
# cmake -DPAGE=<page> -P CheckManPage.cmake
foreach(tool groff man)
  find_program(${tool}_program ${tool} REQUIRED)
endforeach()
execute_process(COMMAND ${groff_program} -k -ww -man -Tutf8 -z ${PAGE}
  RESULT_VARIABLE status ERROR_VARIABLE warnings)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "groff -ww warns about ${PAGE} (status ${status}):\n${warnings}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 MANWIDTH=80
    ${man_program} --warnings -E UTF-8 -l ${PAGE}
  RESULT_VARIABLE status OUTPUT_VARIABLE page ERROR_VARIABLE warnings)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "man -l ${PAGE} failed (status ${status}):\n${warnings}")
endif()
foreach(section NOMBRE SINOPSIS DESCRIPCIÓN "ESTADO DE SALIDA" ENTORNO ARCHIVOS)
  string(FIND "${page}" "\n${section}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "man -l ${PAGE} shows no section ${section}")
  endif()
endforeach()
