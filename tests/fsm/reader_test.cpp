/*
 * Checks the reading of network files, from single numbers up to whole files, and the release of
 * all they used. The files are made in memory from the netwriter helpers or from hexadecimal
 * digits, then patched, cut short or damaged. A good file is judged by what its networks accept, a
 * bad one by the complaint and by the heaps, which must be empty afterwards. The tests of
 * NetworkFiles go through real files on disk instead.
 */
#include "fsm/apply/fast_paths.h"
#include "fsm/library.h"
#include "fsm/model/arc_vectors.h"
#include "fsm/model/free_network.h"
#include "fsm/model/heaps.h"
#include "fsm/reader/network_reader.h"
#include "fsm/reader/values.h"
#include "fsm/support/stack.h"
#include "platform/encoding.h"
#include "platform/scope_exit.h"
#include "tests/fsm/fsm_test.h"

namespace fsm {
namespace {

using netwriter::File;
using netwriter::Form;
using netwriter::Number;
using netwriter::Pair;
using netwriter::Record;
using netwriter::Same;
using netwriter::String;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// Records fixed by hand. They hold reader and writer to the format, which the two could otherwise
// misunderstand in the same way.
constexpr std::string_view kAcceptsA = "02 01 00 00 01 02 01 00 61 01 01 02 70 01 0F";
constexpr std::string_view kAcceptsAB = "03 02 00 00 02 02 01 00 61 01 00 62 02 01 02 03 60 71 02 14";
constexpr const char* kEndOfFile = "Unexpected end-of-file\n";

// Adds the closing count to a record.
std::string Closed(const std::string& record) {
  // The count includes its own bytes. One byte holds at most 63, so a record of 62 bytes ends in
  // 63, and one of 63 bytes needs two more and ends in 65.
  return record + Number(std::ssize(record) + (record.size() < 63 ? 1 : 2));
}

// A compacted record of the labels a, b, c and so on.
std::string Compacted(int label_count, int start, const std::string& block, int declared_length = -1) {
  std::string atoms;
  std::string labels;
  for (int i = 0; i < label_count; ++i) {
    atoms += String(std::u16string(1, static_cast<char16_t>(u'a' + i)));
    labels += Number(2 + i);
  }
  // A negative declared_length means the true size of the block. Another value lets a record claim
  // more bytes than it has.
  return Closed(Hex("01 01 84 00 00") + Number(label_count) + Number(2) + atoms + Number(label_count) +
                Number(1) + labels + Number(start) +
                Number(declared_length < 0 ? std::ssize(block) : declared_length) + block);
}

// Overwrites as many bytes as the digits give, so everything behind them keeps its offset.
std::string Patched(std::string bytes, std::size_t offset, std::string_view digits) {
  return bytes.replace(offset, Hex(digits).size(), Hex(digits));
}

// Lets the reading functions work on bytes in memory. The base is built before the file exists, so
// its stream starts as null and is set in the body; the file keeps the ownership.
struct Source : ByteSource {
  explicit Source(std::string_view bytes, FileType type = FileType::plain_19)
      : ByteSource{nullptr, type}, file(test::StreamOf(bytes)) {
    stream = file.get();
  }

  platform::File file;
};

// Adds up the cells in use on all these heaps. The number is for the whole library, so it tells
// something about one file only if no other network is loaded.
long CellsInUse() {
  long count = 0;
  for (const HEAP* heap : {heaps.networks, heaps.states, heaps.arcs, heaps.alphabets, heaps.arc_vectors,
                           heaps.parse_tables, heaps.parse_nodes, heaps.parse_vectors}) {
    if (heap) count += HEAP_ITEMS(*heap, false);
  }
  return count;
}

class Reader : public FsmTest {
 protected:
  // Loads a file that must give nothing, and tells what was said of it.
  static std::string Refusal(const std::string& file) {
    // Whether a refusal returns or throws depends on the error hook. Both are accepted, and both
    // must leave no cells and no parse stack behind.
    try {
      EXPECT_THAT(Load(file), IsEmpty());
    } catch (const Error&) {
    }
    EXPECT_EQ(CellsInUse(), 0);
    EXPECT_EQ(CURRENT_STACK, nullptr);
    return Said();
  }

  // A file with something of everything.
  static std::string RichFile(Form form) {
    netwriter::Network network = Accepting({Pair(u"ab", u"c"), {{u"@P.A.x@", u"@P.A.x@"}, {u"a", u"b"}}});
    // An arc back to the start, so that the network also has a loop that reads input.
    network.AddArc(1, {netwriter::kOther, netwriter::kOther}, 0);
    return File({Record(network, {form, netwriter::kReducedLabelSet | netwriter::kDeterministic,
                                  ClassProperties({{{u"a", u"c"}, {u"d", u"d"}}})})});
  }
};

// In the first byte 80 says that more follow, 40 is the sign, and six bits are left for the value;
// later bytes hold seven. C2 00 is therefore minus (2 * 128 + 0), that is -256.
TEST_F(Reader, NumbersHaveTheirBytes) {
  const std::pair<const char*, int> cases[] = {
      {"00", 0},      {"05", 5},      {"45", -5},     {"3F", 63},      {"80 40", 64},
      {"81 00", 128}, {"81 7F", 255}, {"82 00", 256}, {"C2 00", -256}, {"87 FF FF FF 7F", 0x7FFFFFFF}};
  for (const auto& [digits, value] : cases) {
    Source source(Hex(digits));
    EXPECT_EQ(read_signed_varint(source), value);
    EXPECT_EQ(source.count, std::ssize(Hex(digits)));
    EXPECT_EQ(Number(value), Hex(digits));
  }
  // The writer never makes a negative zero, so it has no place in the table above, but the reader
  // must take it as 0.
  Source minus_zero(Hex("40"));
  EXPECT_EQ(read_signed_varint(minus_zero), 0);
  // The tail ignores the sign in the byte it is given: 45 yields 5, not -5. It also asks for no
  // further byte, as the source is already used up.
  EXPECT_EQ(read_varint_tail(0x45, minus_zero), 5);
  EXPECT_EQ(String(u"AB"), Hex("02 00 41 00 42"));
}

TEST_F(Reader, ReadsEveryKindOfObject) {
  const std::string bytes = Hex("05 06 41 00 45 01 00 E9 02 02 00 41 01 42 03 00 04 00 09 06 02 07 08");
  Source source(bytes);
  const std::unique_ptr list = get_object(source);
  EXPECT_EQ(source.count, std::ssize(bytes));
  const std::vector<OBJECT>& items = list->sequence().items;
  ASSERT_EQ(items.size(), 6U);
  EXPECT_EQ(items[0].number(), -5);
  EXPECT_EQ(items[1].number(), 0xE9);
  EXPECT_TRUE(items[2].text() == u"A\u0142");
  EXPECT_TRUE(items[3].kind == ObjectKind::io_symbol && items[3].text().empty());
  EXPECT_TRUE(items[4].kind == ObjectKind::array && items[4].sequence().items.empty());
  EXPECT_THAT(items[5].bytes(), ElementsAre(7, 8));

  // Five bytes are announced and three are there. The block shrinks to what was read, and the
  // count is 4 with the length byte.
  Source short_block(Hex("05 01 02 03"));
  EXPECT_THAT(*GET_BYTE_BLOCK(short_block), ElementsAre(1, 2, 3));
  EXPECT_EQ(short_block.count, 4);
  EXPECT_EQ(Said(), "% Warning: Read error in 'GET_BYTE_BLOCK' (3)\n");
}

TEST_F(Reader, AndTheWriterAgreeWithKnownRecords) {
  EXPECT_EQ(Record(Accepting({Same(u"a")})), Hex(kAcceptsA));
  EXPECT_EQ(Record(Accepting({Same(u"ab")})), Hex(kAcceptsAB));
  // Long enough to need a closing count of two bytes: 100 bytes and those two make 102, which is
  // 66 in hexadecimal.
  const std::string padded = Record({}, {.properties = {{u"", Hex("06 80 58") + std::string(88, 'x')}}});
  EXPECT_EQ(padded.substr(100), Hex("80 66"));

  const Nets nets = Load(File({Hex(kAcceptsA), padded, Hex(kAcceptsAB)}));
  ASSERT_EQ(nets.size(), 3U);
  EXPECT_THAT(Cascade({nets[0]}).Apply("a"), ElementsAre("a"));
  EXPECT_THAT(Cascade({nets[2]}).Apply("ab"), ElementsAre("ab"));
  EXPECT_THAT(Cascade({nets[2]}).Apply("a"), IsEmpty());
  EXPECT_EQ(nets[2]->state_count, 3U);
  EXPECT_EQ(nets[2]->arc_count, 2U);
  EXPECT_EQ(nets[2]->states, nets[2]->start_state);
  // The states are linked in the order of the file, with the start state first.
  EXPECT_EQ(nets[2]->states->next, nets[2]->start_state->arcs->destination);
}

// A compacted network is searched in its own bytes, so a bad offset or a number without an end
// must lead to no result, never to a read outside the block.
TEST_F(Reader, WalksCompactedArcsAndNeverLeavesTheBlock) {
  // In the first three cases the arc of f leads past this filler to offset 12, two bytes of arc
  // and ten of gap. The arc there leads to 14, the end of the block, where no arc is left; so "fa"
  // is accepted and "faa" is not.
  const std::string gap(10, '\x1F');
  const struct {
    std::string record;
    const char* text;
    std::size_t results;
  } cases[] = {
      {Compacted(6, 0, Hex("65 0C") + gap + Hex("60 0E")), "f", 1},
      {Compacted(6, 0, Hex("65 0C") + gap + Hex("60 0E")), "fa", 1},
      {Compacted(6, 0, Hex("65 0C") + gap + Hex("60 0E")), "faa", 0},
      {Compacted(6, 0, Hex("61 04 60 04")), "a", 0},  // After the last arc.
      {Compacted(6, 0, Hex("46 04 60 04")), "a", 0},  // After an index past the labels.
      {Compacted(131, 0, Hex("81 02 03 60 05")),
       "\xE3"
       "a",
       1},
      {Compacted(1, 0, ""), "a", 0},
      {Compacted(1, 0, Hex("60 7F")), "a", 0},
      {Compacted(1, 0, Hex("60 FF FF FF FF FF 7F")), "aa", 0},
      {Compacted(1, 0, Hex("60 80")), "a", 0},
      {Compacted(1, 0, Hex("E0")), "a", 0},
      {Compacted(1, 2, Hex("60 00")), "a", 0},
  };
  // The switch is global, so it is set back even if a test leaves by an exception.
  const platform::ScopeExit restore([] { fast_paths_enabled = true; });
  for (const bool fast : {true, false}) {
    fast_paths_enabled = fast;
    for (const auto& test : cases) {
      // With at(0), a record that failed to load ends the test with an exception instead of
      // reading past an empty vector.
      EXPECT_EQ(Cascade({Load(File({test.record})).at(0)}).Apply(test.text).size(), test.results)
          << &test - cases << (fast ? ", fast" : "");
    }
  }
}

TEST_F(Reader, SearchesACompactedBlockDecodedAsItSearchesItsBytes) {
  // Two arcs give one offset two finalities, and each keeps its own.
  const std::string finalities = Compacted(3, 0, Hex("40 04 21 04 62 06 23 00"));
  // Each state runs on to the end of the block, over the next: more arcs than a block of its size can hold.
  const std::string overlapping = Compacted(1, 0, Hex("40 02 40 04 40 06"));
  // In the overlapping block the states at 0, 2 and 4 have three, two and one arcs: six in all,
  // where six bytes hold three. From 0 they lead to 2, 4 and 6, from 2 to 4 and 6, from 4 to 6.
  // That gives three paths for "a", three for "aa", one for "aaa" and none for "aaaa".
  const struct {
    // A reference, because the checks below tell the two records apart by address.
    const std::string& record;
    const char* text;
    std::size_t results;
  } cases[] = {
      {finalities, "a", 1},  {finalities, "b", 0},   {finalities, "ac", 1},   {finalities, "bc", 1},
      {overlapping, "a", 3}, {overlapping, "aa", 3}, {overlapping, "aaa", 1}, {overlapping, "aaaa", 0},
  };
  const platform::ScopeExit restore([] { fast_paths_enabled = true; });
  for (const bool fast : {true, false}) {
    fast_paths_enabled = fast;
    for (const auto& test : cases) {
      // Loaded anew for each case, so that no decoding is left from the one before.
      NETWORK* const net = Load(File({test.record})).at(0);
      EXPECT_EQ(Cascade({net}).Apply(test.text).size(), test.results)
          << &test - cases << (fast ? ", fast" : "");
      // Decoding happens only on the fast path. A block that cannot be decoded is marked and
      // searched in its bytes, with the same results.
      EXPECT_EQ(net->decoded_arcs != nullptr, fast && &test.record == &finalities) << &test - cases;
      EXPECT_EQ(net->arcs_undecodable, fast && &test.record == &overlapping) << &test - cases;
    }
  }
}

TEST_F(Reader, ReadsLongIndexesAndOffsetsAndShowsProgress) {
  netwriter::Network network;
  // So many labels and states that their indexes and offsets no longer fit in one byte, which ends
  // at 63.
  for (int i = 0; i < 2500; ++i) {
    const netwriter::Symbol symbol = THIN_TO_TEMP_FAT("<" + std::to_string(i) + ">");
    network.AddArc(netwriter::kStart, {symbol, symbol}, network.AddState(true));
  }
  set_reading_progress(true);
  for (const Form form : {Form::standard, Form::compacted}) {
    Cascade cascade({Load(network, {form})});
    for (const char* text : {"<0>", "<16>", "<32>", "<2499>"})
      EXPECT_THAT(cascade.Apply(text), ElementsAre(text));
  }
  EXPECT_EQ(Said(), std::string(35, ' ') + "100%\r0%" + std::string(33, '>') + "\n");
}

TEST_F(Reader, MakesLabelsAndSigma) {
  const std::string atoms = Hex("04 41 00 2A 01 00 61 02 01 00 62 03 01 00 63");
  const Nets nets =
      Load(File({Closed(Hex("01 00 82 10 00") + atoms + Hex("04 02 03 03 41 03 00 00 02 00"))}));
  // Atoms may be numbers as well as strings; the number 42 becomes the symbol "42".
  EXPECT_EQ(Names(nets.at(0)->labels), "a ?:a 42:0");
  EXPECT_EQ(Names(nets[0]->sigma), "? 42 a b c");
  EXPECT_EQ(nets[0]->arity, 2U);
  EXPECT_FALSE(nets[0]->flags.has(NetFlag::epsilon_free));
  EXPECT_THAT(Cascade(nets).Apply(""), ElementsAre(""));

  const netwriter::Network with_epsilon = Accepting({{{u"", u""}, {u"a", u"@C.A@"}}});
  const NETWORK* compacted = Load(with_epsilon, {Form::compacted});
  EXPECT_EQ(Names(compacted->labels), "a:@C.A@");
  // The empty label is left out of the labels but stays in the compacted ones, whose positions the
  // arcs refer to.
  EXPECT_EQ(Names(compacted->compacted_labels), "0 a:@C.A@");
  EXPECT_TRUE(compacted->flags.has(NetFlag::lower_flags) && !compacted->flags.has(NetFlag::upper_flags));

  // Two arcs for a leave the start state, one to the final state and one back to the start.
  netwriter::Network twice = Accepting({Same(u"a")});
  twice.AddArc(0, {u"a", u"a"}, 0);
  for (const netwriter::Network& network : {with_epsilon, twice}) {
    // The flag in the record is not taken on trust: an epsilon arc or a repeated label takes it
    // away.
    EXPECT_FALSE(Load(network, {.flags = netwriter::kDeterministic})->flags.has(NetFlag::deterministic));
  }
}

TEST_F(Reader, ReadsEveryFileType) {
  for (const int type : {8, 19, 20, 21, 22, 101}) {
    EXPECT_THAT(Cascade(Load(File({Hex(kAcceptsAB), Hex(kAcceptsAB)}, type))).Apply("ab"), ElementsAre("ab"));
    // The header describes the last file loaded, so it must be looked at before the next one.
    EXPECT_EQ(current_header().locations.size(), type == 8 || type == 101 ? 0U : 2U);
    const std::string warning =
        "% Warning: scrambled strings are read as stored in 'get_scrambled_string' (" + std::to_string(type) +
        ")\n";
    EXPECT_EQ(Said(), type == 21 || type == 22 ? warning : "");
  }
}

TEST_F(Reader, RecoversTheSigmaOfType8) {
  const auto load = [](const std::string& saved) {
    const netwriter::Network network = Accepting({Same(u"a"), {{netwriter::kOther, u"a"}}});
    return Load(File({Record(network, {.properties = {{u"SAVED-SIGMA", saved}}})}, 8)).at(0);
  };
  NETWORK* nil = load(Hex("03") + String(u"LISP") + String(u"NIL"));
  EXPECT_EQ(nil->properties, nullptr);
  // One result shows that a is known to the network. Were it unknown, the arc ?:a would match too
  // and give "a" a second time.
  EXPECT_THAT(Cascade({nil}).Apply("a"), ElementsAre("a"));

  // The saved list replaces the sigma, with OTHER shown as ?, and the property is gone once it has
  // been used.
  NETWORK* listed = load(Hex("05 02 43") + String(u"LISP") + String(u"z") + String(u"OTHER"));
  EXPECT_EQ(listed->properties, nullptr);
  EXPECT_EQ(Names(listed->sigma), "? z");

  load(Hex("00 07"));
  EXPECT_EQ(Said(), "[Unexpected type of SAVED-SIGMA|RECOVER_SIGMA|0]");
}

TEST_F(Reader, SkipsOrEmptiesSingleNetworks) {
  const std::string two = File({Hex(kAcceptsA), ""});
  // The first location becomes 0 and the second 28, where the first record starts, after 20 bytes
  // of header and two locations of 4 bytes. A location of 0 is passed over, so one network is
  // left.
  EXPECT_EQ(Load(Patched(two, 20, "00 00 00 00 00 00 00 1C")).size(), 1U);

  // The record has 15 bytes and now claims 16. It becomes an empty network of one state that keeps
  // its place in the list, and the record after it loads as usual.
  const Nets nets = Load(File({Patched(Hex(kAcceptsA), 14, "10"), Hex(kAcceptsAB)}));
  EXPECT_EQ(Said(), "% Warning: byte count mismatch in 'network_from_stream' (1)\n");
  ASSERT_EQ(nets.size(), 2U);
  EXPECT_EQ(nets[0]->state_count, 1U);
  EXPECT_THAT(Cascade({nets[0]}).Apply("a"), IsEmpty());

  Load({}, {.flags = netwriter::kTransitionTable});
  EXPECT_EQ(Said(),
            "*** ERROR: file contains a transition tablewhich cannot be read in this implementation.\n");
}

TEST_F(Reader, ReadsTheHeader) {
  const std::string fixed = Hex("00 00 00 40 13 FF 15 83 AA 7E 85 00 1E 00 00 02 FF 00 00 00");
  Source source(fixed + "Lcopyright" + Hex("00 00 01 00 00 00 00 00"));
  // The check comes first on the same stream, and the full read must still see the header from its
  // beginning.
  EXPECT_TRUE(check_file_header(source.stream));
  const HEADER* header = read_file_header(source);
  ASSERT_EQ(header, &current_header());
  EXPECT_EQ(header->date, 5U);
  EXPECT_EQ(header->leading_text, "L");
  EXPECT_EQ(header->copyright_text, "copyright");
  EXPECT_THAT(header->locations, ElementsAre(256, 0));
  // 20 fixed bytes, 10 of text and two locations of 4 bytes.
  EXPECT_EQ(source.count, 38);
}

TEST_F(Reader, ReportsHeaderFaultsOnlyInAFullRead) {
  const std::string file = File({Hex(kAcceptsA)});
  const std::pair<std::string, const char*> cases[] = {
      {Patched(file, 0, "00 00 00 00"), "[Bad file length|GET_HEADER|0]"},
      {Patched(file, 11, "00 28"), "[Bad header length|GET_HEADER|40]"},
      {Patched(file, 11, "00 13"), "[Bad header length|GET_HEADER|19]"},
      {Patched(file, 6, "15"), "[Bad header length|GET_HEADER|20]"},
      {Patched(file, 6, "14"), "[Bad copyright location|GET_HEADER|20]"},
      {Patched(file, 17, "00 01 00"), "[Reserved header bytes not zeros|GET_HEADER|256]"}};
  for (const auto& [bytes, error] : cases) {
    Source source(bytes + std::string(9, '\0'));
    // The quick check refuses without a word, so it can be used to ask whether a file holds
    // networks at all. The full read names the fault and still returns a header.
    EXPECT_FALSE(check_file_header(source.stream));
    EXPECT_EQ(Said(), "");
    EXPECT_NE(GET_HEADER(source, HeaderMode::full), nullptr);
    EXPECT_THAT(Said(), testing::StartsWith(error));
  }
}

TEST_F(Reader, RefusesInvalidRecordsWhateverTheHookDoes) {
  const std::string a = Hex(kAcceptsA);
  // The largest count that can be written. It must be refused or run into the end of the file, not
  // be used as a size to allocate.
  const std::string huge = Number(0x7FFFFFFF);
  const auto property = [](const std::string& value) { return Hex("01 00 00 01 00") + value; };
  // Ten thousand sequences inside each other. The reader must stop at a limit of its own before
  // the recursion uses up the stack.
  std::string nested = Hex("05");
  for (int i = 0; i < 10000; ++i) nested += Hex("01 05");

  // Most cases change one byte or a few of a good record, so that the complaint can have only that
  // cause. The text is searched for, not compared whole, as other messages may surround it.
  const std::pair<std::string, const char*> cases[] = {
      {Patched(a, 0, "03"), "state count mismatch in 'GET_ARCS_AND_STATES' (1)"},
      {Patched(a, 1, "03"), "arc count mismatch in 'GET_ARCS_AND_STATES' (2)"},
      {Hex("00 00 00 00 00 02 00 01 09"),
       "fewer than 1 state expected! in 'NETWORK_FROM_STREAM' (0)\n"
       "% Warning: state count mismatch in 'GET_ARCS_AND_STATES' (-1)\n"},
      {Patched(a, 0, "01"), "more states than declared"},
      {Patched(a, 0, "41"), "arcs without states"},
      {Patched(a, 13, "03"), "[no state at loc|get_arc|3]"},
      {Patched(a, 12, "71"), "no such label"},
      {Patched(a, 12, "30"), "label field expected"},
      {Patched(a, 11, "03"), "no such atom"},
      {Patched(a, 11, "41"), "no such atom"},
      {Patched(a, 10, "00"), "bad arity"},
      {Patched(a, 10, "02 02 41"), "[Illegal negative label|GET_ALPHABET|-1]"},
      {Patched(a, 9, "41"), "negative label count"},
      {Patched(a, 6, "41"), "negative string length"},
      {Patched(a, 5, "09"), "[Illegal sequence type|get_sequence|9]"},
      {Patched(a, 5, "42"), "[Illegal sequence type|get_sequence|-2]"},
      {Patched(a, 5, "06"), "[Illegal symbol type|get_atoms|6]"},
      {Closed(Hex("01 00 00 00 00 09 00 01")), "[Illegal symbol type|get_atoms|9]"},  // No atoms at all.
      {Patched(a, 5, "41 06 00"), "[Unimplemented object type|get_atoms|6]"},
      {Patched(a, 4, "41"), "[Out of memory|GET_SEQUENCE|0]"},
      {Hex("88 80 80 80 00"), "number too large"},
      {huge + a.substr(1), "state count mismatch"},
      {a.substr(0, 3) + huge, kEndOfFile},
      {a.substr(0, 4) + huge + Hex("00"), kEndOfFile},
      {a.substr(0, 6) + huge, kEndOfFile},
      {a.substr(0, 9) + huge + Hex("01"), "larger than MAX_LABEL|MAKE_ALPH|2147483647]"},
      {a.substr(0, 10) + huge, "bad arity"},
      {property(Hex("07")), "[Illegal object type|get_object|7]"},
      {property(Hex("06 41")), "[Out of memory|GET_BYTE_BLOCK|0]"},
      {property(Hex("06") + huge), "Read error"},
      {property(nested), "nested too deeply"},
      {Record({}, {.properties = std::vector<netwriter::Property>(1001, {u"P", Hex("00 00")})}),
       "too many properties"},
      {Compacted(1, 0, Hex("60 00"), 4), "arc block outside the file"},
      {Compacted(1, 3, Hex("60 00")), "start state outside the arc block"},
      {Compacted(1, -1, Hex("60 00")), "start state outside the arc block"},
  };
  // When the hook returns instead of throwing, the reader goes on after its own report, and must
  // still end with nothing loaded and nothing kept.
  for (const bool throws : {false, true}) {
    hook_throws = throws;
    for (const auto& [record, complaint] : cases) EXPECT_THAT(Refusal(File({record})), HasSubstr(complaint));
  }
  EXPECT_EQ(Refusal(Patched(File({a}), 13, "FF FF FF")), kEndOfFile);
  EXPECT_THAT(Refusal(File(Strings(257, a))), HasSubstr("too many networks"));
  EXPECT_EQ(Refusal(File({a}, 2)), "Unrecognized file type: 2");
}

TEST_F(Reader, RefusesEveryTruncation) {
  for (const Form form : {Form::standard, Form::compacted}) {
    const std::string file = RichFile(form);
    // The full length is left out, since that file loads.
    for (std::size_t length = 0; length < file.size(); ++length) {
      // The parity of the length chooses how the hook behaves, so both ways of failing are met all
      // along the file.
      hook_throws = length % 2 == 0;
      EXPECT_THAT(Refusal(file.substr(0, length)),
                  testing::AnyOf(kEndOfFile, HasSubstr("arc block outside the file")))
          << length;
    }
  }
}

// Damage need not be noticed: a changed letter still gives a valid network. What counts is that
// loading, vectorizing and applying come to an end and that all cells can be given back.
TEST_F(Reader, SurvivesDamageToAnyByte) {
  for (const Form form : {Form::standard, Form::compacted}) {
    const std::string file = RichFile(form);
    for (std::size_t i = 0; i < file.size(); ++i) {
      for (const int bit : {0x01, 0x40, 0x80}) {
        std::string damaged = file;
        damaged[i] = static_cast<char>(damaged[i] ^ bit);
        hook_throws = bit == 0x80;
        // Outside the try block, so that networks already loaded can be freed when a later step
        // throws.
        Nets nets;
        try {
          nets = Load(damaged);
          // Every other byte only, so that the damaged arcs are searched both as vectors and as
          // they were read.
          if (!nets.empty() && i % 2 == 0) vectorize_net(*nets[0], 1);
          if (!nets.empty()) Cascade(nets).Apply("axab");
        } catch (const Error&) {
        }
        std::ranges::for_each(nets, FREE_NETWORK);
        ASSERT_EQ(CellsInUse(), 0) << "byte " << i << ", bit " << bit << ": " << Said();
        // Empties the messages, so that a failure shows only those of its own round.
        Said();
      }
    }
  }
}

class NetworkFiles : public FsmTest {
 protected:
  Nets LoadByName(std::string_view bytes) {
    // The owner releases the vector at the end, but the networks in it live on and are returned in
    // a copy of the list.
    const Owner<NV, free_nv> nv(NV_FROM_FILE(Write(bytes).c_str()));
    return nv ? nv->nets : Nets();
  }

  std::string Write(std::string_view bytes) {
    // The library takes file names in Windows-1252. The name has two letters outside ASCII, which
    // must become the single bytes F1 and 80.
    return platform::to_windows_1252(folder.Write(name, bytes).u16string()).bytes;
  }

  test::TempFolder folder;
  const std::filesystem::path name = u"iruña €.net";
};

TEST_F(NetworkFiles, ThatCannotBeLoadedSayWhy) {
  const std::pair<std::string, const char*> cases[] = {
      {File({}, 2), "Unknown file type 2\n"},
      {File({}, 1), "Unsupported file format:  cannot load this network.\n"},
      {Patched(File({}), 19, "01"), "File cannot be loaded.\n"},
      {File(Strings()), ""}};
  for (const auto& [bytes, message] : cases) {
    EXPECT_THAT(LoadByName(bytes), IsEmpty());
    EXPECT_EQ(Said(), message);
  }
  // Four bytes are too few for a header, and here the failure comes as an exception, unlike the
  // refusals above, which return nothing.
  EXPECT_THROW(LoadByName("four"), Error);
  EXPECT_EQ(Said(), kEndOfFile);
  EXPECT_EQ(NV_FROM_FILE("no such file"), nullptr);
  EXPECT_EQ(Said(), "Cannot open 'no such file'\n");
}

TEST_F(NetworkFiles, AreMappedUnderAnyNameAndReleasedWithTheLibrary) {
  // Several rounds, because the library must be able to start again after it was given up, with
  // the same file name and new contents.
  for (const std::u16string_view word : {u"bat", u"bi", u"hiru"}) {
    const std::string bytes = File(Accepting({Same(word)}), Form::compacted);
    EXPECT_THAT(Cascade(LoadByName(bytes)).Apply(Thin(word)), ElementsAre(Thin(word)));
    EXPECT_THAT(current_header().file_name, testing::EndsWith("iru\xF1"
                                                              "a \x80.net"));
    // The cascade above was a temporary and is gone by now; reclaiming takes the networks and the
    // mapping of the file with it.
    reclaim_fst_library();
    EXPECT_EQ(PRINT_HEAPS(stderr), 0);
    // Linux lists the mapped files of the process here, so a mapping that was kept would show the
    // folder's name.
    EXPECT_THAT(test::ReadFile("/proc/self/maps"), testing::Not(HasSubstr(folder.path().string())));
    EXPECT_TRUE(std::filesystem::remove(folder / name));
    ASSERT_TRUE(init_fst_library());
    // The labels of the round before are gone, and ids start again after the reserved ones.
    EXPECT_EQ(label_count(), RESERVED_LABEL_COUNT);
  }
}

TEST_F(Reader, SharedEndingsKeepTheResultsInFewerStates) {
  const netwriter::Network tree = Accepting({Same(u"etxea"), Same(u"etxe"), Same(u"umea"), Same(u"ume")});
  NETWORK* net = Load(netwriter::ShareEndings(tree));
  // The states after "etx" and "um" become one, since from both only "e" or "ea" can follow. With
  // the start, "e", "et", "u", the final state after that e and the one after a, this makes seven.
  EXPECT_EQ(net->state_count, 7U);
  Cascade cascade({net});
  for (const char* word : {"etxea", "etxe", "umea", "ume"})
    EXPECT_THAT(cascade.Apply(word), ElementsAre(word));
  // The shared state is not final, so merging must not turn a mere beginning into a word.
  EXPECT_THAT(cascade.Apply("etx"), IsEmpty());
}

}  // namespace
}  // namespace fsm
