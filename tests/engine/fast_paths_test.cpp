// Holds the searches, with their fast paths, to the general paths that those shorten: every verdict and
// every list of suggestions, in order, over correct and misspelled words of a made-up language of stems,
// silent tags and endings, of the same with flag diacritics, a symbol of two letters and a state with two
// arcs that read one letter, and of the sample
// lexicon, in both forms, with the built-in lexicon and a user lexicon of simple and compound keys.

#include "fsm/apply/fast_paths.h"

#include <cctype>
#include <fstream>
#include <random>

#include "engine/checker.h"
#include "engine/suggestions.h"
#include "tests/engine/engine_test.h"
#include "tests/support/system.h"

namespace {

using netwriter::Form;
using netwriter::kEpsilon;
using netwriter::Network;
using netwriter::StateId;

constexpr std::string_view kLetters = "abdegiklmnoprstuxz";
constexpr const char* kEndings[] = {"", "a", "ak", "ari", "aren", "ko", "tik", "etan", "etako", "ekin"};

std::u16string Wide(std::string_view text) { return platform::from_windows_1252(text); }

struct Language {
  bool flags = false;    // Some stems need a flag that the endings after a derivation set.
  bool digraph = false;  // "tz" is one symbol.
};

// The words of the language.
struct Words {
  std::vector<std::string> stems;
  std::vector<std::string> correct;
  std::vector<std::string> misspelled;
};

Words MakeWords(std::mt19937& random) {
  Words words;
  while (words.stems.size() < 40) {
    std::string stem;
    for (auto syllables = 2 + random() % 2; syllables > 0; --syllables) {
      stem += kLetters[random() % kLetters.size()];
      stem += "aeiou"[random() % 5];
    }
    if (random() % 4 == 0) stem += "tz";
    words.stems.push_back(stem);
  }
  for (int i = 0; i < 40; ++i) {
    std::string word = words.stems[random() % words.stems.size()];
    if (random() % 5 == 0) word += "tasun";
    word += kEndings[random() % std::size(kEndings)];
    if (random() % 8 == 0) word = "9" + word;
    words.correct.push_back(word);
    if (i % 3 != 0) continue;
    const std::size_t place = random() % word.size();
    switch (random() % 3) {
      case 0:
        word.insert(place, 1, "hcaeo"[random() % 5]);
        break;
      case 1:
        word.erase(place, 1);
        break;
      default:
        word[place] = "hcaeo"[random() % 5];
        break;
    }
    words.misspelled.push_back(word);
  }
  return words;
}

// Adds the letters of a text, "tz" as one symbol where the language has it.
StateId AddLetters(Network& network, StateId from, std::string_view text, const Language& language,
                   bool copied = true) {
  netwriter::Labels labels;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool pair = language.digraph && text.substr(i, 2) == "tz";
    const std::u16string symbol = Wide(text.substr(i, pair ? 2 : 1));
    labels.push_back({copied ? symbol : kEpsilon, symbol});
    if (pair) ++i;
  }
  return network.AddPath(from, labels);
}

// Returns the state after a stem: silent tags, a derivation, endings whose letters write nothing, and a tag
// of several characters for each.
StateId AddSuffixes(Network& network, const Language& language) {
  const StateId after_stem = network.AddState();
  const StateId cases = network.AddState(true);
  const StateId end = network.AddState(true);
  const StateId tagged = network.AddPath(after_stem, {{u"/", kEpsilon}, {u"+N", kEpsilon}});
  network.AddArc(tagged, {kEpsilon, kEpsilon}, cases);
  StateId derived = AddLetters(network, after_stem, "tasun", language);
  if (language.flags) derived = network.AddPath(derived, {{u"@P.DER.on@", u"@P.DER.on@"}});
  network.AddArc(derived, {u"+DER", kEpsilon}, cases);
  for (const char* ending : kEndings) {
    const StateId read = AddLetters(network, cases, ending, language, false);
    network.AddArc(read, {u"+CASE" + Wide(ending), kEpsilon}, end);
  }
  return after_stem;
}

Network MainNetwork(const Words& words, const Language& language) {
  Network network;
  const StateId after_stem = AddSuffixes(network, language);
  // A stem whose letters write nothing lies on a path of its own, which comes first, so the start state has
  // two arcs that read its first letter, which another stem begins with too (of 40 stems, some must).
  if (language.flags) {
    const auto shared = std::ranges::find_if(words.stems, [&](const std::string& stem) {
      return std::ranges::count(words.stems, stem[0], [](const std::string& other) { return other[0]; }) > 1;
    });
    network.AddArc(AddLetters(network, netwriter::kStart, *shared, language, false), {kEpsilon, kEpsilon},
                   after_stem);
  }
  for (std::size_t i = 0; i < words.stems.size(); ++i) {
    StateId stem = AddLetters(network, netwriter::kStart, words.stems[i], language);
    // Every third stem takes only derived endings where the language has flags.
    if (language.flags && i % 3 == 0) stem = network.AddPath(stem, {{u"@R.DER.on@", u"@R.DER.on@"}});
    network.AddArc(stem, {kEpsilon, kEpsilon}, after_stem);
  }
  // Capitals, and keys of compounds that the user lexicon looks up here.
  network.AddArc(netwriter::kStart, {u"9", u"9"}, netwriter::kStart);
  const StateId noun = network.AddPath(netwriter::kStart, netwriter::Same(u"3"));
  AddLetters(network, noun, words.stems[0], language);
  network.states[network.AddPath(noun, netwriter::Same(Wide(words.stems[1])))].final = true;
  return network;
}

// Network 'b': a type digit and any letters make a key, and one key or two joined make a lemma, which the
// suffixes follow.
Network GuessingNetwork(const Language& language) {
  Network network;
  const StateId after_stem = AddSuffixes(network, language);
  const auto add_key = [&](StateId from, std::u16string_view digits) {
    const StateId lemma = network.AddState();
    for (const char16_t digit : digits) network.AddArc(from, {{digit}, kEpsilon}, lemma);
    const StateId letters = network.AddState();
    for (const char letter : std::string(kLetters) + "9hc") {
      const std::u16string symbol = Wide({&letter, 1});
      for (const StateId state : {lemma, letters}) network.AddArc(state, {symbol, symbol}, letters);
    }
    network.AddArc(letters, {kEpsilon, kEpsilon}, after_stem);
    return letters;
  };
  add_key(network.AddPath(add_key(netwriter::kStart, u"1347"), {{u"+-+", kEpsilon}}), u"347");
  return network;
}

Network ErrorNetwork(const Words& words) {
  Network network;
  network.Accept(netwriter::Pair(Wide(words.stems[2] + "+"), Wide("h" + words.stems[2])));
  return network;
}

class FastPaths : public test::EngineTest {
 protected:
  ~FastPaths() override { fsm::fast_paths_enabled = true; }

  void LoadLanguage(const Words& words, const Language& language, Form form) {
    const auto write = [&](const char* name, const Network& network) {
      return test::Windows1252(folder.Write(name, netwriter::File(network, form)));
    };
    const std::string main = write("main", MainNetwork(words, language));
    const std::string b = write("b", GuessingNetwork(language));
    const std::string a = write("a", ErrorNetwork(words));
    ASSERT_EQ(LoadLexicons(main.c_str(), b.c_str(), a.c_str()), LoadResult::kLoaded);
  }

  // The verdict and the suggestions for each word, with a user lexicon of a few keys.
  static std::vector<std::string> Judge(const std::vector<std::string>& words,
                                        const std::vector<std::string>& keys) {
    const OwnedUserSpeller user(NewUserSpeller(nullptr));
    for (const std::string& key : keys) InsertUserKey(user.get(), key);
    const std::vector<const Speller*> spellers = {GetMainSpeller(), user.get()};
    std::vector<std::string> seen;
    for (const std::string& word : words) {
      const test::Records records(5);
      TokeniseWord(*records.tokens[0], word);
      TokenCheckStatus status = TokenCheckStatus::kNothingToCheck;
      const bool correct = CheckToken(spellers, *records.tokens[0], status);
      std::string line = word + (correct ? " +" : " -") + std::to_string(static_cast<int>(status));
      if (!correct) {
        const int count = SuggestForToken(spellers, records.tokens);
        line += " " + std::to_string(count);
        for (const std::string& suggestion : records.Texts(std::max(count, 0))) line += " " + suggestion;
      }
      seen.push_back(line);
    }
    return seen;
  }

  static void ExpectAlike(const std::vector<std::string>& words, const std::vector<std::string>& keys) {
    const std::vector<std::string> fast = Judge(words, keys);
    fsm::fast_paths_enabled = false;
    const std::vector<std::string> general = Judge(words, keys);
    fsm::fast_paths_enabled = true;
    EXPECT_EQ(fast, general);
  }
};

TEST_F(FastPaths, GiveWhatTheGeneralPathsGiveOnMadeUpLanguages) {
  std::mt19937 random(20270104);
  const Words words = MakeWords(random);
  std::vector<std::string> all = words.correct;
  all.insert(all.end(), words.misspelled.begin(), words.misspelled.end());
  // Keys of single lemmas, of compounds whose keys are joined, and of compounds that the main lexicon knows.
  const std::vector<std::string> keys = {"1" + words.stems[3], "3" + words.stems[4] + "-4" + words.stems[5],
                                         "3" + words.stems[0], "4" + words.stems[6]};
  for (const std::string& stem : {words.stems[3], words.stems[4] + "+-+4" + words.stems[5]})
    all.push_back(stem);
  // Compounds whose first key is listed, or known to the main lexicon only.
  for (const std::string& word : {words.stems[0] + words.stems[1], words.stems[1] + words.stems[0]}) {
    all.push_back(word);
    all.push_back(word + "ak");
  }
  all.push_back(words.stems[6] + words.stems[6]);
  for (const Language language : {Language{}, Language{.flags = true, .digraph = true}}) {
    for (const Form form : {Form::standard, Form::compacted}) {
      SCOPED_TRACE(testing::Message() << language.flags << " " << static_cast<int>(form));
      LoadLanguage(words, language, form);
      ExpectAlike(all, keys);
      UnloadLexicons();
    }
  }
}

// A native build makes the sample lexicon; a cross build has none to load.
#ifdef SAMPLE_LEXICON_FOLDER
TEST_F(FastPaths, GiveWhatTheGeneralPathsGiveOnTheSampleLexicon) {
  const std::filesystem::path sample(SAMPLE_LEXICON_FOLDER);
  const auto path = [&](const char* name) { return test::Windows1252(sample / name); };
  ASSERT_EQ(
      LoadLexicons(path("Tzelko2.lex").c_str(), path("Tzelko2b.lex").c_str(), path("Tzelko2a.lex").c_str()),
      LoadResult::kLoaded);
  // The words of the sample text, and each with one letter changed.
  std::ifstream text(SAMPLE_TEXT);
  std::vector<std::string> words;
  for (std::string word; text >> word;) {
    while (!word.empty() && std::ispunct(static_cast<unsigned char>(word.back()))) word.pop_back();
    if (!word.empty()) words.push_back(word);
  }
  ASSERT_GT(words.size(), 50U);
  std::mt19937 random(7);
  for (std::size_t i = 0, correct = words.size(); i < correct; ++i) {
    std::string word = words[i];
    word[random() % word.size()] = "aehkz"[random() % 5];
    words.push_back(word);
  }
  ExpectAlike(words, {"3etxe", "3lur", "4handi", "19bilbo"});
}
#endif

}  // namespace
