// The main form's memo as the user reads it. Its eleven lines are kept once, in
// memo-lines.txt, for the tests in every language (C++, JavaScript, Python); the tests hold the
// program against them, never against the stored layout, so that a changed layout shows.
#pragma once

#include <string>
#include <vector>

#include "MemoLinesText.h"  // made by the build from memo-lines.txt

namespace testsupport {

inline std::vector<std::string> MemoLines()
{
    std::vector<std::string> lines(1);
    for (const char c : std::string(kMemoLinesText)) {
        if (c == '\n')
            lines.emplace_back();
        else
            lines.back() += c;
    }
    return lines;
}

// The lines in one text, each break as `lineBreak`.
inline std::string MemoText(const std::string& lineBreak)
{
    const std::vector<std::string> lines = MemoLines();
    std::string text = lines.front();
    for (std::size_t i = 1; i < lines.size(); ++i)
        text += lineBreak + lines[i];
    return text;
}

}  // namespace testsupport
