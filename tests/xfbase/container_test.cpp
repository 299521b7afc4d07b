/*
 * Pins down how the vectors, hash tables and tokenizers behave at their edges: growth, removal
 * during a walk, ownership of values and refused input. Most vector tests start from the same four
 * letters and compare contents through Texts. The expected orders and counts are part of the
 * contract, so a change of growth step, bucket order or freeing shows up here.
 */
#include "tests/xfbase/layer_test.h"
#include "xfbase/hashtable.h"
#include "xfbase/string_tokenizer.h"
#include "xfbase/vector.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

using Vectors = test::LayerTest;
using Hashtables = test::LayerTest;
using Tokenizers = test::LayerTest;

Owned<XFVector> Letters() {
  const char* texts[] = {"a", "b", "c", "d"};
  return Owned<XFVector>{XFStringVectorCreateFromCStrings(texts, 4)};
}

// Copies the characters, so the result stays valid after the vector is gone.
std::vector<std::string> Texts(const XFVector* vector) {
  std::vector<std::string> texts;
  for (const XFString& text : XFVectorElements<XFString>(vector)) texts.emplace_back(text.chars);
  return texts;
}

TEST_F(Vectors, GrowOneByOneBeyondTheirCapacity) {
  const Owned<XFVector> vector{XFVectorCreate(sizeof(int))};
  for (unsigned count = 1; count <= 60; ++count) {
    ASSERT_EQ(XFVectorAppend(vector.get(), &count), kXFOk);
    // The capacity stays at 50 up to the 50th element and then grows by one at a time: 51 for the
    // 51st.
    EXPECT_EQ(vector->capacity, std::max(count, 50U));
  }
  EXPECT_EQ(XFVectorElements<int>(vector.get()).back(), 60);
}

TEST_F(Vectors, CopyTheirElementsEvenTheirOwn) {
  // The source is a temporary that dies with this statement, so the copy has to hold its own
  // elements.
  const Owned<XFVector> copy{XFVectorCreateCopy(Letters().get())};
  EXPECT_EQ(copy->capacity, 4U);
  // The vector is full at 4, so it must grow while the value to append lies in its own storage.
  // After "b" is appended and index 1 removed, a, b, c, d, b becomes a, c, d, b.
  ASSERT_EQ(XFVectorAppend(copy.get(), XFVectorGetAt(copy.get(), 1)), kXFOk);
  EXPECT_EQ(XFVectorRemoveAt(copy.get(), 1), kXFOk);
  EXPECT_THAT(Texts(copy.get()), ElementsAre("a", "c", "d", "b"));
}

TEST_F(Vectors, RefuseWhatIsNotAnElement) {
  const Owned<XFVector> vector = Letters();
  // Index 4 is the first one past the four letters, and the end slot below is the same place given
  // as an address.
  EXPECT_EQ(XFVectorRemoveAt(vector.get(), 4), kXFInvalidArgument);
  EXPECT_STREQ(XFErrorGetTrace(), "Index out of bounds: 4 (0-4) ");
  EXPECT_EQ(XFVectorRemoveSlot(vector.get(), XFVectorGetEnd(vector.get())), kXFInvalidArgument);
  EXPECT_EQ(vector->count, 4U);
}

TEST_F(Vectors, AnIteratorSkipsNothingButWhatItRemoves) {
  // Two steps put the iterator on "b". Removing "a" before it shifts the elements but must neither
  // lose "b" nor skip "c"; removing "b" itself leaves no current element, yet "c" still comes
  // next.
  for (const auto& [removed, rest] : {std::pair{0U, "cd"}, {1, "cd"}, {2, "d"}, {3, "c"}}) {
    const Owned<XFVector> vector = Letters();
    const Owned<XFVectorIterator> iterator{XFVectorIteratorCreate(vector.get())};
    XFVectorIteratorNext(iterator.get());
    XFVectorIteratorNext(iterator.get());
    XFVectorIteratorRemove(iterator.get(), XFVectorGetAt(vector.get(), removed));
    EXPECT_STREQ(XFStringGetCString(static_cast<XFString*>(XFVectorIteratorGetCurrent(iterator.get()))),
                 removed == 1 ? nullptr : "b");

    std::string visited;
    while (void* slot = XFVectorIteratorNext(iterator.get())) visited += static_cast<XFString*>(slot)->chars;
    EXPECT_EQ(visited, rest) << removed;
  }
}

TEST_F(Hashtables, AreWalkedByBucketAndThenByAge) {
  // 3 * 97 + 98, so the order of the characters counts.
  EXPECT_EQ(XFHashtableDefaultHash("ab"), 389U);
  const Owned<XFHashtable> table{XFHashtableCreate()};
  // 'a' is 97, and the others are 102, 112 and 122.
  for (const char* key : {"a", "p", "z", "f", "p"}) XFHashtablePut(table.get(), key, nullptr);
  XFHashtableRemove(table.get(), "z");
  XFHashtableRemove(table.get(), "missing");
  EXPECT_EQ(XFHashtableGetCount(table.get()), 3U);

  std::string keys;
  const Owned<XFHashtableIterator> iterator{XFHashtableIteratorCreate(table.get())};
  while (XFHashtableIteratorHasNext(iterator.get()) && XFHashtableIteratorNext(iterator.get())) {
    keys += static_cast<const char*>(XFHashtableIteratorGetKey(iterator.get()));
  }
  // "a" was put first but lies in a later bucket; "p" precedes "f" because it is older.
  EXPECT_EQ(keys, "pfa");
  EXPECT_FALSE(XFHashtableIteratorNext(iterator.get()));
}

TEST_F(Hashtables, FreeEachValueThatTheyGiveUpOnce) {
  Owned<XFHashtable> table{XFHashtableCreate()};
  // Counts instead of freeing, so the values can be plain local integers.
  table->free_value = [](void* times_freed) { ++*static_cast<int*>(times_freed); };
  int replaced = 0, kept = 0, removed = 0;
  XFHashtablePut(table.get(), "x", &replaced);
  XFHashtablePut(table.get(), "x", &kept);
  // Putting the same pointer again must not free it, or the final count of "kept" would be 2.
  XFHashtablePut(table.get(), "x", &kept);
  XFHashtablePut(table.get(), nullptr, &removed);
  EXPECT_EQ(XFHashtableGet(table.get(), "x"), &kept);
  // Removal hands the value back to the caller without freeing it, hence the 0 at the end. A null
  // key is a valid key here.
  EXPECT_EQ(XFHashtableRemove(table.get(), nullptr), &removed);
  table.reset();
  EXPECT_THAT((std::vector{replaced, kept, removed}), ElementsAre(1, 1, 0));
}

TEST_F(Tokenizers, SkipEmptyTokens) {
  const Owned<XFStringTokenizer> tokenizer{XFStringTokenizerCreate(" \t")};
  const XFVector* tokens = XFStringTokenizerTokenize(tokenizer.get(), " a  bi\tc ");
  ASSERT_THAT(Texts(tokens), ElementsAre("a", "bi", "c"));
  EXPECT_THAT(
      Texts(XFStringTokenizerTokenizeXFString(tokenizer.get(), &XFVectorElements<XFString>(tokens)[1])),
      ElementsAre("bi"));
  EXPECT_THAT(Texts(XFStringTokenizerTokenize(tokenizer.get(), "")), IsEmpty());
  EXPECT_EQ(XFErrorGetCode(), kXFOk);
}

TEST_F(Tokenizers, NeedATextAndSeparators) {
  for (const auto& [separators, text] : {std::pair<const char*, const char*>{"", "a"}, {" ", nullptr}}) {
    // Emptied for each case, so that exactly one message is expected from each. Bad input gives an
    // empty vector, not null.
    logged.clear();
    const Owned<XFStringTokenizer> tokenizer{XFStringTokenizerCreate(separators)};
    const XFVector* tokens = XFStringTokenizerTokenize(tokenizer.get(), text);
    EXPECT_TRUE(tokens && tokens->count == 0);
    EXPECT_THAT(logged, ElementsAre(HasSubstr("Internal error in call to \"XFStringTokenizerTokenize()\"")));
  }
}

}  // namespace
