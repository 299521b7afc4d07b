/*
 * Asks on the terminal which type a new word is to have. The menu is shown once, and the question
 * is repeated until the answer is empty, 0 or the number of a choice. No value means that the
 * terminal could not be opened or written to, which differs from the user cancelling.
 */
#include "platform/encoding.h"
#include "platform/terminal.h"
#include "speller/add_word_dialog.h"

namespace speller {
namespace {

// The word comes from a document, and must not get to send the terminal commands.
std::string Printable(Text text) {
  std::string printable;
  while (!text.empty()) {
    const platform::Decoded next = platform::decode(text);
    const bool is_control =
        next.code_point < u' ' || (next.code_point >= u'\x7F' && next.code_point < u'\xA0');
    printable += is_control ? "?" : platform::encode_utf8(next.code_point);
    // Goes on by at least one unit, so that the loop ends even if decoding reports a length of 0.
    text.remove_prefix(std::max<std::size_t>(next.length, 1));
  }
  return printable;
}

std::string Menu(Text word, std::span<const TypeChoice> choices) {
  std::string menu = "Hiztegiari gehitu\nLema : " + Printable(word) + "\nHitz mota\n";
  for (std::size_t i = 0; i < choices.size(); ++i) {
    menu += "  " + std::to_string(i + 1) + ". " + Printable(choices[i].name) + '\n';
  }
  return menu + "  0. Utzi\n";
}

}  // namespace

std::optional<std::size_t> AskForType(Text word, std::span<const TypeChoice> choices) {
  const std::unique_ptr terminal = platform::Terminal::open();
  if (!terminal || !terminal->write(Menu(word, choices))) return std::nullopt;
  while (terminal->write("Hiztegiratu [1]: ")) {
    // The end of the input counts as cancelling; otherwise the loop would ask forever.
    std::string answer = terminal->read_line().value_or("0");
    std::erase_if(answer, [](char c) { return c == ' ' || c == '\t'; });
    if (answer.empty()) return 0;
    if (answer == "0") return kCancelledIndex;
    for (std::size_t i = 0; i < choices.size(); ++i) {
      // Compared as text, so "01" matches no choice and the question comes again.
      if (answer == std::to_string(i + 1)) return i;
    }
  }
  return std::nullopt;
}

}  // namespace speller
