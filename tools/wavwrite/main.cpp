// wavwrite: writes a PCM WAV file holding a tone.
#include "tools/common/ToolIO.h"
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

namespace {

using toolio::Put16;
using toolio::Put32;

const char kUsage[] = R"(usage: wavwrite [--ms N] [--rate N] [--bits 8|16] [--channels 1|2] [--hz N]
                [--truncate LEN] OUTPUT
Writes a sine tone (default 200 ms, 22050 Hz, 16 bits, 1 channel, 440 Hz); --hz 0 writes silence.
)";

} // namespace

int main(int argc, char **argv) {
    long ms = 200, rate = 22050, bits = 16, channels = 1, truncate = -1;
    double hz = 440;
    std::string output;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> const char * { return i + 1 < argc ? argv[++i] : "0"; };
        if (a == "--ms")
            ms = std::atol(value());
        else if (a == "--rate")
            rate = std::atol(value());
        else if (a == "--bits")
            bits = std::atol(value());
        else if (a == "--channels")
            channels = std::atol(value());
        else if (a == "--hz")
            hz = std::atof(value());
        else if (a == "--truncate")
            truncate = std::atol(value());
        else if (!a.empty() && a[0] == '-') {
            std::cerr << kUsage;
            return 2;
        } else
            output = a;
    }
    if (output.empty() || (bits != 8 && bits != 16) || (channels != 1 && channels != 2) || rate <= 0 || ms < 0) {
        std::cerr << kUsage;
        return 2;
    }
    long frames = rate * ms / 1000;
    std::string data;
    for (long f = 0; f < frames; ++f) {
        double v = hz > 0 ? std::sin(2 * M_PI * hz * static_cast<double>(f) / static_cast<double>(rate)) * 0.5 : 0;
        for (long c = 0; c < channels; ++c) {
            if (bits == 8)
                data.push_back(static_cast<char>(static_cast<int>(128 + v * 127)));
            else
                Put16(data, static_cast<uint32_t>(static_cast<int16_t>(v * 32767)));
        }
    }
    std::string out = "RIFF";
    Put32(out, static_cast<uint32_t>(36 + data.size()));
    out += "WAVEfmt ";
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, static_cast<uint32_t>(channels));
    Put32(out, static_cast<uint32_t>(rate));
    Put32(out, static_cast<uint32_t>(rate * channels * bits / 8));
    Put16(out, static_cast<uint32_t>(channels * bits / 8));
    Put16(out, static_cast<uint32_t>(bits));
    out += "data";
    Put32(out, static_cast<uint32_t>(data.size()));
    out += data;
    if (truncate >= 0 && static_cast<size_t>(truncate) < out.size())
        out.resize(static_cast<size_t>(truncate));
    std::ofstream f(output, std::ios::binary);
    f.write(out.data(), static_cast<std::streamsize>(out.size()));
    if (!f) {
        std::cerr << "wavwrite: cannot write " << output << "\n";
        return 1;
    }
    return 0;
}
