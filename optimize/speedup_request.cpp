#include "optimize/speedup_request.h"

#include <windows.h>

#include <cstdint>

#include "app/ini_file.h"
#include "monitor/processes/process_actions.h"
#include "monitor/windows/window_catalogue.h"
#include "optimize/speedup_services.h"
#include "optimize/vireo_sys_perf_opt.h"
#include "optimize/vireo_wnd_optdlg.h"

namespace {

// With the checklist switched off, a speed-up this recent shows the just-optimised message.
constexpr uint64_t kJustOptimizedSeconds = 300;
constexpr int kJustOptimizedMessage = 59;
constexpr int kProductTitle = 7;

void RunProgressDialog(ISpeedUpHost& host, const SpeedUpServices& services) {
    SpeedUpDialogFlags& flags = host.DialogFlags();
    if (flags.progressDialogOpen) return;
    flags.progressDialogOpen = true;
    {
        CVireoSysPerfOpt dialog(&flags, host.SettingsPath(), services);
        if (dialog.LoadLayerResource(sysperfopt::kLayoutId)) dialog.RunModal(nullptr, nullptr);
        // Close clears the flag; a dialog that never showed (or a loop ended by WM_QUIT) must not
        // keep the speed-up locked for the rest of the run.
        flags.progressDialogOpen = false;
        host.UpdateOptimizeSummary();
    }
}

}  // namespace

void RunSpeedUpRequest(ISpeedUpHost& host) { RunSpeedUpRequest(host, SpeedUpServices::Default()); }

void RunSpeedUpRequest(ISpeedUpHost& host, const SpeedUpServices& services) {
    const std::wstring settingsPath = host.SettingsPath();
    int check = 0;
    CIniFile(settingsPath).ReadInt(vellum::kPerfOptSection, vellum::kCheckKey, check);

    if (check != 0) {
        host.RefreshOpenedWindows();
        const std::vector<CWindowRecord>& records = host.OpenedWindows();
        if (AnyWindowToClose(records)) {
            SpeedUpDialogFlags& flags = host.DialogFlags();
            if (flags.oneClickDialogOpen) return;
            flags.oneClickDialogOpen = true;
            {
                CVireoWndOptdlg dialog(settingsPath, services);
                dialog.BuildRows(records);
                if (dialog.LoadLayerResource(wndopt::kLayoutId)) dialog.RunModal(nullptr, nullptr);
                flags.oneClickDialogOpen = false;
                host.UpdateOptimizeSummary();
                // Leaving the scope stops a worker that still runs and waits for it.
            }
            return;
        }
    } else {
        const int64_t freeTime = CIniFile(settingsPath).ReadInt64(vellum::kFreeMemSection, vellum::kFreeTimeKey);
        const int64_t now = services.now ? services.now() : SpeedUpServices::Default().now();
        // Taken as unsigned, a speed-up "in the future" (the clock went back) is far away.
        if (static_cast<uint64_t>(now) - static_cast<uint64_t>(freeTime) <= kJustOptimizedSeconds) {
            IUserPrompt* prompt = services.prompt ? services.prompt : &MessageBoxPrompt();
            prompt->Ask(FormatTableString(kJustOptimizedMessage), FormatTableString(kProductTitle), MB_ICONEXCLAMATION);
            return;
        }
    }
    RunProgressDialog(host, services);
}
