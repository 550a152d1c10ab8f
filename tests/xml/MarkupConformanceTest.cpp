// The James Clark cases of the W3C XML test suite, read at run time from the shared folder:
// valid documents load with the structure and text of their canonical form, malformed ones
// never crash, and those whose markup is broken fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "xml/MarkupSTL.h"

namespace {

namespace fs = std::filesystem;

fs::path SuiteFolder() { return fs::u8path(CFP_SHARED_DIR) / "xmlconf" / "xmltest"; }

std::vector<fs::path> XmlFiles(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".xml") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

bool Load(CMarkupSTL& doc, const fs::path& path) { return doc.Load(path.u8string().c_str()); }

struct Node {
  size_t depth;
  std::string name;
  std::string text;  // line ends as LF
};

// Whether the text can be compared with the canonical form's: it holds no markup (a comment,
// a CDATA section among other text, a processing instruction) and no reference left as
// written, which the canonical form shows expanded.
bool Comparable(const std::string& text) {
  return text.find('<') == std::string::npos && text.find('&') == std::string::npos;
}

std::string WithLfLineEnds(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i] == '\r' ? '\n' : text[i];
  }
  return out;
}

std::vector<Node> Walk(CMarkupSTL doc) {
  std::vector<Node> nodes;
  size_t depth = 0;
  doc.ResetPos();
  for (;;) {
    if (doc.FindElem()) {
      nodes.push_back({depth, doc.GetTagName(), WithLfLineEnds(doc.GetData())});
      doc.IntoElem();
      ++depth;
    } else if (doc.OutOfElem()) {
      --depth;
    } else {
      return nodes;
    }
  }
}

bool IsUtf16(const fs::path& path) {
  char mark[2] = {};
  std::ifstream(path, std::ios::binary).read(mark, 2);
  return (mark[0] == '\xFF' && mark[1] == '\xFE') || (mark[0] == '\xFE' && mark[1] == '\xFF');
}

// The README's test command sets CFP_REQUIRE_XMLCONF, so there a missing suite fails the run;
// a developer's build without the shared folder skips these cases.
class MarkupConformance : public ::testing::Test {
 protected:
  void SetUp() override {
    if (fs::exists(SuiteFolder())) return;
    if (std::getenv("CFP_REQUIRE_XMLCONF") != nullptr) {
      FAIL() << SuiteFolder().u8string() << " is absent";
    }
    GTEST_SKIP() << SuiteFolder().u8string() << " is absent";
  }
};

TEST_F(MarkupConformance, ValidDocumentsMatchTheirCanonicalForm) {
  const fs::path folder = SuiteFolder() / "valid" / "sa";
  size_t comparedTexts = 0;
  for (const fs::path& file : XmlFiles(folder)) {
    const std::string name = file.filename().u8string();
    CMarkupSTL doc;
    if (IsUtf16(file)) {
      // The text is held as bytes and names are matched as UTF-8, so UTF-16 is not read.
      EXPECT_FALSE(Load(doc, file)) << name;
      continue;
    }
    CMarkupSTL canonical;
    ASSERT_TRUE(Load(doc, file)) << name << ": " << doc.GetError();
    ASSERT_TRUE(Load(canonical, folder / "out" / file.filename())) << name;
    const std::vector<Node> got = Walk(doc);
    const std::vector<Node> want = Walk(canonical);
    size_t j = 0;
    for (size_t i = 0; i < got.size(); ++i, ++j) {
      ASSERT_LT(j, want.size()) << name << " has more elements than its canonical form";
      EXPECT_EQ(got[i].depth, want[j].depth) << name << " element " << i;
      EXPECT_EQ(got[i].name, want[j].name) << name << " element " << i;
      const bool leaf = i + 1 == got.size() || got[i + 1].depth <= got[i].depth;
      if (Comparable(got[i].text)) {
        EXPECT_EQ(got[i].text, want[j].text) << name << " element " << i;
        ++comparedTexts;
      } else if (leaf) {
        // A reference kept as text may stand for elements in the canonical form.
        while (j + 1 < want.size() && want[j + 1].depth > want[j].depth) ++j;
      }
    }
    EXPECT_EQ(j, want.size()) << name << " has fewer elements than its canonical form";
  }
  EXPECT_GT(comparedTexts, 100u) << "most texts are compared";
}

// Cases whose markup is broken: bad names, unquoted or unclosed attribute values, "<" in an
// attribute value, missing white space between attributes, tags that do not match or do not
// close, unclosed comments, CDATA sections, processing instructions or document type
// declarations, misplaced declarations, and markup before the root that no prolog allows.
// The other cases break rules of text, characters, references, the document type's content
// or what follows the root, which the parser does not check.
const std::set<std::string> kBrokenMarkup = {
    "001", "002", "003", "004", "005", "006", "011", "012", "013", "014", "015", "016", "017",
    "018", "019", "023", "024", "027", "028", "034", "035", "039", "045", "046", "047", "049",
    "050", "051", "053", "055", "070", "088", "104", "105", "108", "109", "111", "112", "148",
    "149", "150", "154", "155", "156", "157", "176", "178", "179", "186",
};

TEST_F(MarkupConformance, MalformedDocumentsFailWhereMarkupIsBroken) {
  const fs::path folder = SuiteFolder() / "not-wf" / "sa";
  size_t seen = 0;
  for (const fs::path& file : XmlFiles(folder)) {
    CMarkupSTL doc;
    const bool loaded = Load(doc, file);
    const std::string id = file.stem().u8string();
    if (kBrokenMarkup.count(id) != 0) {
      ++seen;
      EXPECT_FALSE(loaded) << id;
      EXPECT_EQ(doc.GetDoc(), "") << id;
      EXPECT_NE(doc.GetError(), "") << id;
    }
  }
  EXPECT_EQ(seen, kBrokenMarkup.size());
}

}  // namespace
