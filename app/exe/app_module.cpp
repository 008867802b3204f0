#include "app/exe/app_module.h"

#include "base/module_path.h"
#include "uxframework/skins/bootstrap.h"

ZAppModule _Module;

void ZAppModule::LoadSharedResources() {
    // A "res\revuziva" folder beside the executable overrides the built-in resources; the
    // bootstrap uses it only when it exists.
    UxBootstrap(base::JoinPath(base::ModuleFolder(), L"res\\revuziva"));
}

int ZAppModule::Run() {
    LoadSharedResources();
    // The rich-text element needs the rich-edit library in the process.
    if (!richEdit_) richEdit_ = ::LoadLibraryW(L"RICHED20.DLL");
    runMode_ = ComputeRunMode(commandLine_);
    return 0;
}
