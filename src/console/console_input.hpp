#pragma once

// The console's input side: prompts, and reply lines read from standard input. Input ends, or
// cannot be read, only by ending the program with a failure report; a reply is always a line.
// Replies given on the command line come first, as if they had come on a pipe; a reply typed at
// a terminal is edited through the line editor where it can work there.

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/console_output.hpp"
#include "console/line_editor.hpp"
#include "io/text_field.hpp"

namespace migral::console {

// Standard input as the program's one console input channel.
class ConsoleInput {
 public:
  static constexpr std::size_t lineBufferSize = 132;
  // As long as the longest path a system of today takes; a longer reply ends the program.
  static constexpr std::size_t longestReply = 4096;

  // A channel over the current host with an empty line buffer; prompts and replies share the
  // line state of the given output channel. The given replies are read before standard input.
  explicit ConsoleInput(ConsoleOutput& output, std::span<const std::string_view> givenReplies = {});

  // Puts the prompt and leaves its line open for the reply.
  void showPrompt(std::string_view text);
  // The field's width is the least width: a shorter reply is padded with blanks to it, a
  // longer one widens the field and is held whole. A reply of more than longestReply
  // characters ends the program with F6407, as a line too long for a device does.
  void readReply(io::TextField& field);

  // Moves standard input back to just past the line end of the last reply used (its start when
  // none was), as a utility leaves an input file that it reads ahead of its needs: whoever reads
  // it next, a second run or the rest of a script, gets the lines the program did not use.
  // Nothing where standard input cannot seek, such as a pipe or a terminal.
  void returnUnusedInput();

 private:
  bool nextReplyIsGiven() const { return nextGivenReply_ < givenReplies_.size(); }
  bool editsTypedReplies();
  void readGivenReply();
  void readLine();
  [[noreturn]] void failTooLong();
  char takeChar();
  void refill();
  std::size_t readChunk();
  void endReply();

  ConsoleOutput& output_;
  bool inputIsDevice_;
  std::vector<std::string> givenReplies_;
  std::size_t nextGivenReply_ = 0;
  // Decided at the first prompt whose reply is typed: only then is the terminal touched.
  bool editorTried_ = false;
  std::unique_ptr<LineEditor> editor_;
  // The prompt the editor shows, and shows again whenever it draws the line anew.
  std::string editorPrompt_;
  // A read of up to lineBufferSize bytes, or the line the editor gave, however long.
  std::string lineBuffer_;
  std::size_t validBytes_ = 0;
  std::size_t readPos_ = 0;
  // How many bytes of lineBuffer came from standard input; an LF appended behind a last line
  // without one did not.
  std::size_t bytesFromInput_ = 0;
  // The bytes read from standard input past the line end of the last reply used.
  std::size_t readAhead_ = 0;
  std::string reply_;
};

// Sets up the program's input channel afresh over the program's output channel.
void setUpConsoleInput(std::span<const std::string_view> givenReplies = {});

// A prompt and a reply on the program's channels.
void showPrompt(std::string_view text);
void readReply(io::TextField& field);

// The program's input channel, at the end of the program: see ConsoleInput::returnUnusedInput.
void returnUnusedInput();

}  // namespace migral::console
