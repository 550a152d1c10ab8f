// Exceptions cross between a host and a module built as the plug-in is, in both directions, and
// reach the host's catch. That takes one unwinder and one C++ runtime for both: on Windows the
// runtime DLLs that both link; with a runtime linked into each, the process would end.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "HostPlatform.h"
#include "support/TestFiles.h"

namespace {

struct Module {
  void (*letOutOfMemoryPass)() = nullptr;
  void (*callBack)(void (*)()) = nullptr;
};

Module LoadBoundaryModule() {
  Module module;
  host::LibraryHandle library = host::OpenLibrary(fs::u8path(CFP_BOUNDARY_MODULE_PATH));
  if (library == nullptr) return module;
  module.letOutOfMemoryPass =
      reinterpret_cast<void (*)()>(host::FindSymbol(library, "LetOutOfMemoryPass"));
  module.callBack = reinterpret_cast<void (*)(void (*)())>(host::FindSymbol(library, "CallBack"));
  return module;
}

}  // namespace

TEST(Boundary, ExceptionsFromTheModuleAndThroughItReachTheHostsCatch) {
  const Module module = LoadBoundaryModule();
  ASSERT_NE(module.letOutOfMemoryPass, nullptr) << "cannot load " << CFP_BOUNDARY_MODULE_PATH;
  ASSERT_NE(module.callBack, nullptr);
  EXPECT_THROW(module.letOutOfMemoryPass(), std::bad_alloc);
  EXPECT_THROW(module.callBack([] { throw std::runtime_error("the host's callback fails"); }),
               std::runtime_error);
}
