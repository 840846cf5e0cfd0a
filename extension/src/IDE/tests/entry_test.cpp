// libquillstone-ide.so as the IDE loads it: its entry point registers the product's
// loader, which the host can unload again.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include "fennick/testing/fake_ide.h"

namespace {

TEST(QuillstoneIde, LoadsThroughItsEntryPointWithoutSelfRegistration) {
  fennick::testing::FakeIde ide;
  auto loaded = ide.load_extension(QS_IDE_LIBRARY);
  ASSERT_TRUE(loaded.has_value()) << loaded.error().display();
  EXPECT_TRUE(*loaded);
  ASSERT_EQ(ide.wizards().size(), 1u);
  EXPECT_EQ(ide.wizards()[0]->GetIDString(), "Corvane.Quillstone-Tessaly");
  EXPECT_EQ(ide.wizards()[0]->GetName(), "Quillstone - Tessaly");
  EXPECT_TRUE(ide.exceptions.empty());
  void* handle = dlopen(QS_IDE_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(handle, nullptr);
  for (const char* name : {"DllCanUnloadNow", "DllGetClassObject", "DllInstall", "DllRegisterServer",
                           "DllUnregisterServer"})
    EXPECT_EQ(dlsym(handle, name), nullptr) << name;
  dlclose(handle);
  ide.unload_extension();
  EXPECT_EQ(dlopen(QS_IDE_LIBRARY, RTLD_NOW | RTLD_NOLOAD), nullptr);
}

} // namespace
