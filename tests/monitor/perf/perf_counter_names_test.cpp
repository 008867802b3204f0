// CPerfCounterNames: the "Counters" list parsed like the platform writes it (and how it may be
// damaged), and index → slot resolution by name and by fallback index.
#include <gtest/gtest.h>

#include <string>

#include "monitor/perf/counter_names.h"

namespace {

std::wstring List(std::initializer_list<const wchar_t*> strings, bool terminated = true) {
    std::wstring text;
    for (const wchar_t* s : strings) {
        text += s;
        text.push_back(L'\0');
    }
    if (terminated) text.push_back(L'\0');
    return text;
}

TEST(PerfCounterNames, WithoutNamesEverySlotResolvesThroughItsFallbackIndex) {
    CPerfCounterNames names;
    EXPECT_FALSE(names.HasNames());
    EXPECT_EQ(0u, names.Count());
    for (int slot = 0; slot < kPerfSlotCount; ++slot) {
        EXPECT_EQ(slot, names.SlotForIndex(PerfSlot(slot).fallbackIndex)) << slot;
    }
    EXPECT_EQ(-1, names.SlotForIndex(230));
    EXPECT_EQ(-1, names.SlotForIndex(0));
    EXPECT_STREQ(L"Working Set - Private", PerfSlot(kSlotWorkingSetPrivate).name);
    EXPECT_EQ(1478u, PerfSlot(kSlotWorkingSetPrivate).fallbackIndex);
    EXPECT_EQ(784u, PerfSlot(kSlotIdProcess).fallbackIndex);
}

TEST(PerfCounterNames, NamesResolveWithoutCaseBeforeTheFallback) {
    CPerfCounterNames names;
    names.SetNames(3000, List({L"1", L"1847", L"2000", L"io data operations/SEC", L"180", L"Working Set Peak", L"6",
                               L"Prozessorzeit (%)"}));
    EXPECT_TRUE(names.HasNames());
    EXPECT_EQ(3001u, names.Count());
    EXPECT_EQ(kSlotIoDataOperations, names.SlotForIndex(2000));  // by name, not a standard index
    EXPECT_EQ(6, names.SlotForIndex(180));                       // the name wins over the index
    EXPECT_EQ(kSlotProcessorTime, names.SlotForIndex(6));        // unknown name: fallback
    EXPECT_EQ(kSlotIdProcess, names.SlotForIndex(784));          // no entry: fallback
    EXPECT_EQ(-1, names.SlotForIndex(1));                        // a name that is no slot, no fallback
}

TEST(PerfCounterNames, ListsAsThePlatformMayHoldThem) {
    struct Case {
        const char* what;
        uint32_t lastCounter;
        std::wstring text;
        uint32_t index;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {"later pair overwrites", 100, List({L"6", L"first", L"6", L"second"}), 6, L"second"},
        {"index at the last counter", 100, List({L"100", L"last"}), 100, L"last"},
        {"index past the last counter", 100, List({L"101", L"beyond"}), 101, L""},
        {"negative index", 100, List({L"-6", L"negative"}), 6, L""},
        {"leading blanks and trailing text like _wtol", 100, List({L"  42abc", L"parsed"}), 42, L"parsed"},
        {"stops at the empty string", 100, List({L"5", L"five", L"", L"7", L"seven"}), 7, L""},
        {"list without its final empty string", 100, List({L"5", L"five"}, false), 5, L"five"},
        {"index without a name at the end", 100, List({L"5", L"five", L"9"}, false), 5, L"five"},
        {"empty list", 100, std::wstring(), 5, L""},
        {"absurd last counter", 0xFFFFFFFF, List({L"5", L"five"}), 5, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPerfCounterNames names;
        names.SetNames(c.lastCounter, c.text);
        EXPECT_EQ(std::wstring_view(c.expected), names.NameOf(c.index));
    }
}

TEST(PerfCounterNames, RegistryLoadAlwaysGivesATable) {
    // Wine has no Perflib names; Windows has them. Either way the standard indexes resolve.
    auto names = CPerfCounterNames::LoadFromRegistry();
    ASSERT_NE(nullptr, names);
    EXPECT_EQ(kSlotProcessorTime, names->SlotForIndex(6));
    EXPECT_EQ(kSlotIdProcess, names->SlotForIndex(784));
    EXPECT_EQ(kSlotWorkingSet, names->SlotForIndex(180));
}

}  // namespace
