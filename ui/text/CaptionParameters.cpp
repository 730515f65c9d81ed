/*
 * Puts parameter texts into a caption in a single scan that copies everything else unchanged.
 */
#include "ui/text/CaptionParameters.h"

std::u16string ReplaceCaptionParameters(const std::u16string& caption, const std::vector<std::u16string>& values) {
    if (values.empty()) return caption;
    std::u16string out;
    out.reserve(caption.size());
    const size_t n = caption.size();
    for (size_t i = 0; i < n;) {
        if (caption[i] != u'%') {
            out.push_back(caption[i++]);
            continue;
        }
        // The longest digit run whose value names a parameter.
        size_t best = 0, taken = 0;
        uint64_t value = 0;
        // At most nine digits are read, so the value cannot overflow. With three parameters "%12"
        // gives the first text followed by "2", "%03" gives the third, and "%0" stays as written.
        for (size_t j = i + 1; j < n && caption[j] >= u'0' && caption[j] <= u'9' && j - i <= 9; ++j) {
            value = value * 10 + uint64_t(caption[j] - u'0');
            if (value >= 1 && value <= values.size()) {
                best = size_t(value);
                taken = j - i;
            }
        }
        if (best == 0) {
            out.push_back(caption[i++]);
            continue;
        }
        out += values[best - 1];
        i += 1 + taken;
    }
    return out;
}
