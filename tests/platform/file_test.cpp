/*
 * Exercises the file functions on a real temporary folder, under a name with non-ASCII characters,
 * and then the path helpers. The file tests share a fixture that makes the folder and the name but
 * not the file, so a test first creates what it needs.
 */
#include "platform/file.h"

#include <gtest/gtest.h>

#include "platform/encoding.h"
#include "platform/library_path.h"
#include "tests/support/files.h"
#include "tests/support/system.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class Files : public testing::Test {
 protected:
  test::TempFolder folder;
  // Initialised in the order of declaration: `file` needs `folder`, and `path` needs `file`.
  const fs::path file = folder / u"iruña €.txt";
  const std::u16string path = file.u16string();
};

TEST_F(Files, AreCreatedAppendedToAndReplaced) {
  // Only create_file makes a new file. Appending and replacing fail if there is none, and creating
  // fails if there is one.
  EXPECT_FALSE(file_exists(path));
  EXPECT_FALSE(append_to_file(path, "x"));
  EXPECT_FALSE(replace_file(path, "x"));

  ASSERT_TRUE(create_file(path, "bat\r\n"));
  EXPECT_TRUE(file_exists(path));
  EXPECT_FALSE(create_file(path, "x"));
  EXPECT_TRUE(append_to_file(path, "bi\n"));
  EXPECT_EQ(test::ReadFile(file), "bat\r\nbi\n");

  const std::string large(10000, 'h');
  EXPECT_TRUE(replace_file(path, large));
  EXPECT_EQ(read_file(path), large);
  // The second argument limits how much is read: 2 of the 10000 bytes.
  EXPECT_EQ(read_file(path, 2), "hh");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), {}), 1) << "a draft was left behind";
}

TEST_F(Files, OpenByEitherKindOfNameButFoldersDoNot) {
  ASSERT_TRUE(create_file(path, "bat"));
  const File stream = open_for_reading(to_windows_1252(path).bytes);
  ASSERT_TRUE(stream);
  EXPECT_EQ(file_size(stream.get()), 3U);
  EXPECT_FALSE(open_for_reading(folder.path().u16string()));
}

TEST_F(Files, TellTheirAccess) {
  EXPECT_EQ(file_access(path), Access::none);
  ASSERT_TRUE(create_file(path, ""));
  EXPECT_EQ(file_access(path), Access::write);
  fs::permissions(file, fs::perms::owner_read);
  EXPECT_EQ(file_access(path), Access::read);
  // Gives back write permission, as some platforms refuse to delete a read-only file.
  fs::permissions(file, fs::perms::owner_all);
}

TEST_F(Files, AViewOutlivesItsStream) {
  ASSERT_TRUE(create_file(path, "bat bi"));
  // The stream is a temporary and closes at the end of this statement, so the lines below read the
  // view without it.
  const std::span view = map_file(open_for_reading(path).get(), 3);
  EXPECT_EQ(std::string(view.begin(), view.end()), "bat");
  EXPECT_TRUE(unmap_file(view));
  // Comes after the unmapping, because Windows does not delete a file that is still mapped.
  EXPECT_TRUE(fs::remove(file));
}

TEST(Paths, AreSplitAndMadeAbsolute) {
  EXPECT_EQ(folder_of(u"a/b/c.lex"), u"a/b/");
  EXPECT_EQ(folder_of(u"c.lex"), u"");
  EXPECT_EQ(fs::path(absolute_path(u"c.lex")), fs::current_path() / "c.lex");
  // The code under test is linked into the test program, so its library is the program itself.
  EXPECT_EQ(fs::path(library_path()), test::ProgramPath());
}

}  // namespace
}  // namespace platform
