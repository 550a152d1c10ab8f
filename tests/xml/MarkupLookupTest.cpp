// Finding a child by name among many siblings, where a name index answers: the first match in
// document order, before and after edits of the siblings and in copies, and in about constant
// time.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "MarkupTestSupport.h"
#include "xml/MarkupSTL.h"

namespace {

// "<r>" with one "<name>value</name>\r\n" per pair, the value being the child's place.
std::string Children(const std::vector<std::string>& names) {
  std::string text = "<r>\r\n";
  for (size_t i = 0; i < names.size(); ++i) {
    text += "<" + names[i] + ">" + std::to_string(i) + "</" + names[i] + ">\r\n";
  }
  return text + "</r>";
}

// Item0 ... Item{count-1}.
std::vector<std::string> Items(size_t count) {
  std::vector<std::string> names;
  for (size_t i = 0; i < count; ++i) names.push_back("Item" + std::to_string(i));
  return names;
}

// Forty siblings, some of them sharing a name.
std::vector<std::string> WithDuplicates() {
  std::vector<std::string> names = Items(40);
  names[5] = names[30] = "Dup";
  names[35] = "Item7";
  names[36] = "item7";
  names[37] = "Item";
  return names;
}

// The document with the root as main position and no child position.
CMarkupSTL AtRoot(CMarkupSTL doc) {
  doc.ResetPos();
  EXPECT_TRUE(doc.FindElem());
  return doc;
}

// The value of the first child of the main position (with no child position) named name, by
// walking every child as the any-name search does; "none" when no child has that name.
std::string FirstInOrder(CMarkupSTL doc, const std::string& name) {
  while (doc.FindChildElem()) {
    if (doc.GetChildTagName() == name) return doc.GetChildData();
  }
  return "none";
}

// The same through FindChildElem(name), and through FindElem(name) with the main position as
// parent position; the test fails when the two disagree.
std::string Looked(const CMarkupSTL& doc, const std::string& name) {
  CMarkupSTL child = doc;
  const std::string byChild = child.FindChildElem(name.c_str()) ? child.GetChildData() : "none";
  CMarkupSTL main = doc;
  EXPECT_TRUE(main.IntoElem());
  const std::string byMain = main.FindElem(name.c_str()) ? main.GetData() : "none";
  EXPECT_EQ(byChild, byMain) << name;
  return byChild;
}

struct LookupCase {
  const char* name;
  const char* expected;  // the value of the child found, or "none"
};

const LookupCase kLookups[] = {
    {"Item0", "0"},      {"Item39", "39"},     {"Item20", "20"},   {"Dup", "5"},
    {"Item7", "7"},      {"item7", "36"},      {"Item", "37"},     {"Item5", "none"},
    {"Missing", "none"}, {"Ite", "none"},      {"Item1 ", "none"}, {"1Item", "none"},
    {"Item20>", "none"}, {"Item3[1]", "none"},
};

TEST(MarkupLookup, FindsFirstOfTheNameAmongManySiblings) {
  CMarkupSTL doc = AtChild(Children(WithDuplicates()), "r", "");
  for (const LookupCase& c : kLookups) {
    EXPECT_EQ(Looked(doc, c.name), c.expected) << c.name;
  }
}

TEST(MarkupLookup, SearchAfterAPositionGoesOnInOrder) {
  CMarkupSTL doc = AtChild(Children(WithDuplicates()), "r", "Dup");
  ASSERT_TRUE(doc.FindChildElem("Dup"));
  EXPECT_EQ(doc.GetChildData(), "30");
  EXPECT_FALSE(doc.FindChildElem("Dup"));
  ASSERT_TRUE(doc.FindChildElem());
  EXPECT_EQ(doc.GetChildData(), "31") << "a failed search moved nothing";
}

struct EditedCase {
  const char* what;
  std::vector<std::string> children;
  std::vector<Edit> edits;
};

const EditedCase kEdited[] = {
    {"a new name is found", Items(40), {Add("r", "New", "n")}},
    {"a later duplicate does not hide the first", Items(40), {Add("r", "Item3", "late")}},
    {"removing the first of two finds the second", WithDuplicates(), {Cut("Dup")}},
    {"removing the only one finds none", Items(40), {Cut("Item12"), Cut("Item0")}},
    {"removal then an add of the removed name",
     Items(40),
     {Cut("Item12"), Add("r", "Item12", "back")}},
    {"a small parent grown past the index threshold",
     Items(20),
     {Add("r", "A", "1"), Add("r", "B", "2"), Add("r", "A", "3"), Add("r", "C", "4"),
      Add("r", "D", "5"), Add("r", "E", "6"), Add("r", "F", "7"), Add("r", "G", "8"),
      Add("r", "H", "9"), Add("r", "I", "10"), Add("r", "J", "11"), Add("r", "K", "12"),
      Add("r", "L", "13"), Cut("Item1"), Add("r", "Item1", "again")}},
    {"a parent shrunk below the threshold",
     Items(33),
     {Cut("Item0"), Cut("Item1"), Cut("Item2"), Cut("Item32")}},
    {"values set before and after the index",
     Items(40),
     {Set("Item39", "long value"), Add("r", "Item40", "x"), Set("Item0", "")}},
};

// Every name that the case's children or edits use, and some that none does.
std::vector<std::string> NamesToLook(const std::vector<std::string>& children) {
  std::vector<std::string> names = children;
  for (const char* extra : {"New", "A", "B", "C", "K", "L", "Item40", "Dup", "Missing"}) {
    names.push_back(extra);
  }
  return names;
}

TEST(MarkupLookup, EditsInAnIndexedParentKeepFirstMatches) {
  for (const EditedCase& c : kEdited) {
    CMarkupSTL doc = AtChild(Children(c.children), "r", "");
    for (const Edit& edit : c.edits) {
      ASSERT_TRUE(edit(doc)) << c.what;
      doc = AtRoot(doc);
    }
    for (const std::string& name : NamesToLook(c.children)) {
      EXPECT_EQ(Looked(doc, name), FirstInOrder(doc, name)) << c.what << ": " << name;
    }
  }
}

// Removals one by one, in a scrambled order, from a parent of 300 children with every name
// twice: after each one every name is found where a search in order finds it, which holds only
// when each removal takes its entry out of the table and leaves every other one reachable.
TEST(MarkupLookup, RemovalsOneByOneKeepEveryOtherChildFound) {
  std::vector<std::string> names;
  for (size_t i = 0; i < 150; ++i) names.push_back("N" + std::to_string(i));
  std::vector<std::string> children = names;
  children.insert(children.end(), names.begin(), names.end());
  CMarkupSTL doc = AtChild(Children(children), "r", "");
  std::vector<std::string> order = children;
  for (size_t i = 0; i < order.size(); ++i) std::swap(order[i], order[(i * 7919) % order.size()]);
  for (const std::string& removed : order) {
    ASSERT_TRUE(Cut(removed.c_str())(doc)) << removed;
    doc = AtRoot(doc);
    for (const std::string& name : names) {
      ASSERT_EQ(Looked(doc, name), FirstInOrder(doc, name)) << name << " after " << removed;
    }
  }
}

// Indexed parents before and after the edited one, and inside it, move in the element table.
TEST(MarkupLookup, EditsMoveOtherIndexedParents) {
  std::string text = "<r>";
  for (const char* module : {"A", "B", "C"}) {
    text += std::string("<") + module + ">" + Children(Items(40)) + "</" + module + ">";
  }
  text += "</r>";
  CMarkupSTL doc = AtChild(text, "r", "B");
  ASSERT_TRUE(doc.IntoElem());
  ASSERT_TRUE(doc.FindChildElem("r"));
  ASSERT_TRUE(doc.IntoElem());
  ASSERT_TRUE(doc.AddChildElem("Added", "new"));
  doc = AtRoot(doc);
  ASSERT_TRUE(doc.FindChildElem("A"));
  ASSERT_TRUE(doc.RemoveChildElem());
  for (const char* module : {"B", "C"}) {
    CMarkupSTL at = AtRoot(doc);
    ASSERT_TRUE(at.FindChildElem(module));
    ASSERT_TRUE(at.IntoElem());
    ASSERT_TRUE(at.FindChildElem("r"));
    ASSERT_TRUE(at.IntoElem());
    for (const std::string& name : NamesToLook(Items(40))) {
      EXPECT_EQ(Looked(at, name), FirstInOrder(at, name)) << module << ": " << name;
    }
    EXPECT_EQ(Looked(at, "Added"), std::string(module) == "B" ? "new" : "none") << module;
  }
}

TEST(MarkupLookup, CopiesKeepTheirOwnIndex) {
  CMarkupSTL original = AtChild(Children(WithDuplicates()), "r", "");
  CMarkupSTL copy = original;
  Cut("Dup")(copy);
  copy = AtRoot(copy);
  Add("r", "New", "n")(copy);
  copy = AtRoot(copy);
  EXPECT_EQ(Looked(original, "Dup"), "5");
  EXPECT_EQ(Looked(original, "New"), "none");
  EXPECT_EQ(Looked(copy, "Dup"), "30");
  EXPECT_EQ(Looked(copy, "New"), "n");
  CMarkupSTL assigned;
  assigned = copy;
  Cut("Item39")(assigned);
  assigned = AtRoot(assigned);
  EXPECT_EQ(Looked(copy, "Item39"), "39");
  EXPECT_EQ(Looked(assigned, "Item39"), "none");
}

// Readers of a freshly loaded document on many threads at once: the first lookups among many
// siblings make the name table together, and every one of them finds its own child.
TEST(MarkupLookup, ThreadsLookingUpAtOnceShareTheTableTheyMake) {
  const std::vector<std::string> names = Items(5000);
  for (int round = 0; round < 5; ++round) {
    CMarkupSTL doc;
    ASSERT_TRUE(doc.SetDoc(Children(names)));
    std::vector<std::thread> readers;
    std::vector<std::string> found(8);
    for (size_t t = 0; t < found.size(); ++t) {
      readers.emplace_back([&, t] {
        const std::string name = names[t * 613];
        const std::string_view path[] = {"r", name};
        char value[16];
        size_t length = 0;
        if (doc.ReadPath(path, 2, value, sizeof value, length) == 2) {
          found[t] = std::string(value, std::min(length, sizeof value));
        }
      });
    }
    for (std::thread& reader : readers) reader.join();
    for (size_t t = 0; t < found.size(); ++t) {
      EXPECT_EQ(found[t], std::to_string(t * 613)) << "round " << round << ", thread " << t;
    }
  }
}

// The best time of a lookup of the middle child of a parent of count children, in seconds.
double MiddleLookupSeconds(size_t count) {
  const std::vector<std::string> names = Items(count);
  CMarkupSTL doc = AtChild(Children(names), "r", "");
  const std::string middle = names[count / 2];
  const int kLookups = 2000;
  double best = 1e9;
  for (int run = 0; run < 5; ++run) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kLookups; ++i) {
      CMarkupSTL at = doc;
      EXPECT_TRUE(at.FindChildElem(middle.c_str()));
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count() / kLookups);
  }
  return best;
}

// A search in order would take some thousand times as long among 100,000 siblings as among 16.
TEST(MarkupLookup, MiddleOfManySiblingsIsFoundInAboutConstantTime) {
  const double few = MiddleLookupSeconds(16);
  const double many = MiddleLookupSeconds(100000);
  std::cout << "middle of 100,000 siblings: " << many / few << " x the time among 16\n";
  EXPECT_LT(many / few, 20.0);
}

// A document of modules of 40 items each, whose item names are the same in every module or
// differ from module to module.
std::string Modules(size_t modules, bool sameItemNames) {
  std::string text = "<r>\r\n";
  for (size_t m = 0; m < modules; ++m) {
    const std::string module = "M" + std::to_string(m);
    text += "<" + module + ">\r\n";
    for (size_t i = 0; i < 40; ++i) {
      const std::string item = sameItemNames ? "I" + std::to_string(i) + "_0"
                                             : "I" + std::to_string(i) + "_" + std::to_string(m);
      text += "<" + item + ">" + std::to_string(m) + "</" + item + ">\r\n";
    }
    text += "</" + module + ">\r\n";
  }
  return text + "</r>";
}

// The best time of a parse of text, in seconds per byte.
double ParseSecondsPerByte(const std::string& text) {
  double best = 1e9;
  for (int run = 0; run < 3; ++run) {
    CMarkupSTL doc;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(doc.SetDoc(text.c_str()));
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count() / static_cast<double>(text.size()));
  }
  return best;
}

// Every module indexes its items, and an item name found in every module must not make its
// entries crowd one another: the index is built in time linear in the document, and each
// module finds its own item.
TEST(MarkupLookup, ItemNamesSharedByManyModulesStayApart) {
  const std::string same = Modules(2000, true);
  const std::string distinct = Modules(2000, false);
  const double ratio = ParseSecondsPerByte(same) / ParseSecondsPerByte(distinct);
  std::cout << "2,000 modules sharing their item names: " << ratio
            << " x the parse time per byte of modules with names of their own\n";
  EXPECT_LT(ratio, 4.0);
  CMarkupSTL doc = AtChild(same, "r", "M1234");
  ASSERT_TRUE(doc.IntoElem());
  ASSERT_TRUE(doc.FindChildElem("I39_0"));
  EXPECT_EQ(doc.GetChildData(), "1234");
}

}  // namespace
