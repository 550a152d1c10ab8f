// Every text that the configuration file service logs, in one place.
//
// Hosts match these texts word for word, so they stay exactly as they are, oddities included:
// "Write  file failed!" with two blanks, "Save() failed !", "uiLength is not enough()!", the
// bad-name text that also stands for an overlong or refused value, and "System file is empty!"
// for both files. Do not correct them.
#ifndef CONFIGFILEPLUGIN_SERVICEMESSAGES_H
#define CONFIGFILEPLUGIN_SERVICEMESSAGES_H

#include <string>

namespace cfp::msg {

// Level 2: failures.
const char kBadName[] = "NULL == strModuleName || NULL == strItemName!";
const char kNoFile[] = "System file is empty!";
const char kCreateFileFailed[] = "Create file failed!";
const char kFirstReadFailed[] = "Write  file failed!";
const char kWriteFileFailed[] = "Write file failed!";
const char kInitFailed[] = "Init System file failed!";
const char kFindMainFailed[] = "FindElem(main) failed!";
const char kFindRootFailed[] = "FindElem() failed!";
const char kFindChildFailed[] = "FindChildElem() failed!";
const char kIntoFailed[] = "IntoElem() failed!";
const char kSetChildDataFailed[] = "SetChildData() failed!";
const char kAddChildFailed[] = "AddChildElem() failed!";
const char kAddModuleFailed[] = "AddChildElem() or IntoElem() failed!";
const char kSaveFailed[] = "Save() failed !";
const char kBufferTooSmall[] = "uiLength is not enough()!";
// Before the failure of a change whose settings-file lock another process held too long.
const char kFileLocked[] = "Settings file locked by another process!";

// Level 2: the exception caught around a whole operation.
const char kGetSysSettingException[] = "GetSysSetting() exception!";
const char kSetUserSettingException[] = "SetUserSetting() exception!";
const char kDelSysSettingException[] = "DelSysSetting() exception!";
const char kInitSysFileException[] = "InitSysFile() exception!";
const char kInitSysConfigFileException[] = "InitSysConfigFile() exception!";

// Level 2: a user file that does not load, and the copy of it kept beside it.
inline std::string UserFileKept(const std::string& keptPath) {
  return "User file cannot be loaded, kept as " + keptPath + "!";
}
inline std::string UserFileNotKept(const std::string& keptPath) {
  return "User file cannot be loaded and cannot be kept as " + keptPath + "!";
}

// Level 3: a module or item that a read does not find; names in UTF-8.
inline std::string ModuleNotFound(const std::string& module) {
  return "FindElem(" + module + ") or IntoElem() failed!";
}
inline std::string ItemNotFound(const std::string& module, const std::string& item) {
  return "FindChildElem(" + module + ", " + item + ") failed!";
}

// Level 4: nothing wrong.
const char kSysInited[] = "System file has been inited!";
const char kUserInited[] = "User file has been inited!";
const char kSysReloaded[] = "System file changed on disk, reloaded!";
const char kUserReloaded[] = "User file changed on disk, reloaded!";

}  // namespace cfp::msg

#endif
