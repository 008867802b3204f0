#include "app/exe/app_module.h"

#include "app/debug_log.h"
#include "app/ini_file.h"
#include "base/module_path.h"
#include "base/startup_trace.h"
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

void ZAppModule::LoadRichEdit() {
    // The system's copy only; once.
    if (!richEdit_) richEdit_ = base::LoadSystemLibrary(L"RICHED20.DLL");
}

int ZAppModule::Run() {
    LoadSharedResources();
    base::StartupMark("shared resources loaded");
    runMode_ = ComputeRunMode(commandLine_);
    // The main window's modal run is the program's main loop; the program ends when it returns.
    ZMainDlgServices services;
    // The process keeps the rich-edit library loaded for the whole run. The framework's rich-text
    // element draws without it, and loading it was a good part of a 32-bit start under Wow64
    // (some 35 ms under Wine): it is loaded once the window has settled, off the UI thread.
    services.afterStart = [this] { LoadRichEdit(); };
    ZMainDlg mainDialog(runMode_, std::move(services));
    mainDialog.RunModal(nullptr, nullptr);
    return 0;
}
