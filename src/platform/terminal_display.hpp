#pragma once

// How names reach a terminal. Bytes from the user file and bytes the operator typed are data:
// on a terminal none of them may act as a control (move the cursor, clear the screen, retitle
// the window, make the terminal answer into the input), as ls shows names. The program's own
// texts and line ends are not touched, and files and pipes get every byte as it is.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/host.hpp"

namespace migral::platform {

// Appends a DOS text, such as a user's name from the OPUS file, as the terminal is to show it:
// each byte as exactly one visible character, so that a column of them stays in its place. In
// UTF-8 that is the character code page 437, the DOS screen's, gives the byte, controls
// included (1B as a left arrow); in a single-byte encoding the byte 00 shows as a blank, as on the
// DOS screen, and the other bytes that would act as "?".
void appendDosText(std::string& shown, std::string_view text, platform::TerminalEncoding encoding);

// Appends a DOS text as UTF-8, each byte as the character code page 437 gives it, controls
// included, and the zero byte as a blank, as the screen shows them: what a file gets that is to
// hold the DOS screen's characters. Every other byte can be told back from its character.
void appendCodePage437(std::string& utf8, std::string_view text);

// Appends a text the operator typed, in the terminal's own encoding, as typed, but with every
// byte of a control character, and in UTF-8 every byte that is no part of a character, as "?".
void appendTypedText(std::string& shown, std::string_view text,
                     platform::TerminalEncoding encoding);

// The length of the UTF-8 character the text begins with; 0 when its first bytes are none, or
// are only the start of one.
std::size_t utf8CharacterLength(std::string_view text);

// The typed text as the terminal is to show it.
std::string typedTextShown(std::string_view text, platform::TerminalEncoding encoding);

// The text between single quotes, one word for a POSIX shell whatever it holds: inside them every
// character stands for itself but the quote, which ends them, so a quote goes between two quoted
// parts, escaped.
std::string singleQuoted(std::string_view text);

// A name as the lines for a person show it, so that it pastes back into a shell as one word
// that names the same file: on POSIX as it is spelt on the disk (each part in the letter case
// that the lookup of a name finds, "/" between the parts), in single quotes when it holds a
// blank, a control character or one of the shell characters (name_spelling.hpp); on Windows as it
// came, in double quotes when it holds a blank or a character that the Command Prompt gives a
// meaning to. The lines that the dialogue fixes and the notes on standard error show a name as it
// came instead.
std::string pastableName(std::string_view name);

}  // namespace migral::platform
