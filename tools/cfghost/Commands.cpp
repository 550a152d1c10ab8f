// The commands of cfghost: each is a few calls of the service.
#include "Commands.h"

#include <string>
#include <vector>

#include "HostPlatform.h"
#include "MarkupSTL.h"

namespace {

// Names as the user wrote them, quoted so that an empty one shows.
std::string Module(const std::string& module) { return "module \"" + module + "\""; }

std::string Setting(const std::string& module, const std::string& item) {
  return Module(module) + ", item \"" + item + "\"";
}

std::string DocumentName(int32_t type) {
  return type == kSystemDocument ? "the system settings" : "the user settings";
}

int Fail(std::ostream& err, const std::string& sentence) {
  err << "cfghost: " << sentence << '\n';
  return 1;
}

// The size query first, then a buffer of exactly that size.
int Get(IConfigFileService& service, int32_t type, const std::string& module,
        const std::string& item, std::ostream& out, std::ostream& err) {
  const WideString wideModule = host::Utf8ToWide(module);
  const WideString wideItem = host::Utf8ToWide(item);
  const uint32_t size =
      service.GetSysSetting(wideModule.c_str(), wideItem.c_str(), nullptr, 0, type);
  std::vector<WideChar> value(size);
  if (size == 0 ||
      service.GetSysSetting(wideModule.c_str(), wideItem.c_str(), value.data(), size, type) == 0)
    return Fail(err, Setting(module, item) + " cannot be read from " + DocumentName(type));
  out << host::WideToUtf8(value.data()) << '\n';
  return 0;
}

int Set(IConfigFileService& service, int32_t type, const std::string& module,
        const std::string& item, const std::string& value, std::ostream& err) {
  if (!service.SetUserSetting(host::Utf8ToWide(module).c_str(), host::Utf8ToWide(item).c_str(),
                              host::Utf8ToWide(value).c_str(), type))
    return Fail(err, Setting(module, item) + " cannot be written to " + DocumentName(type));
  return 0;
}

// Without an item the whole module goes.
int Del(IConfigFileService& service, int32_t type, const std::vector<std::string>& operands,
        std::ostream& err) {
  const WideString module = host::Utf8ToWide(operands[0]);
  const bool bItem = operands.size() > 1;
  const WideString item = bItem ? host::Utf8ToWide(operands[1]) : WideString();
  if (!service.DelSysSetting(module.c_str(), bItem ? item.c_str() : nullptr, type)) {
    const std::string what = bItem ? Setting(operands[0], operands[1]) : Module(operands[0]);
    return Fail(err, what + " cannot be removed from " + DocumentName(type));
  }
  return 0;
}

// Walks a copy of the document: the root, then its module elements, or the items of one.
int List(IConfigFileService& service, int32_t type, const std::vector<std::string>& operands,
         std::ostream& out, std::ostream& err) {
  CMarkupSTL doc;
  service.GetConfigDoc(type, doc);
  doc.ResetPos();  // the walk starts at the top, wherever the service's copy stood
  if (!doc.FindElem("vexadoc") || !doc.IntoElem())
    return Fail(err, DocumentName(type) + " document has no vexadoc root element");
  if (operands.empty()) {
    while (doc.FindElem(nullptr)) out << doc.GetTagName() << '\n';
    return 0;
  }
  if (!doc.FindElem(operands[0].c_str()))
    return Fail(err, DocumentName(type) + " document has no " + Module(operands[0]));
  while (doc.FindChildElem(nullptr))
    out << doc.GetChildTagName() << '=' << doc.GetChildData() << '\n';
  return 0;
}

int Show(IConfigFileService& service, int32_t type, std::ostream& out, std::ostream& err) {
  CMarkupSTL doc;
  service.GetConfigDoc(type, doc);
  if (doc.GetDoc().empty()) return Fail(err, DocumentName(type) + " document is empty");
  out << doc.GetDoc();
  return 0;
}

// The service gives the path in the system's multibyte code page; cfghost prints UTF-8.
int Path(IConfigFileService& service, int32_t type, std::ostream& out, std::ostream& err) {
  const std::string path = service.GetConfigFilePath(type);
  if (path.empty())
    return Fail(err, DocumentName(type) + " file has no path: it could not be prepared");
  out << host::WideToUtf8(host::SystemToWide(path).c_str()) << '\n';
  return 0;
}

int Init(IConfigFileService& service, int32_t type, const std::string& path, std::ostream& err) {
  if (!service.InitSysConfigFile(host::Utf8ToWide(path).c_str(), type))
    return Fail(err, path + " cannot be prepared and loaded as " + DocumentName(type));
  return 0;
}

}  // namespace

int RunCommand(const CommandLine& commandLine, IConfigFileService& service, std::ostream& out,
               std::ostream& err) {
  const std::vector<std::string>& operands = commandLine.operands;
  const int32_t type = commandLine.type;
  switch (commandLine.command) {
    case Command::Get: return Get(service, type, operands[0], operands[1], out, err);
    case Command::Set: return Set(service, type, operands[0], operands[1], operands[2], err);
    case Command::Del: return Del(service, type, operands, err);
    case Command::List: return List(service, type, operands, out, err);
    case Command::Show: return Show(service, type, out, err);
    case Command::Path: return Path(service, type, out, err);
    case Command::Init: return Init(service, type, operands[0], err);
  }
  return 1;
}
