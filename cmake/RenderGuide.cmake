# cmake -DMARKDOWN=<markdown_py> -DSOURCE=<guide.md> -DCONFIG=<markdown.json>
#       -DOUTPUT=<index.html> -DTITLE=<title> -P RenderGuide.cmake
#
# The user's guide as one HTML page: Python-Markdown renders the body (tables, code blocks,
# the table of contents at [TOC]), written into a page of its own with a title and a small
# style sheet, so that any browser shows it well without anything fetched from the net.
execute_process(
    COMMAND ${MARKDOWN} -x tables -x fenced_code -x toc -c ${CONFIG} ${SOURCE}
    OUTPUT_VARIABLE body
    ERROR_VARIABLE error
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${MARKDOWN} could not render ${SOURCE}: ${error}")
endif()
file(WRITE ${OUTPUT} "<!DOCTYPE html>
<html lang=\"en\">
<head>
<meta charset=\"utf-8\">
<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">
<title>${TITLE}</title>
<style>
body { max-width: 48em; margin: 2em auto; padding: 0 1em; font-family: sans-serif;
       line-height: 1.5; color: #222; background: #fff; }
img { max-width: 100%; }
code, pre { font-family: monospace; background: #f4f4f4; }
pre { padding: 0.5em; overflow-x: auto; }
table { border-collapse: collapse; }
th, td { border: 1px solid #ccc; padding: 0.2em 0.5em; text-align: left; }
.toc { border: 1px solid #ddd; padding: 0 1em; }
</style>
</head>
<body>
${body}
</body>
</html>
")
