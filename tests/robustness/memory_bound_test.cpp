#include <gmock/gmock.h>

#include <climits>

#include "fsm/model/label.h"
#include "tests/robustness/linked_host.h"
#include "tests/xfbase/failing_allocation.h"

namespace test {
namespace {

using netwriter::Symbol;

// What a lexicon may cost beyond the tiny one, for each byte of its file that the tiny one does not have. The
// most costly file is a symbol of characters above U+00FF: each takes two bytes of the file, two of the
// symbol's name and six of the spellings that cut text into symbols, which all lie in one run of a node. It
// costs some eight bytes for each byte of its file.
constexpr std::size_t kBytesPerFileByte = 10;

// A main network that knows the words of the tiny lexicon, and one more path for each symbol.
std::string MainNetwork(const std::vector<Symbol>& symbols) {
  netwriter::Network network;
  for (const char16_t* word : {u"etxea", u"handia", u"da"}) network.Accept(netwriter::Same(word));
  for (const Symbol& symbol : symbols) network.Accept({{symbol, symbol}});
  return netwriter::File({netwriter::Record(network, {.form = netwriter::Form::compacted})});
}

// The bytes allocated from opening a session with the main network in place of the tiny one, through
// checking a word, to the end of the session.
std::size_t Cost(const std::string& main_network) {
  const Files files;
  files.folder.Write("Tzelko2.lex", main_network);
  const FailingAllocation count(INT_MAX, INT_MAX);
  {
    LinkedHost host(files);
    EXPECT_TRUE(host.Accepts(u"etxea"));
  }
  EXPECT_FALSE(fsm::label_table) << "the networks are still loaded";
  return count.bytes();
}

// Symbols that are long, or many, or whose characters take several bytes each where text is cut into
// symbols.
TEST(MemoryBound, ALexiconCostsASmallMultipleOfItsFile) {
  const std::string tiny = MainNetwork({});
  const std::size_t base = Cost(tiny);
  std::vector<Symbol> many;
  for (char16_t c = u'a'; c < u'a' + 100; ++c) many.push_back(Symbol(1, c) + Symbol(199, u'x'));
  const std::pair<const char*, std::vector<Symbol>> cases[] = {
      {"one long symbol", {Symbol(20'000, u'x')}},
      {"many long symbols", many},
      {"one long symbol of wide characters", {Symbol(20'000, u'\u0142')}},
  };
  for (const auto& [name, symbols] : cases) {
    SCOPED_TRACE(name);
    const std::string file = MainNetwork(symbols);
    ASSERT_GT(file.size(), 40'000U);
    const std::size_t cost = Cost(file);
    EXPECT_LE(cost, base + kBytesPerFileByte * (file.size() - tiny.size()));
    std::printf("%s: %zu bytes for a file of %zu; %zu for one of %zu\n", name, cost, file.size(), base,
                tiny.size());
  }
}

}  // namespace
}  // namespace test
