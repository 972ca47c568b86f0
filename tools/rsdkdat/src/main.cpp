// rsdkdat_writer TABLE OUTPUT: writes the model-module data file RSDK.DAT from a text table of model keys
// and module names. The random value comes from the system's random source, the time value is the current time.
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>

#include "ModelModuleTable.h"
#include "RSDKDatEncoder.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: rsdkdat_writer TABLE OUTPUT\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "rsdkdat_writer: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::vector<rsdkdat::ModelModule> rows;
    try {
        rows = rsdkdat::parseModelModuleTable(text.str());
    } catch (const rsdkdat::TableError& error) {
        std::cerr << "rsdkdat_writer: " << argv[1] << ": " << error.what() << "\n";
        return 1;
    }
    std::random_device source;
    const std::uint64_t random = (std::uint64_t{source()} << 32) | source();
    const auto bytes = rsdkdat::encodeRSDKDat(rsdkdat::modelModuleText(rows), random,
                                              static_cast<std::uint64_t>(std::time(nullptr)));

    // Written beside the target and renamed, so that a failed run never leaves half a file.
    const std::string output = argv[2];
    const std::string temporary = output + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) {
            std::cerr << "rsdkdat_writer: cannot write " << temporary << "\n";
            std::remove(temporary.c_str());
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), output.c_str()) != 0) {
        std::cerr << "rsdkdat_writer: cannot write " << output << "\n";
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}
