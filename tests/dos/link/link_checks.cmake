# Links small programs with the .COM linker script: a static constructor and a segment overflow must fail the link.
# cmake -DCXX=... -DLD=... -DSCRIPT=... -DSOURCE_DIR=... -DWORK=... -DFLAGS=<list> -P link_checks.cmake

set(cases
  "constructor.cpp|static constructors are never run"
  "too_large.cpp|do not fit the 64 KiB segment"
  "fits.cpp|")
file(MAKE_DIRECTORY ${WORK})
separate_arguments(flags UNIX_COMMAND "${FLAGS}")
file(GLOB platform_sources ${PLATFORM_DIR}/*.cpp ${PLATFORM_DIR}/*.S)

set(platform_objects)
foreach(source IN LISTS platform_sources)
  get_filename_component(name ${source} NAME)
  execute_process(COMMAND ${CXX} ${flags} -c ${source} -o ${WORK}/${name}.o RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot compile ${source}")
  endif()
  list(APPEND platform_objects ${WORK}/${name}.o)
endforeach()

foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 source)
  list(LENGTH parts count)
  set(expected "")
  if(count GREATER 1)
    list(GET parts 1 expected)
  endif()
  execute_process(COMMAND ${CXX} ${flags} -c ${SOURCE_DIR}/${source} -o ${WORK}/${source}.o
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot compile ${source}")
  endif()
  execute_process(COMMAND ${LD} -m elf_i386 -T ${SCRIPT} --gc-sections --orphan-handling=error
      --no-warn-rwx-segments -o ${WORK}/${source}.elf ${WORK}/${source}.o ${platform_objects}
    RESULT_VARIABLE failed ERROR_VARIABLE errors OUTPUT_VARIABLE output)
  if(expected STREQUAL "")
    if(failed)
      message(FATAL_ERROR "${source}: the link failed: ${errors}")
    endif()
  elseif(NOT failed)
    message(FATAL_ERROR "${source}: linked, but must fail with \"${expected}\"")
  elseif(NOT errors MATCHES "${expected}")
    message(FATAL_ERROR "${source}: failed without \"${expected}\": ${errors}")
  endif()
  message(STATUS "${source}: as expected")
endforeach()
