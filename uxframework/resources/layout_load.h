// The bounds of loading one layout, shared by every container that takes part in it: how many
// elements it may make ("dlgfile" includes multiply them), how deep the element tree may grow
// (every walk of it recurses once per level), how much text "%strN%" markers may put in (thousands
// of elements naming one long string-table text), which included files are open (a file that
// includes itself would never end), how many bytes of included files it may parse (each file is
// parsed once per load and its document kept for every element that includes it again). A load
// that breaks a bound is refused as a whole: the outermost loader drops what was made and reports
// the reason once. No Windows header: the fuzz harnesses build it natively.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "uxframework/resources/string_markers.h"

class TiXmlDocument;

class UxLayoutLoad {
public:
    // Elements one layout may make, its included files and tab pages counted.
    static constexpr std::size_t kMaxElements = 20000;
    // Levels of the element tree below the root, across included files.
    static constexpr int kMaxDepth = 100;
    // Characters "%strN%" markers may add to the texts of one layout: 64 markers naming a text as
    // long as a string-table text may be, more than any layout of the program has.
    static constexpr std::size_t kMaxMarkerText = 64 * kMaxSubstitutedTextLength;
    // Bytes of included files one layout may parse, each distinct file counted once: far more than
    // the program's layouts together, far less than a folder of large files fanned out.
    static constexpr std::size_t kMaxIncludedBytes = 8u * 1024 * 1024;

    // `depth`: the level of the element whose children the load starts with (0 for a root);
    // `maxElements` and `maxMarkerText`: the budgets (smaller ones let the fuzz harness reach them
    // quickly).
    explicit UxLayoutLoad(int depth = 0, std::size_t maxElements = kMaxElements,
                          std::size_t maxMarkerText = kMaxMarkerText, std::size_t maxIncludedBytes = kMaxIncludedBytes)
        : maxElements_(maxElements), maxMarkerText_(maxMarkerText), maxIncludedBytes_(maxIncludedBytes), depth_(depth) {}

    // Counts one more element; false once the layout has made too many (the load is refused).
    bool AddElement();
    // Counts characters markers added to a text; false once past the budget (the load is refused).
    bool AddMarkerText(std::size_t characters);
    // Children one level further down are about to be made; false (refused) when they would lie
    // deeper than kMaxDepth. Every successful EnterLevel is matched by LeaveLevel.
    bool EnterLevel();
    void LeaveLevel();

    // An included file is about to be loaded: false when it is already open further up (a cycle;
    // not a refusal, the including element just stays empty). Matched by LeaveFile.
    bool EnterFile(unsigned id);
    void LeaveFile();

    // An included file read during this load: whether it was found, and its document (null when it
    // did not parse). Kept for the rest of the load, so a file included many times is read and
    // parsed once.
    struct IncludedFile {
        bool found = false;
        std::shared_ptr<const TiXmlDocument> document;
    };
    // The file read earlier in this load, or null when it was not read yet.
    const IncludedFile* FindIncludedFile(unsigned id) const;
    void KeepIncludedFile(unsigned id, IncludedFile file);
    // Counts the bytes of an included file about to be parsed; false once past the budget (the load
    // is refused).
    bool AddIncludedBytes(std::size_t bytes);

    // Refuses the whole load, keeping the first reason given.
    void Refuse(const std::wstring& reason);
    bool Refused() const { return refused_; }
    const std::wstring& Reason() const { return reason_; }

    std::size_t Elements() const { return elements_; }
    std::size_t MarkerText() const { return markerText_; }
    std::size_t IncludedBytes() const { return includedBytes_; }
    int Depth() const { return depth_; }

private:
    std::size_t maxElements_;
    std::size_t elements_ = 0;
    std::size_t maxMarkerText_;
    std::size_t markerText_ = 0;
    std::size_t maxIncludedBytes_;
    std::size_t includedBytes_ = 0;
    std::map<unsigned, IncludedFile> includedFiles_;
    int depth_ = 0;
    std::vector<unsigned> files_;
    bool refused_ = false;
    std::wstring reason_;
};

// The layout load running on this thread: the first scope on the thread makes it, scopes made
// while it runs join it. The first scope reports a refusal to the diagnostic sink when it ends.
class UxLayoutLoadScope {
public:
    // `depth` is used only by the first scope (see UxLayoutLoad).
    explicit UxLayoutLoadScope(int depth = 0);
    ~UxLayoutLoadScope();
    UxLayoutLoadScope(const UxLayoutLoadScope&) = delete;
    UxLayoutLoadScope& operator=(const UxLayoutLoadScope&) = delete;

    UxLayoutLoad& Load() { return *load_; }
    bool IsOutermost() const { return owned_ != nullptr; }

    // Whether a load is running on this thread.
    static bool Running();

private:
    UxLayoutLoad* load_;
    std::unique_ptr<UxLayoutLoad> owned_;
};
