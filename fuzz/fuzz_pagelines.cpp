// The line split and MarkerCut over arbitrary bytes.
#include "FuzzCheck.h"
#include "forum/MarkerCut.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    const std::vector<std::string_view> lines = splitPageLines(input);
    size_t total = 0;
    for (std::string_view line : lines) {
        // The length 3 is given because the set holds a NUL, at which a plain literal would end.
        FUZZ_CHECK(line.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos);
        // The lines are views into the input, so each has to lie within its bounds.
        FUZZ_CHECK(line.data() >= input.data() && line.data() + line.size() <= input.data() + input.size());
        total += line.size();
    }
    FUZZ_CHECK(total <= size);

    // The first bytes choose marker, width and end marker; the rest is the text.
    if (size < 4)
        return 0;
    // The remainders allow an empty marker, an empty end marker and a width of 0 as well. Bytes 9,
    // 2 and 70 choose a marker of 1 byte, an end marker of 2 and a width of 6.
    const size_t markerLength = data[0] % 8;
    const size_t endLength = data[1] % 4;
    const int width = data[2] % 64;
    std::string_view rest = input.substr(3);
    if (rest.size() < markerLength + endLength)
        return 0;
    const std::string_view marker = rest.substr(0, markerLength);
    const std::string_view endMarker = rest.substr(markerLength, endLength);
    const std::string_view text = rest.substr(markerLength + endLength);
    const QByteArray cut = MarkerCut(text, marker, width, endMarker);
    const std::string_view cutView(cut.constData(), size_t(cut.size()));
    FUZZ_CHECK(cut.size() <= width);
    FUZZ_CHECK(cut.isEmpty() || text.find(cutView) != std::string_view::npos);
    // An empty end marker is left out, since an empty string is found in any text.
    FUZZ_CHECK(endMarker.empty() || cutView.find(endMarker) == std::string_view::npos);
    return 0;
}
