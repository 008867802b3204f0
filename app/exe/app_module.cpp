#include "app/exe/app_module.h"

#include "app/debug_log.h"
#include "app/ini_file.h"
#include "base/module_path.h"
#include "base/system_library.h"
#include "mainwnd/main_dlg.h"
#include "uxframework/resources/diagnostics.h"
#include "uxframework/skins/bootstrap.h"

ZAppModule _Module;

void ZAppModule::LoadSharedResources() {
    // What the skin framework refuses from the skin folder goes to the diagnostic log, from the
    // first file it reads.
    UxSetDiagnosticSink([](const wchar_t* line) { CDebugLog::GetInstance().Write(L"%s", line); });
    // A "res\revuziva" folder beside the executable overrides the built-in resources; the
    // bootstrap uses it only when it exists. "[ui] language" in "vellum.ini" ("en" or "zh")
    // overrides the language the user's UI language chooses.
    wchar_t language[16] = {};
    CIniFile(VellumIniPath()).ReadString(vellum::kUiSection, vellum::kLanguageKey, language, 16);
    UxBootstrap(base::JoinPath(base::ModuleFolder(), L"res\\revuziva"), language);
}

int ZAppModule::Run() {
    LoadSharedResources();
    // The rich-text element needs the rich-edit library in the process (the system's copy only).
    if (!richEdit_) richEdit_ = base::LoadSystemLibrary(L"RICHED20.DLL");
    runMode_ = ComputeRunMode(commandLine_);
    // The main window's modal run is the program's main loop; the program ends when it returns.
    ZMainDlg mainDialog(runMode_);
    mainDialog.RunModal(nullptr, nullptr);
    return 0;
}
