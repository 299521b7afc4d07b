// Compiles the sample's text files into the three network files that the library loads.

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "tools/sample_lexicon/networks.h"

namespace sample_lexicon {
namespace {

// A failed opening, write or close leaves the stream in a failed state, so one test at the end
// covers all three. Closing comes first because buffered bytes may fail only then.
void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary);
  file << bytes;
  file.close();
  if (!file) Fail("cannot write", path.u16string());
}

// The grammar is read before anything is created, so a mistake in the text files leaves the output
// folder alone. Each network is complete before its file is opened, but a later failure does not
// remove the files already written.
void MakeLexicon(const std::filesystem::path& data, const std::filesystem::path& output) {
  using netwriter::File;
  using netwriter::Form;
  const Grammar grammar = ReadGrammar(data);
  std::filesystem::create_directories(output);
  WriteFile(output / "Tzelko2.lex", File(MainNetwork(grammar), Form::compacted));
  WriteFile(output / "Tzelko2a.lex", File(ErrorNetwork(grammar), Form::compacted));
  WriteFile(output / "Tzelko2b.lex", File(GuessingNetwork(grammar), Form::standard));
}

}  // namespace
}  // namespace sample_lexicon

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make-sample-lexicon DATA_FOLDER OUTPUT_FOLDER\n";
    return EXIT_FAILURE;
  }
  try {
    sample_lexicon::MakeLexicon(argv[1], argv[2]);
    return EXIT_SUCCESS;
  } catch (const std::exception& error) {
    std::cerr << "make-sample-lexicon: " << error.what() << '\n';
    return EXIT_FAILURE;
  }
}
