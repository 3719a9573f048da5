#pragma once

#include <QByteArray>
#include <string_view>
#include <vector>

// Cuts a value out of page bytes: the up to width bytes after the first marker (or, without the marker,
// from byte position length(marker) on, counting from 1), up to the first endMarker among them.
// Empty when endMarker does not occur in that window or begins it. Never fails.
QByteArray MarkerCut(std::string_view text, std::string_view marker, int width, std::string_view endMarker);

inline bool containsBytes(std::string_view text, std::string_view marker)
{
    return !marker.empty() && text.find(marker) != std::string_view::npos;
}

inline std::string_view bytesView(const QByteArray &bytes)
{
    return {bytes.constData(), size_t(bytes.size())};
}

// Splits page bytes into lines: CR, LF or CR LF end a line (LF CR is two breaks); the last line counts
// without a break and a final break adds no empty line; a NUL byte ends the text.
std::vector<std::string_view> splitPageLines(std::string_view text);
