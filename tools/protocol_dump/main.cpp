// protocol-dump FILE [--decode]
// Loads FILE with the reader the analyser would choose and prints its model in a fixed plain
// form; with --decode, then names and decodes the frames "ID#HEXDATA" read from standard input.
#include "ProtocolDump.h"
#include "ProtocolReader.h"

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    const bool decode = argc == 3 && std::string(argv[2]) == "--decode";
    if (argc != 2 && !decode) {
        std::fprintf(stderr, "usage: protocol-dump FILE [--decode]\n");
        return 2;
    }
    const auto model = NewProtocolReader(argv[1]);
    if (!model->Load(argv[1])) {
        std::fprintf(stderr, "protocol-dump: cannot load %s\n", argv[1]);
        return 1;
    }
    std::fputs(protocol_dump::DumpModel(*model).c_str(), stdout);
    if (!decode) return 0;

    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        std::string out;
        if (!protocol_dump::DecodeLine(*model, line, out)) {
            std::fprintf(stderr, "protocol-dump: not a frame (ID#HEXDATA): %s\n", line.c_str());
        }
        std::fputs(out.c_str(), stdout);
    }
    return 0;
}
