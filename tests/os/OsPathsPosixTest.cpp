// File names on POSIX are bytes: those that are not UTF-8 travel through UTF-16 as the lone
// surrogates U+DC80-U+DCFF and come back as the same bytes, so that the real folder is used.
#include <gtest/gtest.h>

#include "os/Os.h"
#include "support/TestFiles.h"

using namespace cfp;

namespace {

// Bytes that are no UTF-8, é, and a surrogate encoded as UTF-8 (which UTF-8 does not allow).
const char kNotUtf8[] = "app-\xFF\xFE-\xC3\xA9-\xED\xA0\x80";

}  // namespace

TEST(OsPathsPosix, NamesThatAreNotUtf8RoundTripThroughCodePageZero) {
  WideString wide;
  ASSERT_TRUE(os::MultiByteToUtf16(kNotUtf8, 0, wide));
  const WideString expected = {'a', 'p',  'p', '-',    0xDCFF, 0xDCFE,
                               '-', 0xE9, '-', 0xDCED, 0xDCA0, 0xDC80};
  EXPECT_EQ(wide, expected);
  std::string back;
  ASSERT_TRUE(os::Utf16ToMultiByte(wide.c_str(), 0, back));
  EXPECT_EQ(back, kNotUtf8);
  // Text inside the documents stays UTF-8 with replacement characters.
  ASSERT_TRUE(os::Utf16ToMultiByte(wide.c_str(), 65001, back));
  EXPECT_EQ(back, "app-\xEF\xBF\xBD\xEF\xBF\xBD-\xC3\xA9-\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(OsPathsPosix, FileFunctionsUseTheFolderThatTheBytesName) {
  TempFolder temp;
  WideString folder;
  ASSERT_TRUE(os::MultiByteToUtf16((temp.path().string() + "/" + kNotUtf8).c_str(), 0, folder));
  ASSERT_TRUE(os::CreateFolder(folder));
  const WideString file = folder + u"/s.xml";
  ASSERT_TRUE(os::ReplaceFileContents(file, "bytes", false));
  EXPECT_EQ(ReadBytes(temp.path() / kNotUtf8 / "s.xml"), "bytes");
  std::string contents;
  ASSERT_TRUE(os::ReadWholeFile(file, contents));
  EXPECT_EQ(contents, "bytes");
  int entries = 0;
  for (const auto& entry : fs::directory_iterator(temp.path())) entries += entry.exists();
  EXPECT_EQ(entries, 1);
}
