# One manual page: its pieces joined, through scdoc.
#   cmake -DSCDOC=... -DOUT=... "-DPIECES=a.scd;b.scd" -P make_page.cmake
set(text "")
foreach(piece IN LISTS PIECES)
  file(READ "${piece}" part)
  string(APPEND text "${part}")
endforeach()
file(WRITE "${OUT}.scd" "${text}")
execute_process(COMMAND "${SCDOC}" INPUT_FILE "${OUT}.scd" OUTPUT_FILE "${OUT}.new" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "scdoc failed on ${OUT}.scd")
endif()
file(RENAME "${OUT}.new" "${OUT}")
