// Layout load bounds.
#include "uxframework/resources/layout_load.h"

#include <algorithm>

#include "uxframework/resources/diagnostics.h"

namespace {

// Borrowed from the outermost scope of this thread, which owns the load and must clear this when
// it ends; null between loads.
thread_local UxLayoutLoad* t_running = nullptr;

}  // namespace

bool UxLayoutLoad::AddElement() {
    if (refused_) return false;
    // Counted before the comparison, so with a limit of 20000 the 20000th element passes and the
    // 20001st refuses the load.
    if (++elements_ > maxElements_) {
        Refuse(L"more than " + std::to_wstring(maxElements_) + L" elements");
        return false;
    }
    return true;
}

bool UxLayoutLoad::AddMarkerText(std::size_t characters) {
    if (refused_) return false;
    // Comparing with what is left cannot wrap, since markerText_ never passes its limit; a sum
    // with a huge count could.
    if (characters > maxMarkerText_ - markerText_) {
        Refuse(L"string markers that add more than " + std::to_wstring(maxMarkerText_) + L" characters");
        return false;
    }
    markerText_ += characters;
    return true;
}

const UxLayoutLoad::IncludedFile* UxLayoutLoad::FindIncludedFile(unsigned id) const {
    const auto found = includedFiles_.find(id);
    return found == includedFiles_.end() ? nullptr : &found->second;
}

void UxLayoutLoad::KeepIncludedFile(unsigned id, IncludedFile file) { includedFiles_[id] = std::move(file); }

bool UxLayoutLoad::AddIncludedBytes(std::size_t bytes) {
    if (refused_) return false;
    if (bytes > maxIncludedBytes_ - includedBytes_) {
        Refuse(L"included files of more than " + std::to_wstring(maxIncludedBytes_) + L" bytes");
        return false;
    }
    includedBytes_ += bytes;
    return true;
}

bool UxLayoutLoad::EnterLevel() {
    if (refused_) return false;
    // From level 99 the walk may go down to 100, from 100 no further. depth_ is untouched on
    // failure, so a refused caller must not call LeaveLevel.
    if (depth_ + 1 > kMaxDepth) {
        Refuse(L"elements nested deeper than " + std::to_wstring(kMaxDepth) + L" levels");
        return false;
    }
    ++depth_;
    return true;
}

void UxLayoutLoad::LeaveLevel() {
    if (depth_ > 0) --depth_;
}

bool UxLayoutLoad::EnterFile(unsigned id) {
    // An id that is already open is not pushed again, so calling LeaveFile after a false would pop
    // another file's entry.
    if (std::find(files_.begin(), files_.end(), id) != files_.end()) return false;
    files_.push_back(id);
    return true;
}

void UxLayoutLoad::LeaveFile() {
    if (!files_.empty()) files_.pop_back();
}

void UxLayoutLoad::Refuse(const std::wstring& reason) {
    if (refused_) return;
    refused_ = true;
    reason_ = reason;
}

UxLayoutLoadScope::UxLayoutLoadScope(int depth) : load_(t_running) {
    if (!load_) {
        owned_ = std::make_unique<UxLayoutLoad>(depth);
        load_ = owned_.get();
        t_running = load_;
    }
}

UxLayoutLoadScope::~UxLayoutLoadScope() {
    if (!owned_) return;
    // Cleared before the report, so a scope made during it would start a load of its own instead
    // of joining this finished one.
    t_running = nullptr;
    if (owned_->Refused()) UxReportDiagnostic(L"Layout refused: " + owned_->Reason() + L"; nothing of it is loaded.");
}

bool UxLayoutLoadScope::Running() { return t_running != nullptr; }
