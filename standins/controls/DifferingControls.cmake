# Writes the declarations of controls made to differ from what the program
# calls, for check-controls under Windows: Controls.idl with one change per
# class, the same changes as the Linux fixture (tests/e2e/DifferingControls.cpp).
#   cmake -DIN=Controls.idl -DOUT=DifferingControls.idl -P DifferingControls.cmake
# Every change must find its text: a Controls.idl that moved on would
# otherwise give a "differing" library that matches, and the test that expects
# the differences would fail for the wrong reason.
file(READ "${IN}" idl)

# Replaces `from` by `to` inside the block that starts with `opening` and
# ends at the next "};", exactly once.
function(change_in opening from to)
    string(FIND "${idl}" "${opening}" start)
    if(start LESS 0)
        message(FATAL_ERROR "DifferingControls: no '${opening}' in ${IN}")
    endif()
    string(SUBSTRING "${idl}" 0 ${start} before)
    string(SUBSTRING "${idl}" ${start} -1 rest)
    string(FIND "${rest}" "};" end)
    math(EXPR end "${end} + 2")
    string(SUBSTRING "${rest}" 0 ${end} block)
    string(SUBSTRING "${rest}" ${end} -1 after)
    string(FIND "${block}" "${from}" at)
    if(at LESS 0)
        message(FATAL_ERROR "DifferingControls: no '${from}' in ${opening} of ${IN}")
    endif()
    string(REPLACE "${from}" "${to}" changed "${block}")
    set(idl "${before}${changed}${after}" PARENT_SCOPE)
endfunction()

# A library of its own: registered or loaded beside the stand-ins' own, it
# must not be taken for it.
change_in("uuid(07FDFB5A-F804-4429-AB84-55A575F920B9)" "07FDFB5A-F804-4429-AB84-55A575F920B9"
          "A3F0C6D2-5E41-4B8A-9C7D-2F6B1E0A4D93")
change_in("library YoklamaStandinControls" "library YoklamaStandinControls" "library YoklamaDifferingControls")

# SBXPC: the address as a variant reference where the program sends a text one.
change_in("interface _DSBXPC : IDispatch" "[in, out] BSTR* lpszIPAddress" "[in, out] VARIANT* lpszIPAddress")
# SB100DSPC: a method the program calls is not there.
change_in("interface _DSB100DSPC : IDispatch"
          "[id(44)] HRESULT SelectDevice([in] long dwMachineNumber, [out, retval] VARIANT_BOOL* result);" "")
# FP_CLOCK: a method under another dispatch id, and a result the program reads
# as a boolean that is none.
change_in("interface _DFP_CLOCK : IDispatch" "[id(55)] HRESULT ClearAdministrators"
          "[id(56)] HRESULT ClearAdministrators")
change_in("interface _DFP_CLOCK : IDispatch"
          "[id(33)] HRESULT ClearRecordStore([in] long dwMachineNumber, [out, retval] VARIANT_BOOL* result);"
          "[id(33)] HRESULT ClearRecordStore([in] long dwMachineNumber);")
# FK524PXN: the library does not describe the class at all, so the control
# gives no type information.
change_in("[uuid(5AB97943-73D7-4385-BF44-5E4FFCFEBE8C), control]" "5AB97943-73D7-4385-BF44-5E4FFCFEBE8C"
          "6E2B0D4F-91C3-4A57-B8E6-3D0F7C2A9B15")

file(WRITE "${OUT}.new" "${idl}")
file(RENAME "${OUT}.new" "${OUT}")
