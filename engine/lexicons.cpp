/*
 * Brings up what all checks share, and takes it down again. Loading goes from the networks to the
 * main speller and then to a user lexicon filled with built-in words, since each step builds on
 * the one before. The networks and the main speller are kept by their own modules; the one pointer
 * held here is the built-in lexicon, and it also tells a later load that there is nothing left to
 * make. Unloading goes the other way, spellers before networks.
 */
#include "engine/lexicons.h"

#include <utility>

namespace {

constexpr std::string_view kProductNames[] = {
    "Access",      "BackOffice",   "BizTalk",    "Bookshelf",    "Chat",         "Encarta",      "Essentials",
    "Excel",       "Exchange",     "Expedia",    "Explorer",     "Express",      "FoxPro",       "Freestyle",
    "FrontPage",   "Fundamentals", "Hotmail",    "InfoPath",     "IntelliEye",   "IntelliMouse", "InterDev",
    "Internet",    "Macintosh",    "MapPoint",   "Merchant",     "Messenger",    "Microsoft",    "Midtown",
    "Money",       "MotoCross",    "Mouse",      "MSDN",         "MS-DOS",       "MSN",          "NetMeeting",
    "NetShow",     "NT",           "ODBC",       "Office",       "OneNote",      "Outlook",      "PhotoDraw",
    "Picture",     "PowerPoint",   "Premium",    "Professional", "Project",      "Proxy",        "Publisher",
    "Schedule",    "Scholastic's", "Server",     "SharePoint",   "SideWinder",   "Simulator",    "Softimage",
    "SourceSafe",  "SQL",          "Standard",   "TechNet",      "Technologies", "Terminal",     "TrackBall",
    "Visio",       "Wheel",        "WheelMouse", "Windows",      "Word",         "Workgroups",   "Works",
    "Workstation", "Vista",        "Navision",   "Groove",       "Dynamics",     "Axapta",       "Xbox",
    "Marketplace", "Zune",         "Scholastic", "Albukerke"};

constexpr std::string_view kFreeSoftwareNames[] = {"GNU",    "Linux", "Debian", "Fedora", "Perl",   "Python",
                                                   "Apache", "Samba", "PHP",    "Ubuntu", "Novell", "Ximian"};

// These carry a type each, while the names above all go in as place names. The type becomes part
// of the key.
constexpr std::pair<std::string_view, WordType> kBasqueWords[] = {
    {"probes", WordType::kOther},       {"probestu", WordType::kOther}, {"probeste", WordType::kCommonNoun},
    {"probesten", WordType::kOther},    {"menos", WordType::kOther},    {"menostu", WordType::kOther},
    {"menoste", WordType::kCommonNoun}, {"menosten", WordType::kOther}, {"original", WordType::kAdjective}};

// Owned here. Set only once every word is in, and null again after unloading.
Speller* accepted_words = nullptr;

// Null when memory runs out, rather than a list that accepts some of the names and not others.
Speller* MakeAcceptedWordSpeller() {
  OwnedUserSpeller speller(NewUserSpeller(nullptr));
  bool whole = speller != nullptr;
  const auto add = [&](std::string_view word, WordType type) {
    // After the first failure, or without a speller, no further word is tried. Only kFailed spoils
    // the list; kUnchanged counts as success.
    whole = whole && AddUserWord(speller.get(), word, type, false) != KeyChange::kFailed;
  };
  for (const std::string_view name : kProductNames) add(name, WordType::kPlaceName);
  for (const std::string_view name : kFreeSoftwareNames) add(name, WordType::kPlaceName);
  for (const auto& [word, type] : kBasqueWords) add(word, type);
  // When a word failed, the owner deletes the partly filled speller on return.
  return whole ? speller.release() : nullptr;
}

}  // namespace

LoadResult LoadLexicons(const char* main_path, const char* b_path, const char* a_path) {
  // A null path skips its network. A failure ends the load at once, so when 'b' fails, 'a' is not
  // tried.
  if (main_path && LoadMainNetwork(main_path) != FstResult::kOk) return LoadResult::kMainNetworkFailed;
  if (b_path && LoadNetworkB(b_path) != FstResult::kOk) return LoadResult::kNetworkBFailed;
  if (a_path && LoadNetworkA(a_path) != FstResult::kOk) return LoadResult::kNetworkAFailed;
  // A repeated load stops here, so a pointer that AcceptedWordSpeller gave out earlier stays
  // valid.
  if (accepted_words) return LoadResult::kLoaded;

  // The main speller comes first, for the other to be linked to it.
  if (!GetMainSpeller() && MainNetwork().strategy()) throw std::bad_alloc();
  if (NetworkB().strategy()) accepted_words = MakeAcceptedWordSpeller();
  return LoadResult::kLoaded;
}

void UnloadLexicons() {
  // The pointer is cleared first, so a second unload passes null, which DeleteUserSpeller turns
  // down, and a later load can build the lexicon anew.
  DeleteUserSpeller(std::exchange(accepted_words, nullptr));
  DeleteMainSpeller();
  FreeMainNetwork();
  FreeNetworkB();
  FreeNetworkA();
  ReleaseEngine();
}

const Speller* AcceptedWordSpeller() { return accepted_words; }
