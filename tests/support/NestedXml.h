// XML documents nested deeper than a parser's stack holds, for the readers' tests.
#pragma once

#include <string>

namespace testsupport {

inline std::string Repeat(const std::string& text, int times)
{
    std::string repeated;
    for (int i = 0; i < times; ++i) repeated += text;
    return repeated;
}

// A "resource" document whose levels elements, one in the other, follow a comment that holds as
// many end tags: a count of the tags that takes those end tags for real ones sees no depth.
inline std::string NestedBehindAComment(int levels = 40000)
{
    return "<resource><!--" + Repeat("</a>", levels) + "-->" + Repeat("<a>", levels) + Repeat("</a>", levels) +
           "</resource>";
}

}  // namespace testsupport
