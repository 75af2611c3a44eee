// The product catalogue: the row of PRODUCT.DAT for the language and the data version.
#include "app/Product.h"

#include <strings.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/sorbane.h"
#include "foundation/Config.h"
#include "foundation/Logerr.h"
#include "foundation/Product.h"
#include "foundation/TextUtil.h"
#include "platform/files/Path.h"

namespace {

// Loads the first row of PRODUCT.DAT that fits the configured language and the data version below
// into gProduct. Rows are tested on their raw text and split only when they fit; the fields then
// go one by one into parallel columns, where the same index belongs to the same product.
// LoadProductCatalogue needs gProduct to exist and the configuration to be read.
constexpr uint32_t kDataMajor = 0x1100, kDataMinor = 0x400;

// A "?" in front becomes the drive letter of the program's own path (its first character).
std::string WithProgramDrive(std::string text) {
    // With the program on drive D, "?:\DATA" becomes "D:\DATA".
    const std::string &self = platform::ProgramPath();
    if (!text.empty() && text[0] == '?' && !self.empty())
        text[0] = self[0];
    return text;
}

template <class T> void Append(TArray<T> &column, T value) {
    column.Insert(static_cast<int32_t>(column.Count()), value);
}

} // namespace

// Returns 1 when a row was loaded, 0 when none fits, and -1 when the file does not open or the
// fitting row has too few fields.
int LoadProductCatalogue() {
    const char *root = gConfig.Get(CFG_ROOTDIR);
    std::string path = WithProgramDrive(std::string(*root ? root : ".") + "\\PRODUCT.DAT");
    TLogerr reader(path.c_str(), BF_READ | BF_EXISTING, '\n');
    if (!reader.Opened()) {
        ShowSystemError(path.c_str(), 2);
        return -1;
    }
    // Cleared only once the file is open: a failed open keeps the former product, while a search
    // without a match leaves it empty.
    gProduct->Clear();
    char wanted[24];
    // Gives "1100:0400", so the wanted version passes through the same parser as the row's field.
    std::snprintf(wanted, sizeof wanted, "%04lX:%04lX", static_cast<unsigned long>(kDataMajor),
                  static_cast<unsigned long>(kDataMinor));
    const uint32_t wantedKey = ParseVersionKey(wanted);
    // Sized for the longest line and its terminator, so no row is cut.
    std::vector<char> line(static_cast<size_t>(reader.LongestLine()) + 1);
    while (reader.ReadLine(line.data(), 0)) {
        const char *text = line.data();
        if (!text[0] || text[0] == '#')
            continue;
        if (strcasecmp(GetField(text, 8, '[', ']'), gConfig.Get(CFG_LANGUAGE)) != 0)
            continue;
        if (ParseVersionKey(GetField(text, 5, '[', ']')) != wantedKey)
            continue;
        TArray<char *> fields(10);
        if (SplitFields(fields, text, '[') < 8) {
            FreeTexts(fields);
            ShowSystemError(platform::AbsolutePath(path).c_str(), 19);
            return -1;
        }
        // Field numbers count from 1, as in GetField; the array counts from 0.
        auto field = [&](int n) { return fields.At(n - 1); };
        Append(gProduct->title, NewText(field(1)));
        Append(gProduct->field2, NewText(field(2)));
        Append(gProduct->dataRoot, NewText(WithProgramDrive(field(3)).c_str()));
        Append(gProduct->fileName, NewText(field(4)));
        Append(gProduct->version, NewText(field(5)));
        Append(gProduct->one, 1);
        Append(gProduct->field7, NewText(field(7)));
        Append(gProduct->language, NewText(field(8)));
        Append(gProduct->zero, 0);
        // The columns hold texts made by NewText, so the split fields can go.
        FreeTexts(fields);
        return 1;
    }
    return 0;
}
