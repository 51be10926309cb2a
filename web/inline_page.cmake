cmake_minimum_required(VERSION 3.25)
# Makes the one-file page: studio.html with its styles, its scripts and the
# worker (the engine's module ahead of it) written into it.
function(read_script name out)
  file(READ ${name} text)
  # Nothing inside a <script> may end it early.
  string(REPLACE "</script" "<\\/script" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

file(READ ${PAGE_DIR}/studio.html page)
file(READ ${PAGE_DIR}/studio.css style)
read_script(${PAGE_DIR}/studio.js script)
read_script(${PAGE_DIR}/worker.js worker)
read_script(${ENGINE} engine)

string(REPLACE "/*@STYLE@*/" "${style}" page "${page}")
string(REPLACE "/*@SCRIPT@*/" "${script}" page "${page}")
string(REPLACE "/*@WORKER@*/" "${engine}\n${worker}" page "${page}")
string(REPLACE "@VERSION@" "${VERSION}" page "${page}")
file(WRITE ${OUTPUT}.tmp "${page}")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
