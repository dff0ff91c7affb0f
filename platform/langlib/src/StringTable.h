// The table a language library answers from, and its lookup.
#pragma once

#include <cstddef>

struct TableText {
    unsigned id;
    const char* text;
};

template <std::size_t N>
const char* FindText(const TableText (&table)[N], unsigned id)
{
    for (const TableText& entry : table) {
        if (entry.id == id) return entry.text;
    }
    return nullptr;
}
