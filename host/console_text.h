// What a terminal of today is shown of the program's console texts.
//
// The program writes its error reports and its key prompt in Shift-JIS (code page 932), as the
// DOS console showed them. A terminal that decodes UTF-8 would show those bytes as mojibake, so
// text for such a terminal is converted to UTF-8. Text for a file, a pipe, or a terminal whose
// locale has another character set (the C locale included) keeps the program's bytes exactly.
#ifndef MERIDOT_HOST_CONSOLE_TEXT_H_
#define MERIDOT_HOST_CONSOLE_TEXT_H_

#include <optional>
#include <string>
#include <string_view>

namespace meridot {

// Whether console text is converted: only when the standard output is a terminal and the
// locale's character set is UTF-8 ("UTF-8" or "utf8", in any case).
bool consoleTakesUtf8(bool outputIsTerminal, std::string_view codeset);

// The character set of the locale the environment asks for (LC_ALL, LC_CTYPE, LANG), as
// setlocale(LC_CTYPE, "") then nl_langinfo(CODESET) give it; the process's character-type
// locale is put back as it was afterwards. "ANSI_X3.4-1968" for the C locale, and for a locale
// that is not installed.
std::string environmentCodeset();

// Shift-JIS (code page 932) bytes as UTF-8, through iconv. nullopt when they cannot all be
// converted: no such converter on the system, or bytes that are no Shift-JIS.
std::optional<std::string> shiftJisToUtf8(std::string_view bytes);

// The bytes to write for the program's console bytes: converted when consoleTakesUtf8 holds
// and the conversion succeeds, else the program's bytes as they are.
std::string consoleText(std::string_view bytes, bool outputIsTerminal, std::string_view codeset);

}  // namespace meridot

#endif  // MERIDOT_HOST_CONSOLE_TEXT_H_
