/*
 * Checks a host string's length before touching its characters, and builds from it the one text a
 * copied record keeps.
 */
#include "monitor/host_suite/file_info.h"

std::wstring DecodeHostLibraryString(const HostLibraryString& text) {
    if (text.length > text.capacity || text.length > kMaxHostStringUnits) return std::wstring();
    // The length is at most the capacity here, so the text lies wholly inside inlineText.
    if (text.capacity < kHostStringInlineUnits) return std::wstring(text.storage.inlineText, text.length);
    if (text.storage.text == nullptr) return std::wstring();
    return std::wstring(text.storage.text, text.length);
}

FileInfoRecord CopyFileInfoRecord(const HostFileInfoRecord& record) {
    FileInfoRecord copy;
    copy.level = record.level;
    copy.friendlyName = DecodeHostLibraryString(record.strings1[1]);
    return copy;
}
