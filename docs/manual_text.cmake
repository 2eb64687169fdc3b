# Renders the manual page as plain ASCII text, one page without page breaks, CR LF line ends.
#   cmake -DGROFF=groff -DPAGE=migral.1 -DTEXT=migral.txt -P manual_text.cmake
execute_process(COMMAND "${GROFF}" -man -Tascii -P-cbou -rcR=1 "${PAGE}"
                OUTPUT_VARIABLE text RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "groff could not render ${PAGE}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${TEXT}" "${text}")
