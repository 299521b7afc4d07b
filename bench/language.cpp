/*
 * Makes up stems from random syllables, joins them to a fixed list of endings and writes networks
 * that describe the result. Correct words are drawn from the same stems and endings as the main
 * network is built from; a letter found in none of those parts then makes them misspelled. All
 * these draws come from one engine in a fixed order, so an added or moved draw changes the words
 * after it.
 */
#include "bench/language.h"

#include <fstream>
#include <random>
#include <set>

namespace bench {
namespace {

using netwriter::Form;
using netwriter::kEpsilon;
using netwriter::kStart;
using netwriter::Network;
using netwriter::StateId;

constexpr std::size_t kWordCount = 100'000;

constexpr std::u16string_view kLetters = u"abdegiklmnoprstuxz";
constexpr std::u16string_view kOnsets[] = {u"b", u"d", u"g", u"k",  u"l",  u"m", u"n", u"p",
                                           u"r", u"s", u"t", u"tx", u"tz", u"x", u"z"};
constexpr std::u16string_view kRhymes[] = {u"a", u"e", u"i", u"o", u"u", u"ai", u"an", u"er", u"il", u"us"};
constexpr std::u16string_view kEndings[] = {
    u"",   u"a",     u"ak",   u"ari",   u"aren",   u"arekin", u"an", u"ko",   u"koa",    u"tik",
    u"ra", u"rantz", u"etan", u"etako", u"etatik", u"etara",  u"ei", u"ekin", u"entzat", u"arentzat"};
// No word has it.
constexpr char16_t kWrongLetter = u'h';

// Only the engine's own output is used, because the standard leaves distributions to each library.
using Random = std::mt19937;

template <class Range>
const auto& Pick(const Range& range, Random& random) {
  // A draw of 47 takes index 7 of the 20 endings, "ko". The range must not be empty, as the
  // remainder would then divide by zero.
  return range[random() % std::size(range)];
}

Words MakeStems(std::size_t count, Random& random) {
  std::set<std::u16string> stems;
  // The set drops repeats, so this runs until there are enough different stems, and hands them
  // back sorted.
  while (stems.size() < count) {
    std::u16string stem;
    for (auto syllables = 2 + random() % 3; syllables > 0; --syllables) {
      // Two statements keep the onset's draw before the rhyme's; within one expression the
      // compiler could choose the order.
      stem += Pick(kOnsets, random);
      stem += Pick(kRhymes, random);
    }
    stems.insert(stem);
  }
  return {stems.begin(), stems.end()};
}

// Returns the state at which the endings begin.
StateId AddEndings(Network& network) {
  const StateId start = network.AddState();
  for (const std::u16string_view ending : kEndings) {
    network.states[network.AddPath(start, netwriter::Same(ending))].final = true;
  }
  return start;
}

Network MainNetwork(const Words& stems) {
  Network network;
  const StateId endings = AddEndings(network);
  for (const std::u16string& stem : stems) {
    // All stems lead to the same endings state, so 60,000 stems with 20 endings need no 1,200,000
    // separate paths.
    network.AddArc(network.AddPath(kStart, netwriter::Same(stem)), {u"+", kEpsilon}, endings);
  }
  return netwriter::ShareEndings(network);
}

// Network 'b': any letters may be a common noun.
Network GuessingNetwork() {
  Network network;
  const StateId stem = network.AddPath(kStart, netwriter::Pair(u"3", u""));
  for (const char16_t letter : std::u16string(kLetters) + kWrongLetter) {
    // The arc returns to its own state, so a run of letters of any length passes.
    network.AddArc(stem, {{letter}, {letter}}, stem);
  }
  network.AddArc(stem, {u"+", kEpsilon}, AddEndings(network));
  return network;
}

// Network 'a' knows a single error, which leaves the suggestions to the edit search, the slower way.
Network ErrorNetwork(const std::u16string& stem) {
  Network network;
  // For the stem "baba" this pairs "baba+" with "hbaba".
  network.Accept(netwriter::Pair(stem + u'+', kWrongLetter + stem));
  return network;
}

void Write(const std::filesystem::path& path, const Network& network, Form form) {
  std::ofstream(path, std::ios::binary) << netwriter::File(network, form);
}

}  // namespace

Language::Language(std::size_t stem_count)
    : folder_(std::filesystem::temp_directory_path() /
              ("tzelko2-bench-" + std::to_string(std::random_device()()))) {
  Random random;
  const Words stems = MakeStems(stem_count, random);
  while (correct_words_.size() < kWordCount) {
    std::u16string word = Pick(stems, random);
    word += Pick(kEndings, random);
    correct_words_.push_back(word);
    // The copy stored above stays correct, so both lists match index by index. With a draw of 16,
    // "bakokoa" has 7 letters and changes at index 2, to "bahokoa".
    word[random() % word.size()] = kWrongLetter;
    misspelled_words_.push_back(word);
  }

  const Network main = MainNetwork(stems);
  for (const Form form : {Form::standard, Form::compacted}) {
    const std::filesystem::path path = MainLexicon(form);
    // Opening a file for writing does not create its folder, so this comes first.
    std::filesystem::create_directories(path.parent_path());
    Write(path, main, form);
    Write(path.parent_path() / "Tzelko2a.lex", ErrorNetwork(stems.front()), form);
    Write(path.parent_path() / "Tzelko2b.lex", GuessingNetwork(), form);
  }
}

Language::~Language() {
  std::error_code ignored;
  // The overload with an error code does not throw on a failed removal, which in a destructor
  // would end the program.
  std::filesystem::remove_all(folder_, ignored);
}

std::filesystem::path Language::MainLexicon(Form form) const {
  return folder_ / (form == Form::standard ? "standard" : "compacted") / "Tzelko2.lex";
}

}  // namespace bench
