// File names as messages show them. A name of ordinary characters is shown
// as it is; one holding spaces or shell characters in single quotes; and one
// holding control bytes or bytes that are not UTF-8 in the shell's $'...'
// form, so that a newline cannot split a message and an escape sequence
// cannot reach the terminal: a<newline>b is shown as 'a'$'\n''b'.
#pragma once

#include <string>

namespace base {

std::string quote(const std::string& name);

}  // namespace base
