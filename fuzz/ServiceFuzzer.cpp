// The fuzz target of the configuration file service, through its interface, on real files. An
// input is a script of calls: writes, reads, removals, document copies out and back, a
// preparation of a file again, and changes of a file by "another process". Names and values
// are UTF-16 from the script (unpaired surrogates included), type codes and buffer sizes too.
// Each input starts a service afresh on default files beside the executable. After every call
// the target checks what must always hold, and aborts when something does not:
// - the files of both documents load, and each equals its document in memory, except while a
//   change by another process waits for the next write of that file;
// - an accepted value reads back exactly as it was given (one with an unpaired surrogate is
//   refused);
// - a refused write or removal changes neither the file nor memory;
// - a removal makes the file shorter than the document it started from: the file, or a
//   document handed over with SetConfigDoc and not yet saved, which the service keeps;
// - a read writes the caller's buffer only with the value and its zero, and only when it fits.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzScript.h"
#include "IBasePlugin.h"
#include "IConfigFileService.h"
#include "os/Os.h"
#include "xml/MarkupSTL.h"

using namespace cfp;

namespace {

constexpr int kMaxOperations = 48;
const int32_t kTypes[] = {0, 1, 1, 0, 2, -1};

// UTF-16 text of the script: a length byte and that many units, little-endian; 255 is null.
struct Wide {
  bool null;
  WideString text;
  const WideChar* Get() const { return null ? nullptr : text.c_str(); }
};

Wide ReadWide(Script& script) {
  const uint8_t length = script.Byte();
  if (length == 255) return {true, WideString()};
  WideString text;
  for (uint8_t i = 0; i < length && !script.Done(); ++i) {
    const uint8_t low = script.Byte();
    const WideChar unit = static_cast<WideChar>(low | (script.Byte() << 8));
    if (unit == 0) break;
    text += unit;
  }
  return {false, text};
}

// A name: mostly one of a few, so that writes, reads and removals meet.
Wide ReadName(Script& script) {
  static const WideChar* const kNames[] = {CFP_WIDE("Net"), CFP_WIDE("Port"), CFP_WIDE("Ui"),
                                           CFP_WIDE("a")};
  const uint8_t pick = script.Byte();
  if (pick < 200) return {false, kNames[pick % 4]};
  return ReadWide(script);
}

class Session {
 public:
  Session() {
    WideString exe;
    Require(os::ExecutablePath(exe), "the executable's path");
    const WideString folder = exe.substr(0, exe.rfind(os::kPathSeparator) + 1);
    m_paths[0] = folder + CFP_WIDE("SysSetting.xml");
    m_paths[1] = folder + CFP_WIDE("userdata") + os::kPathSeparator + CFP_WIDE("UserSetting.xml");
    os::RemoveFile(m_paths[0]);
    os::RemoveFile(m_paths[1]);
    m_plugin = CreatePlugin();
    void* out = nullptr;
    Require(m_plugin != nullptr && m_plugin->GetInterface(0x4000, &out), "a service");
    m_service = static_cast<IConfigFileService*>(out);
  }
  ~Session() { m_plugin->Release(); }

  IConfigFileService& Service() { return *m_service; }
  const WideString& Path(int32_t type) const { return m_paths[type]; }

  std::string File(int32_t type) const {
    std::string bytes;
    os::ReadWholeFile(m_paths[type], bytes);
    return bytes;
  }
  std::string Memory(int32_t type) {
    CMarkupSTL doc;
    m_service->GetConfigDoc(type, doc);
    return doc.GetDoc();
  }

  void CheckFilesEqualMemory() {
    for (int32_t type : {0, 1}) {
      if (m_changedOnDisk[type]) continue;
      CMarkupSTL file;
      Require(file.Load(m_paths[type].c_str()) && file.FindElem("vexadoc"), "the file loads");
      Require(file.GetDoc() == Memory(type), "the file equals memory");
    }
  }
  void ChangedOnDisk(int32_t type, bool changed) {
    if (type == 0 || type == 1) m_changedOnDisk[type] = changed;
  }
  // Whether the document of that type was handed over and not saved since.
  bool HandedOver(int32_t type) const { return m_handedOver[type]; }
  void SetHandedOver(int32_t type, bool handedOver) {
    if (type == 0 || type == 1) m_handedOver[type] = handedOver;
  }

 private:
  IBasePlugin* m_plugin = nullptr;
  IConfigFileService* m_service = nullptr;
  WideString m_paths[2];
  bool m_changedOnDisk[2] = {false, false};
  bool m_handedOver[2] = {false, false};
};

// A refused write or removal leaves the file as it was, and memory as it was or, when another
// process had changed the file, as the file now is.
void RequireRefused(Session& session, int32_t type, const std::string& file,
                    const std::string& memory) {
  Require(session.File(type) == file, "a refused change leaves the file");
  const std::string now = session.Memory(type);
  Require(now == memory || now == file, "a refused change leaves memory, or loaded the file");
  if (now == file) session.ChangedOnDisk(type, false);
}

uint32_t Read(IConfigFileService& service, const Wide& module, const Wide& item, int32_t type) {
  return service.GetSysSetting(module.Get(), item.Get(), nullptr, 0, type);
}

void Write(Session& session, Script& script) {
  const int32_t type = kTypes[script.Byte() % 6];
  const Wide module = ReadName(script), item = ReadName(script), value = ReadWide(script);
  const bool document = type == 0 || type == 1;
  const std::string file = document ? session.File(type) : std::string();
  const std::string memory = document ? session.Memory(type) : std::string();
  IConfigFileService& service = session.Service();
  if (service.SetUserSetting(module.Get(), item.Get(), value.Get(), type)) {
    Require(document && !value.null, "a write of a document");
    session.ChangedOnDisk(type, false);
    session.SetHandedOver(type, false);
    const WideString& kept = value.text;
    WideChar buffer[300];
    Require(service.GetSysSetting(module.Get(), item.Get(), buffer, 300, type) == kept.size() + 1,
            "a written value reads back whole");
    Require(WideString(buffer) == kept, "a written value reads back as given");
  } else if (document) {
    RequireRefused(session, type, file, memory);
  }
}

void Remove(Session& session, Script& script) {
  const int32_t type = kTypes[script.Byte() % 6];
  const Wide module = ReadName(script), item = ReadName(script);
  const bool document = type == 0 || type == 1;
  const std::string file = document ? session.File(type) : std::string();
  const std::string memory = document ? session.Memory(type) : std::string();
  if (session.Service().DelSysSetting(module.Get(), item.Get(), type)) {
    Require(document, "a removal from a document");
    const size_t before = session.HandedOver(type) ? memory.size() : file.size();
    session.ChangedOnDisk(type, false);
    session.SetHandedOver(type, false);
    Require(session.File(type).size() < before, "a removal cuts the document it started from");
  } else if (document) {
    RequireRefused(session, type, file, memory);
  }
}

void ReadIntoBuffer(Session& session, Script& script) {
  const int32_t type = kTypes[script.Byte() % 6];
  const Wide module = ReadName(script), item = ReadName(script);
  const uint32_t size = script.Byte() % 12;
  WideChar buffer[16];
  for (WideChar& unit : buffer) unit = 0x5A5A;
  const uint32_t needed = Read(session.Service(), module, item, type);
  const uint32_t result =
      session.Service().GetSysSetting(module.Get(), item.Get(), buffer, size, type);
  Require(result == (size == 0 || size >= needed ? needed : 0), "a read gives its size or 0");
  const uint32_t written = size != 0 && result != 0 ? result : 0;
  Require(written == 0 || buffer[written - 1] == 0, "a value ends with its zero");
  for (uint32_t i = written; i < 16; ++i) Require(buffer[i] == 0x5A5A, "nothing else written");
}

void CopyOutAndBack(Session& session, Script& script) {
  const int32_t type = kTypes[script.Byte() % 6];
  CMarkupSTL doc;
  session.Service().GetConfigDoc(type, doc);
  const std::string before = doc.GetDoc();
  session.Service().SetConfigDoc(type, doc);
  session.SetHandedOver(type, true);
  if (type == 0 || type == 1) Require(session.Memory(type) == before, "a copy comes back alike");
}

void PrepareAgain(Session& session, Script& script) {
  const int32_t type = kTypes[script.Byte() % 6];
  if (type != 0 && type != 1) return;
  Require(session.Service().InitSysConfigFile(session.Path(type).c_str(), type),
          "a loaded document prepared again");
}

// Another process adds a module to the file, or breaks it.
void ChangeOnDisk(Session& session, Script& script) {
  const int32_t type = script.Byte() % 2;
  CMarkupSTL doc;
  if (!doc.Load(session.Path(type).c_str()) || !doc.FindElem("vexadoc")) return;
  doc.AddChildElem(("Other" + std::to_string(script.Byte() % 4)).c_str());
  const std::string text = script.Byte() % 8 == 0 ? "<broken" : doc.GetDoc();
  Require(os::ReplaceFileContents(session.Path(type), text, false), "another process saves");
  session.ChangedOnDisk(type, true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Script script(data, size);
  Session session;
  for (int operations = 0; operations < kMaxOperations && !script.Done(); ++operations) {
    switch (script.Byte() % 7) {
      case 0:
      case 1: Write(session, script); break;
      case 2: Remove(session, script); break;
      case 3: ReadIntoBuffer(session, script); break;
      case 4: CopyOutAndBack(session, script); break;
      case 5: PrepareAgain(session, script); break;
      default: ChangeOnDisk(session, script); break;
    }
    session.CheckFilesEqualMemory();
  }
  return 0;
}
