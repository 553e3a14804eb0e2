# cmake -DIN=file -DOUT=file.gz -P gzip.cmake: compresses as Debian keeps
# documentation, at the highest level and without a name or time stamp
# inside, so that the same input always packs the same.
execute_process(COMMAND gzip -9n -c "${IN}" OUTPUT_FILE "${OUT}" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "gzip ${IN} failed")
endif()
