# The operator's guide as the installed page guia-del-operador.html (with its pictures in
# imagenes/), built into <build>/guia/ by the target operator-guide.
find_program(CMARK_GFM cmark-gfm REQUIRED)
set(TORVANE_GUIDE_SOURCE ${PROJECT_SOURCE_DIR}/docs/guia-del-operador.md)
set(TORVANE_GUIDE_DIR ${CMAKE_BINARY_DIR}/guia)
set(TORVANE_GUIDE_HTML ${TORVANE_GUIDE_DIR}/guia-del-operador.html)
file(GLOB torvane_guide_pictures CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/imagenes/*.png)
add_custom_command(OUTPUT ${TORVANE_GUIDE_HTML}
  COMMAND ${CMAKE_COMMAND} -DCMARK=${CMARK_GFM} -DINPUT=${TORVANE_GUIDE_SOURCE}
    -DOUTPUT=${TORVANE_GUIDE_HTML} -P ${PROJECT_SOURCE_DIR}/cmake/RenderGuide.cmake
  DEPENDS ${TORVANE_GUIDE_SOURCE} ${torvane_guide_pictures}
    ${PROJECT_SOURCE_DIR}/cmake/RenderGuide.cmake
  VERBATIM)
add_custom_target(operator-guide ALL DEPENDS ${TORVANE_GUIDE_HTML})
