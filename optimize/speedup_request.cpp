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

// The dialogs the requests on this thread have open (at most one of each: the flags see to that).
thread_local CVireoSysPerfOpt* openProgressDialog = nullptr;
thread_local CVireoWndOptdlg* openChecklist = nullptr;

// Registers a dialog as open for the length of its modal run.
template <class Dialog>
class OpenDialogScope {
public:
    OpenDialogScope(Dialog*& slot, Dialog& dialog) : slot_(slot), previous_(slot) { slot_ = &dialog; }
    ~OpenDialogScope() { slot_ = previous_; }
    OpenDialogScope(const OpenDialogScope&) = delete;
    OpenDialogScope& operator=(const OpenDialogScope&) = delete;

private:
    Dialog*& slot_;
    Dialog* previous_;
};

void RunProgressDialog(ISpeedUpHost& host, const SpeedUpServices& services) {
    SpeedUpDialogFlags& flags = host.DialogFlags();
    if (flags.progressDialogOpen) return;
    flags.progressDialogOpen = true;
    {
        CVireoSysPerfOpt dialog(&flags, host.SettingsPath(), services);
        if (dialog.LoadLayerResource(sysperfopt::kLayoutId)) {
            OpenDialogScope<CVireoSysPerfOpt> open(openProgressDialog, dialog);
            dialog.RunModal(host.DialogOwner(), nullptr);
        }
        // Close clears the flag; a dialog that never showed (or a loop ended by WM_QUIT) must not
        // keep the speed-up locked for the rest of the run.
        flags.progressDialogOpen = false;
        host.UpdateOptimizeSummary();
    }
}

}  // namespace

void RunSpeedUpRequest(ISpeedUpHost& host) { RunSpeedUpRequest(host, SpeedUpServices::Default()); }

void CloseOpenSpeedUpDialogs() {
    if (openProgressDialog) openProgressDialog->Close();
    if (openChecklist) openChecklist->Close();
}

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
                // The programs' icons come once the window is up: the first look-up of an icon
                // can cost more than the rest of the opening.
                dialog.BuildRows(records, CVireoWndOptdlg::RowIcons::kOnceOpen);
                if (dialog.LoadLayerResource(wndopt::kLayoutId)) {
                    OpenDialogScope<CVireoWndOptdlg> open(openChecklist, dialog);
                    dialog.RunModal(host.DialogOwner(), nullptr);
                }
                flags.oneClickDialogOpen = false;
                host.UpdateOptimizeSummary();
                // Leaving the scope stops a worker that still runs and waits for it.
            }
            return;
        }
    }
    // A speed-up that ran moments ago is told in one place, the progress dialog's just-optimised
    // panel (information sign, OK at the lower right), however the request got here.
    RunProgressDialog(host, services);
}
