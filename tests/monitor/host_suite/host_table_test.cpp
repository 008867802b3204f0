// The host suite's shared tables: the spin lock's reader side, bounds-checked copies of damaged and
// well-formed tables, and a real second process publishing the tables and holding them as a writer.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <new>

#include "base/handle32.h"
#include "base/module_path.h"
#include "base/strings.h"
#include "common/process_runner.h"
#include "common/temp_folder.h"
#include "helpers/host_table_writer.h"
#include "monitor/host_suite/shared_tables.h"
#include "monitor/paths/host_table_apply.h"
#include "monitor/record_fixture.h"

namespace {

namespace layout = host_table_layout;
using test_host::SharedTable;

// The Global prefix makes a name visible in other sessions. The process id keeps parallel runs
// apart and the counter makes a further call give a new name even for the same kind, which the
// tests of absent tables rely on.
std::wstring UniqueName(const wchar_t* kind) {
    static std::atomic<int> counter{0};
    return base::FormatW(L"Global\\qmo-test-%s-%lu-%d", kind, ::GetCurrentProcessId(), counter++);
}

using Records = std::map<int32_t, std::unique_ptr<CProcessPerfRecord>>;

Records MakeRecords(std::initializer_list<int32_t> ids) {
    Records records;
    for (int32_t id : ids) records[id] = MakeRecord(id, base::FormatW(L"p%d", id));
    return records;
}

// ---------------------------------------------------------------------------------------------
// The lock's reader side.

struct LockCase {
    const char* what;
    // The three words in the order the lock stores them: spin guards changes to the other two and
    // is 0 when free, readers is the number of readers inside or -1 under a writer, and
    // writerWaiting is non-zero while a writer queues.
    int32_t spin, readers, writerWaiting;
    bool acquires;
    int32_t readersAfter;
};

TEST(SharedSpinRwLock, OneAttemptFollowsTheProtocol) {
    // A waiting writer turns new readers away even while another reader is inside; otherwise a
    // steady stream of readers could keep the writer out. In the last row the table is free, but
    // the count cannot be changed while another party has the spin word.
    const LockCase cases[] = {
        {"free", 0, 0, 0, true, 1},
        {"other readers", 0, 2, 0, true, 3},
        {"writer holds", 0, -1, 0, false, -1},
        {"writer waits", 0, 1, 1, false, 1},
        {"spin word taken", 1, 0, 0, false, 0},
    };
    for (const LockCase& c : cases) {
        SharedSpinRwLock lock{c.spin, c.readers, c.writerWaiting};
        EXPECT_EQ(c.acquires, lock.TryAcquireShared()) << c.what;
        EXPECT_EQ(c.readersAfter, lock.readerCount) << c.what;
        // This holds for failures too: an attempt that took the spin word must put it back, and
        // one that found it taken must not clear someone else's hold.
        EXPECT_EQ(c.spin, lock.spin) << c.what << ": the spin word is left as found";
        EXPECT_EQ(c.writerWaiting, lock.writerWaiting) << c.what;
    }
}

TEST(SharedSpinRwLock, BoundedWaitsGiveUpWithoutChangingTheWords) {
    SharedSpinRwLock held{0, -1, 0};
    EXPECT_FALSE(held.AcquireShared(20));
    EXPECT_EQ(-1, held.readerCount);

    SharedSpinRwLock shared{0, 0, 0};
    // A wait of 0 still makes one attempt, so a free lock is acquired.
    ASSERT_TRUE(shared.AcquireShared(0));
    EXPECT_EQ(1, shared.readerCount);
    shared.spin = 1;  // someone died holding the spin word
    // Releasing also needs the spin word and so can fail. The count then stays at 1, and the hold
    // remains counted until a later release succeeds.
    EXPECT_FALSE(shared.ReleaseShared(20));
    EXPECT_EQ(1, shared.readerCount);
    shared.spin = 0;
    EXPECT_TRUE(shared.ReleaseShared(20));
    EXPECT_EQ(0, shared.readerCount);
    EXPECT_EQ(0, shared.spin);
}

// ---------------------------------------------------------------------------------------------
// Copies of the process table taken from a view.

class ProcessTableView : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(table_.Create(L"", test_host::ProcessMappingSize(test_host::kStandardCapacity)));
    }
    // Writing stops at capacity, so a test can claim a larger count without items going past the
    // table. Item i gets id 100 + i, category i and a path with i in it, which lets the checks
    // notice a swapped or shifted item.
    void Publish(uint32_t count, uint32_t capacity = test_host::kStandardCapacity) {
        for (uint32_t i = 0; i < count && i < capacity; ++i) {
            table_.WriteProcessItem(i, 100 + i, static_cast<int32_t>(i), base::FormatW(L"C:\\app\\p%u.exe", i));
        }
        table_.WriteProcessHeader(count, capacity);
    }
    // This is a reference into the mapped memory: tests play another process by setting the words
    // directly, then look at what the reader left there.
    SharedSpinRwLock& Lock() { return table_.LockAt(test_host::kTableOffset); }

    SharedTable table_;
    std::vector<HostProcessItem> items_;
};

TEST_F(ProcessTableView, CopiesTheValidItemsInOrderAndLeavesTheLockFree) {
    Publish(3);
    ASSERT_EQ(HostTableStatus::Read, ReadProcessTable(table_.View(), 100, items_));
    ASSERT_EQ(3u, items_.size());
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(100 + i, items_[i].processId);
        EXPECT_EQ(static_cast<int32_t>(i), items_[i].category);
        EXPECT_EQ(base::FormatW(L"C:\\app\\p%u.exe", i), items_[i].path);
    }
    EXPECT_EQ(0, Lock().readerCount);
    EXPECT_EQ(0, Lock().spin);
}

TEST_F(ProcessTableView, EmptyTableStillTakesAndDropsTheLock) {
    Publish(0);
    // Starting from 2 tells a balanced take and drop from a reader that simply sets the count to 0
    // when it leaves.
    Lock().readerCount = 2;  // two other readers hold it; ours comes and goes
    EXPECT_EQ(HostTableStatus::Read, ReadProcessTable(table_.View(), 100, items_));
    EXPECT_TRUE(items_.empty());
    EXPECT_EQ(2, Lock().readerCount);
}

TEST_F(ProcessTableView, AWriterThatKeepsTheTableMakesTheReaderGiveUp) {
    Publish(3);
    Lock().readerCount = -1;
    // The wait runs out and the count is still -1 afterwards: a reader that gives up must not undo
    // a hold that is not its own.
    EXPECT_EQ(HostTableStatus::Busy, ReadProcessTable(table_.View(), 30, items_));
    EXPECT_TRUE(items_.empty());
    EXPECT_EQ(-1, Lock().readerCount);

    Lock().readerCount = 0;
    Lock().writerWaiting = 1;
    EXPECT_EQ(HostTableStatus::Busy, ReadProcessTable(table_.View(), 30, items_));
}

TEST_F(ProcessTableView, ReadOnlyViewIsCopiedWithoutTouchingTheLock) {
    Publish(2);
    Lock().readerCount = -1;  // even a writer's hold: the lock cannot be taken without write access
    // The status is Read, not Busy. Such a copy may catch a writer midway, so it depends on the
    // bounds checks and on the terminator check for each path instead of on the lock.
    EXPECT_EQ(HostTableStatus::Read, ReadProcessTable(table_.View(/*writable=*/false), 30, items_));
    EXPECT_EQ(2u, items_.size());
    EXPECT_EQ(-1, Lock().readerCount);
    EXPECT_EQ(0, Lock().spin);
}

TEST_F(ProcessTableView, PathsUseTheWholeFieldOnlyWhenTerminatedInside) {
    const std::wstring longest(layout::kItemPathUnits - 1, L'a');
    table_.WriteProcessItem(0, 10, 2, longest);
    table_.WriteProcessItem(1, 11, 2, L"C:\\unterminated.exe", /*terminate=*/false);
    table_.WriteProcessItem(2, 12, 2, L"");
    table_.WriteProcessHeader(3, test_host::kStandardCapacity);
    ASSERT_EQ(HostTableStatus::Read, ReadProcessTable(table_.View(), 100, items_));
    ASSERT_EQ(2u, items_.size()) << "the item without a NUL inside its path is dropped";
    EXPECT_EQ(longest, items_[0].path);
    EXPECT_EQ(10u, items_[0].processId);
    // The item with id 12 was third in the table and is second here. Dropped items leave no gap,
    // so an index in the output is not an index in the table.
    EXPECT_EQ(L"", items_[1].path);
    EXPECT_EQ(12u, items_[1].processId);
}

struct DamageCase {
    const char* what;
    uint32_t viewSize;  // 0: the whole table
    uint32_t tableOffset;
    uint32_t count;
    uint32_t capacity;
    HostTableStatus status;
    size_t items;
};

TEST_F(ProcessTableView, DamagedTablesNeverLeadOutsideTheView) {
    const uint32_t whole = test_host::ProcessMappingSize(test_host::kStandardCapacity);
    const uint32_t fitsThree = test_host::ProcessMappingSize(3);
    // The first four rows have no header that can be read and are Damaged. In the others the table
    // is read and the number of items is cut to the least of count, capacity and what fits: 9 with
    // capacity 2 gives 2, and 1000 in a view sized for three gives 3. An offset of 0xFFFFFFF0
    // would wrap round if a header size of 16 or more were added in 32 bits, so the bounds test
    // must not depend on that sum.
    const DamageCase cases[] = {
        {"view shorter than the offset field", 15, test_host::kTableOffset, 1, 1, HostTableStatus::Damaged, 0},
        {"table offset past the end", 0, 0xFFFFFFF0u, 1, 1, HostTableStatus::Damaged, 0},
        {"table header crosses the end", 0, whole - 16, 1, 1, HostTableStatus::Damaged, 0},
        {"table offset not on a 32-bit boundary", 0, test_host::kTableOffset + 2, 1, 1, HostTableStatus::Damaged, 0},
        {"count above capacity", 0, test_host::kTableOffset, 9, 2, HostTableStatus::Read, 2},
        {"capacity above what the view holds", fitsThree, test_host::kTableOffset, 1000, 1000, HostTableStatus::Read,
         3},
        {"huge count and capacity", 0, test_host::kTableOffset, 0xFFFFFFFFu, 0xFFFFFFFFu, HostTableStatus::Read,
         test_host::kStandardCapacity},
        {"items start past the end", test_host::kTableOffset + 100, test_host::kTableOffset, 5, 5,
         HostTableStatus::Read, 0},
    };
    for (const DamageCase& c : cases) {
        SharedTable table;
        ASSERT_TRUE(table.Create(L"", whole));
        for (uint32_t i = 0; i < test_host::kStandardCapacity; ++i) table.WriteProcessItem(i, 100 + i, 2, L"C:\\x.exe");
        table.WriteProcessHeader(c.count, c.capacity, c.tableOffset);
        // A shorter size limits just what the reader is told; the mapping behind it is whole.
        // Reading too far therefore shows as a wrong number of items.
        const HostTableView view = table.View(c.viewSize ? c.viewSize : whole, true);
        // One left-over item is put in first, so the rows expecting 0 also show that the reader
        // clears its output.
        items_.assign(1, HostProcessItem{});
        EXPECT_EQ(c.status, ReadProcessTable(view, 20, items_)) << c.what;
        EXPECT_EQ(c.items, items_.size()) << c.what;
    }
}

// A byte buffer whose allocation fails, as a copy of a large table may when memory is short.
template <class T>
struct FailingAllocator {
    using value_type = T;
    FailingAllocator() = default;
    // Containers convert an allocator to other element types, so this constructor is needed
    // although there is no state to copy.
    template <class U>
    FailingAllocator(const FailingAllocator<U>&) {}
    T* allocate(size_t) { throw std::bad_alloc(); }
    void deallocate(T*, size_t) {}
    bool operator==(const FailingAllocator&) const { return true; }
    bool operator!=(const FailingAllocator&) const { return false; }
};

// A copy that throws while the reader holds the table must still let go of it: a hold left counted
// would block the host's writer for good.
TEST_F(ProcessTableView, ACopyThatThrowsLetsGoOfTheLock) {
    Publish(3);
    Lock().readerCount = 2;  // two other readers hold it
    std::vector<unsigned char, FailingAllocator<unsigned char>> copy;
    // The value 99 is a marker: finding 0 after the throw shows that the function set the count
    // itself and did not just leave it alone.
    size_t count = 99;
    // The exception reaches the caller, yet the reader count is back at the 2 it started from. The
    // hold must therefore be dropped while the stack unwinds, not by a statement after the copy.
    EXPECT_THROW(CopyHostTableItems(table_.View(), kHostProcessTableShape, 100, copy, count), std::bad_alloc);
    EXPECT_EQ(2, Lock().readerCount) << "our hold was dropped";
    EXPECT_EQ(0, Lock().spin);
    EXPECT_EQ(0u, count);
    // Without the lock (a read-only view) the failed copy claims no items either.
    count = 99;
    EXPECT_THROW(CopyHostTableItems(table_.View(/*writable=*/false), kHostProcessTableShape, 100, copy, count),
                 std::bad_alloc);
    EXPECT_EQ(0u, count) << "no item was copied";
    // The next reader gets the table as usual.
    EXPECT_EQ(HostTableStatus::Read, ReadProcessTable(table_.View(), 100, items_));
    EXPECT_EQ(3u, items_.size());
    EXPECT_EQ(2, Lock().readerCount);
}

// However large the view and whatever count and capacity the table claims, one read copies at most
// the fixed maximum of items.
TEST(HostTableView, CopiesAreCapped) {
    // The mapping really has room for 1000 entries more than the maximum, so it is the fixed limit
    // that stops the copy and not the size of the view.
    const uint32_t usageCapacity = static_cast<uint32_t>(layout::kMaxUsageEntries) + 1000;
    SharedTable usage;
    ASSERT_TRUE(usage.Create(L"", test_host::UsageMappingSize(usageCapacity)));
    // Writing one entry in 997 is enough: an entry stores its own index, so finding 997 at
    // entries[997] shows that positions are kept.
    for (uint32_t i = 0; i < usageCapacity; i += 997) usage.WriteUsageEntry(i, i, i);
    usage.WriteUsageHeader(usageCapacity, usageCapacity);
    std::vector<WindowUsageEntry> entries;
    ASSERT_EQ(HostTableStatus::Read, ReadWindowUsageTable(usage.View(), 100, entries));
    EXPECT_EQ(layout::kMaxUsageEntries, entries.size());
    EXPECT_EQ(997u, entries[997].window);
    EXPECT_EQ(0, usage.LockAt(test_host::kTableOffset).readerCount);

    const uint32_t processCapacity = static_cast<uint32_t>(layout::kMaxProcessItems) + 10;
    SharedTable processes;
    ASSERT_TRUE(processes.Create(L"", test_host::ProcessMappingSize(processCapacity)));
    // No items are written. A new mapping is filled with zeros, so each path ends at its first
    // character. Count and capacity are the largest 32-bit values, which would overflow if
    // multiplied by the item size in 32 bits.
    processes.WriteProcessHeader(0xFFFFFFFFu, 0xFFFFFFFFu);
    std::vector<HostProcessItem> items;
    ASSERT_EQ(HostTableStatus::Read, ReadProcessTable(processes.View(), 100, items));
    EXPECT_EQ(layout::kMaxProcessItems, items.size()) << "empty paths are valid items";
}

// ---------------------------------------------------------------------------------------------
// The window usage table.

TEST(WindowUsageTableView, CopiesEntriesUpToCapacityAndWidensHandlesLikeThePlatform) {
    SharedTable table;
    ASSERT_TRUE(table.Create(L"", test_host::UsageMappingSize(test_host::kStandardCapacity)));
    test_host::WriteStandardUsageEntries(table);
    std::vector<WindowUsageEntry> entries;
    ASSERT_EQ(HostTableStatus::Read, ReadWindowUsageTable(table.View(), 100, entries));
    ASSERT_EQ(3u, entries.size());
    EXPECT_EQ(0x00010001u, entries[0].window);
    EXPECT_EQ(1799u, entries[0].unusedSeconds);
    EXPECT_EQ(1800u, entries[1].unusedSeconds);
    EXPECT_EQ(0x00010002u, entries[1].window);
    EXPECT_EQ(0xFFFF0003u, entries[2].window);
    // Handles are widened by sign: 0x00010002 keeps its value, while 0xFFFF0003 becomes
    // 0xFFFFFFFFFFFF0003 in a 64-bit process. Filling the upper half with zeros would give a value
    // that does not compare equal to the system's handle.
    EXPECT_EQ(reinterpret_cast<HWND>(static_cast<intptr_t>(0x00010002)),
              base::HandleFromLow32<HWND>(entries[1].window));
    EXPECT_EQ(reinterpret_cast<HWND>(static_cast<intptr_t>(static_cast<int32_t>(0xFFFF0003u))),
              base::HandleFromLow32<HWND>(entries[2].window));

    // The claimed 50 entries are cut to the capacity of 2. The two that are read stay in the
    // vector, so the damaged read that follows has something to clear.
    table.WriteUsageHeader(50, 2);
    ASSERT_EQ(HostTableStatus::Read, ReadWindowUsageTable(table.View(), 100, entries));
    EXPECT_EQ(2u, entries.size());

    // The last eight bytes cannot hold even the three lock words, which take 12, so the reader
    // must refuse the table before it touches the lock.
    table.WriteUsageHeader(3, 3, table.Size() - 8);
    EXPECT_EQ(HostTableStatus::Damaged, ReadWindowUsageTable(table.View(), 100, entries));
    EXPECT_TRUE(entries.empty());
}

// ---------------------------------------------------------------------------------------------
// Named mappings and the records.

TEST(HostTableMapping, ReadableSizeComesFromTheViewNotTheTable) {
    const std::wstring name = UniqueName(L"size");
    SharedTable table;
    ASSERT_TRUE(table.Create(name, 5000));
    CHostTableMapping mapping;
    ASSERT_TRUE(mapping.Open(name.c_str()));
    EXPECT_TRUE(mapping.View().writable);
    // A view covers whole pages, so with 4096-byte pages the 5000 bytes asked for become 8192.
    // This measured size is what bounds a read, since the numbers inside the table may be damaged.
    EXPECT_GE(mapping.View().size, 5000u);
    EXPECT_EQ(0u, mapping.View().size % 4096);

    CHostTableMapping absent;
    EXPECT_FALSE(absent.Open(UniqueName(L"absent").c_str()));
    std::vector<HostProcessItem> items;
    EXPECT_EQ(HostTableStatus::Absent, ReadHostProcessTable(items, UniqueName(L"absent").c_str()));
}

TEST(HostTableMapping, ReadOnlyMappingIsReadWithoutTheLock) {
    // Grant everyone read access only; the creator's own handle keeps full access.
    SECURITY_DESCRIPTOR descriptor;
    ASSERT_TRUE(::InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
    BYTE aclBuffer[256];
    auto* acl = reinterpret_cast<ACL*>(aclBuffer);
    ASSERT_TRUE(::InitializeAcl(acl, sizeof(aclBuffer), ACL_REVISION));
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID everyone = nullptr;
    ASSERT_TRUE(::AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone));
    ASSERT_TRUE(::AddAccessAllowedAce(acl, ACL_REVISION, FILE_MAP_READ, everyone));
    ASSERT_TRUE(::SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE));
    SECURITY_ATTRIBUTES security{sizeof(security), &descriptor, FALSE};

    const std::wstring name = UniqueName(L"readonly");
    SharedTable table;
    // The result is stored and asserted after FreeSid, so the identifier is freed on failure as
    // well. Freeing it is possible because AddAccessAllowedAce copied it into the list. The list
    // and the descriptor are locals and must live until the mapping has been created.
    const bool created = table.Create(name, test_host::ProcessMappingSize(4), PAGE_READWRITE, &security);
    ::FreeSid(everyone);
    ASSERT_TRUE(created);
    // Asking for full access should be refused by the list. Where it is granted, the mapping would
    // open writable and the checks below would not exercise the read-only path, so the test is
    // skipped.
    HANDLE probe = ::OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, name.c_str());
    if (probe != nullptr) {
        ::CloseHandle(probe);
        GTEST_SKIP() << "this platform does not enforce the mapping's access list";
    }
    table.WriteProcessItem(0, 77, 3, L"C:\\ro.exe");
    table.WriteProcessHeader(1, 4);
    // With a writer's hold in place, a reader that tried the lock would end in Busy, so the Read
    // status below shows that the lock was left alone.
    table.LockAt(test_host::kTableOffset).readerCount = -1;

    CHostTableMapping mapping;
    ASSERT_TRUE(mapping.Open(name.c_str()));
    EXPECT_FALSE(mapping.View().writable);
    std::vector<HostProcessItem> items;
    ASSERT_EQ(HostTableStatus::Read, ReadHostProcessTable(items, name.c_str(), 20));
    ASSERT_EQ(1u, items.size());
    EXPECT_EQ(77u, items[0].processId);
}

TEST(HostProcessTable, AppliesPathsAndCategoriesToTheRecordsItNames) {
    Records records = MakeRecords({0, 4, 100, 200, 300});
    records[300]->SetPath(L"C:\\kept.exe");
    records[300]->SetCategory(3);
    const std::vector<HostProcessItem> items = {
        {0, 0, L""},                       // the idle process: always safe
        {4, 3, L"System"},                 // the kernel: always safe, whatever the table says
        {100, 3, L"C:\\bad.exe"},          // dangerous
        {200, 9, L"C:\\odd.exe"},          // an unknown category is kept as it is
        {999, 2, L"C:\\not-running.exe"},  // no record: ignored
        {100, 2, L"C:\\later.exe"},        // a later item for the same id wins
    };
    // Items are applied in order and matched by id, so record 100 gets category 3 and then 2. Ids
    // 0 and 4 end at 2 whatever the item says, here 0 and 3, while the path for 4 is still taken
    // from the table.
    ApplyHostProcessItems(items, records);
    EXPECT_EQ(2, records[0]->GetCategory());
    EXPECT_EQ(2, records[4]->GetCategory());
    EXPECT_EQ(L"System", records[4]->GetPath());
    EXPECT_EQ(L"C:\\later.exe", records[100]->GetPath());
    EXPECT_EQ(2, records[100]->GetCategory());
    EXPECT_EQ(9, records[200]->GetCategory());
    EXPECT_EQ(L"C:\\kept.exe", records[300]->GetPath()) << "records the table does not name keep their values";
    EXPECT_EQ(3, records[300]->GetCategory());
    // Item 999 must not add a record. Looking it up with the map's subscript operator would insert
    // an empty entry and make this 6.
    EXPECT_EQ(5u, records.size());
}

TEST(HostProcessTable, NamedTableAppliesAndAbsentTableChangesNothing) {
    const std::wstring name = UniqueName(L"proc");
    SharedTable table;
    ASSERT_TRUE(table.Create(name, test_host::ProcessMappingSize(test_host::kStandardCapacity)));
    test_host::WriteStandardProcessItems(table, 100, L"C:\\producer.exe");

    // A second map of plain pointers leaves ownership with records, which must outlive it. The
    // same function takes this map and, further down, one of owning pointers.
    std::map<int32_t, CProcessPerfRecord*> references;
    Records records = MakeRecords({0, 4, 100, 101});
    for (auto& entry : records) references[entry.first] = entry.second.get();
    EXPECT_EQ(HostTableStatus::Read, ApplyHostProcessTable(references, name.c_str()));
    EXPECT_EQ(L"C:\\producer.exe", records[100]->GetPath());
    EXPECT_EQ(3, records[100]->GetCategory());
    EXPECT_EQ(2, records[0]->GetCategory());
    EXPECT_EQ(2, records[4]->GetCategory());
    EXPECT_EQ(0, records[101]->GetCategory());

    Records untouched = MakeRecords({0, 4, 100});
    EXPECT_EQ(HostTableStatus::Absent, ApplyHostProcessTable(untouched, UniqueName(L"none").c_str()));
    EXPECT_EQ(0, untouched[0]->GetCategory())
        << "without the table nothing is written (the list shows 0 and 4 as safe)";
    EXPECT_TRUE(untouched[100]->GetPath().empty());
}

// ---------------------------------------------------------------------------------------------
// A second process plays the host suite.

class HostTableProducer : public ::testing::Test {
protected:
    void SetUp() override {
        processTable_ = UniqueName(L"producer-proc");
        usageTable_ = UniqueName(L"producer-usage");
        readyName_ = UniqueName(L"producer-ready");
        quitName_ = UniqueName(L"producer-quit");
        // Both events are manual-reset, so a signal stays set and is not lost if it comes before
        // the other side starts to wait. They are created before the producer starts, so their
        // names exist when it is given them.
        ready_.Reset(::CreateEventW(nullptr, TRUE, FALSE, readyName_.c_str()));
        quit_.Reset(::CreateEventW(nullptr, TRUE, FALSE, quitName_.c_str()));
        ASSERT_TRUE(ready_ && quit_);
    }
    void TearDown() override {
        // The producer is told to quit even when the test failed, so it is not left running. A
        // test that did not start one skips this. An exit code of 0 is expected, which makes an
        // error in the producer fail the test.
        if (producer_.process) {
            ::SetEvent(quit_.Get());
            EXPECT_EQ(0u, WaitPumping(producer_, 60000));
        }
    }
    void Start(const wchar_t* mode, DWORD holdMs = 0) {
        producerPath_ = TestProgramFolder() + L"\\host_table_producer.exe";
        producer_ = StartProgram(producerPath_,
                                 base::FormatW(L"%s %s %s %s %s %lu", mode, processTable_.c_str(), usageTable_.c_str(),
                                               readyName_.c_str(), quitName_.c_str(), holdMs));
        ASSERT_TRUE(producer_.process.IsValid());
        // The process handle is waited on as well, so a producer that ends early fails the test at
        // once instead of after the full 20000 ms. The event comes first because the lowest
        // signalled index is returned, and WAIT_OBJECT_0 then means ready.
        HANDLE waits[] = {ready_.Get(), producer_.process.Get()};
        ASSERT_EQ(WAIT_OBJECT_0, ::WaitForMultipleObjects(2, waits, FALSE, 20000)) << "producer did not get ready";
    }
    void ExpectStandardContents(const Records& records, const std::vector<WindowUsageEntry>& usage) {
        // The producer lists itself in the table under its own id and program path. A caller must
        // therefore make a record for producer_.id beforehand, as at() throws when there is none.
        const CProcessPerfRecord& producer = *records.at(static_cast<int32_t>(producer_.id));
        EXPECT_TRUE(base::EqualsIgnoreAsciiCase(producerPath_, producer.GetPath())) << producer.GetPath();
        EXPECT_EQ(3, producer.GetCategory());
        EXPECT_EQ(2, records.at(0)->GetCategory());
        EXPECT_EQ(2, records.at(4)->GetCategory());
        ASSERT_EQ(3u, usage.size());
        EXPECT_EQ(1800u, usage[1].unusedSeconds);
    }

    std::wstring processTable_, usageTable_, readyName_, quitName_, producerPath_;
    base::UniqueHandle ready_, quit_;
    ChildProcess producer_;
};

TEST_F(HostTableProducer, CategoriesAndPathsComeFromAnotherProcess) {
    Start(L"fill");
    Records records = MakeRecords({0, 4, static_cast<int32_t>(producer_.id)});
    std::vector<WindowUsageEntry> usage;
    ASSERT_EQ(HostTableStatus::Read, ApplyHostProcessTable(records, processTable_.c_str()));
    ASSERT_EQ(HostTableStatus::Read, ReadHostWindowUsageTable(usage, usageTable_.c_str()));
    ExpectStandardContents(records, usage);
}

TEST_F(HostTableProducer, ReaderWaitsForTheWriterThenProceeds) {
    // The producer fills the tables only just before it lets go of them, so a reader that did not
    // wait would find them empty.
    Start(L"hold", 300);
    Records records = MakeRecords({0, 4, static_cast<int32_t>(producer_.id)});
    std::vector<WindowUsageEntry> usage;
    // The wait of 20000 is far longer than the 300 ms the producer was told to hold the tables, so
    // a slow machine does not turn this into Busy.
    ASSERT_EQ(HostTableStatus::Read, ApplyHostProcessTable(records, processTable_.c_str(), 20000));
    ASSERT_EQ(HostTableStatus::Read, ReadHostWindowUsageTable(usage, usageTable_.c_str(), 20000));
    ExpectStandardContents(records, usage);
}

TEST_F(HostTableProducer, ReaderGivesUpOnAWriterThatNeverLetsGo) {
    Start(L"stuck");
    Records records = MakeRecords({0, 4, static_cast<int32_t>(producer_.id)});
    // The vector starts with one entry so that finding it empty shows a Busy read clears old data
    // and does not leave it to be taken for new.
    std::vector<WindowUsageEntry> usage{{1, 2}};
    EXPECT_EQ(HostTableStatus::Busy, ApplyHostProcessTable(records, processTable_.c_str()));
    EXPECT_EQ(HostTableStatus::Busy, ReadHostWindowUsageTable(usage, usageTable_.c_str()));
    EXPECT_TRUE(usage.empty());
    // Giving up leaves the records as they were made, so a caller can go on with them and try
    // again later.
    for (const auto& entry : records) {
        EXPECT_TRUE(entry.second->GetPath().empty());
        EXPECT_EQ(0, entry.second->GetCategory());
    }
}

}  // namespace
