#pragma once
#include <string>
#include <string_view>

namespace ui {

// Writes `data` as the whole file at `path` without ever leaving a damaged file there: it
// goes to a hidden file beside the path, which is renamed over the path only when complete
// (`durable`: flushed to the disk before and after the rename). A link at the path has its
// target replaced; an existing file keeps its mode. False on failure, with the system's
// reason ("No space left on device"), the hidden file removed and the old file untouched.
bool WriteWholeFile(const std::string& path, std::string_view data, bool durable, std::string& reason);

} // namespace ui
