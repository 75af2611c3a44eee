// wavwrite: writes a PCM WAV file holding a tone.
#include "tools/common/ToolIO.h"
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {

using toolio::Put16;
using toolio::Put32;

// Builds a complete WAV image in memory and writes it in one go. The arguments are parsed and
// range checked first, then the samples are generated, and only then the header, because its size
// fields depend on the sample data. An optional cut is applied to the finished image just before
// it is written.
const char kUsage[] = R"(usage: wavwrite [--ms N] [--rate N] [--bits 8|16] [--channels 1|2] [--hz N]
                [--truncate LEN] OUTPUT
Writes a PCM WAV file holding a sine tone at half the full amplitude (default 200 ms,
22050 Hz, 16 bits, 1 channel, 440 Hz) to OUTPUT, replacing it whole.
  --ms N          length, 0 to 300000 (five minutes)
  --rate N        samples a second, 1000 to 192000
  --bits B        8 (unsigned) or 16 (signed) bits a sample
  --channels C    1 or 2; every channel carries the tone
  --hz N          tone frequency, 0 to 96000 (0 writes silence)
  --truncate LEN  cut the file to LEN bytes after writing (a damaged file)
)";

} // namespace

int main(int argc, char **argv) {
    // A truncate of -1 means no cut; the option itself accepts 0 and up, so the two cannot be
    // confused.
    long long ms = 200, rate = 22050, bits = 16, channels = 1, truncate = -1;
    double hz = 440;
    std::string output;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        }
        // The table is rebuilt for each argument and points at the locals above, so a match stores
        // straight into them. A repeated option overwrites the earlier value.
        struct Option {
            const char *name;
            long long low, high;
            long long *value;
        } const options[] = {{"--ms", 0, 300000, &ms},           {"--rate", 1000, 192000, &rate},
                             {"--bits", 8, 16, &bits},           {"--channels", 1, 2, &channels},
                             {"--truncate", 0, 0x7FFFFFFF, &truncate}};
        bool known = false;
        for (const Option &o : options) {
            if (a != o.name)
                continue;
            known = true;
            if (i + 1 >= argc)
                return toolio::Fail("wavwrite", a + " needs a value", 2);
            // Takes the next argument whatever it looks like and moves i past it, so a value is
            // never mistaken for an option or the output name.
            const std::string v = argv[++i];
            // The range 8 to 16 would let 12 through, hence the extra test. It has to follow
            // ParseNumber, which sets bits.
            if (!toolio::ParseNumber(v, o.low, o.high, *o.value) || (a == "--bits" && bits != 8 && bits != 16))
                return toolio::Fail("wavwrite", a == "--bits" ? "--bits takes 8 or 16, not '" + v + "'"
                                                              : toolio::RangeError(a, o.low, o.high, v),
                                    2);
        }
        if (known)
            continue;
        // Kept out of the table because hz is a double and the table's pointers are to long long.
        if (a == "--hz") {
            if (i + 1 >= argc)
                return toolio::Fail("wavwrite", "--hz needs a value", 2);
            const std::string v = argv[++i];
            if (!toolio::ParseReal(v, 0, 96000, hz))
                return toolio::Fail("wavwrite", toolio::RangeError("--hz", 0, 96000, v), 2);
        } else if (!a.empty() && a[0] == '-') {
            std::cerr << "wavwrite: unknown option " << a << "\n" << kUsage;
            return 2;
        } else if (!output.empty()) {
            return toolio::Fail("wavwrite", "one output file only", 2);
        } else {
            output = a;
        }
    }
    if (output.empty()) {
        std::cerr << kUsage;
        return 2;
    }
    std::string error;
    // Done before the samples are generated, so a rejected output costs no work; the largest
    // settings make 230400000 bytes.
    if (!toolio::CheckOutput(output, error))
        return toolio::Fail("wavwrite", error);
    // Multiplying before dividing keeps the precision: 22050 * 200 / 1000 gives 4410 frames. The
    // product can reach 57600000000, which needs long long.
    const long long frames = rate * ms / 1000;
    std::string data;
    data.reserve(static_cast<size_t>(frames * channels * bits / 8));
    for (long long f = 0; f < frames; ++f) {
        // The phase is worked out from the frame number rather than summed, so rounding errors do
        // not build up over a long tone.
        double v = hz > 0 ? std::sin(2 * M_PI * hz * static_cast<double>(f) / static_cast<double>(rate)) * 0.5 : 0;
        for (long long c = 0; c < channels; ++c) {
            // 8-bit samples are unsigned around 128, so half amplitude spans 64 to 191; 16-bit
            // samples are signed and span -16383 to 16383.
            if (bits == 8)
                data.push_back(static_cast<char>(static_cast<int>(128 + v * 127)));
            else
                Put16(data, static_cast<uint32_t>(static_cast<int16_t>(v * 32767)));
        }
    }
    std::string out = "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the fmt chunk and 8 for
    // the data chunk header make 36. The default 8820 data bytes give 8856.
    Put32(out, static_cast<uint32_t>(36 + data.size()));
    out += "WAVEfmt ";
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, static_cast<uint32_t>(channels));
    Put32(out, static_cast<uint32_t>(rate));
    // Bytes a second, then bytes a frame: the defaults give 44100 and 2.
    Put32(out, static_cast<uint32_t>(rate * channels * bits / 8));
    Put16(out, static_cast<uint32_t>(channels * bits / 8));
    Put16(out, static_cast<uint32_t>(bits));
    out += "data";
    Put32(out, static_cast<uint32_t>(data.size()));
    out += data;
    // The size fields keep the full lengths, so a cut file claims more data than it holds. A LEN
    // at or beyond the full size changes nothing, and 0 leaves an empty file.
    if (truncate >= 0 && static_cast<size_t>(truncate) < out.size())
        out.resize(static_cast<size_t>(truncate));
    if (!toolio::WriteOutput(output, out, error))
        return toolio::Fail("wavwrite", error);
    return 0;
}
