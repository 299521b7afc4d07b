/*
 * Parses the names of flag diacritics into an action, an attribute and a value, and runs the
 * result against a register that holds the current value of each attribute. Names become ids
 * through two maps, which init_flag_maps must have created before a flag name is interned or a
 * register is made. MAKE_FLAG_DIACR produces those ids, and flag_action later uses the attribute's
 * id as an index into the register and the value's id as its content. Another group of functions
 * finds out which sides of a network carry flags and records it on the network.
 */
#include "fsm/model/flag_diacritics.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "fsm/model/network_alphabets.h"
#include "fsm/support/io.h"

namespace fsm {
namespace {

constexpr LABEL_ID kUnset = 0;
// A register entry keeps negation in this bit: value 5 is stored as 5 when set and as 0x8005 when
// negated. Larger value ids would run into the bit, hence the limit below.
constexpr LABEL_ID kNegated = 0x8000;
constexpr LABEL_ID kLargestValue = kNegated - 1;

constexpr std::size_t kAttributeMapSize = 10;
constexpr std::size_t kValueMapSize = 50;
// The attribute begins at index 3, right after the '@', the letter and the '.'.
constexpr std::size_t kAttributeStart = FatView(u"@P.").size();

struct FlagMaps {
  SYMBOL_MAP* attributes = nullptr;
  SYMBOL_MAP* values = nullptr;
} maps;

// The letter that follows the opening '@' of a flag diacritic names its action.
struct ActionLetter {
  FAT_CHAR letter;
  FlagAction action;
};

constexpr ActionLetter kActionLetters[] = {{u'C', FlagAction::clear},        {u'P', FlagAction::positive_set},
                                           {u'N', FlagAction::negative_set}, {u'U', FlagAction::unify},
                                           {u'D', FlagAction::disallow},     {u'R', FlagAction::require},
                                           {u'F', FlagAction::fail},         {u'I', FlagAction::insert},
                                           {u'S', FlagAction::set_from},     {u'E', FlagAction::equal}};

// The action that a name opens with, as in "@P." or "@F@".
FlagAction opening_action(const FAT_CHAR* name) {
  if (name[0] != u'@') return FlagAction::none;
  const auto* const found = std::ranges::find(kActionLetters, name[1], &ActionLetter::letter);
  // A name that is only "@" ends here, because its terminator matches no letter, so name[2] is not
  // read beyond the end.
  if (found == std::end(kActionLetters)) return FlagAction::none;
  const FlagAction action = found->action;
  // The fail action takes no components, so its name must close at once, as in "@F@". The others
  // need a '.' before their attribute.
  const bool well_formed = action == FlagAction::fail ? is_flag_end(name + 2) : name[2] == u'.';
  return well_formed ? action : FlagAction::none;
}

bool may_lack_value(FlagAction action) {
  return action == FlagAction::clear || action == FlagAction::disallow || action == FlagAction::require;
}

bool intern_components(const FAT_CHAR* name, FLAG_DIACR& flag) {
  // In "@P.CASE.upper@" the first component runs from index 3 to the second '.', giving CASE, and
  // the second from there to the closing '@', giving upper.
  const FAT_CHAR* start = name + kAttributeStart;
  const FAT_CHAR* end = EXTRACT_NEXT_COMPONENT(start, true);
  // The first component of an insert is looked up as a symbol in the label table, not as an
  // attribute.
  const auto intern_attribute =
      flag.action == FlagAction::insert ? intern_in_label_table : intern_flag_attribute;
  if (intern_attribute(flag.attribute, {start, end}) != LabelResult::ok) return false;
  // At the terminator there is nothing more to read, and end + 1 would lie outside the name.
  if (*end == 0 || (is_flag_end(end) && may_lack_value(flag.action))) return true;

  // For these two actions the second component names another attribute. It must come from the
  // attribute map, since flag_action uses its id as an index into the register.
  const bool names_attribute = flag.action == FlagAction::set_from || flag.action == FlagAction::equal;
  const auto intern_value = names_attribute ? intern_flag_attribute : intern_flag_value;
  return intern_value(flag.value, {end + 1, EXTRACT_NEXT_COMPONENT(end + 1, true)}) == LabelResult::ok;
}

bool has_flags_on(NETWORK& net, Side side) {
  // A permanent network counts as having no flags, without a look at its labels.
  if (net.flags.has(NetFlag::permanent)) return false;
  if (net.flags.has(NetFlag::composite) && net.halves) {
    return std::ranges::any_of(*net.halves, [&](NETWORK* half) {
      // The half's own flags are brought up to date before they are read, which also carries the
      // question down into nested composites.
      mark_flag_sides(*half);
      return half->flags.has(flags_on(side));
    });
  }
  const ALPHABET* labels = BINARY_TO_LABEL(net.labels);
  return labels && std::ranges::any_of(labels->entries(),
                                       [&](LABEL_ID id) { return is_flag_symbol(side_id(id, side)); });
}

}  // namespace

bool is_flag_diacritic(const FAT_CHAR* name) {
  // Uses opening_action rather than FLAG_DIACR_ACTION, so that an ordinary symbol beginning with
  // '@' gives false without raising an error.
  const FlagAction action = opening_action(name);
  if (action == FlagAction::none || action == FlagAction::insert) return false;
  if (action == FlagAction::fail) return true;

  const FAT_CHAR* end = EXTRACT_NEXT_COMPONENT(name + kAttributeStart, false);
  if (!end) return false;
  if (is_flag_end(end)) return may_lack_value(action);
  end = EXTRACT_NEXT_COMPONENT(end + 1, false);
  // A clear takes no value: "@C.CASE@" was accepted above, while "@C.CASE.upper@" is refused here.
  // For "@P.CASE@" it is the other way round, as a positive set must have a value.
  return action != FlagAction::clear && end && is_flag_end(end);
}

bool is_flag_end(const FAT_CHAR* position) { return position[0] == u'@' && position[1] == 0; }

FlagAction FLAG_DIACR_ACTION(const FAT_CHAR* name) {
  // A name with a wide character in either place is taken for an ordinary symbol and raises no
  // error. The third character is read only if the second is not the terminator.
  if (name[0] != u'@' || !is_thin(name[1]) || (name[1] != 0 && !is_thin(name[2]))) return FlagAction::none;
  const FlagAction action = opening_action(name);
  if (action == FlagAction::none) raise_error("No such action", "FLAG_DIACR_ACTION", name[1]);
  return action;
}

const FAT_CHAR* EXTRACT_NEXT_COMPONENT(const FAT_CHAR* position, bool report) {
  for (; *position != 0; ++position) {
    if (*position == u'.' || *position == u'@') return position;
  }
  if (!report) return nullptr;
  raise_error("Bad flag diacritic name", "EXTRACT_NEXT_COMPONENT");
  return position;
}

FLAG_DIACR* MAKE_FLAG_DIACR(const FAT_CHAR* name) {
  FLAG_DIACR flag{FLAG_DIACR_ACTION(name)};
  // A name without an action, or with fail, still gets a record, which then carries nothing but
  // the action.
  const bool has_components = flag.action != FlagAction::none && flag.action != FlagAction::fail;
  if (has_components && !intern_components(name, flag)) return nullptr;
  return allocating("MAKE_FLAG_DIACR", [&] { return new FLAG_DIACR(flag); });
}

bool init_flag_maps() {
  // The maps have to be new, so that the first name interned below gets id 0 in each, the id that
  // flag_action treats as unset.
  free_flag_maps();
  maps.attributes = MAKE_SYMBOL_MAP("Attribute names", kAttributeMapSize);
  maps.values = MAKE_SYMBOL_MAP("Value names", kValueMapSize);
  LABEL_ID id = NO_LABEL;
  return maps.attributes && maps.values && intern_flag_attribute(id, u"") == LabelResult::ok &&
         intern_flag_value(id, u"") == LabelResult::ok;
}

void free_flag_maps() {
  free_symbol_map(maps.attributes);
  free_symbol_map(maps.values);
  // Forgetting the pointers keeps a repeated call, such as the one at the start of init_flag_maps,
  // from freeing a map twice.
  maps = {};
}

std::size_t attribute_count() { return maps.attributes->labels.size(); }

std::size_t value_count() { return maps.values->labels.size(); }

LabelResult intern_flag_attribute(LABEL_ID& id, FatView name) {
  return intern_symbol_name(*maps.attributes, id, name);
}

LabelResult intern_flag_value(LABEL_ID& id, FatView name) {
  const LabelResult result = intern_symbol_name(*maps.values, id, name);
  // The id is handed out all the same. It is flag_action that cannot work with it, and it raises
  // an error when it meets one.
  if (result == LabelResult::ok && id > kLargestValue) {
    io_fprintf(stderr,
               "** WARNING: id of the flag value greater than 32767 ---> some flag actions may fail\n");
  }
  return result;
}

LabelResult intern_in_label_table(LABEL_ID& id, FatView name) {
  return intern_symbol_name(*label_table, id, name);
}

bool network_has_flag_symbols(NETWORK& net) {
  bool found = false;
  for_each_member(LABEL_TO_BINARY(SIGMA(net)), [&](LABEL_ID id) { found = found || is_flag_symbol(id); });
  return found;
}

void mark_flag_sides(NETWORK& net) {
  for (const Side side : {Side::upper, Side::lower}) net.flags.set(flags_on(side), has_flags_on(net, side));
}

// flag_action indexes the register without a bounds check, so a register must not meet flags whose
// attributes were interned after it was made.
ALPHABET* make_flag_register() { return MAKE_ALPH(attribute_count(), AlphType::label_list); }

bool flag_action(ALPHABET& flag_register, const FLAG_DIACR& flag) {
  const LABEL_ID value = flag.value;
  if (value > kLargestValue) raise_error("Id of the flag value greater than 32767", "flag_action", value);
  const auto negation = static_cast<LABEL_ID>(value | kNegated);
  LABEL_ID& current = flag_register.items[flag.attribute];
  const bool negated = (current & kNegated) != 0;
  // Returns true so that it can end a condition: in unify the register is written only once the
  // test before it has passed.
  const auto set = [&](LABEL_ID to) {
    current = to;
    return true;
  };

  switch (flag.action) {
    case FlagAction::none:
      return true;
    case FlagAction::clear:
    case FlagAction::positive_set:
      return set(value);
    case FlagAction::negative_set:
      return set(negation);
    case FlagAction::unify:
      // With value 5, unify passes on unset, on 5 and on 0x8003 (anything but 3), and leaves 5
      // behind. It fails on 3 and on 0x8005.
      return (current == kUnset || current == value || (negated && current != negation)) && set(value);
    case FlagAction::disallow:
      if (value == kUnset) return current == kUnset;
      // With value 5, this passes on unset, on 3 and on 0x8005. It fails on 5, and also on 0x8003,
      // since anything but 3 could still be 5.
      return negated ? current == negation : current != value;
    case FlagAction::require:
      // Without a value, a negated entry counts as set too. With one, only that very value passes,
      // so an unset attribute fails.
      return value == kUnset ? current != kUnset : current == value;
    case FlagAction::fail:
      return false;
    case FlagAction::set_from:
      // Copies the other attribute's entry whole, including its negation bit or its being unset.
      return set(flag_register.items[value]);
    case FlagAction::equal:
      // An unset attribute on either side agrees with everything.
      return current == kUnset || flag_register.items[value] == kUnset ||
             current == flag_register.items[value];
    default:
      raise_error("Unknown action or test", "FLAG_ACTION", static_cast<int>(flag.action));
      return false;
  }
}

}  // namespace fsm
