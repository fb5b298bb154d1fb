#pragma once
// The address pattern the registration form accepts (case-sensitive, the whole text):
//   local part: "quoted"@ (a closing quote not preceded by a backslash), or a digit or
//     lower-case letter, then word characters, - ! # $ % & ' * + / = ? ^ ` { } | ~ and single
//     dots, ending in a digit or lower-case letter;
//   domain: [d.d.d.d] with 1-3 digits per group, or labels "x...." (a digit or lower-case
//     letter, then word characters or -) and a last label of 2-24 digits, lower-case letters
//     and -, starting and ending in a digit or lower-case letter.
// Word characters are ASCII letters, digits, "_" and the letters of other scripts.
#include <string_view>

namespace quorvana {

bool isValidEmailAddress(std::string_view text);

}  // namespace quorvana
