/*
 * Gives the library tests a private context, a record of what the library reports, and short ways
 * to build, load, apply and print networks. The fixture redirects the global hooks into one
 * string, which Said() empties and the destructor inspects. Networks made by the writer are turned
 * into bytes and read back, so tests exercise the reader too. Cascade then resets, feeds and runs
 * a context vector, and label ids are turned into names for comparison.
 */
#include "tests/fsm/fsm_test.h"

#include <utility>

#include "fsm/apply/traversal.h"
#include "fsm/library.h"
#include "fsm/reader/network_reader.h"

namespace fsm {
namespace {

std::string said;

bool IsConsole(std::FILE* stream) { return stream == stdout || stream == stderr; }

int Say(const char* format, std::va_list arguments) {
  char text[1000];
  // Text beyond 999 characters is cut from the record, but the returned length counts all of it,
  // as with printf.
  const int length = std::vsnprintf(text, sizeof text, format, arguments);
  said += text;
  return length;
}

std::string NameOf(LABEL_ID id) {
  // The upper and lower parts are named by the same function, so an epsilon side shows as 0, as in
  // "a:0".
  if (label_of(id).is_tuple()) return NameOf(upper_id(id)) + ":" + NameOf(lower_id(id));
  return id == EPSILON ? "0" : id == OTHER ? "?" : Thin(label_of(id).name);
}

}  // namespace

// The previous hooks and context are saved by the member initializers, which run before this body
// replaces them.
FsmTest::FsmTest() : outer_progress_(set_reading_progress(false)) {
  said.clear();
  hook_throws = false;
  outer_error_hook_ = set_error_hook([](const char* message, const char* routine, int value) {
    // Recorded before the throw, so a test can read the message in either case.
    said += std::string("[") + message + "|" + routine + "|" + std::to_string(value) + "]";
    if (hook_throws) throw Error();
    return 0;
  });
  io_hooks.print = Say;
  io_hooks.print_to_stream = [](std::FILE* stream, const char* format, std::va_list arguments) {
    // Real files are still written to, as tests that capture output through a stream of their own
    // depend on it.
    return IsConsole(stream) ? Say(format, arguments) : std::vfprintf(stream, format, arguments);
  };
  io_hooks.put_char_to_stream = [](int c, std::FILE* stream) {
    if (!IsConsole(stream)) return std::fputc(c, stream);
    said += static_cast<char>(c);
    return c;
  };
  current_fst_context = &context;
  // Comes last, so that the library starts in this fixture's context and its reports during
  // startup are recorded.
  init_fst_library();
}

FsmTest::~FsmTest() {
  // Runs while the context and hooks are still in place, so the check after it also covers what
  // cleanup reports.
  reclaim_fst_library();
  EXPECT_EQ(Said(), "") << "the test did not expect this";
  current_fst_context = outer_context_;
  io_hooks = outer_io_hooks_;
  set_error_hook(outer_error_hook_);
  set_reading_progress(outer_progress_);
}

std::string FsmTest::Said() { return std::exchange(said, {}); }

Nets FsmTest::Load(std::string_view file) {
  const Owner<NV, free_nv> nv(NV_FROM_STREAM(test::StreamOf(file).get()));
  // The vector that held the networks is freed on return, and only the copied pointers go out. A
  // file that cannot be read gives an empty list.
  return nv ? nv->nets : Nets();
}

NETWORK* FsmTest::Load(const netwriter::Network& network, const netwriter::Options& options) {
  // Throws if nothing was read, so a failed load cannot pass a bad pointer to the test.
  return Load(netwriter::File({netwriter::Record(network, options)})).at(0);
}

Cascade::Cascade(const Nets& nets, APPLY_DIRECTION direction, OutputFunction output, bool obey_flags) {
  APPLY_CONTEXT model;
  model.obey_flags = obey_flags;
  vector.reset(create_apply_context_vector(NV{nets}, output, direction, model));
}

Strings Cascade::Apply(const std::string& text) {
  // Creation can leave a null vector, which becomes an exception here instead of a null
  // dereference.
  if (!vector) throw Error();
  // Drops the results of the previous run, so one cascade can be applied repeatedly. Input then
  // enters at the first level and results are collected at the last.
  reset_apply_context_vector(*vector);
  set_context_input(vector->first(), text.c_str());
  apply_context_vector(*vector);
  return Results();
}

Strings Cascade::Results() const {
  Strings results;
  for (const IO_SEQUENCE& sequence : vector->last().results->used()) {
    // Added before its symbols, so an empty output still counts as a result, "".
    results.emplace_back();
    for (const LABEL_ID id : sequence.symbols.items()) results.back() += NameOf(id);
  }
  return results;
}

LABEL_ID Id(FatView name) {
  LABEL_ID id = NO_LABEL;
  intern_atomic_label(name, id);
  return id;
}

LABEL_ID Id(FatView upper, FatView lower) {
  const LABEL_ID components[] = {Id(upper), Id(lower)};
  LABEL_ID id = NO_LABEL;
  intern_tuple_label(components, id);
  return id;
}

std::string Thin(FatView text) { return FAT_TO_THIN(text).get(); }

std::string Names(const ALPHABET* alph) {
  std::vector<LABEL_ID> ids;
  for_each_member(alph, [&](LABEL_ID id) { ids.push_back(id); });
  return Names(ids);
}

std::string Names(std::span<const LABEL_ID> ids) {
  std::string names;
  for (const LABEL_ID id : ids) names += (names.empty() ? "" : " ") + NameOf(id);
  return names;
}

std::string Hex(std::string_view digits) {
  std::string bytes;
  // Steps over two digits and one separator at a time, so the pairs must be parted by exactly one
  // character.
  for (std::size_t i = 0; i < digits.size(); i += 3) {
    bytes += static_cast<char>(std::stoi(std::string(digits.substr(i, 2)), nullptr, 16));
  }
  return bytes;
}

std::string Written(const std::function<void(std::FILE*)>& write) {
  const platform::File stream = test::StreamOf();
  write(stream.get());
  return test::ContentOf(stream.get());
}

netwriter::Network Accepting(const std::vector<netwriter::Labels>& paths) {
  netwriter::Network network;
  // An empty path makes the start state itself final.
  for (const netwriter::Labels& path : paths) network.Accept(path);
  return network;
}

std::vector<netwriter::Property> ClassProperties(const std::vector<netwriter::Labels>& classes) {
  using netwriter::Number;
  const auto name = [](const netwriter::Symbol& symbol) {
    return netwriter::String(symbol.empty()                ? u"**EPSILON**"
                             : symbol == netwriter::kOther ? u"OTHER"
                                                           : symbol);
  };
  std::string labels;
  std::string numbers;
  int count = 0;
  int number = 0;
  for (const netwriter::Labels& members : classes) {
    ++number;
    for (const auto& [upper, lower] : members) {
      // A label with equal sides is stored as one name, another as a pair of names.
      labels += upper == lower ? Hex("03") + name(upper) : Hex("04 02 02") + name(upper) + name(lower);
      // Grows in step with the labels, so the nth number is the class of the nth label. The
      // classes "dba" and "c" give the labels d b a c and the numbers 1 1 1 2.
      numbers += Number(number);
      ++count;
    }
  }
  return {{u"SIGMA", Hex("05") + Number(count) + Number(-1) + labels},
          {u"EQV-VECTOR", Hex("04") + Number(count) + Number(0) + numbers}};
}

}  // namespace fsm
