# Renders the operator's guide (GitHub-flavoured CommonMark) into one HTML page that any
# browser opens, with its pictures beside it:
#   cmake -DCMARK=<cmark-gfm> -DINPUT=<guide.md> -DOUTPUT=<guide.html> -P RenderGuide.cmake
# GitHub's tables are the guide's; raw HTML is not rendered (cmark's default).
execute_process(COMMAND ${CMARK} --to html --extension table ${INPUT}
  OUTPUT_VARIABLE body RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmark-gfm could not render ${INPUT}")
endif()
file(STRINGS ${INPUT} heading LIMIT_COUNT 1 REGEX "^# " ENCODING UTF-8)
string(REGEX REPLACE "^# " "" title "${heading}")
file(WRITE ${OUTPUT} "<!DOCTYPE html>
<html lang=\"es\">
<head>
<meta charset=\"utf-8\">
<title>${title}</title>
<style>
body { font-family: sans-serif; max-width: 52em; margin: 1em auto; padding: 0 1em; line-height: 1.4 }
table { border-collapse: collapse } th, td { border: 1px solid #999; padding: .2em .5em; vertical-align: top }
pre { background: #f2f2f2; padding: .5em; overflow-x: auto } img { max-width: 100% }
</style>
</head>
<body>
${body}</body>
</html>
")
get_filename_component(input_dir ${INPUT} DIRECTORY)
get_filename_component(output_dir ${OUTPUT} DIRECTORY)
file(GLOB pictures ${input_dir}/imagenes/*.png)
file(COPY ${pictures} DESTINATION ${output_dir}/imagenes)
