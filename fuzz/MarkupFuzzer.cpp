// The fuzz target of CMarkupSTL. An input is a document text, up to its first NUL byte, and
// after that NUL a script of navigation, edit and copy calls on it. After every call the
// target checks what must always hold, and aborts when something does not:
// - a successful edit leaves a text that parses again, and a fresh parse of it has the same
//   elements, names and texts as the edited object: no name or value can make the document
//   malformed, and the index stays true to the text;
// - a failed edit changes nothing, and a copy taken before an edit keeps its text and index;
// - an added or set child reads back the value given, and after a removal FindChildElem goes
//   on with the element that followed the removed one;
// - navigation moves the positions as documented, and a failed move leaves them;
// - Undo gives back the text and position of its KeepUndo, and ReadPath reads what FindElem and
//   GetData read, without moving.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "FuzzScript.h"
#include "xml/MarkupSTL.h"
#include "xml/XmlName.h"

namespace {

constexpr int kMaxOperations = 64;

// A name or value for a call, which may be null.
struct Arg {
  bool null;
  std::string text;
  const char* Get() const { return null ? nullptr : text.c_str(); }
};

// Null, empty, the name at the main or the child position, or bytes of the script (mostly no
// XML Name).
Arg Name(Script& script, const CMarkupSTL& doc) {
  switch (script.Byte() % 5) {
    case 0: return {true, ""};
    case 1: return {false, ""};
    case 2: return {false, doc.GetTagName()};
    case 3: return {false, doc.GetChildTagName()};
    default: return {false, script.Text()};
  }
}

Arg Value(Script& script) {
  if (script.Byte() % 4 == 0) return {true, ""};
  return {false, script.Text()};
}

struct Position {
  std::string main;
  std::string child;
  bool operator==(const Position& other) const {
    return main == other.main && child == other.child;
  }
};

Position At(const CMarkupSTL& doc) { return {doc.GetTagName(), doc.GetChildTagName()}; }

void Append(std::string& out, const std::string& field) {
  out += std::to_string(field.size());
  out += ':';
  out += field;
}

// Every element in document order with its name and text, the names and texts of its children
// as FindChildElem sees them, and brackets around its descendants: a picture of the index,
// which two documents of the same text must share.
std::string Outline(CMarkupSTL doc) {
  doc.ResetPos();
  std::string out;
  for (;;) {
    if (doc.FindElem()) {
      Append(out, doc.GetTagName());
      Append(out, doc.GetData());
      for (CMarkupSTL children(doc); children.FindChildElem();) {
        Append(out, children.GetChildTagName());
        Append(out, children.GetChildData());
      }
      out += '(';
      doc.IntoElem();
    } else if (doc.OutOfElem()) {
      out += ')';
    } else {
      return out;
    }
  }
}

void RequireTrueIndex(const CMarkupSTL& doc) {
  CMarkupSTL fresh;
  Require(fresh.SetDoc(doc.GetDoc().c_str()) && fresh.IsWellFormed(), "the text parses again");
  Require(fresh.GetDoc() == doc.GetDoc(), "the text holds no NUL");
  Require(Outline(fresh) == Outline(doc), "the index is the one a fresh parse gives");
}

// Runs an edit, which returns whether it succeeded.
template <typename EditCall>
void Edit(CMarkupSTL& doc, EditCall edit) {
  const CMarkupSTL before(doc);
  const std::string text = doc.GetDoc();
  const Position was = At(doc);
  const bool done = edit();
  Require(before.GetDoc() == text, "a copy keeps its text through an edit of the original");
  if (!done) {
    Require(doc.GetDoc() == text && At(doc) == was, "a failed edit changes nothing");
    return;
  }
  RequireTrueIndex(doc);
  RequireTrueIndex(before);
}

void Find(CMarkupSTL& doc, Script& script, bool child) {
  const Arg name = Name(script, doc);
  const Position was = At(doc);
  const bool found = child ? doc.FindChildElem(name.Get()) : doc.FindElem(name.Get());
  const Position now = At(doc);
  if (!found) {
    Require(now == was, "a failed find moves nothing");
    return;
  }
  const std::string& landed = child ? now.child : now.main;
  Require(!landed.empty() && (name.text.empty() || landed == name.text),
          "a find lands on an element of the name asked for");
  Require(child ? now.main == was.main : now.child.empty(),
          "a find keeps the main position, or clears the child position");
}

void AddChild(CMarkupSTL& doc, Script& script) {
  const Arg name = Name(script, doc);
  const Arg value = Value(script);
  Edit(doc, [&] {
    if (!doc.AddChildElem(name.Get(), value.Get())) return false;
    Require(doc.GetChildTagName() == name.text && doc.GetChildData() == value.text,
            "an added child reads back its name and value");
    return true;
  });
}

void SetChild(CMarkupSTL& doc, Script& script) {
  const Arg value = Value(script);
  Edit(doc, [&] {
    if (!doc.SetChildData(value.Get())) return false;
    Require(doc.GetChildData() == value.text, "a set child reads back its value");
    return true;
  });
}

// The name FindChildElem finds next, empty when none.
std::string NextChild(CMarkupSTL doc) { return doc.FindChildElem() ? doc.GetChildTagName() : ""; }

void RemoveChild(CMarkupSTL& doc) {
  const std::string next = NextChild(doc);
  Edit(doc, [&] {
    if (!doc.RemoveChildElem()) return false;
    Require(NextChild(doc) == next, "after a removal FindChildElem goes on with the next child");
    return true;
  });
}

// A few edits after KeepUndo, then Undo, which must give back the text, the index and the
// position exactly, or DropUndo, which must keep the edits.
void EditsTakenBack(CMarkupSTL& doc, Script& script) {
  const std::string text = doc.GetDoc();
  const Position was = At(doc);
  const bool wellFormed = doc.IsWellFormed();
  doc.KeepUndo();
  const int edits = 1 + script.Byte() % 3;
  for (int i = 0; i < edits; ++i) {
    switch (script.Byte() % 3) {
      case 0: AddChild(doc, script); break;
      case 1: SetChild(doc, script); break;
      default: RemoveChild(doc); break;
    }
  }
  if (script.Byte() % 2 == 0) {
    const std::string edited = doc.GetDoc();
    doc.DropUndo();
    Require(doc.GetDoc() == edited, "DropUndo keeps the edits");
    return;
  }
  doc.Undo();
  Require(doc.GetDoc() == text && At(doc) == was && doc.IsWellFormed() == wellFormed,
          "Undo gives back the text and the position");
  if (wellFormed) RequireTrueIndex(doc);
}

// ReadPath of one name finds what FindElem finds from the position, reads what GetData reads
// there, and leaves the position. It takes only names checked by its caller, or none.
void ReadOneName(CMarkupSTL& doc, Script& script) {
  const Arg name = Name(script, doc);
  const char* const szName = name.Get();
  const bool any = szName == nullptr || *szName == '\0';
  if (!any && !cfp::xml::IsName(szName)) return;
  const Position was = At(doc);
  CMarkupSTL found(doc);
  const bool inFind = found.FindElem(szName);
  const std::string_view path[] = {any ? std::string_view() : std::string_view(szName)};
  char buffer[16];
  size_t length = 0;
  const size_t count = doc.ReadPath(path, 1, buffer, sizeof buffer, length);
  Require(At(doc) == was, "ReadPath leaves the position");
  Require(count == (inFind ? 1u : 0u), "ReadPath finds what FindElem finds");
  if (inFind) {
    const std::string data = found.GetData();
    Require(length == data.size() &&
                std::string(buffer, std::min(length, sizeof buffer)) == data.substr(0, sizeof buffer),
            "ReadPath reads what GetData reads");
  }
}

// One operation on the active document of the two; the other is a copy or an older version.
void Step(CMarkupSTL (&docs)[2], size_t& active, Script& script) {
  CMarkupSTL& doc = docs[active];
  const Position was = At(doc);
  switch (script.Byte() % 12) {
    case 0: Find(doc, script, false); break;
    case 1: Find(doc, script, true); break;
    case 2: {
      const bool moved = doc.IntoElem();
      Require(moved != was.main.empty(), "IntoElem fails exactly when there is no main position");
      Require(moved ? At(doc) == Position{was.child, ""} : At(doc) == was, "IntoElem moves down");
      break;
    }
    case 3: {
      const bool moved = doc.OutOfElem();
      Require(
          moved ? doc.GetChildTagName() == was.main && !doc.GetTagName().empty() : At(doc) == was,
          "OutOfElem moves up");
      break;
    }
    case 4:
      doc.ResetPos();
      Require(At(doc) == Position{}, "ResetPos goes to the top");
      break;
    case 5: AddChild(doc, script); break;
    case 6: SetChild(doc, script); break;
    case 7: RemoveChild(doc); break;
    case 8: {
      CMarkupSTL& target = docs[script.Byte() % 2];
      const std::string text = doc.GetDoc();
      target = doc;
      Require(target.GetDoc() == text && At(target) == was,
              "an assigned copy has the text and the position");
      break;
    }
    case 9: EditsTakenBack(doc, script); break;
    case 10: ReadOneName(doc, script); break;
    default: active = 1 - active; break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t* const end = data + size;
  const uint8_t* const nul = std::find(data, end, 0);
  const std::string text(data, nul);
  const uint8_t* const steps = nul == end ? end : nul + 1;
  Script script(steps, static_cast<size_t>(end - steps));

  CMarkupSTL docs[2];
  const bool parsed = docs[0].SetDoc(text.c_str());
  Require(parsed == docs[0].IsWellFormed() && parsed == docs[0].GetError().empty(),
          "a parse succeeds exactly when there is a root, and tells why otherwise");
  Require(docs[0].GetDoc() == (parsed ? text : std::string()),
          "a parsed text is kept byte for byte, a malformed one dropped");

  size_t active = 0;
  for (int i = 0; i < kMaxOperations && !script.Done(); ++i) Step(docs, active, script);
  return 0;
}
