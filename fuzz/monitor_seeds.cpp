// Writes the seed inputs of the host_tables, command_line and ini_number harnesses from the
// project's own layouts and test tables (tests/helpers/host_table_bytes.h, the command-line and ini
// cases of the shell tests):
//   monitor_seeds FOLDER        writes FOLDER/host_tables, FOLDER/command_line, FOLDER/ini_number
// Built natively with the harnesses; its output is committed under fuzz/corpus.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "helpers/host_table_bytes.h"

namespace {

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

// A host table input: the flags byte, then the view.
struct TableSeed {
    const char* name;
    uint8_t flags;  // bit 0 usage table, bit 1 writable (locked), bit 2 failing copy
    std::vector<uint8_t> view;
};

std::vector<uint8_t> ProcessView(uint32_t capacity, void (*fill)(test_host::TableBytes&)) {
    std::vector<uint8_t> view(test_host::ProcessMappingSize(capacity));
    test_host::TableBytes table(view.data(), static_cast<uint32_t>(view.size()));
    fill(table);
    return view;
}

std::vector<uint8_t> UsageView(uint32_t capacity, void (*fill)(test_host::TableBytes&)) {
    std::vector<uint8_t> view(test_host::UsageMappingSize(capacity));
    test_host::TableBytes table(view.data(), static_cast<uint32_t>(view.size()));
    fill(table);
    return view;
}

std::vector<uint8_t> Utf16(const std::wstring& text) {
    std::vector<uint8_t> bytes;
    for (wchar_t c : text) {
        bytes.push_back(static_cast<uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<uint8_t>((c >> 8) & 0xFF));
    }
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: monitor_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    bool ok = true;

    const auto standardProcesses = [](test_host::TableBytes& t) {
        test_host::WriteStandardProcessItems(t, 1234, L"C:\\Program Files\\Zelvo\\ZelvoTray.exe");
    };
    const auto damagedProcesses = [](test_host::TableBytes& t) {
        t.WriteProcessItem(0, 100, 2, L"C:\\x.exe");
        t.WriteProcessItem(1, 101, 3, L"C:\\unterminated.exe", false);
        t.WriteProcessHeader(9, 2);
    };
    const auto writerWaiting = [](test_host::TableBytes& t) {
        test_host::WriteStandardProcessItems(t, 8, L"C:\\w.exe");
        t.LockAt(test_host::kTableOffset).writerWaiting = 1;
    };
    const auto otherReaders = [](test_host::TableBytes& t) {
        test_host::WriteStandardUsageEntries(t);
        t.LockAt(test_host::kTableOffset).readerCount = 2;
    };
    const auto standardUsage = [](test_host::TableBytes& t) { test_host::WriteStandardUsageEntries(t); };
    const TableSeed tables[] = {
        {"process_locked", 2, ProcessView(test_host::kStandardCapacity, standardProcesses)},
        {"process_read_only", 0, ProcessView(test_host::kStandardCapacity, standardProcesses)},
        {"process_failing_copy", 6, ProcessView(test_host::kStandardCapacity, standardProcesses)},
        {"process_damaged", 2, ProcessView(2, damagedProcesses)},
        {"process_writer_waiting", 2, ProcessView(4, writerWaiting)},
        {"usage_locked", 3, UsageView(test_host::kStandardCapacity, standardUsage)},
        {"usage_read_only", 1, UsageView(test_host::kStandardCapacity, standardUsage)},
        {"usage_other_readers", 3, UsageView(test_host::kStandardCapacity, otherReaders)},
    };
    for (const TableSeed& seed : tables) {
        std::vector<uint8_t> input{seed.flags};
        input.insert(input.end(), seed.view.begin(), seed.view.end());
        ok &= WriteFile(folder + "/host_tables/" + seed.name, input);
    }

    // Command lines of the shell tests' scan table.
    const wchar_t* lines[] = {
        L"",
        L"-cpu -mem",
        L"/ONEKEYSPEEDUP",
        L"-x:\"a b\" -cpu",
        L"-x:\"\" -mem",
        L"-key:",
        L"--cpu",
        L"- cpu",
        L"C:\\Program Files\\my-app\\x.exe \"C:\\quoted-path\\y\" -",
        L"-k:v1 -K:v2 /mem",
    };
    int n = 0;
    for (const wchar_t* line : lines) ok &= WriteFile(folder + "/command_line/line" + std::to_string(n++), Utf16(line));

    // Values of the ini tests' statistics table.
    const wchar_t* values[] = {
        L"12345",
        L"  42",
        L"-17",
        L"+8",
        L"12abc",
        L"abc",
        L"",
        L"- 5",
        L"9223372036854775807",
        L"-9223372036854775808",
        L"99999999999999999999",
        L"1111111111222222222233333333334444444444555555555566",
        L"\t\r\n 7",
    };
    n = 0;
    for (const wchar_t* value : values)
        ok &= WriteFile(folder + "/ini_number/value" + std::to_string(n++), Utf16(value));
    return ok ? 0 : 1;
}
