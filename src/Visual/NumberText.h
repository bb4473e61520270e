#pragma once
// The text of one number in a printf format, formatted again only when the number or the format
// changes: the status display draws the same few numbers frame after frame.
#include <cstdio>
#include <cstring>

template <typename Number>
class NumberText {
public:
    const char* Of(const char* format, Number value) {
        // Compared bit for bit, so that a NaN (never equal to itself) still counts as unchanged.
        if (format != format_ || std::memcmp(&value, &value_, sizeof value) != 0) {
            format_ = format;
            value_ = value;
            std::snprintf(text_, sizeof text_, format, value);
        }
        return text_;
    }

private:
    const char* format_ = nullptr;
    Number value_{};
    char text_[64] = {};
};
