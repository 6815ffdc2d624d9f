// Writes the sample firmware image that lets the system be tried with
// converter-sim. A real installation puts the maker's image in its place.
#include "AtomicFile.h"

#include <cstdint>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_sample_image OUTPUT_FILE SIZE_BYTES\n");
        return 2;
    }
    const std::size_t size = std::stoul(argv[2]);
    std::string image = "SIM93817 sample image for converter-sim; not a converter firmware.";
    // Deterministic filler with every byte value, so a shifted or dropped block shows in a compare.
    std::uint32_t x = 0x93817u;
    while (image.size() < size) {
        x = x * 1664525u + 1013904223u;
        image.push_back(char(x >> 24));
    }
    image.resize(size);
    kolvex::Status s = kolvex::Write_File_Atomic(argv[1], image);
    if (!s) {
        std::fprintf(stderr, "make_sample_image: %s\n", s.reason.c_str());
        return 1;
    }
    return 0;
}
