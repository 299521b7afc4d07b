#include <cstring>

#include "fsm/library.h"
#include "fsm/support/fat_printing.h"
#include "fsm/support/stack.h"
#include "fsm/support/utf8.h"
#include "tests/fsm/fsm_test.h"

namespace fsm {
namespace {

using Support = FsmTest;

TEST_F(Support, ErrorsKeepTheirWording) {
  EXPECT_THROW(throwing_error_handler("Out of memory", "R", 3), Error);
  print_warning("w", "R", 3);
  EXPECT_EQ(Said(), "** ERROR: Out of memory in 'R' (3) **\n% Warning: w in 'R' (3)\n");

  EXPECT_EQ(check_positive_length(5, "R"), 5);
  FREE_VECTOR(MAKE_VECTOR(0));
  EXPECT_EQ(Said(), "[Negative or zero length|MAKE_VECTOR|0]");
  set_error_hook([](const char*, const char*, int) { return 7; });
  EXPECT_EQ(raise_error("m", "R"), 7);

  io_hooks = {};
  EXPECT_EQ(io_fprintf(stdout, "x"), 0);
  EXPECT_EQ(io_fputs("x", stdout), 1);
  EXPECT_EQ(io_fgetc(stdin), EOF);
}

TEST_F(Support, HeapsReuseCellsAndReportThem) {
  reclaim_fst_library();
  init_heap("Networks", 8, 4);
  HEAP* heap = init_heap("Alphabets", 512, 2);
  auto* cell = static_cast<char*>(cell_alloc(heap));
  std::memset(cell, 'x', 512);
  free_cell(heap, cell);
  EXPECT_EQ(cell_alloc(heap), cell);
  EXPECT_EQ(std::count(cell, cell + 512, 0), static_cast<int>(sizeof(void*)));
  for (int i = 0; i < 3; ++i) cell_alloc(heap);
  free_cell(heap, cell);

  const std::string margin(14, ' ');
  EXPECT_EQ(Written([](std::FILE* out) { EXPECT_EQ(PRINT_HEAPS(out), 56 + 56 + 2 * 1032); }),
            margin + "* Heaps *\n" +                                                      //
                margin + "Alphabets:  512 bytes,       3 in use,       4 total (2K)\n" +  //
                margin + " Networks:    8 bytes,       0 in use,       4 total (0K)\n" +  //
                margin + std::string(70, '=') + "\n" + margin + "Total: 2 Kbytes.\n");

  free_cell(heap, cell);
  EXPECT_EQ(HEAP_ITEMS(*heap, false), 0);
  EXPECT_EQ(Said(), "[Loop in the free list|HEAP_ITEMS|-1]");
  init_heap(std::string(23, 'n'), 8, 1);
  init_heap(std::string(24, 'n'), 8, 1);
  EXPECT_EQ(Said(), "[Heap name longer than HEAP_NAME_MAX_LEN characters|INIT_HEAP|24]");
  EXPECT_EQ(cell_alloc(nullptr), nullptr);
  EXPECT_EQ(Said(), "[can't allocate from null heap|cell_alloc|0]");
}

TEST_F(Support, StacksCrossTheirBlocks) {
  EXPECT_FALSE(push(1));
  EXPECT_EQ(Said(), "[can't push onto NULL stack|push|0]");
  const std::string name(39, 's');
  CURRENT_STACK = CREATE_STACK(name);
  for (int i = 1; i <= 120; ++i) push(i);
  for (int i = 120; i > 0; --i) {
    if (i == 100) {
      EXPECT_EQ(Written(PRINT_STACKS), "* Stacks *\n" + name +
                                           ":   120 max depth,   100 depth,   640 bytes (0K)\n" +
                                           std::string(64, '=') + "\nTotal: 0 Kbytes.\n");
    }
    EXPECT_EQ(peek(), i);
    EXPECT_EQ(pop(), i);
  }
  EXPECT_EQ(pop(), 0);
  FREE_STACK();
  EXPECT_EQ(Written(PRINT_STACKS), "");
}

TEST_F(Support, HashChainsAreSortedAndKeysUnique) {
  const Owner<HASH_TABLE, FREE_HASH_TABLE> table(MAKE_HASH_TABLE(1, "Test"));
  const auto hash = [](HashKey) -> std::uint32_t { return 7; };
  const auto compare = [](HashKey a, HashKey b) {
    return *static_cast<const char*>(a) - *static_cast<const char*>(b);
  };
  HashValue value = 0;
  for (const char* key : {"c", "a", "d", "c"}) HASH_INSERT(*table, key, ++value, hash, compare);
  std::vector<HashValue> chain;
  for (const HASH_ENTRY* entry = table->buckets[0]; entry; entry = entry->next) chain.push_back(entry->value);
  EXPECT_THAT(chain, testing::ElementsAre(2, 4, 3));
  EXPECT_FALSE(HASH_LOOKUP(*table, "b", hash, compare, value));
  EXPECT_EQ(value, 0U);
}

TEST_F(Support, VectorsGrowByDoubling) {
  const Owner<VECTOR, FREE_VECTOR> pointers(MAKE_VECTOR(4));
  void* item = &item;
  EXPECT_FALSE(VECTOR_POP(*pointers, item));
  EXPECT_EQ(item, nullptr);
  SET_VECTOR_ELEMENT(*pointers, &item, 8);
  EXPECT_EQ(pointers->capacity(), 16U);
  EXPECT_EQ(pointers->length, 9U);

  const Owner<LAB_VECTOR, free_lab_vector> ids(MAKE_LAB_VECTOR(80));
  LABEL_ID id = 0;
  EXPECT_EQ(lab_vector_pop(*ids, id), LabelResult::absent);
  EXPECT_EQ(id, DUMMY_SYMBOL);
  EXPECT_EQ(set_lab_vector_element(*ids, 9, OTHER), 10U);
  ASSURE_LAB_VECT_SPACE(*ids, 2000);
  EXPECT_EQ(ids->capacity(), 2560U);
  EXPECT_EQ(ids->slots.back(), NO_LABEL);
  EXPECT_EQ(set_lab_vector_element(*ids, 3, OTHER), 4U);

  EXPECT_FALSE(ASSURE_LAB_VECT_SPACE(*ids, ids->slots.max_size()));
  EXPECT_EQ(Said(), "[Out of memory|ASSURE_LAB_VECT_SPACE|0]");
  EXPECT_EQ(ids->capacity(), 2560U);
}

TEST_F(Support, FatStringsCompareAndCollate) {
  const struct {
    FatView a, b;
    int compared, collated;
  } cases[] = {{u"ab", u"abc", -1, -1}, {u"abc", u"ab", 1, 1},        {u"a", u"1", 1, -1}, {u"b", u"a", 1, 1},
               {u"A", u"a", -1, -32},   {u"\u0100", u"\u00FF", 1, 1}, {u"a", u"a", 0, 0}};
  for (const auto& [a, b, compared, collated] : cases) {
    EXPECT_EQ(FAT_STR_COMPARE(a, b), compared) << Thin(a);
    EXPECT_EQ(FAT_STR_COLLATE(a, b), collated) << Thin(a);
  }
}

TEST_F(Support, Utf8IsDecodedWithReplacements) {
  const std::pair<const char*, FatView> cases[] = {
      {"a\xC3\xB1\xE2\x82\xAC", u"a\u00F1\u20AC"},       {"\xC0\x80", u"\uFFFD\uFFFD"},
      {"\xE0\x9F\x80", u"\uFFFD\uFFFD\uFFFD"},           {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, {"a\xE2\x82", u"a\uFFFD\uFFFD"}};
  for (const auto& [bytes, text] : cases) EXPECT_TRUE(UTF8_THIN_TO_TEMP_FAT(bytes) == text) << bytes;
  Said();
  EXPECT_TRUE(UTF8_THIN_TO_FAT("\xF0\x9F\x98\x80").get() == FatView(u"\uFFFD"));
  EXPECT_TRUE(UTF8_THIN_TO_FAT("a\xC3z").get() == FatView(u"a\uFFFDz"));
  EXPECT_EQ(Said(), "'\xC3' (0xC3) in 'a\xC3z' is an illegal UTF-8 character.\n");

  EXPECT_STREQ(UTF8_FAT_TO_THIN(u"\u00F1\U0001F600").get(), "\xC3\xB1\xF0\x9F\x98\x80");
  char small[3];
  EXPECT_EQ(fat_to_utf8(u"a\u00F1", small, std::end(small)), Conversion::target_exhausted);
  EXPECT_STREQ(small, "a");
}

TEST_F(Support, UnicodeConversionsStopWhereTheyFail) {
  const struct {
    std::u32string source;
    Strictness strictness;
    Conversion result;
    int read;
    std::u16string written;
  } cases[] = {{{0x1F600}, Strictness::strict, Conversion::ok, 1, u"\U0001F600"},
               {{'a', 0x1F600}, Strictness::strict, Conversion::target_exhausted, 1, u"a"},
               {{'a', 0xD800}, Strictness::strict, Conversion::source_illegal, 1, u"a"},
               {{0x110000}, Strictness::strict, Conversion::source_illegal, 0, u""},
               {{0x110000}, Strictness::lenient, Conversion::ok, 1, u"\uFFFD"}};
  for (const auto& [source, strictness, result, read, written] : cases) {
    char16_t buffer[2];
    const char32_t* from = source.data();
    char16_t* to = buffer;
    EXPECT_EQ(utf32_to_utf16(from, from + source.size(), to, std::end(buffer), strictness), result);
    EXPECT_EQ(from - source.data(), read);
    EXPECT_TRUE(FatView(buffer, to) == written);
  }
}

TEST_F(Support, PrintersEscapeAndCount) {
  using Printer = int (*)(FatView, std::FILE*);
  const Printer quoted = [](FatView text, std::FILE* out) {
    return print_fat_string_quoted(text, out, " \n\"");
  };
  const Printer utf8_quoted = [](FatView text, std::FILE* out) {
    return print_utf8_string_quoted(text, out, "");
  };
  const struct {
    Printer print;
    FatView text;
    const char* printed;
    int count;
  } cases[] = {{print_fat_string_plain, u"a\u012C", "a<1,44>", 6},
               {quoted, u"\x1B\u012C\u00A0\u00A1", "\\x1B\\u012C\\xA0\xA1", 9},
               {quoted, u"a %\n\"", "a\" \"\"%\"\"\\n\"%\"", 13},
               {print_utf8_string, u"\u00F1\x1B", "\xC3\xB1\\x1b", 1},
               {utf8_quoted, u"\u00F1%", "\xC3\xB1\"%\"", 5},
               {print_utf8_symbol, u"0", "%0", 2},
               {print_utf8_symbol, u"0\t\\\"", "0\\t\\\\%\"", 8}};
  for (const auto& [print, text, printed, count] : cases) {
    EXPECT_EQ(print(text, stdout), count) << printed;
    EXPECT_EQ(Said(), printed);
  }
  EXPECT_STREQ(FAT_TO_THIN_ESCAPED(u"\t?\x01\u20AC").get(), "\"\\t\"\"?\"\\x01\xE2\x82\xAC");
}

}  // namespace
}  // namespace fsm
