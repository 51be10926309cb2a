# Run by CTest after the discovered DOS tests: labels by emulator.
foreach(test IN LISTS dos_tests_on_dosbox)
  set_tests_properties("${test}" PROPERTIES LABELS "dos;dosbox")
endforeach()
foreach(test IN LISTS dos_tests_on_dosbox_x)
  set_tests_properties("${test}" PROPERTIES LABELS "dos;dosbox-x")
endforeach()
