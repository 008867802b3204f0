// Writes the seed inputs of the host_tables, command_line and ini_number harnesses from the
// project's own layouts and test tables (tests/helpers/host_table_bytes.h, the command-line and ini
// cases of the shell tests), and performance blocks shaped as the registry returns them for the
// perf_block harness:
//   monitor_seeds FOLDER        writes FOLDER/host_tables, FOLDER/command_line, FOLDER/ini_number,
//                               FOLDER/perf_block/registry_*
// Built natively with the harnesses; its output is committed under fuzz/corpus.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "helpers/host_table_bytes.h"
#include "monitor/perf/block_layout.h"

namespace {

// True only when the whole content went out and the close succeeded too, since buffered bytes may
// fail as late as fclose. The close stands first in the result so that a short write still closes
// the file. The folder must exist already, or fopen fails.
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

// Sizes a zero-filled view for the given capacity and lets fill write the table straight into the
// vector's storage. Since fill is a plain function pointer, the lambdas passed from main cannot
// capture anything.
std::vector<uint8_t> ProcessView(uint32_t capacity, void (*fill)(test_host::TableBytes&)) {
    std::vector<uint8_t> view(test_host::ProcessMappingSize(capacity));
    test_host::TableBytes table(view.data(), static_cast<uint32_t>(view.size()));
    fill(table);
    return view;
}

// Works like ProcessView with the usage table's size. The bytes carry no mark of which table was
// meant, so bit 0 of the seed's flags has to agree with the function used.
std::vector<uint8_t> UsageView(uint32_t capacity, void (*fill)(test_host::TableBytes&)) {
    std::vector<uint8_t> view(test_host::UsageMappingSize(capacity));
    test_host::TableBytes table(view.data(), static_cast<uint32_t>(view.size()));
    fill(table);
    return view;
}

// Writes the low byte first, the order in which the harnesses join the units again: L"7" becomes
// 37 00. No terminator is added, because the harnesses also stop at the end of the input.
std::vector<uint8_t> Utf16(const std::wstring& text) {
    std::vector<uint8_t> bytes;
    for (wchar_t c : text) {
        bytes.push_back(static_cast<uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<uint8_t>((c >> 8) & 0xFF));
    }
    return bytes;
}

}  // namespace

// Performance blocks in the shape the registry returns them (HKEY_PERFORMANCE_DATA): the header with
// its system name, then several objects (the process object with its 28 counters and an instance per
// process, "Idle" and "_Total" included; the processor object with one instance per processor and
// "_Total"; the thread object whose instances name their parent process), counter types and
// detail levels as the platform gives them, names padded to 8 bytes.
namespace registry_block {

// Counter types of winperf.h.
constexpr uint32_t kRawCount = 0x00010000;
// AppendObject also tests for this type to choose the default scale.
constexpr uint32_t kLargeRawCount = 0x00010100;
constexpr uint32_t kCounterCounter = 0x10410400;
constexpr uint32_t kBulkCount = 0x10410500;
constexpr uint32_t kTimer100ns = 0x20510500;
constexpr uint32_t kTimer100nsInverse = 0x21510500;
constexpr uint32_t kElapsedTime = 0x30240500;

struct Counter {
    uint32_t titleIndex;
    uint32_t type;
    // In bytes. It must be a power of two, because AppendObject aligns with size - 1 as a mask,
    // and at most 8, because the bytes are copied out of a uint64_t.
    uint32_t size;
    uint32_t detailLevel;  // 100 novice, 200 advanced
};

struct Instance {
    std::wstring name;
    // Zero-based position among the parent object's instances, so reordering those instances
    // changes what it refers to.
    int32_t parentInstance;        // -1: none
    // Missing values leave their counters zero, and surplus ones are ignored.
    std::vector<uint64_t> values;  // one per counter, in definition order
};

// The builders fill the members by position, as in {238, 0, {}, {}, now, 10000000}, so their order
// matters.
struct Object {
    uint32_t titleIndex;
    uint32_t parentTitleIndex;  // of the instances' parent, 0 for none
    std::vector<Counter> counters;
    std::vector<Instance> instances;
    int64_t perfTime;
    int64_t perfFreq;
};

// Copies the value's bytes as they lie in memory, so T must be trivially copyable. The resize may
// move the buffer, which is why callers keep offsets into it rather than pointers.
template <class T>
void Append(std::vector<uint8_t>& out, const T& value) {
    const size_t at = out.size();
    out.resize(at + sizeof(T));
    std::memcpy(out.data() + at, &value, sizeof(T));
}

// Adds one 16-bit unit per character and a zero unit, which the name lengths stored in the headers
// count as well.
void AppendName(std::vector<uint8_t>& out, const std::wstring& name) {
    for (wchar_t c : name) Append(out, static_cast<uint16_t>(c));
    Append(out, uint16_t{0});
}

// Rounds the size up to a multiple of 8 with zero bytes: 82 becomes 88, and 88 stays. It measures
// from the start of the whole buffer, not of the current record.
void Pad8(std::vector<uint8_t>& out) { out.resize((out.size() + 7) & ~size_t{7}, 0); }

// Lays out one object as header, counter definitions, then per instance its definition, padded
// name and counter block. Space for the header is reserved first and filled last, because its
// lengths are known only once the rest has been written.
void AppendObject(std::vector<uint8_t>& out, const Object& object) {
    const size_t start = out.size();
    out.resize(start + sizeof(perf_layout::ObjectType), 0);
    // Counter block: ByteLength, then the counters at natural alignment, padded to 8.
    std::vector<uint32_t> offsets;
    uint32_t length = 8;
    for (const Counter& counter : object.counters) {
        // Rounds up to a multiple of the counter's own size. In the process object five 8-byte
        // counters end at 48, the 4-byte one goes there, and the next 8-byte one moves from 52 to
        // 56.
        length = (length + counter.size - 1) & ~(counter.size - 1);
        offsets.push_back(length);
        length += counter.size;
    }
    // The processor object's counters end at 36, so its block takes 40 bytes.
    length = (length + 7) & ~7u;
    for (size_t i = 0; i < object.counters.size(); ++i) {
        perf_layout::CounterDefinition definition = {};
        definition.byteLength = sizeof(definition);
        definition.counterNameTitleIndex = object.counters[i].titleIndex;
        definition.counterHelpTitleIndex = object.counters[i].titleIndex + 1;
        // A power of ten for display, so -5 shows a value multiplied by 0.00001.
        definition.defaultScale = object.counters[i].type == kLargeRawCount ? -5 : 0;
        definition.detailLevel = object.counters[i].detailLevel;
        definition.counterType = object.counters[i].type;
        definition.counterSize = object.counters[i].size;
        // Counted from the start of an instance's counter block, so one definition serves the
        // blocks of all instances.
        definition.counterOffset = offsets[i];
        Append(out, definition);
    }
    const size_t definitionEnd = out.size();
    for (const Instance& instance : object.instances) {
        const size_t at = out.size();
        perf_layout::InstanceDefinition definition = {};
        // Instance number 0 is also a valid parent, so the zero title index is what marks an
        // instance without one.
        definition.parentObjectTitleIndex = instance.parentInstance >= 0 ? object.parentTitleIndex : 0;
        definition.parentObjectInstance =
            instance.parentInstance >= 0 ? static_cast<uint32_t>(instance.parentInstance) : 0;
        definition.uniqueId = -1;  // PERF_NO_UNIQUE_ID: the instances are told apart by name
        definition.nameOffset = sizeof(definition);
        // In bytes with the terminator but without the padding: "svchost" gives 16.
        definition.nameLength = static_cast<uint32_t>((instance.name.size() + 1) * 2);
        Append(out, definition);
        AppendName(out, instance.name);
        Pad8(out);
        // The instance's own length covers its definition and padded name, not the counter block
        // behind it, so it can be stored only now. A reader adds it to the instance's start to
        // find that block.
        perf_layout::Store(out.data() + at, static_cast<uint32_t>(out.size() - at));
        const size_t block = out.size();
        // Zero filling gives alignment gaps and counters without a value a defined content.
        out.resize(block + length, 0);
        perf_layout::Store(out.data() + block, length);
        for (size_t i = 0; i < object.counters.size() && i < instance.values.size(); ++i) {
            // Takes the first bytes of the 64-bit value, which for a 4-byte counter are its low
            // half on a little-endian machine.
            std::memcpy(out.data() + block + offsets[i], &instance.values[i], object.counters[i].size);
        }
    }
    perf_layout::ObjectType header = {};
    // Runs from the reserved header to the end of the last instance, so a reader can step from one
    // object to the next by it.
    header.totalByteLength = static_cast<uint32_t>(out.size() - start);
    header.definitionLength = static_cast<uint32_t>(definitionEnd - start);
    header.headerLength = sizeof(header);
    header.objectNameTitleIndex = object.titleIndex;
    header.objectHelpTitleIndex = object.titleIndex + 1;
    header.detailLevel = 100;
    header.numCounters = static_cast<uint32_t>(object.counters.size());
    header.defaultCounter = 0;
    header.numInstances = static_cast<int32_t>(object.instances.size());
    header.perfTime = object.perfTime;
    header.perfFreq = object.perfFreq;
    std::memcpy(out.data() + start, &header, sizeof(header));
}

// Joins the block header, the system name and the objects in the order given, again writing the
// header last. defaultObject is only recorded in the header and does not affect that order.
std::vector<uint8_t> Block(const std::vector<Object>& objects, uint32_t defaultObject) {
    std::vector<uint8_t> out(sizeof(perf_layout::DataBlock), 0);
    const std::wstring systemName = L"QUILLON-PC";
    const size_t nameAt = out.size();
    AppendName(out, systemName);
    Pad8(out);
    // Includes the padded system name, so the first object starts exactly this many bytes into the
    // block.
    const size_t headerLength = out.size();
    for (const Object& object : objects) AppendObject(out, object);

    perf_layout::DataBlock header = {};
    // Four UTF-16 units without a terminator; a string literal would bring a fifth.
    const char16_t signature[4] = {u'P', u'E', u'R', u'F'};
    std::memcpy(header.signature, signature, sizeof(header.signature));
    header.littleEndian = 1;
    header.version = 1;
    header.revision = 1;
    header.totalByteLength = static_cast<uint32_t>(out.size());
    header.headerLength = static_cast<uint32_t>(headerLength);
    header.numObjectTypes = static_cast<uint32_t>(objects.size());
    header.defaultObject = static_cast<int32_t>(defaultObject);
    const uint16_t systemTime[8] = {2024, 5, 3, 16, 9, 41, 7, 250};
    std::memcpy(header.systemTime, systemTime, sizeof(systemTime));
    header.perfTime = 918273645501;  // a performance counter reading
    header.perfFreq = 10000000;
    header.perfTime100nSec = 133591813072500000;  // FILETIME
    // In bytes with the terminator: the ten characters of the name give 22.
    header.systemNameLength = static_cast<uint32_t>((systemName.size() + 1) * 2);
    header.systemNameOffset = static_cast<uint32_t>(nameAt);
    std::memcpy(out.data(), &header, sizeof(header));
    return out;
}

// The process object (230) with the counters the platform reports, in its order.
Object ProcessObject(int64_t now, bool withPrivateWorkingSet) {
    Object object{230, 0, {}, {}, now, 10000000};
    object.counters = {
        {6, kTimer100ns, 8, 100},      {142, kTimer100ns, 8, 200},    {144, kTimer100ns, 8, 200},
        {172, kLargeRawCount, 8, 200}, {174, kLargeRawCount, 8, 200}, {28, kCounterCounter, 4, 200},
        {178, kLargeRawCount, 8, 200}, {180, kLargeRawCount, 8, 200}, {182, kLargeRawCount, 8, 200},
        {184, kLargeRawCount, 8, 200}, {186, kLargeRawCount, 8, 200}, {680, kRawCount, 4, 200},
        {682, kRawCount, 4, 200},      {684, kElapsedTime, 8, 200},   {784, kRawCount, 4, 200},
        {1410, kRawCount, 4, 200},     {56, kRawCount, 4, 200},       {58, kRawCount, 4, 200},
        {952, kRawCount, 4, 200},      {1412, kBulkCount, 8, 200},    {1414, kBulkCount, 8, 200},
        {1416, kBulkCount, 8, 200},    {1418, kBulkCount, 8, 200},    {1420, kBulkCount, 8, 200},
        {1422, kBulkCount, 8, 200},    {1424, kBulkCount, 8, 200},    {1426, kBulkCount, 8, 200},
    };
    // Added last so that the 27 counters before it keep their places. The values below still
    // number 28 without it, and AppendObject then ignores the last one.
    if (withPrivateWorkingSet) object.counters.push_back({1478, kLargeRawCount, 8, 200});
    struct Process {
        const wchar_t* name;
        uint32_t id;
        uint64_t cpu;
        uint64_t workingSet;
        uint64_t io;
    };
    // Two processes of one name, as the registry gives them (without "#1").
    const Process processes[] = {
        {L"Idle", 0, 2917340000000, 8192, 0},
        {L"System", 4, 15230000000, 155648, 891234},
        {L"smss", 388, 4680000, 1261568, 410},
        {L"svchost", 812, 1254000000, 24367104, 118273},
        {L"svchost", 904, 377000000, 11689984, 50211},
        {L"explorer", 4120, 9313000000, 143052800, 2231877},
        {L"QuillonMemOpt", 6612, 52000000, 18350080, 3301},
        {L"_Total", 0, 2943563680000, 2516582400, 2801642},
    };
    for (const Process& p : processes) {
        Instance instance{p.name, -1, {}};
        // One value per counter, matched by position with the list above, so a change in one list
        // needs the same change in the other. They are derived from a few figures per process: a
        // cpu of 4680000 gives 3120000 and 1560000 for the next two counters. The elapsed-time
        // counter holds a start time one hour before now, at 10000000 units a second.
        instance.values = {p.cpu,
                           p.cpu * 2 / 3,
                           p.cpu / 3,
                           p.workingSet * 6,
                           p.workingSet * 5,
                           81233,
                           p.workingSet * 2,
                           p.workingSet,
                           p.workingSet,
                           p.workingSet,
                           p.workingSet / 2,
                           17,
                           8,
                           static_cast<uint64_t>(now) - 3600 * 10000000ull,
                           p.id,
                           p.id == 0 ? 0u : 4u,
                           212992,
                           18432,
                           611,
                           p.io / 2,
                           p.io / 4,
                           p.io,
                           p.io / 3,
                           p.io * 512,
                           p.io * 256,
                           p.io * 768,
                           p.io * 64,
                           p.workingSet / 3};
        object.instances.push_back(std::move(instance));
    }
    return object;
}

// The processor object (238): one instance per processor and "_Total".
Object ProcessorObject(int64_t now) {
    Object object{238, 0, {}, {}, now, 10000000};
    object.counters = {{6, kTimer100nsInverse, 8, 100},
                       {142, kTimer100ns, 8, 200},
                       {144, kTimer100ns, 8, 200},
                       {148, kCounterCounter, 4, 200}};
    // "_Total" is the sum of the two processors, as in 912 + 877 = 1789, and its first value
    // equals the cpu figure of "Idle" in ProcessObject. Keep these in step when changing one.
    object.instances = {{L"0", -1, {1458670000000, 61000000, 30000000, 912}},
                        {L"1", -1, {1458670000000, 58000000, 27000000, 877}},
                        {L"_Total", -1, {2917340000000, 119000000, 57000000, 1789}}};
    return object;
}

// The thread object (232): instances named by thread number, each naming its process instance.
Object ThreadObject(int64_t now) {
    // 230 is the title index of the process object, which AppendObject writes into the instances
    // that have a parent.
    Object object{232, 230, {}, {}, now, 10000000};
    object.counters = {
        {6, kTimer100ns, 8, 200}, {684, kElapsedTime, 8, 200}, {804, kRawCount, 4, 200}, {820, kRawCount, 4, 200}};
    // Parents 1 and 5 are the positions of "System" and "explorer" in ProcessObject, and the third
    // value repeats their process ids, 4 and 4120. Two threads are both named "0", so the parent
    // is what tells them apart. Inserting a process before these would point the threads at the
    // wrong one.
    object.instances = {{L"0", 1, {15230000000, static_cast<uint64_t>(now), 4, 8}},
                        {L"0", 5, {9313000000, static_cast<uint64_t>(now), 4120, 4124}},
                        {L"1", 5, {1200000, static_cast<uint64_t>(now), 4120, 4188}}};
    return object;
}

}  // namespace registry_block

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: monitor_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    // The &= below still evaluates its right side after a failure, so one file that cannot be
    // written does not hold back the others; the exit code is then 1.
    bool ok = true;

    const auto standardProcesses = [](test_host::TableBytes& t) {
        test_host::WriteStandardProcessItems(t, 1234, L"C:\\Program Files\\Zelvo\\ZelvoTray.exe");
    };
    const auto damagedProcesses = [](test_host::TableBytes& t) {
        t.WriteProcessItem(0, 100, 2, L"C:\\x.exe");
        t.WriteProcessItem(1, 101, 3, L"C:\\unterminated.exe", false);
        t.WriteProcessHeader(9, 2);
    };
    // The harness passes a wait of 0, so a writer marked as waiting cannot hold it up for long.
    const auto writerWaiting = [](test_host::TableBytes& t) {
        test_host::WriteStandardProcessItems(t, 8, L"C:\\w.exe");
        t.LockAt(test_host::kTableOffset).writerWaiting = 1;
    };
    // The harness compares the view before and after reading, so a reader that takes the lock has
    // to leave this count at 2 again.
    const auto otherReaders = [](test_host::TableBytes& t) {
        test_host::WriteStandardUsageEntries(t);
        t.LockAt(test_host::kTableOffset).readerCount = 2;
    };
    const auto standardUsage = [](test_host::TableBytes& t) { test_host::WriteStandardUsageEntries(t); };
    // The flags add up: 2 is a lockable process table, 6 the same with a failing copy, 1 a
    // read-only usage table and 3 a lockable one.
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
        // The harness takes the first byte as flags and the remainder as the view, so the view's
        // size is the file's size less one.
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
    // Files are numbered by position, so line0 is the empty command line, written as an empty
    // file. Inserting an entry in the middle renames the seeds after it.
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
    // Restarts the numbering, so that value0 holds "12345".
    n = 0;
    // The value of 52 digits is longer than the 49 characters that reach the conversion, so it
    // covers the cut as well as saturation.
    for (const wchar_t* value : values)
        ok &= WriteFile(folder + "/ini_number/value" + std::to_string(n++), Utf16(value));

    // Performance blocks as the registry returns them: the process object first with the processor
    // object after it; the process object of a platform without the private working set, with the
    // thread object; the processor object first (the walker reads the first object only).
    const int64_t now = 133591813072500000;
    using registry_block::Block;
    // The default object, 238, is deliberately not the first one here, so choosing by that field
    // and choosing by position give different objects.
    ok &= WriteFile(folder + "/perf_block/registry_process_processor",
                    Block({registry_block::ProcessObject(now, true), registry_block::ProcessorObject(now)}, 238));
    // The thread instances refer to their parents by position in the process object, so both
    // objects belong in the same block.
    ok &= WriteFile(folder + "/perf_block/registry_process_thread",
                    Block({registry_block::ProcessObject(now, false), registry_block::ThreadObject(now)}, 230));
    ok &= WriteFile(folder + "/perf_block/registry_processor_first",
                    Block({registry_block::ProcessorObject(now), registry_block::ProcessObject(now, true)}, 238));
    return ok ? 0 : 1;
}
