#include "app/single_instance.h"

#include <cwchar>
#include <cstring>

#include "base/object_security.h"

ForwardedMessage ChooseForwardedMessage(const wchar_t* commandLine, uint32_t forwardingMode) {
    const wchar_t* text = commandLine ? commandLine : L"";
    if (*text == L'\0') return {kMsgActivate, 0, forwardingMode != 1};
    if (std::wcscmp(text, L"run1") == 0) return {kMsgRun1, 0, false};
    if (std::wcscmp(text, L"run2") == 0) return {kMsgRun2, 0, false};
    if (::_wcsicmp(text, L"-cpu") == 0) return {kMsgActivate, kForwardSortByCpu, false};
    if (::_wcsicmp(text, L"-mem") == 0) return {kMsgActivate, kForwardSortByMemory, false};
    if (::_wcsicmp(text, L"-ONEKEYSPEEDUP") == 0) return {kMsgActivate, kForwardSpeedUp, false};
    return {};
}

namespace {

// The private namespace: its alias, and the name its boundary descriptor carries.
constexpr wchar_t kNamespaceAlias[] = L"QuillonMemOpt";
constexpr wchar_t kBoundaryName[] = L"QuillonMemOpt-Instance";

}  // namespace

std::wstring ProcessImagePath(HANDLE process) {
    wchar_t buffer[MAX_PATH * 4] = {};
    DWORD length = static_cast<DWORD>(sizeof(buffer) / sizeof(buffer[0]));
    if (!process || !::QueryFullProcessImageNameW(process, 0, buffer, &length)) return std::wstring();
    return std::wstring(buffer, length);
}

bool IsWindowOfProgram(HWND window, const std::wstring& imagePath) {
    if (!window || imagePath.empty() || !::IsWindow(window)) return false;
    DWORD owner = 0;
    if (!::GetWindowThreadProcessId(window, &owner) || owner == 0) return false;
    base::UniqueHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, owner));
    const std::wstring image = ProcessImagePath(process.Get());
    return !image.empty() && image.size() == imagePath.size() &&
           ::CompareStringOrdinal(image.c_str(), static_cast<int>(image.size()), imagePath.c_str(),
                                  static_cast<int>(imagePath.size()), TRUE) == CSTR_EQUAL;
}

CSingleInstanceGuard& CSingleInstanceGuard::GetInstance() {
    static CSingleInstanceGuard instance;
    return instance;
}

CSingleInstanceGuard::~CSingleInstanceGuard() {
    mapping_.Reset();
    mutex_.Reset();
    CloseNamespace();
}

bool CSingleInstanceGuard::OpenNamespace() {
    if (namespace_) return true;
    // Some platforms have no boundary descriptors (CreateBoundaryDescriptorW answers null) and
    // abort the process on any further call: nothing else is called then.
    HANDLE boundary = ::CreateBoundaryDescriptorW(kBoundaryName, 0);
    if (!boundary) return false;
    unsigned char sidBuffer[SECURITY_MAX_SID_SIZE] = {};
    DWORD sidSize = sizeof(sidBuffer);
    const bool bounded = ::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sidBuffer, &sidSize) &&
                         ::AddSIDToBoundaryDescriptor(&boundary, sidBuffer);
    if (bounded) {
        // Only a token holding the Administrators group can create or open a namespace with this
        // boundary, so no ordinary program can hold its names first.
        namespace_ = base::CreateRestricted([&](SECURITY_ATTRIBUTES* attributes) {
            return ::CreatePrivateNamespaceW(attributes, boundary, kNamespaceAlias);
        });
        if (!namespace_ && ::GetLastError() == ERROR_ALREADY_EXISTS) {
            namespace_ = ::OpenPrivateNamespaceW(boundary, kNamespaceAlias);
        }
    }
    ::DeleteBoundaryDescriptor(boundary);
    return namespace_ != nullptr;
}

void CSingleInstanceGuard::CloseNamespace() {
    if (namespace_) ::ClosePrivateNamespace(namespace_, 0);
    namespace_ = nullptr;
}

std::wstring CSingleInstanceGuard::ObjectName(const wchar_t* name) const {
    const std::wstring bare = name ? name : L"";
    return namespace_ ? std::wstring(kNamespaceAlias) + L"\\" + bare : bare;
}

bool CSingleInstanceGuard::Check(const wchar_t* commandLine, const wchar_t* mutexName, const wchar_t* mappingName) {
    bool isFirst = true;
    OpenNamespace();
    const std::wstring mutexPath = ObjectName(mutexName);
    mutex_.Reset(base::CreateRestricted(
        [&](SECURITY_ATTRIBUTES* attributes) { return ::CreateMutexW(attributes, TRUE, mutexPath.c_str()); }));
    const DWORD mutexError = ::GetLastError();
    if (!mutex_) return first_;  // unguarded, but the program still runs
    if (mutexError == ERROR_ALREADY_EXISTS && !base::IsOwnedBySystemOrAdministrators(mutex_.Get())) {
        // Somebody else's object under our name: not a copy of this program. Run unguarded.
        mutex_.Reset();
        return first_;
    }
    if (::WaitForSingleObject(mutex_.Get(), 0) != WAIT_OBJECT_0) {
        isFirst = false;
        ::ReleaseMutex(mutex_.Get());
        mutex_.Reset();
    }

    const std::wstring mappingPath = ObjectName(mappingName);
    mapping_.Reset(base::CreateRestricted([&](SECURITY_ATTRIBUTES* attributes) {
        return ::CreateFileMappingW(INVALID_HANDLE_VALUE, attributes, PAGE_READWRITE, 0, sizeof(SharedInstanceRecord),
                                    mappingPath.c_str());
    }));
    const DWORD mappingError = ::GetLastError();
    if (!mapping_) return first_;
    if (mappingError == ERROR_ALREADY_EXISTS) {
        if (!base::IsOwnedBySystemOrAdministrators(mapping_.Get())) {
            // Its record is anybody's: neither read nor written. Run without publishing.
            mapping_.Reset();
            return first_;
        }
        isFirst = false;
    }

    first_ = isFirst || !Forward(commandLine);
    if (!first_) mapping_.Reset();
    return first_;
}

bool CSingleInstanceGuard::Forward(const wchar_t* commandLine) {
    SharedInstanceRecord record{};
    {
        base::MappedView view(::MapViewOfFile(mapping_.Get(), FILE_MAP_ALL_ACCESS, 0, 0, 0));
        if (!view) return true;  // nothing can be read: forward nothing, as another copy runs
        // The mapping is created with exactly the record's size; a foreign one that is smaller
        // would fault here, so only the size we asked for is read.
        MEMORY_BASIC_INFORMATION info{};
        if (::VirtualQuery(view.Get(), &info, sizeof(info)) == 0 || info.RegionSize < sizeof(record)) return true;
        std::memcpy(&record, view.Get(), sizeof(record));
    }
    const HWND window = WindowFromRecordField(record.mainWindow);
    // Handle 0: the running copy has not published its window yet; the request is lost.
    if (record.mainWindow == 0) return true;
    // Whatever the record says, a window of another program is not the running copy: it gets no
    // request, no restore and no foreground right.
    if (!IsWindowOfProgram(window, ProcessImagePath(::GetCurrentProcess()))) return false;
    if (record.noForwarding != 0) return true;

    const ForwardedMessage message = ChooseForwardedMessage(commandLine, record.forwardingMode);
    if (message.message == 0) return true;
    // Our start came from the user, so hand the foreground right to the running copy; it raises
    // its window when it handles the message.
    DWORD owner = 0;
    if (::GetWindowThreadProcessId(window, &owner) && owner) ::AllowSetForegroundWindow(owner);
    if (message.restoreFirst && ::IsIconic(window)) ::ShowWindow(window, SW_RESTORE);
    ::PostMessageW(window, message.message, message.wParam, 0);
    return true;
}

bool CSingleInstanceGuard::PublishMainWindow(HWND window) {
    if (!mapping_) return false;
    base::MappedView view(::MapViewOfFile(mapping_.Get(), FILE_MAP_WRITE, 0, 0, sizeof(SharedInstanceRecord)));
    if (!view) return false;
    SharedInstanceRecord record{};
    record.mainWindow = RecordFieldFromWindow(window);
    std::memcpy(view.Get(), &record, sizeof(record));
    return true;
}

void CSingleInstanceGuard::Release() {
    mapping_.Reset();
    if (mutex_) {
        ::ReleaseMutex(mutex_.Get());
        mutex_.Reset();
    }
    CloseNamespace();
}
