// The plain-text load against the rule on the whole text (every LF not after a CR gains a CR, every
// CR not before an LF gains an LF), on random texts cut into parts at random places, with a
// random size reported first and a capacity around the text's length: the text, its lines, and
// the refusal of a text over the capacity. The cipher side's load keeps every byte.
//
// Input: a byte of settings (bit 0: the cipher side; bits 1-2: the size reported: exact, none,
// less, more), a byte for the capacity (255: none; otherwise the expected length - 2 + value % 5, at least
// 0), two bytes that seed the part sizes, then the text.
#include "core/exception.h"
#include "core/files/text_load.h"
#include "core/text/text_model.h"
#include "tests/support/line_break_rule.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 4)
        return 0;
    const bool keep = (data[0] & 1) != 0;
    const int reportedKind = (data[0] >> 1) & 3;
    const std::uint8_t capacityByte = data[1];
    std::uint32_t seed = data[2] | (std::uint32_t(data[3]) << 8) | 1;
    const std::string_view bytes(reinterpret_cast<const char *>(data + 4), size - 4);

    const std::string expected = keep ? std::string(bytes) : WholeTextLineBreakRule(bytes);
    const auto capacity = capacityByte == 255
        ? TextModel::kDefaultCapacity
        : std::max<TextModel::Pos>(0, static_cast<TextModel::Pos>(expected.size()) - 2 + capacityByte % 5);
    const std::size_t reported = reportedKind == 0 ? bytes.size()
        : reportedKind == 1                        ? 0
        : reportedKind == 2                        ? bytes.size() / 2
                                                   : bytes.size() + 3;

    std::optional<IndexedText> made;
    bool refused = false;
    try {
        TextLoad load(keep ? LineBreaks::Keep : LineBreaks::Normalise, capacity, LineSpacing {3, 16});
        load.expect(reported);
        // Parts of 1 to 64 bytes, mostly short, so that pairs are split often.
        for (std::size_t at = 0; at < bytes.size();) {
            seed = seed * 1103515245u + 12345u;
            const std::size_t part = 1 + ((seed >> 16) % 64) % ((seed >> 24) % 2 ? 64 : 3);
            load.add(bytes.substr(at, part));
            at += part;
        }
        made = load.finish();
    } catch (const Exception &e) {
        check(std::string_view(e.what()) == "Text exceeds memo capacity");
        refused = true;
    }
    // Refused exactly when the text would be longer than the capacity, or the file reported more.
    const bool tooLong = static_cast<TextModel::Pos>(expected.size()) > capacity
        || static_cast<TextModel::Pos>(reported) > capacity;
    check(refused == tooLong);
    if (refused)
        return 0;
    check(made->view() == expected);

    TextModel model;
    model.takeText(std::move(*made));
    std::vector<TextModel::Pos> starts {0};
    for (std::size_t i = 0; i + 1 < expected.size(); ++i) {
        if (expected[i] == '\r' && expected[i + 1] == '\n')
            starts.push_back(static_cast<TextModel::Pos>(i + 2));
    }
    check(model.lineCount() == starts.size());
    for (std::size_t line = starts.size(); line-- > 0;)
        check(model.lineStart(line) == starts[line]);
    return 0;
}
