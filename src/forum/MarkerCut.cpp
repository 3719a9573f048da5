/*
 * Cuts single values and whole lines out of raw page bytes. MarkerCut returns its own copy, while
 * splitPageLines returns views that are valid only as long as the caller's bytes.
 */
#include "forum/MarkerCut.h"

#include <algorithm>
#include <cstring>

QByteArray MarkerCut(std::string_view text, std::string_view marker, int width, std::string_view endMarker)
{
    const size_t found = marker.empty() ? std::string_view::npos : text.find(marker);
    // 0-based start of the window: right after the marker, or at byte length(marker) - 1 without it.
    const size_t start = found != std::string_view::npos ? found + marker.size()
                                                         : (marker.empty() ? 0 : marker.size() - 1);
    // A negative width must stop here, since as size_t it would become a huge window.
    if (width <= 0 || start >= text.size())
        return {};
    const std::string_view window = text.substr(start, size_t(width));
    const size_t end = endMarker.empty() ? std::string_view::npos : window.find(endMarker);
    if (end == std::string_view::npos || end == 0)
        return {};
    // For "id=42&x" with marker "id=", width 10 and end marker "&", the window is "42&x" and the
    // result "42".
    return QByteArray(window.data(), qsizetype(end));
}

std::vector<std::string_view> splitPageLines(std::string_view text)
{
    const size_t nul = text.find('\0');
    if (nul != std::string_view::npos)
        text = text.substr(0, nul);
    std::vector<std::string_view> lines;
    // Reserves for about 40 bytes a line; a wrong guess costs only memory or a reallocation.
    lines.reserve(text.size() / 40 + 1);
    const char *p = text.data();
    const char *const end = p + text.size();
    while (p < end) {
        const char *lineEnd = p;
        while (lineEnd < end && *lineEnd != '\r' && *lineEnd != '\n')
            ++lineEnd;
        lines.emplace_back(p, size_t(lineEnd - p));
        p = lineEnd;
        if (p < end && *p == '\r')
            ++p;
        if (p < end && *p == '\n' && (p == lineEnd || p[-1] == '\r'))
            ++p;
    }
    return lines;
}
