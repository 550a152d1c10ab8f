// The configuration file service: settings by module and item name in two XML files, the
// system file SysSetting.xml beside the host's executable and the user file
// userdata/UserSetting.xml below it.
#ifndef CONFIGFILEPLUGIN_ICONFIGFILESERVICE_H
#define CONFIGFILEPLUGIN_ICONFIGFILESERVICE_H

#include <cstdint>
#include <string>

#include "IBaseInterface.h"
#include "WideChar.h"

class CMarkupSTL;

// The interface code under which IBasePlugin::GetInterface gives this service.
#define CONFIG_FILE_SERVICE_CODE 0x4000

// Document type codes: 0 the system file and document, 1 the user ones; any other value
// selects nothing.
//
// Every operation may be called from any thread; the service serialises them. Several
// processes may use the same files: every write and removal takes a lock of its file shared
// with them (it waits up to 5 seconds for another holder, then fails as a failed save does),
// and when another process changed the file since this one last loaded or saved it, loads it
// again first ("... file changed on disk, reloaded!", level 4) and applies its change to what
// the file holds. Reads are served from memory and see other processes' changes after this
// process's next write of that file.
// Failures are results (false, 0, an empty string) and a log record through the host's log
// service; only GetConfigDoc and SetConfigDoc let an exception (such as std::bad_alloc) reach
// the caller. What goes wrong while the service is made is logged through the first host
// object it is handed.
// Texts are zero-terminated UTF-16; a name or value with an unpaired surrogate is refused
// like an overlong one. Names may take at most 260 bytes in UTF-8 and must be XML names,
// values at most 260 UTF-16 units of characters that XML 1.0 allows (no control characters
// but tab, LF and CR; not U+FFFE or U+FFFF), paths at most 260 characters. Slots 0
// and 1 are IBaseInterface's; Release does nothing, the service lives as long as the plug-in.
class IConfigFileService : public IBaseInterface {
 public:
  // Slot 2: copies the value of item strItemName in module strModuleName, with its
  // terminating zero, into strValue (uiLength units) and returns its length plus one.
  // strValue null or uiLength 0 only asks that number. 0 when the setting cannot be read or
  // does not fit; the buffer is then untouched.
  virtual uint32_t GetSysSetting(const WideChar* strModuleName, const WideChar* strItemName,
                                 WideChar* strValue, uint32_t uiLength, int32_t type) = 0;
  // Slot 3: writes the value (may be empty, not null), creating the module and item where
  // needed, and rewrites the file. True when the setting stands in the file and in memory.
  // A file that another process left unloadable is not touched ("FindElem() failed!").
  virtual bool SetUserSetting(const WideChar* strModuleName, const WideChar* strItemName,
                              const WideChar* strValue, int32_t type) = 0;
  // Slot 4: removes an item, or the whole module when strItemName is null or empty, and
  // rewrites the file. True when it was removed from the file and from memory.
  virtual bool DelSysSetting(const WideChar* strModuleName, const WideChar* strItemName,
                             int32_t type) = 0;
  // Slot 5: replaces doc with a copy of the document of that type, position included.
  virtual void GetConfigDoc(int32_t type, CMarkupSTL& doc) = 0;
  // Slot 6: replaces the document of that type in memory with a copy of doc; writes no file.
  virtual void SetConfigDoc(int32_t type, CMarkupSTL& doc) = 0;
  // Slot 7: loads the file at path into the document of that type, once per service; a user
  // file whose bytes do not parse is kept as "<path>.corrupt" (then "<path>.corrupt-2" and so
  // on; a kept copy is never replaced) and rebuilt with the default document. A file that
  // cannot be read is left as it is. True when the document is loaded, now or before.
  virtual bool InitSysFile(const WideChar* path, int32_t type) = 0;
  // Slot 8: the path of the file of that type in the system's multibyte code page, or empty.
  virtual std::string GetConfigFilePath(int32_t type) = 0;
  // Slot 9: creates the file at path (and its last folder) with the default document where it
  // is missing or empty, then loads it with InitSysFile; path becomes the path of that type
  // (GetConfigFilePath), so that it always names the file the document was loaded from. For
  // a loaded document and another path, it moves the document there, and the old file keeps
  // what it held:
  // - a missing or empty file at path receives the document as it is in memory, at once, and
  //   path becomes the path of that type;
  // - a file with content that loads replaces the document, and path becomes its path;
  // - a file with content that does not load is left as it is (a user file too: it is not
  //   kept and rebuilt), the path and the document stay, and the result is false; so do they
  //   when the file cannot be made or filled.
  // A host so keeps its settings where its platform wants them, a user's configuration
  // folder, say.
  virtual bool InitSysConfigFile(const WideChar* path, int32_t type) = 0;

 protected:
  ~IConfigFileService() = default;
};

#endif
